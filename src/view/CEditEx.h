#pragma once

#include <QPlainTextEdit>
#include <QString>

class QMenu;

// A multi-line edit that shows text the way a Windows multi-line edit does
// (CR LF and CR CR LF end a line) and offers its own short context menu:
// copy, select all, clear all.
class CEditEx : public QPlainTextEdit
{
    Q_OBJECT

public:
    // Commands of the context menu; the others that OnCommand accepts are
    // the edit's own messages (undo, cut, copy, paste, clear).
    enum Command : int
    {
        CmdUndo = 199,
        CmdCut = 768,
        CmdCopy = 769,
        CmdPaste = 770,
        CmdClear = 771,
        CmdSelectAll = 0x7400,
        CmdClearAll = 0x7401,
    };

    // A line longer than this many shown characters continues on the next
    // line, so that endless input without line ends stays cheap to lay out.
    static constexpr int MaxLineLength = 1024;

    explicit CEditEx(QWidget* parent = nullptr);

    // Appends text at the end. CR LF, CR CR LF, a lone CR and a lone LF each
    // end one line; an LF that follows a line ended by a lone CR or by
    // CR CR LF belongs to that line end. Other control characters are shown
    // in caret notation (^@, ^[, ^?) and U+0080..U+009F as <80>..<9F>.
    void AppendText(const QString& text);

    // Lengths and selection counted in shown characters.
    int TextLength() const;
    int SelectionStart() const;
    int SelectionEnd() const;

    // Fills menu with the items and their greyed state for the current text
    // and selection; the actions carry their command as data.
    void FillContextMenu(QMenu& menu);
    // Carries out a command; returns whether it was handled.
    bool OnCommand(int command);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Plain text as shown: one newline per shown line end, every other
    // character unchanged.
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Where the line-end reading stands after the text appended last.
    enum class LineEnd
    {
        None,       // inside a line
        Cr,         // a CR ended the line; an LF right after joins it
        CrCr,       // a second CR waits: with an LF it is CR CR LF, else its own line end
        CrCrLf,     // CR CR LF ended the line; one LF right after joins it
    };

    QString ToShown(const QString& text);

    LineEnd State = LineEnd::None;
};
