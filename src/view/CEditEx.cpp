#include "view/CEditEx.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

CEditEx::CEditEx(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

void CEditEx::AppendText(const QString& text)
{
    const QString shown = ToShown(text);
    if (shown.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown);
}

QString CEditEx::ToShown(const QString& text)
{
    // The reading carries over from the last append unless the text has been
    // cleared since.
    if (document()->isEmpty())
        State = LineEnd::None;
    int lineLength = document()->lastBlock().length() - 1;

    QString shown;
    shown.reserve(text.size() + text.size() / 4);
    auto endLine = [&] {
        shown.append(u'\n');
        lineLength = 0;
    };
    auto put = [&](QStringView piece) {
        if (lineLength + piece.size() > MaxLineLength)
            endLine();
        shown.append(piece);
        lineLength += int(piece.size());
    };

    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\r') {
            switch (State) {
            case LineEnd::None:
            case LineEnd::CrCrLf:
                endLine();
                State = LineEnd::Cr;
                break;
            case LineEnd::Cr:
                State = LineEnd::CrCr;
                break;
            case LineEnd::CrCr:
                // The waiting CR had no LF after it: a line of its own.
                endLine();
                break;
            }
            continue;
        }
        if (c == u'\n') {
            switch (State) {
            case LineEnd::None:
                endLine();
                break;
            case LineEnd::Cr:
            case LineEnd::CrCrLf:
                State = LineEnd::None;
                break;
            case LineEnd::CrCr:
                State = LineEnd::CrCrLf;
                break;
            }
            continue;
        }
        if (State == LineEnd::CrCr)
            endLine();
        State = LineEnd::None;

        if (c == u'\t' || (c > 0x1F && c < 0x7F) || c > 0x9F) {
            put(QStringView(&ch, 1));
        } else if (c < 0x20 || c == 0x7F) {
            const char16_t caret[2] = {u'^', char16_t(c == 0x7F ? u'?' : c + 0x40)};
            put(QStringView(caret, 2));
        } else {
            static constexpr char16_t Hex[] = u"0123456789ABCDEF";
            const char16_t code[4] = {u'<', Hex[c >> 4], Hex[c & 0xF], u'>'};
            put(QStringView(code, 4));
        }
    }
    return shown;
}

int CEditEx::TextLength() const
{
    return document()->characterCount() - 1;
}

int CEditEx::SelectionStart() const
{
    return textCursor().selectionStart();
}

int CEditEx::SelectionEnd() const
{
    return textCursor().selectionEnd();
}

void CEditEx::FillContextMenu(QMenu& menu)
{
    const int length = TextLength();
    const int start = SelectionStart();
    const int end = SelectionEnd();
    auto add = [&menu](const QString& text, int command, bool enabled) {
        QAction* action = menu.addAction(text);
        action->setData(command);
        action->setEnabled(enabled);
    };
    add(QStringLiteral("复制"), CmdCopy, start != end);
    add(QStringLiteral("全选"), CmdSelectAll, length > 0 && !(start == 0 && end == length));
    menu.addSeparator();
    add(QStringLiteral("清除所有"), CmdClearAll, length > 0);
}

bool CEditEx::OnCommand(int command)
{
    switch (command) {
    case CmdUndo: {
        const bool undone = document()->isUndoAvailable();
        undo();
        return undone;
    }
    case CmdCut:
        cut();
        return true;
    case CmdCopy:
        copy();
        return true;
    case CmdPaste:
        paste();
        return true;
    case CmdClear:
        if (!isReadOnly())
            textCursor().removeSelectedText();
        return true;
    case CmdSelectAll:
        selectAll();
        return true;
    case CmdClearAll:
        clear();
        return true;
    default:
        return false;
    }
}

void CEditEx::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::PopupFocusReason);
    QMenu menu(this);
    FillContextMenu(menu);
    if (QAction* chosen = menu.exec(event->globalPos()))
        OnCommand(chosen->data().toInt());
}

QMimeData* CEditEx::createMimeDataFromSelection() const
{
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}
