/*
 * Shows received bytes, and the strings sent in between, as read-only text that can be selected,
 * searched and scrolled. AppendReceived stores the raw bytes in Store, ShowBytesFrom converts them
 * to text, and FinishAppend settles bars, selection and repainting; since the bytes are kept,
 * Reshow can convert them again for another display mode. Text offsets are 64-bit and count on
 * while old text is dropped from the front, so Anchor and Caret have to be raised to Store.First()
 * after each trim. The int positions in the public methods count from Store.First() instead, with
 * ToGlobal and ToPosition between the two.
 */
#include "view/CEditEx.h"

#include "view/CEditExAccessible.h"
#include "view/CPaneScrollBar.h"
#include "view/CPaneSearch.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace
{

// Space around the text, as an edit's document margin.
constexpr int Margin = 4;
// Accessibility events carry at most this much of the text they report.
constexpr int AccessibleEventText = 4096;

// Shared by all panes. While it is set, Tell hands events to it and Qt's accessibility is not
// called.
CEditEx::AccessibleEventSink EventSink = nullptr;

// Judges one UTF-16 unit at a time. Half of a surrogate pair is no letter to QChar, so characters
// stored as pairs separate words.
bool IsWordChar(char16_t c)
{
    return c == u'_' || QChar(c).isLetterOrNumber();
}

}  // namespace

CEditEx::CEditEx(QWidget* parent)
    : QAbstractScrollArea(parent)
    , Store(DefaultMaxLines, DefaultMaxCharacters)
    , GlyphPreloader(new CGlyphPreloader(this))
{
    // A static's initialiser runs once, with the first pane made, so further panes do not install
    // the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&CEditExAccessible::Create);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setVerticalScrollBar(new CPaneScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new CPaneScrollBar(Qt::Horizontal, this));
    // Both bars are always shown, so a new range needs no relayout of the
    // pane; left to itself the scroll area would lay out, and so repaint,
    // both bars and what lies under them after every append.
    disconnect(verticalScrollBar(), &QScrollBar::rangeChanged, this, nullptr);
    disconnect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, nullptr);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // With no automatic fill and an opaque viewport Qt clears nothing before paintEvent, so the
    // painting there has to cover the whole exposed region, background included.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Comes last, as it sets the ranges of the bars made above and starts or stops the glyph
    // preloader.
    UpdateMetrics();
}

CEditEx::~CEditEx() = default;

void CEditEx::SetLimits(int maxLines, qint64 maxCharacters)
{
    const CPaneText::Trimmed trimmed = Store.SetLimits(maxLines, maxCharacters);
    if (trimmed.Lines == 0)
        return;
    // An end of the selection that lay in the dropped lines moves to the first character kept. A
    // selection wholly inside them thereby becomes empty.
    Anchor = std::max(Anchor, Store.First());
    Caret = std::max(Caret, Store.First());
    UpdateScrollBars();
    SelectionChanged();
    emit textChanged();
}

void CEditEx::AppendText(const QString& received)
{
    AppendReceived(received, {});
}

// Offsets in arrivals and in sent both count from the start of received, and both lists are walked
// once, so they have to come in ascending order. An echo placed before what is already stored goes
// in right there, one beyond the end goes after all of received. Received may be empty when there
// are echoes.
void CEditEx::AppendReceived(QStringView received, std::span<const RxArrival> arrivals, std::span<const SentEcho> sent)
{
    if (received.isEmpty() && sent.empty())
        return;
    // Both ends are read before anything is stored. The first counts bytes, the second characters
    // of shown text; the two must not be mixed.
    const qint64 from = Store.Bytes().End();
    const qint64 insertedAt = Store.End();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (sent.empty()) {
        Store.Bytes().Append(received, arrivals, now, false);
    } else {
        // The received bytes in pieces between the sent strings, each piece
        // with the arrivals inside it and the time of the one before it.
        qsizetype done = 0;
        size_t next = 0;
        qint64 time = now;
        std::vector<RxArrival> piece;
        // Stores received from done up to to. With arrivals at 0 and 6 and an echo at 4, the first
        // piece is 0 to 4 with the first arrival's time. The second is 4 to 10 of ten characters:
        // it starts with that same time, and its arrival at 6 is passed as offset 2. The inner
        // loop leaves next alone; the next call moves it on and picks up the latest time.
        auto appendReceived = [&](qsizetype to) {
            if (to <= done)
                return;
            while (next < arrivals.size() && arrivals[next].Offset <= done)
                time = arrivals[next++].Time;
            piece.clear();
            for (size_t k = next; k < arrivals.size() && arrivals[k].Offset < to; ++k)
                piece.push_back({arrivals[k].Offset - done, arrivals[k].Time});
            Store.Bytes().Append(received.mid(done, to - done), piece, time, false);
            done = to;
        };
        for (const SentEcho& echo : sent) {
            appendReceived(qsizetype(std::clamp<qint64>(echo.Offset, done, received.size())));
            Store.Bytes().Append(reinterpret_cast<const uchar*>(echo.Bytes.constData()), echo.Bytes.size(), echo.Time,
                                 true);
        }
        appendReceived(received.size());
    }
    // More than the pane holds: only the newest lines are converted, so a
    // step after a stall costs no more than a pane's worth, however much
    // came meanwhile (otherwise a slow step makes the next one longer).
    const qint64 start = NewestLinesStart(from);
    if (start == from) {
        FinishAppend(ShowBytesFrom(from), insertedAt);
        return;
    }
    // All the old text goes, so it counts as trimmed in full. The line count is less by one
    // because an empty pane still has one line.
    CPaneText::Trimmed trimmed{Store.Size(), Store.LineCount() - 1};
    // The bytes passed over still go by the converter, without giving any text. Sent ones are left
    // out, as ShowBytesFrom gives those to SentConverter. The limit start - at keeps a span from
    // running past the place where conversion begins.
    for (qint64 at = from; at < start;) {
        const CPaneBytes::Span span = Store.Bytes().SpanAt(at, start - at);
        if (!span.Sent)
            ModeConverter.Skip(span.Data, span.Size, at);
        at += span.Size;
    }
    Store.ClearText(start, LineEndState::None);
    ModeConverter.Reset(LineEndState::None, true);
    const CPaneText::Trimmed more = ShowBytesFrom(start);
    trimmed.Characters += more.Characters;
    trimmed.Lines += more.Lines;
    FinishAppend(trimmed, insertedAt);
}

// Returns the byte from which to convert, or from itself when all new bytes are to be shown. With
// a limit of 1000 lines it looks for 1000 + 250 + 1 = 1251 lines. In hex it first steps back that
// many full rows from the end, and if this already reaches from, there is nothing to skip.
qint64 CEditEx::NewestLinesStart(qint64 from) const
{
    // Just after an LF among the new bytes with more lines after it than
    // the pane keeps; there every mode starts a line afresh, as it would
    // have had it gone on from the older bytes. (After a CR it might not:
    // CR CR LF is one line end.)
    const CPaneBytes& bytes = Store.Bytes();
    const qint64 lines = Store.MaxLines() + Store.MaxLines() / 4 + 1;
    qint64 before = bytes.End();
    if (GetDisplayMode().Hex)
        before -= lines * CReceivedTextConverter::HexRowBytes;
    if (before <= from)
        return from;
    const CPaneBytes::LineStart start = bytes.StartOfLines(before, GetDisplayMode().Hex ? 1 : lines, before - from);
    return start.Offset > from && !start.AfterCr ? start.Offset : from;
}

// Returns what the pane dropped while the text went in, summed over the slices. Each span is
// wholly sent or wholly received. A sent string may take several spans: its text gathers in
// SentShown and reaches Shown in EndSent, once the span that ends it has come. inSent lasts for
// one call, which is enough because AppendReceived stores each echo whole before it calls here.
CPaneText::Trimmed CEditEx::ShowBytesFrom(qint64 offset)
{
    // Converted a slice at a time, so that the shown text passes through a
    // small buffer that stays in the cache.
    constexpr qsizetype Slice = 16 * 1024;
    CPaneText::Trimmed trimmed;
    const CPaneBytes& bytes = Store.Bytes();
    bool inSent = false;
    // The bytes asked for may have been dropped from the front by now, so the walk starts at the
    // first one kept.
    for (qint64 at = std::max(offset, bytes.First()); at < bytes.End();) {
        const CPaneBytes::Span span = bytes.SpanAt(at, Slice);
        Shown.Clear();
        if (span.Sent) {
            if (!inSent)
                BeginSent(at);
            inSent = true;
            SentConverter.Convert(span.Data, span.Size, at, span.Time, SentShown);
            at += span.Size;
            if (span.MarkEnds) {
                EndSent(at, span.Time);
                inSent = false;
            }
        } else {
            ModeConverter.Convert(span.Data, span.Size, at, span.Time, Shown);
            at += span.Size;
        }
        const CPaneText::Trimmed more = Store.Append(Shown);
        trimmed.Characters += more.Characters;
        trimmed.Lines += more.Lines;
    }
    return trimmed;
}

ReceiveDisplayMode CEditEx::SentMode(const ReceiveDisplayMode& mode)
{
    // Escape sequences the user sends show as the control characters they
    // are; the stamp is put before the mark, not by the converter.
    return {mode.Hex, false, mode.Encoding, AnsiMode::Raw};
}

// Gives the sent string a line of its own. If the received text stands in the middle of a line,
// say after "OK", that line is ended here with a line break that is in none of the bytes.
// ReceivedText therefore converts afresh when sent strings are kept.
void CEditEx::BeginSent(qint64 offset)
{
    SentConverter.Reset();
    SentShown.Clear();
    SentShown.LastLineCells = 0;
    const int cells = ModeConverter.LineCells();
    if (cells > 0) {
        // The line's end is the index of its line break, so it is taken before the break is
        // appended.
        Shown.Lines.push_back({Shown.Text.size(), cells, offset, ModeConverter.State()});
        Shown.Text.append(u'\n');
    }
    Shown.LastLineCells = 0;
}

QString CEditEx::SentMark()
{
    return QCoreApplication::translate("CEditEx", "发→ ");
}

// Copies the finished string from SentShown to Shown, with the mark, and the time if wanted,
// before each of its lines. offset is the byte just after the string, and time is the same for all
// its lines.
void CEditEx::EndSent(qint64 offset, qint64 time)
{
    QString mark;
    if (GetDisplayMode().Timestamps)
        mark = CReceivedTextConverter::Timestamp(QDateTime::fromMSecsSinceEpoch(time).time());
    mark += SentMark();
    // Counted in cells and not characters, since a wide character takes two.
    int markCells = 0;
    for (QChar c : std::as_const(mark))
        markCells += CPaneText::Advance(markCells, c.unicode());

    // Every line restarts the received text's reading of line ends as it
    // stands here, so that the pane can be shown again from any of them.
    const LineEndState state = ModeConverter.State();
    AnsiStyle sent;
    sent.Sent = true;
    Shown.Styles.push_back({Shown.Text.size(), sent});
    const QStringView text(SentShown.Text);
    qsizetype from = 0;
    auto putLine = [&](qsizetype to, int cells, qint64 nextByte) {
        Shown.Text.append(mark).append(text.mid(from, to - from));
        Shown.Lines.push_back({Shown.Text.size(), cells + markCells, nextByte, state});
        Shown.Text.append(u'\n');
        from = to + 1;
    };
    // For the shown text "AT\n" the one line ends at 2, and 2 + 1 is the size, so its next byte is
    // the end of the string and nothing is left to put below. For "a\nb" the line ends at 1, and
    // "b" is put as an unfinished rest. A string that shows as nothing still gets a line with the
    // mark alone.
    for (size_t i = 0; i < SentShown.Lines.size(); ++i) {
        const ShownLine& line = SentShown.Lines[i];
        const bool last = line.End + 1 == text.size();
        putLine(line.End, line.Cells, last ? offset : line.NextByte);
    }
    if (from < text.size() || SentShown.Lines.empty())
        putLine(text.size(), SentShown.LastLineCells, offset);
    // Back to the plain style, or the received text that follows would be coloured as sent.
    Shown.Styles.push_back({Shown.Text.size(), AnsiStyle()});
    Shown.LastLineCells = 0;
    SentShown.Clear();
    ModeConverter.RestartLine();
}

// Gives the text without the sent strings and their marks. With no sent bytes kept, the pane's own
// text is already that. Otherwise a converter of its own does the work, so that ModeConverter,
// which may stand in the middle of a line, is not disturbed.
QString CEditEx::ReceivedText() const
{
    const CPaneBytes& bytes = Store.Bytes();
    if (!bytes.AnySent())
        return toPlainText();
    // Converted again from the first line's bytes, the sent ones left out.
    CReceivedTextConverter converter(GetDisplayMode());
    // Reading starts with the line-end state noted for the first line, as its first byte may be
    // the second half of a line end.
    converter.Reset(Store.LineRestartState(0));
    ShownOutput out;
    for (qint64 at = std::max(Store.LineFirstByte(0), bytes.First()); at < bytes.End();) {
        const CPaneBytes::Span span = bytes.SpanAt(at, qsizetype(1) << 20);
        if (!span.Sent)
            converter.Convert(span.Data, span.Size, at, span.Time, out);
        at += span.Size;
    }
    return out.Text;
}

// Both converters get the mode before Reshow, which converts the kept bytes with them. Setting the
// same mode again returns early and so keeps the selection, which Reshow drops.
void CEditEx::SetDisplayMode(const ReceiveDisplayMode& mode)
{
    if (mode == GetDisplayMode())
        return;
    ModeConverter.SetMode(mode);
    SentConverter.SetMode(SentMode(mode));
    PreloadGlyphs();
    Reshow();
}

CPaneBytes::LineStart CEditEx::ReshowStart() const
{
    // The bytes that fill the pane in the new mode, a little more to be
    // sure: older ones would only be dropped again. Hex rows hold at most
    // 16 bytes; text lines end at line ends, if not sooner.
    const CPaneBytes& bytes = Store.Bytes();
    const qint64 lines = Store.MaxLines() + Store.MaxLines() / 4 + 1;
    if (!GetDisplayMode().Hex)
        return bytes.StartOfLines(bytes.End(), lines, bytes.Size());
    // Comes out below zero when the pane has had fewer bytes than that.
    const qint64 rowsFrom = bytes.End() - lines * CReceivedTextConverter::HexRowBytes;
    return bytes.StartOfLines(rowsFrom, 1, 64 * 1024);
}

// Replaces the shown text by a new conversion of the kept bytes. Line numbers and text offsets
// mean nothing across two modes, so the place on screen is remembered as a byte: the line that
// holds it afterwards becomes the top one. A pane at its end stays at its end.
void CEditEx::Reshow()
{
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const qint64 topByte = Store.LineShownByte(std::clamp<qsizetype>(bar->value(), 0, Store.LineCount() - 1));
    const qint64 removed = Store.Size();
    const bool hadSelection = hasSelection();

    const CPaneBytes::LineStart start = ReshowStart();
    // A line of the pane that starts there says how its line ends read.
    LineEndState state = start.AfterCr ? LineEndState::Cr : LineEndState::None;
    // Has to be asked before ClearText, which drops the lines that know it.
    const qsizetype line = Store.LineOfByte(start.Offset);
    if (Store.LineFirstByte(line) == start.Offset)
        state = Store.LineRestartState(line);
    Store.ClearText(start.Offset, state);
    ModeConverter.Reset(state);
    const qint64 insertedAt = Store.End();
    ShowBytesFrom(start.Offset);
    // The old offsets belong to text that is gone, so the selection is given up and the caret goes
    // to the end.
    Anchor = Caret = Store.End();
    PreferredColumn = -1;

    // The ranges come first: a scroll bar cuts a value to its current range, so the old one could
    // hold the new position back.
    UpdateScrollBars();
    bar->setValue(atEnd ? bar->maximum() : int(Store.LineOfByte(topByte)));
    viewport()->update();
    if (AccessibleEventsWanted()) {
        if (removed > 0) {
            QAccessibleTextRemoveEvent gone(this, 0,
                                            QString(int(std::min<qint64>(removed, AccessibleEventText)), u' '));
            Tell(gone);
        }
        const qint64 from = std::max({insertedAt, Store.First(), Store.End() - AccessibleEventText});
        QAccessibleTextInsertEvent shown(this, ToPosition(from), Store.Text(from, Store.End()));
        Tell(shown);
    }
    if (hadSelection)
        NotifySelectionChanged();
    emit textChanged();
}

// Brings the pane in line with text just added at insertedAt. It keeps the view on the lines it
// showed and does not follow the end; ScrollToEnd does that.
void CEditEx::FinishAppend(const CPaneText::Trimmed& trimmed, qint64 insertedAt)
{
    if (Store.End() == insertedAt)
        return;

    QScrollBar* bar = verticalScrollBar();
    const qint64 oldTop = bar->value();
    const qint64 top = std::max<qint64>(0, oldTop - trimmed.Lines);
    // Tested before the two lines below raise the ends, after which the difference could no longer
    // be seen.
    const bool selectionTrimmed = std::min(Anchor, Caret) < Store.First();
    Anchor = std::max(Anchor, Store.First());
    Caret = std::max(Caret, Store.First());
    UpdateScrollBars();
    // The same lines stay at the same place: nothing moves on screen.
    KeepPixels = true;
    bar->setValue(int(top));
    KeepPixels = false;
    if (selectionTrimmed)
        SelectionChanged();
    NotifyAccessibleAppend(trimmed, insertedAt);
    // Only the line that was last and the lines after it changed, unless
    // lines shown at the top were dropped. Below the last line there was
    // background and there still is.
    const qsizetype changedLine = Store.LineOf(insertedAt);
    if (oldTop - trimmed.Lines < 0)
        viewport()->update();
    else
        UpdateLinesFrom(changedLine, Store.LineCount() - changedLine);
    emit textChanged();
}

// Drops the selection and puts the caret after the last character. The bar's maximum brings the
// last line into view, and EnsureOffsetVisible then sees to the horizontal place.
void CEditEx::ScrollToEnd()
{
    PreferredColumn = -1;
    const bool hadSelection = hasSelection();
    const qint64 oldCaret = Caret;
    Anchor = Caret = Store.End();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    EnsureOffsetVisible(Caret);
    if (hadSelection) {
        SelectionChanged();
        return;
    }
    // Following the end without a selection repaints no more than the
    // caret's old and new lines.
    if (hasFocus() && oldCaret != Caret && oldCaret >= Store.First()) {
        UpdateLinesFrom(Store.LineOf(oldCaret), 1);
        UpdateLinesFrom(Store.LineOf(Caret), 1);
    }
    NotifySelectionChanged();
}

void CEditEx::UpdateLinesFrom(qsizetype line, qsizetype count)
{
    const qint64 row = qint64(line) - verticalScrollBar()->value();
    const int height = viewport()->height();
    const int lineHeight = Renderer.LineHeight();
    const qint64 top = Margin + row * lineHeight;
    if (top >= height || top + qint64(count) * lineHeight <= 0)
        return;
    const int from = int(std::max<qint64>(0, top));
    const int to = int(std::min<qint64>(height, top + qint64(count) * lineHeight));
    viewport()->update(0, from, viewport()->width(), to - from);
}

void CEditEx::NotifyAccessibleAppend(const CPaneText::Trimmed& trimmed, qint64 insertedAt)
{
    if (!AccessibleEventsWanted())
        return;
    // The trimmed text is gone; it is reported as spaces, and only as much
    // of it and of the new text as a screen reader can use.
    if (trimmed.Characters > 0) {
        QAccessibleTextRemoveEvent removed(
            this, 0, QString(int(std::min<qint64>(trimmed.Characters, AccessibleEventText)), u' '));
        Tell(removed);
    }
    // Reports the newest 4096 characters at most: if 10000 came in at 50000, the end is 60000 and
    // the report starts at 55904.
    const qint64 from = std::max({insertedAt, Store.First(), Store.End() - AccessibleEventText});
    QAccessibleTextInsertEvent inserted(this, ToPosition(from), Store.Text(from, Store.End()));
    Tell(inserted);
}

// The pane keeps the pointer and reads through it at each paint, so the object has to live until
// another one, or null for no search, is set.
void CEditEx::SetSearch(const CPaneSearch* search)
{
    Search = search;
    viewport()->update();
}

void CEditEx::SetAccessibleEventSink(AccessibleEventSink sink)
{
    EventSink = sink;
}

// Asked before an event is built, which spares copying text when nobody listens.
bool CEditEx::AccessibleEventsWanted()
{
    return EventSink || QAccessible::isActive();
}

// The events are locals of the callers, so a sink must not keep the pointer after it returns.
void CEditEx::Tell(QAccessibleEvent& event)
{
    if (EventSink)
        EventSink(&event);
    else
        QAccessible::updateAccessibility(&event);
}

// With the first kept character at 5000, position 20 is offset 5020. Negative positions give 5000,
// and those past the text give its end. A position held while old lines are dropped means another
// character afterwards; an offset does not have this trouble.
qint64 CEditEx::ToGlobal(int position) const
{
    return std::clamp(Store.First() + qint64(std::max(position, 0)), Store.First(), Store.End());
}

// The way back: offset 5020 gives 20 again, and an offset whose text has been dropped gives 0.
int CEditEx::ToPosition(qint64 offset) const
{
    return int(std::clamp(offset, Store.First(), Store.End()) - Store.First());
}

int CEditEx::TextLength() const
{
    return int(Store.Size());
}

int CEditEx::SelectionStart() const
{
    return ToPosition(std::min(Anchor, Caret));
}

int CEditEx::SelectionEnd() const
{
    return ToPosition(std::max(Anchor, Caret));
}

int CEditEx::CursorPosition() const
{
    return ToPosition(Caret);
}

// The caret may lie before the anchor. The view is not scrolled; EnsureVisible is there for that.
void CEditEx::SetSelection(int anchor, int caret)
{
    Anchor = ToGlobal(anchor);
    Caret = ToGlobal(caret);
    PreferredColumn = -1;
    SelectionChanged();
}

QString CEditEx::SelectedText() const
{
    return Store.Text(std::min(Anchor, Caret), std::max(Anchor, Caret));
}

QString CEditEx::toPlainText() const
{
    return Store.Text(Store.First(), Store.End());
}

QString CEditEx::Text(int start, int end) const
{
    return Store.Text(ToGlobal(start), ToGlobal(end));
}

int CEditEx::LineCount() const
{
    return int(Store.LineCount());
}

// A line that does not exist gives an empty string, whereas LineStartPosition and LineEndPosition
// take the nearest line there is.
QString CEditEx::LineText(int line) const
{
    if (line < 0 || line >= LineCount())
        return QString();
    return Store.LineText(line);
}

int CEditEx::LineOfPosition(int position) const
{
    return int(Store.LineOf(ToGlobal(position)));
}

int CEditEx::LineStartPosition(int line) const
{
    return ToPosition(Store.LineStart(std::clamp(line, 0, LineCount() - 1)));
}

int CEditEx::LineEndPosition(int line) const
{
    return ToPosition(Store.LineEnd(std::clamp(line, 0, LineCount() - 1)));
}

void CEditEx::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

// Puts the caret at the end without going through MoveCaret, which would scroll the view there.
void CEditEx::selectAll()
{
    Anchor = Store.First();
    Caret = Store.End();
    PreferredColumn = -1;
    SelectionChanged();
}

// The size is read before the store is emptied, for the event below and to leave out textChanged
// when there was nothing to clear. The converter is reset too, so that a line begun in the old
// text does not go on in the new.
void CEditEx::clear()
{
    const qint64 removed = Store.Size();
    const bool hadText = removed > 0;
    Store.Clear();
    ModeConverter.Reset();
    Anchor = Caret = Store.End();
    PreferredColumn = -1;
    if (AccessibleEventsWanted() && hadText) {
        QAccessibleTextRemoveEvent event(this, 0, QString(int(std::min<qint64>(removed, AccessibleEventText)), u' '));
        Tell(event);
    }
    UpdateScrollBars();
    SelectionChanged();
    viewport()->update();
    if (hadText)
        emit textChanged();
}

// Repaints the whole viewport. Code that has already updated the few lines concerned calls
// NotifySelectionChanged instead.
void CEditEx::SelectionChanged()
{
    viewport()->update();
    NotifySelectionChanged();
}

// HadSelection is what was last told through copyAvailable, so the signal comes when a selection
// appears or goes, not while it grows. The accessibility events are sent on each call.
void CEditEx::NotifySelectionChanged()
{
    const bool has = hasSelection();
    if (has != HadSelection) {
        HadSelection = has;
        emit copyAvailable(has);
    }
    if (AccessibleEventsWanted()) {
        QAccessibleTextCursorEvent cursor(this, CursorPosition());
        Tell(cursor);
        QAccessibleTextSelectionEvent selection(this, SelectionStart(), SelectionEnd());
        Tell(selection);
    }
}

// Each action carries its command number as data, which contextMenuEvent passes to OnCommand.
// Selecting all is offered unless the pane is empty or wholly selected already.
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
    add(tr("复制"), CmdCopy, start != end);
    add(tr("全选"), CmdSelectAll, length > 0 && !(start == 0 && end == length));
    menu.addSeparator();
    add(tr("清除所有"), CmdClearAll, length > 0);
}

// Returns whether the command counts as dealt with, which can be so even if it changed nothing.
bool CEditEx::OnCommand(int command)
{
    switch (command) {
    case CmdUndo:
        // Nothing to undo in a read-only pane.
        return false;
    case CmdCut:
    case CmdPaste:
    case CmdClear:
        // Editing commands leave read-only text alone.
        return true;
    case CmdCopy:
        copy();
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

// ---- geometry

void CEditEx::UpdateMetrics()
{
    // The font goes in first: the ranges of the scroll bars are worked out from the renderer's
    // line height and cell width.
    Renderer.SetFont(font());
    UpdateScrollBars();
    viewport()->update();
    PreloadGlyphs();
}

// Encodings other than Latin-1 can bring in thousands of different characters, so their glyphs are
// loaded ahead. Hex rows and Latin-1 get by with few.
void CEditEx::PreloadGlyphs()
{
    const ReceiveDisplayMode& mode = GetDisplayMode();
    if (!mode.Hex && mode.Encoding != TextEncoding::Latin1)
        GlyphPreloader->Start();
    else
        GlyphPreloader->Stop();
}

// Whole lines that fit: a height of 110 with lines of 16 gives 106 / 16 = 6. At least 1, so that
// paging still moves in a pane too low for one line.
int CEditEx::VisibleLines() const
{
    return std::max(1, (viewport()->height() - Margin) / Renderer.LineHeight());
}

// One cell more than the longest line, as room for the caret or a selected line end after its last
// character.
int CEditEx::ContentWidth() const
{
    return 2 * Margin + Renderer.CellsWidth(Store.LongestLine() + 1);
}

// The vertical bar counts lines and the horizontal one pixels. With 100 lines and 6 visible the
// vertical range ends at 94, where the last line is at the bottom.
void CEditEx::UpdateScrollBars()
{
    const int visible = VisibleLines();
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, LineCount() - visible));
    v->setPageStep(visible);
    v->setSingleStep(1);

    const int width = viewport()->width();
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, ContentWidth() - width));
    h->setPageStep(width);
    h->setSingleStep(std::max(1, int(Renderer.CellWidth())));
}

// Walks the line from its start, because the width of a tab depends on the column it begins at. A
// narrow character followed by a wide one puts the next at column 3. Offsets past the line's end
// give the column after its last character.
int CEditEx::ColumnOf(qsizetype line, qint64 offset) const
{
    const qint64 start = Store.LineStart(line);
    const qint64 end = std::min(offset, Store.LineEnd(line));
    int column = 0;
    for (qint64 at = start; at < end; ++at)
        column += CPaneText::Advance(column, Store.At(at));
    return column;
}

// Finds the gap between characters nearest to column: among single cells 2.4 gives the gap before
// the character at cell 2, and 2.6 the one after it. Beyond the last character it gives the line's
// end.
qint64 CEditEx::OffsetAtColumn(qsizetype line, double column) const
{
    const qint64 end = Store.LineEnd(line);
    int cells = 0;
    for (qint64 at = Store.LineStart(line); at < end; ++at) {
        const int width = CPaneText::Advance(cells, Store.At(at));
        if (column < cells + width / 2.0)
            return at;
        cells += width;
    }
    return end;
}

// Takes points outside the viewport too, as a drag produces them: rows above the first or below
// the last line count as that line.
qint64 CEditEx::OffsetAt(const QPoint& point) const
{
    const int row = Renderer.RowAt(point.y() - Margin);
    const qsizetype line = std::clamp<qint64>(qint64(verticalScrollBar()->value()) + row, 0, LineCount() - 1);
    const double column = Renderer.ColumnAt(point.x() - Margin + horizontalScrollBar()->value());
    return OffsetAtColumn(line, column);
}

// In viewport coordinates, and outside the viewport if the position is scrolled away. A position
// at a line's end, where no character stands, gets a width of one cell.
QRect CEditEx::PositionRect(int position) const
{
    const qint64 offset = ToGlobal(position);
    const qsizetype line = Store.LineOf(offset);
    const int top = Margin + int(line - verticalScrollBar()->value()) * Renderer.LineHeight();
    const int column = ColumnOf(line, offset);
    const int width = offset < Store.LineEnd(line) ? CPaneText::Advance(column, Store.At(offset)) : 1;
    const double left = Margin - horizontalScrollBar()->value() + Renderer.ColumnX(column);
    return QRect(int(std::floor(left)), top, std::max(1, Renderer.CellsWidth(width)), Renderer.LineHeight());
}

int CEditEx::PositionAt(const QPoint& point) const
{
    return ToPosition(OffsetAt(point));
}

void CEditEx::EnsureVisible(int position)
{
    EnsureOffsetVisible(ToGlobal(position));
}

void CEditEx::EnsureOffsetVisible(qint64 offset)
{
    const qsizetype line = Store.LineOf(offset);
    QScrollBar* v = verticalScrollBar();
    if (line < v->value())
        v->setValue(int(line));
    else if (line >= v->value() + VisibleLines())
        v->setValue(int(line) - VisibleLines() + 1);

    QScrollBar* h = horizontalScrollBar();
    // With cells 8 wide, column 100 is at 804. In a view 400 wide the bar goes to 804 + 8 + 4 -
    // 400 = 416, so that the cell and the margin fit on the right.
    const int x = Margin + int(Renderer.ColumnX(ColumnOf(line, offset)));
    const int width = viewport()->width();
    const int cell = Renderer.CellsWidth(1);
    if (x - Margin < h->value())
        h->setValue(x - Margin);
    else if (x + cell + Margin > h->value() + width)
        h->setValue(x + cell + Margin - width);
}

// ---- painting

void CEditEx::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    Renderer.BeginPaint(painter, event->region(), palette(), viewport()->width());

    const qint64 selStart = std::min(Anchor, Caret);
    const qint64 selEnd = std::max(Anchor, Caret);
    const qsizetype first = verticalScrollBar()->value();
    const QRect area = event->rect();
    const int lineHeight = Renderer.LineHeight();
    const qsizetype fromRow = std::max(0, (area.top() - Margin) / lineHeight);
    const qsizetype toRow = std::max(0, (area.bottom() - Margin) / lineHeight + 1);
    const qsizetype last = std::min<qsizetype>(LineCount(), first + toRow);
    for (qsizetype line = first + fromRow; line < last; ++line)
        PaintLine(painter, line, Margin + int(line - first) * lineHeight, selStart, selEnd);
}

// Sets start and end to the stretch that shares the style at position, also when the style is
// plain and the result empty; neither pointer may be null. Bold pure red gives
// "color:rgb(255,0,0);font-weight:bold;".
QString CEditEx::TextAttributes(int position, int* start, int* end) const
{
    qint64 from = 0;
    qint64 to = 0;
    const AnsiStyle ansi = Store.StyleAt(ToGlobal(position), &from, &to);
    *start = ToPosition(from);
    *end = ToPosition(to);
    if (ansi.IsDefault())
        return QString();
    const CPaneRenderer::CellStyle style = CellStyleOf(ansi);
    QString attributes;
    auto rgb = [](const QColor& c) {
        return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
    };
    if (style.Foreground.isValid())
        attributes += QStringLiteral("color:%1;").arg(rgb(style.Foreground));
    if (style.Background.isValid())
        attributes += QStringLiteral("background-color:%1;").arg(rgb(style.Background));
    if (style.Bold)
        attributes += QStringLiteral("font-weight:bold;");
    return attributes;
}

// An invalid colour stands for the pane's own one. Sent text gets its one colour and none of the
// other attributes.
CPaneRenderer::CellStyle CEditEx::CellStyleOf(const AnsiStyle& ansi) const
{
    if (ansi.Sent) {
        // A blue that reads on the pane's background, light or dark.
        const bool dark = palette().color(QPalette::Base).lightness() < 128;
        CPaneRenderer::CellStyle style;
        style.Foreground = dark ? QColor(0x6C, 0xB4, 0xFF) : QColor(0x00, 0x55, 0xC8);
        return style;
    }
    auto colour = [](const AnsiStyle::Colour& c) {
        return c.Type == AnsiStyle::Colour::Default ? QColor() : QColor(QRgb(AnsiStyle::Rgb(c)));
    };
    CPaneRenderer::CellStyle style{
        .Foreground = colour(ansi.Foreground), .Background = colour(ansi.Background), .Bold = ansi.Bold};
    // Swapping needs real colours, so a default one is first taken from the palette. Red on the
    // default background becomes base-coloured text on red.
    if (ansi.Reverse) {
        const QColor foreground = style.Foreground.isValid() ? style.Foreground : palette().color(QPalette::Text);
        style.Foreground = style.Background.isValid() ? style.Background : palette().color(QPalette::Base);
        style.Background = foreground;
    }
    return style;
}

// Goes over the line once and turns offsets into cell columns for the selection, the matches and
// the styles, while gathering the cells in view. The runs made from these columns are then laid
// over one another and painted with the row.
void CEditEx::PaintLine(QPainter& painter, qsizetype line, int top, qint64 selStart, qint64 selEnd)
{
    const qint64 start = Store.LineStart(line);
    const qint64 end = Store.LineEnd(line);
    const QString text = Store.Text(start, end);
    const double x0 = Margin - horizontalScrollBar()->value();
    const auto [firstColumn, lastColumn] = Renderer.VisibleColumns(x0, viewport()->width());

    // Where the find bar's text occurs, to be marked; the cell each
    // character starts at is kept for them.
    MatchStarts.clear();
    if (Search && Search->IsActive())
        Search->MatchesIn(text, MatchStarts);
    const bool matches = !MatchStarts.empty();
    // One entry more than there are characters, since a match may end with the line and its end
    // column is looked up too.
    if (matches)
        MatchColumns.resize(size_t(text.size()) + 1);

    // The visible cells, tabs spread over theirs; the selection and the
    // styles in cells.
    LineStyles.clear();
    if (Store.HasStyles())
        Store.StylesIn(start, end, LineStyles);
    StyleColumns.assign(LineStyles.size(), 0);
    size_t nextStyle = 0;
    QString cells;
    int cellsFrom = -1;
    int selFrom = -1;
    int selTo = -1;
    int column = 0;
    // Runs one step past the last character, so that a selection, match or style that ends or
    // begins at the line's end gets its column as well.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const qint64 at = start + i;
        if (at == selStart)
            selFrom = column;
        if (at == selEnd)
            selTo = column;
        if (matches)
            MatchColumns[size_t(i)] = column;
        // A style that began before this line has an offset below start and so gets column 0.
        while (nextStyle < LineStyles.size() && LineStyles[nextStyle].Offset <= at)
            StyleColumns[nextStyle++] = column;
        if (i == text.size())
            break;
        const char16_t c = text[i].unicode();
        const int width = CPaneText::Advance(column, c);
        // A character partly in view is taken whole, so cellsFrom can lie before firstColumn.
        // Columns are counted on for the characters out of view, too.
        if (column + width > firstColumn && column < lastColumn) {
            if (cellsFrom < 0)
                cellsFrom = column;
            if (c == u'\t')
                cells.append(QString(width, u' '));
            else if (width == 2 && !QChar::isHighSurrogate(c))
                // The second cell of a wide character holds a mark that is
                // not drawn; a surrogate pair fills its two cells itself.
                cells.append(QChar(c)).append(QChar(CPaneRenderer::WideFiller));
            else
                // A soft hyphen would take no room and shift the cells after it.
                cells.append(c == 0xAD ? QChar(u'-') : QChar(c));
        }
        column += width;
    }
    // The walk did not meet an end that lies on another line, so the selection is stretched to
    // this line's edge.
    if (selStart < start)
        selFrom = 0;
    if (selEnd > end)
        selTo = column;
    // A selected line end shows as one selected cell after the line.
    const bool lineEndSelected = line + 1 < LineCount() && selStart <= end && selEnd > end;
    const bool anySelected =
        selStart < selEnd && selStart <= end && selEnd >= start && (selFrom < selTo || lineEndSelected);
    CPaneRenderer::StyledRun selection{selFrom, selTo + (lineEndSelected ? 1 : 0), {}};
    selection.Style.Selected = true;

    // Runs of coloured text; the find bar's matches over them, and the
    // selection over both.
    Runs.clear();
    // A style reaches to the start of the next one, the last to the end of the line. Plain at 0,
    // red at 4 and plain at 9 give a single run from 4 to 9. Styles replaced before any character
    // took them are left out.
    for (size_t k = 0; k < LineStyles.size(); ++k) {
        if (LineStyles[k].Style.IsDefault())
            continue;
        const int from = StyleColumns[k];
        const int to = k + 1 < LineStyles.size() ? StyleColumns[k + 1] : column;
        if (from < to)
            Runs.push_back({from, to, CellStyleOf(LineStyles[k].Style)});
    }
    if (matches) {
        CPaneRenderer::CellStyle match;
        match.Match = true;
        for (qsizetype start : MatchStarts)
            CPaneRenderer::Overlay(
                Runs, {MatchColumns[size_t(start)], MatchColumns[size_t(start + Search->Length())], match});
    }
    if (anySelected)
        CPaneRenderer::Overlay(Runs, selection);

    const CPaneRenderer::Row row{
        .Top = top,
        .Left = x0,
        .FirstColumn = cellsFrom,
        .Cells = cells,
        .Runs = Runs,
    };
    Renderer.PaintRow(painter, row);

    // An offset equal to end is still on this line: the line break lies between it and the next
    // line's start. Painted after the row, or the row would cover it.
    if (hasFocus() && Caret >= start && Caret <= end)
        Renderer.PaintCaret(painter, row, ColumnOf(line, Caret));
}

void CEditEx::resizeEvent(QResizeEvent* event)
{
    // A pane that shows its end goes on showing it.
    QScrollBar* bar = verticalScrollBar();
    // Read before the new size changes the range, after which the old value could no longer tell.
    const bool atEnd = bar->value() == bar->maximum();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (atEnd)
        bar->setValue(bar->maximum());
}

void CEditEx::scrollContentsBy(int dx, int dy)
{
    // Qt moves what is already drawn and repaints only what comes into view.
    // The top margin stays: lines scroll below it.
    if (KeepPixels)
        return;
    // dx is in pixels and dy in lines, as the two bars count. A move of 3 lines of 16 shifts the
    // picture by 48, and a move of a full height or more leaves nothing to reuse.
    const QRect area = viewport()->rect();
    if (dx != 0)
        viewport()->scroll(dx, 0);
    if (dy != 0) {
        if (std::abs(qint64(dy)) * Renderer.LineHeight() >= area.height())
            viewport()->update();
        else
            viewport()->scroll(0, dy * Renderer.LineHeight(), area.adjusted(0, Margin, 0, 0));
    }
}

void CEditEx::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateMetrics();
}

// ---- caret and selection by keyboard and mouse

void CEditEx::MoveCaret(qint64 offset, bool extend, bool keepColumn)
{
    // PreferredColumn is the column that moves up and down aim for; -1 has the next such move take
    // it from the caret.
    if (!keepColumn)
        PreferredColumn = -1;
    // Keeps the caret inside the text, so callers may pass Caret + 1 at the end or Caret - 1 at
    // the start.
    Caret = std::clamp(offset, Store.First(), Store.End());
    if (!extend)
        Anchor = Caret;
    EnsureOffsetVisible(Caret);
    SelectionChanged();
}

// In "foo bar" it goes from 7 to 4 and from 4 to 0. From a line's start it steps over the line
// break to the end of the line before.
qint64 CEditEx::WordStart(qint64 offset) const
{
    const qsizetype line = Store.LineOf(offset);
    const qint64 start = Store.LineStart(line);
    if (offset == start)
        return std::max(Store.First(), offset - 1);
    // Back over what separates words, then over the word.
    while (offset > start && !IsWordChar(Store.At(offset - 1)))
        --offset;
    while (offset > start && IsWordChar(Store.At(offset - 1)))
        --offset;
    return offset;
}

// In "foo bar" it goes from 0 to 4, the start of the next word and not the end of this one. From a
// line's end it steps to the start of the next line.
qint64 CEditEx::WordEnd(qint64 offset) const
{
    const qsizetype line = Store.LineOf(offset);
    const qint64 end = Store.LineEnd(line);
    if (offset == end)
        return std::min(Store.End(), offset + 1);
    // Over the rest of this word, then to the start of the next.
    while (offset < end && IsWordChar(Store.At(offset)))
        ++offset;
    while (offset < end && !IsWordChar(Store.At(offset)))
        ++offset;
    return offset;
}

void CEditEx::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }

    const qsizetype line = Store.LineOf(Caret);
    // Gives the offset lines further down, or up if negative. The column aimed for outlasts short
    // lines: from column 10 over a line of 4 characters to one of 20, the caret is at 4 and then
    // at 10 again. For that the moves below pass keepColumn.
    auto vertical = [&](qsizetype lines) {
        if (PreferredColumn < 0)
            PreferredColumn = ColumnOf(line, Caret);
        const qsizetype target = std::clamp<qsizetype>(line + lines, 0, LineCount() - 1);
        return OffsetAtColumn(target, PreferredColumn);
    };
    struct Move
    {
        QKeySequence::StandardKey Move;
        QKeySequence::StandardKey Select;
    };
    static constexpr Move Moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
    };
    // The selecting key of each pair is tried first and sets extend, which leaves the anchor where
    // it is. The first pair that fits ends the search.
    for (const Move& move : Moves) {
        const bool extend = event->matches(move.Select);
        if (!extend && !event->matches(move.Move))
            continue;
        const int page = VisibleLines();
        switch (move.Move) {
        case QKeySequence::MoveToNextChar:
            MoveCaret(Caret + 1, extend);
            break;
        case QKeySequence::MoveToPreviousChar:
            MoveCaret(Caret - 1, extend);
            break;
        case QKeySequence::MoveToNextWord:
            MoveCaret(WordEnd(Caret), extend);
            break;
        case QKeySequence::MoveToPreviousWord:
            MoveCaret(WordStart(Caret), extend);
            break;
        case QKeySequence::MoveToNextLine:
            MoveCaret(vertical(1), extend, true);
            break;
        case QKeySequence::MoveToPreviousLine:
            MoveCaret(vertical(-1), extend, true);
            break;
        case QKeySequence::MoveToNextPage:
            // Scrolled first, so that the caret keeps its height in the view: with 20 visible
            // lines, top 100 and caret 105 become 120 and 125.
            verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
            MoveCaret(vertical(page), extend, true);
            break;
        case QKeySequence::MoveToPreviousPage:
            verticalScrollBar()->setValue(verticalScrollBar()->value() - page);
            MoveCaret(vertical(-page), extend, true);
            break;
        // Lines are not wrapped, so the start of the line and that of the block are the same
        // place.
        case QKeySequence::MoveToStartOfLine:
        case QKeySequence::MoveToStartOfBlock:
            MoveCaret(Store.LineStart(line), extend);
            break;
        case QKeySequence::MoveToEndOfLine:
        case QKeySequence::MoveToEndOfBlock:
            MoveCaret(Store.LineEnd(line), extend);
            break;
        case QKeySequence::MoveToStartOfDocument:
            MoveCaret(Store.First(), extend);
            break;
        case QKeySequence::MoveToEndOfDocument:
            MoveCaret(Store.End(), extend);
            break;
        default:
            break;
        }
        return;
    }
    // Keys not handled here go on to the base class.
    QAbstractScrollArea::keyPressEvent(event);
}

void CEditEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    Dragging = true;
    // With Shift the anchor stays, and the selection reaches from there to the click.
    MoveCaret(OffsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void CEditEx::mouseMoveEvent(QMouseEvent* event)
{
    if (!Dragging || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // Kept for timerEvent, which goes on selecting while the mouse rests outside the viewport and
    // sends no more moves.
    DragPoint = event->position().toPoint();
    if (viewport()->rect().contains(DragPoint))
        AutoScroll.stop();
    else if (!AutoScroll.isActive())
        AutoScroll.start(50, this);
    MoveCaret(OffsetAt(DragPoint), true);
}

void CEditEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !Dragging) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    Dragging = false;
    AutoScroll.stop();
    // Where the platform has a separate selection clipboard, as X11 does, ending a drag fills it;
    // the ordinary clipboard is left alone.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void CEditEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const qint64 at = OffsetAt(event->position().toPoint());
    const qsizetype line = Store.LineOf(at);
    const qint64 start = Store.LineStart(line);
    const qint64 end = Store.LineEnd(line);
    // Past the last character there is no word to take, so the caret is just placed there.
    if (at >= end) {
        MoveCaret(at, false);
        return;
    }
    // The word under the pointer, or the one character if it is no word's.
    qint64 from = at;
    qint64 to = at + 1;
    if (IsWordChar(Store.At(at))) {
        while (from > start && IsWordChar(Store.At(from - 1)))
            --from;
        while (to < end && IsWordChar(Store.At(to)))
            ++to;
    }
    Dragging = true;
    // Set before MoveCaret, which leaves the anchor alone when it extends. In "foo_1 bar" a double
    // click on the second "o" selects 0 to 5. As Dragging is set, moving on with the button held
    // extends from the word's start.
    Anchor = from;
    MoveCaret(to, true);
}

void CEditEx::timerEvent(QTimerEvent* event)
{
    // Timers other than the one for scrolling belong to the base class.
    if (event->timerId() != AutoScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    const QRect area = viewport()->rect();
    QScrollBar* v = verticalScrollBar();
    // One line per tick, and a tick comes every 50 ms while the pointer is outside.
    if (DragPoint.y() < area.top())
        v->setValue(v->value() - 1);
    else if (DragPoint.y() > area.bottom())
        v->setValue(v->value() + 1);
    QScrollBar* h = horizontalScrollBar();
    if (DragPoint.x() < area.left())
        h->setValue(h->value() - h->singleStep());
    else if (DragPoint.x() > area.right())
        h->setValue(h->value() + h->singleStep());
    // Worked out after scrolling, so the caret lands on what is now at the pointer. MoveCaret is
    // not used, as it would scroll once more to show the caret.
    Caret = std::clamp(OffsetAt(DragPoint), Store.First(), Store.End());
    SelectionChanged();
}

void CEditEx::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::PopupFocusReason);
    QMenu menu(this);
    FillContextMenu(menu);
    // exec waits until the menu closes and gives null if nothing was chosen.
    if (QAction* chosen = menu.exec(event->globalPos()))
        OnCommand(chosen->data().toInt());
}

// The caret shows with the focus alone, so gaining or losing it needs a repaint.
void CEditEx::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CEditEx::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
