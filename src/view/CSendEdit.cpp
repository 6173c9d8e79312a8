#include "view/CSendEdit.h"

#include "view/TextPreview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>

#include <functional>
#include <memory>

namespace
{
// The characters of a held line shown in its summary.
constexpr qsizetype SummaryLength = 40;

bool IsDeleteKey(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete || key.matches(QKeySequence::Delete)
           || key.matches(QKeySequence::Backspace) || key.matches(QKeySequence::DeleteStartOfWord)
           || key.matches(QKeySequence::DeleteEndOfWord) || key.matches(QKeySequence::DeleteEndOfLine);
}
}  // namespace

CSendEdit::CSendEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Typed or set text longer than EditableLength moves out of the edit at
    // once (OnTextChanged); the edit itself never cuts a line short.
    setMaxLength(int(MaxLength));
    connect(this, &QLineEdit::textChanged, this, &CSendEdit::OnTextChanged);
}

QString CSendEdit::GetSendText() const
{
    return IsHolding() ? Held : text();
}

void CSendEdit::SetSendText(const QString& text)
{
    if (text.size() > EditableLength) {
        Hold(text);
        return;
    }
    Release();
    setText(text);
}

bool CSendEdit::InsertText(const QString& inserted)
{
    QString line;
    if (IsHolding()) {
        line = inserted;
    } else {
        const QString current = text();
        const qsizetype start = hasSelectedText() ? selectionStart() : cursorPosition();
        const qsizetype end = hasSelectedText() ? start + selectedText().size() : start;
        line = current.left(start) + inserted + current.mid(end);
    }
    if (line.size() > MaxLength) {
        QMessageBox::warning(this, tr("无法粘贴"),
                             tr("粘贴后发送行将有 %1 个字符，超过了发送行的上限 %2 个字符。未粘贴任何内容。")
                                 .arg(CountText(line.size()), CountText(MaxLength)));
        return false;
    }
    if (line.size() > EditableLength) {
        Hold(line);
        return true;
    }
    Release();
    insert(inserted);
    return true;
}

void CSendEdit::Paste(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    const QString clip = QGuiApplication::clipboard()->text(mode);
    if (!clip.isEmpty() || hasSelectedText() || IsHolding())
        InsertText(clip);
}

void CSendEdit::Hold(const QString& text)
{
    Held = text;
    // setText, unlike clear, leaves no undo step that would bring the long
    // text back into the edit; the empty text it reports releases nothing.
    setText(QString());
    const QString summary = tr("长行，共 %1 个字符，按 Enter 发送，按退格键清除：“%2”")
                                .arg(CountText(text.size()), TextPreview(text, SummaryLength));
    setPlaceholderText(summary);
    setToolTip(summary);
    setAccessibleDescription(summary);
}

void CSendEdit::Release()
{
    if (!IsHolding())
        return;
    Held = QString();
    setPlaceholderText(QString());
    setToolTip(QString());
    setAccessibleDescription(QString());
}

void CSendEdit::CopyHeld()
{
    QGuiApplication::clipboard()->setText(Held);
}

void CSendEdit::OnTextChanged(const QString& text)
{
    // Something typed in place of the held line replaces it.
    if (IsHolding() && !text.isEmpty())
        Release();
    if (!IsHolding() && text.size() > EditableLength)
        Hold(text);
}

void CSendEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        return;
    }
    if (IsHolding()) {
        if (event->matches(QKeySequence::Copy)) {
            CopyHeld();
            return;
        }
        if (event->matches(QKeySequence::Cut)) {
            CopyHeld();
            Release();
            return;
        }
        if (IsDeleteKey(*event)) {
            Release();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CSendEdit::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The standard items, known by their object names (Delete has none and
    // is known by the line edit's own, translated, word); paste goes through
    // InsertText, and a held line has copy, cut and delete of its own.
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        std::function<void()> handler;
        if (name == u"edit-paste")
            handler = [this] { Paste(); };
        else if (!IsHolding())
            continue;
        else if (name == u"edit-copy")
            handler = [this] { CopyHeld(); };
        else if (name == u"edit-cut")
            handler = [this] {
                CopyHeld();
                Release();
            };
        else if (action->text().section(u'\t', 0, 0) == QLineEdit::tr("Delete"))
            handler = [this] { Release(); };
        if (!handler)
            continue;
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, handler);
        if (IsHolding())
            action->setEnabled(true);
    }
    menu->exec(event->globalPos());
}

void CSendEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The X11 selection, pasted by the middle button.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() && !isReadOnly()) {
        if (!IsHolding())
            deselect();
        Paste(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CSendEdit::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!isReadOnly() && data && data->hasText()) {
        const QString dropped = data->text();
        if (IsHolding() || text().size() + dropped.size() > EditableLength) {
            if (!IsHolding())
                setCursorPosition(cursorPositionAt(event->position().toPoint()));
            InsertText(dropped);
            event->acceptProposedAction();
            return;
        }
    }
    QLineEdit::dropEvent(event);
}
