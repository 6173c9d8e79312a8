#pragma once

#include "app/RxArrival.h"
#include "app/SentEcho.h"
#include "view/CGlyphPreloader.h"
#include "view/CPaneRenderer.h"
#include "view/CPaneText.h"
#include "view/CReceivedTextConverter.h"
#include "view/CShownTextConverter.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>

#include <span>

class CPaneSearch;
class QAccessibleEvent;
class QPainter;
class QMenu;

// The read-only text pane that shows received text: a line store of its own
// painted a visible line at a time, so that appending and dropping the
// oldest lines cost the same however full it is. CR LF, CR CR LF, a lone CR
// and a lone LF each end a line; control characters show in caret notation.
// Offers selection by mouse and keyboard, copy, select all and a short
// context menu of its own: copy, select all, clear all. The pane walks its
// text into cells; CPaneRenderer draws them.
class CEditEx : public QAbstractScrollArea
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
    // line.
    static constexpr int MaxLineLength = CShownTextConverter::MaxLineLength;
    static constexpr int DefaultMaxLines = 100000;
    // Bounds the memory of binary data (up to four shown characters a byte)
    // and of long lines: 32 MB of text.
    static constexpr qint64 DefaultMaxCharacters = qint64(16) * 1024 * 1024;

    explicit CEditEx(QWidget* parent = nullptr);
    ~CEditEx() override;

    // Appends received bytes (one character per byte, arrived now) at the
    // end, shown as the display mode says. A selection stays where its text
    // is; the part of it whose lines are dropped to keep within the limits
    // is lost.
    void AppendText(const QString& received);
    // The same with when the bytes arrived; the arrivals' offsets count
    // from the first of the bytes. Sent strings, if any, are shown among
    // them where their offsets say, each on lines of its own that start
    // with SentMark, in the colour of sent text: a received line they come
    // in the middle of goes on on the line after them.
    void AppendReceived(QStringView received, std::span<const RxArrival> arrivals, std::span<const SentEcho> sent = {});
    // What starts every line of sent text (after its time stamp), for the
    // eye and for screen readers alike, in the interface's language.
    static QString SentMark();
    // The received text alone as the pane would show it without the sent
    // text (its lines not broken by sent strings either).
    QString ReceivedText() const;

    // Shows the whole pane again in the new mode, from the bytes behind its
    // lines, keeping the line at the top in sight (or the end, if the pane
    // shows its end); the selection is dropped.
    void SetDisplayMode(const ReceiveDisplayMode& mode);
    const ReceiveDisplayMode& GetDisplayMode() const { return ModeConverter.Mode(); }
    // Whether the fallback fonts of decoded text are still being loaded
    // while the window is idle.
    bool IsLoadingFonts() const { return !GlyphPreloader->IsDone(); }
    // Drops the selection, puts the caret at the end and scrolls to it.
    void ScrollToEnd();

    // Keeps the newest maxLines lines (plus the line in progress), and no
    // more than the memory of maxCharacters shown characters for the text
    // and the bytes behind it.
    void SetLimits(int maxLines, qint64 maxCharacters);

    // Lengths and positions in shown characters, one per line end, counted
    // from the first character still stored.
    int TextLength() const;
    int SelectionStart() const;
    int SelectionEnd() const;
    int CursorPosition() const;
    bool hasSelection() const { return Anchor != Caret; }
    // Selects from anchor to caret, both clamped to the text.
    void SetSelection(int anchor, int caret);
    QString SelectedText() const;

    // The whole shown text, one '\n' per line end.
    QString toPlainText() const;
    // Shown text in [start, end), clamped.
    QString Text(int start, int end) const;
    // Lines, the last being the line in progress (empty after a line end).
    int LineCount() const;
    QString LineText(int line) const;
    // The line that holds a position, and where a line starts and ends
    // (before its '\n').
    int LineOfPosition(int position) const;
    int LineStartPosition(int line) const;
    int LineEndPosition(int line) const;
    // Shown characters appended since construction, line ends counted.
    qint64 TotalAppended() const { return Store.End(); }
    // The shown text itself, whose global offsets stay put while lines are
    // appended and dropped.
    const CPaneText& GetText() const { return Store; }
    // Marks the matches of search in the lines in sight, or none; repaints.
    // Called again when the search has changed.
    void SetSearch(const CPaneSearch* search);

    bool isReadOnly() const { return true; }

    // Where a position is drawn, in viewport coordinates; and the position
    // nearest a viewport point.
    QRect PositionRect(int position) const;
    int PositionAt(const QPoint& point) const;
    // The received colours (ANSI) at position as text attributes
    // ("color:rgb(r,g,b);background-color:...;font-weight:bold;", empty for
    // plain text), and the positions [*start, *end) they hold for.
    QString TextAttributes(int position, int* start, int* end) const;
    // Scrolls as little as needed to show a position.
    void EnsureVisible(int position);

    // Screen-reader events go out only while a reader listens; a sink gets
    // them instead, whether one listens or not: for tests, where none can.
    using AccessibleEventSink = void (*)(QAccessibleEvent* event);
    static void SetAccessibleEventSink(AccessibleEventSink sink);

    // Fills menu with the items and their greyed state for the current text
    // and selection; the actions carry their command as data.
    void FillContextMenu(QMenu& menu);
    // Carries out a command; returns whether it was handled.
    bool OnCommand(int command);

public slots:
    void copy();
    void selectAll();
    void clear();

signals:
    // The selection became empty or not empty.
    void copyAvailable(bool available);
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void UpdateMetrics();
    // Starts loading the fallback fonts of decoded text in this font, in
    // a mode that decodes; stops otherwise.
    void PreloadGlyphs();
    void UpdateScrollBars();
    int VisibleLines() const;
    int ContentWidth() const;
    // Cells from the line's start to a global offset in it.
    int ColumnOf(qsizetype line, qint64 offset) const;
    // The global offset in a line nearest a cell boundary.
    qint64 OffsetAtColumn(qsizetype line, double column) const;
    qint64 OffsetAt(const QPoint& point) const;
    qint64 ToGlobal(int position) const;
    int ToPosition(qint64 offset) const;
    // Moves the caret; the anchor follows unless a selection is extended.
    void MoveCaret(qint64 offset, bool extend, bool keepColumn = false);
    void EnsureOffsetVisible(qint64 offset);
    qint64 WordStart(qint64 offset) const;
    qint64 WordEnd(qint64 offset) const;
    // Repaints the pane and tells of the new selection.
    void SelectionChanged();
    void NotifySelectionChanged();
    // Repaints count lines from line on.
    void UpdateLinesFrom(qsizetype line, qsizetype count);
    static bool AccessibleEventsWanted();
    static void Tell(QAccessibleEvent& event);
    void NotifyAccessibleAppend(const CPaneText::Trimmed& trimmed, qint64 insertedAt);
    // Scrolls, keeps the selection in the text and tells of what was
    // appended from insertedAt on.
    void FinishAppend(const CPaneText::Trimmed& trimmed, qint64 insertedAt);
    // Converts the stored bytes from offset on and appends what they show.
    CPaneText::Trimmed ShowBytesFrom(qint64 offset);
    // Where in the bytes appended from offset from on the lines the pane
    // keeps start, if all older ones would be dropped; from otherwise.
    qint64 NewestLinesStart(qint64 from) const;
    // Where in the bytes a new display mode starts to fill the pane.
    CPaneBytes::LineStart ReshowStart() const;
    void Reshow();
    void PaintLine(QPainter& painter, qsizetype line, int top, qint64 selStart, qint64 selEnd);
    CPaneRenderer::CellStyle CellStyleOf(const AnsiStyle& ansi) const;
    // A sent string starts at byte offset: a received line in progress is
    // ended in Shown.
    void BeginSent(qint64 offset);
    // The sent string that ended at byte offset, written at time, goes into
    // Shown, each of its lines marked; received text goes on on a new line.
    void EndSent(qint64 offset, qint64 time);
    // How sent bytes show in a display mode: as typed, in hex when the pane
    // shows hex.
    static ReceiveDisplayMode SentMode(const ReceiveDisplayMode& mode);

    CPaneText Store;
    CReceivedTextConverter ModeConverter;
    ShownOutput Shown;  // reused between appends
    // Sent strings have their own reading of line ends.
    CReceivedTextConverter SentConverter;
    ShownOutput SentShown;

    // Global offsets; the selection lies between them.
    qint64 Anchor = 0;
    qint64 Caret = 0;
    // The cell column kept while the caret moves up and down, -1 for none.
    int PreferredColumn = -1;
    bool HadSelection = false;
    // A new scroll value that only follows renumbered lines: what is drawn
    // stays.
    bool KeepPixels = false;

    CPaneRenderer Renderer;
    CGlyphPreloader* GlyphPreloader;
    const CPaneSearch* Search = nullptr;
    // Reused between rows: a row's style marks and their columns, where the
    // find bar's text starts in it and the column of each character, and the
    // row's runs.
    std::vector<CPaneText::StyleMark> LineStyles;
    std::vector<int> StyleColumns;
    std::vector<qsizetype> MatchStarts;
    std::vector<int> MatchColumns;
    std::vector<CPaneRenderer::StyledRun> Runs;

    bool Dragging = false;
    QPoint DragPoint;
    QBasicTimer AutoScroll;
};
