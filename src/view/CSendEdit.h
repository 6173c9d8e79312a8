#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QString>

// The send line. Any line the user pastes or picks from the history is sent
// whole, up to MaxLength characters; a longer paste is refused with a message
// naming the limit. A line edit lays out and draws its whole text at every
// paint, some hundred milliseconds for a pasted megabyte, so a line longer than
// EditableLength is held here whole while the edit stays empty and shows
// what it holds in grey. The held line acts as if it were all selected:
// Enter sends it, a key typed, Backspace, Delete or Cut removes it, Copy
// copies it whole, a paste replaces it.
class CSendEdit : public QLineEdit
{
    Q_OBJECT

public:
    // The longest line: about what config.xml (4 MB at most) can keep as
    // one entry of the send history.
    static constexpr qsizetype MaxLength = 4'000'000;
    // The longest line kept in the edit for editing by hand.
    static constexpr qsizetype EditableLength = 10'000;

    explicit CSendEdit(QWidget* parent = nullptr);

    // The whole line.
    QString GetSendText() const;
    // Replaces the whole line (a history entry picked).
    void SetSendText(const QString& text);
    // Whether the line is held whole, the edit showing its summary.
    bool IsHolding() const { return !Held.isNull(); }

    // Inserts text in place of the selection (of the whole line when held),
    // as a paste does; refused with a message when the line would pass
    // MaxLength. False when refused.
    bool InsertText(const QString& text);
    // Pastes from the clipboard, or from the selection on X11.
    void Paste(QClipboard::Mode mode = QClipboard::Clipboard);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Hold(const QString& text);
    void Release();
    void CopyHeld();
    void OnTextChanged(const QString& text);

    // The line while it is held; null otherwise.
    QString Held;
};
