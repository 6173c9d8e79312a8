#include "view/CEditEx.h"

#include "view/CEditExAccessible.h"
#include "view/CPaneScrollBar.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace
{

// Space around the text, as an edit's document margin.
constexpr int Margin = 4;
// Marks the second cell of a wide character in a painted line.
constexpr char16_t WideFiller = 0xFFFF;
// Accessibility events carry at most this much of the text they report.
constexpr int AccessibleEventText = 4096;

CEditEx::AccessibleEventSink EventSink = nullptr;

bool IsWordChar(char16_t c)
{
    return c == u'_' || QChar(c).isLetterOrNumber();
}

}  // namespace

CEditEx::CEditEx(QWidget* parent)
    : QAbstractScrollArea(parent)
    , Store(DefaultMaxLines, DefaultMaxCharacters)
{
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
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    UpdateMetrics();
}

CEditEx::~CEditEx() = default;

void CEditEx::SetLimits(int maxLines, qint64 maxCharacters)
{
    const CPaneText::Trimmed trimmed = Store.SetLimits(maxLines, maxCharacters);
    if (trimmed.Lines == 0)
        return;
    Anchor = std::max(Anchor, Store.First());
    Caret = std::max(Caret, Store.First());
    UpdateScrollBars();
    SelectionChanged();
    emit textChanged();
}

void CEditEx::AppendText(const QString& received)
{
    // Converted a slice at a time, so that the shown text passes through a
    // small buffer that stays in the cache.
    constexpr qsizetype Slice = 16 * 1024;
    const bool defaultMode = GetDisplayMode().IsDefault();
    const QTime arrival = GetDisplayMode().Timestamps ? QTime::currentTime() : QTime();
    const qint64 insertedAt = Store.End();
    CPaneText::Trimmed trimmed;
    for (qsizetype from = 0; from < received.size(); from += Slice) {
        Shown.resize(0);
        const QStringView slice = QStringView(received).mid(from, Slice);
        if (defaultMode)
            Converter.Convert(slice, Shown);
        else
            ModeConverter.Convert(slice, arrival, Shown);
        const CPaneText::Trimmed more =
            Store.Append(reinterpret_cast<const char16_t*>(Shown.constData()), Shown.size());
        trimmed.Characters += more.Characters;
        trimmed.Lines += more.Lines;
    }
    FinishAppend(trimmed, insertedAt);
}

void CEditEx::SetDisplayMode(const ReceiveDisplayMode& mode)
{
    if (mode == GetDisplayMode())
        return;
    Converter.Reset();
    ModeConverter.SetMode(mode);
    const qint64 insertedAt = Store.End();
    if (Store.End() > Store.LineStart(Store.LineCount() - 1))
        FinishAppend(Store.Append(u"\n", 1), insertedAt);
}

void CEditEx::FinishAppend(const CPaneText::Trimmed& trimmed, qint64 insertedAt)
{
    if (Store.End() == insertedAt)
        return;

    QScrollBar* bar = verticalScrollBar();
    const qint64 oldTop = bar->value();
    const qint64 top = std::max<qint64>(0, oldTop - trimmed.Lines);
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
    const qint64 top = Margin + row * LineHeight;
    if (top >= height || top + qint64(count) * LineHeight <= 0)
        return;
    const int from = int(std::max<qint64>(0, top));
    const int to = int(std::min<qint64>(height, top + qint64(count) * LineHeight));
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
    const qint64 from = std::max({insertedAt, Store.First(), Store.End() - AccessibleEventText});
    QAccessibleTextInsertEvent inserted(this, ToPosition(from), Store.Text(from, Store.End()));
    Tell(inserted);
}

void CEditEx::SetAccessibleEventSink(AccessibleEventSink sink)
{
    EventSink = sink;
}

bool CEditEx::AccessibleEventsWanted()
{
    return EventSink || QAccessible::isActive();
}

void CEditEx::Tell(QAccessibleEvent& event)
{
    if (EventSink)
        EventSink(&event);
    else
        QAccessible::updateAccessibility(&event);
}

qint64 CEditEx::ToGlobal(int position) const
{
    return std::clamp(Store.First() + qint64(std::max(position, 0)), Store.First(), Store.End());
}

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

void CEditEx::selectAll()
{
    Anchor = Store.First();
    Caret = Store.End();
    PreferredColumn = -1;
    SelectionChanged();
}

void CEditEx::clear()
{
    const qint64 removed = Store.Size();
    const bool hadText = removed > 0;
    Store.Clear();
    Converter.Reset();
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

void CEditEx::SelectionChanged()
{
    viewport()->update();
    NotifySelectionChanged();
}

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
    const QFontMetricsF metrics(font());
    // The advance of a long run, so that rounding of single advances does
    // not drift from what drawText lays out.
    CellWidth = std::max(1.0, metrics.horizontalAdvance(QString(64, u'M')) / 64.0);
    Ascent = int(std::ceil(metrics.ascent()));
    CellFont = QRawFont::fromFont(font());
    CellGlyphs.fill(0);
    // The glyphs go straight to the cells only while the raw font is the
    // one drawText would use: its M as wide as a cell.
    if (CellFont.isValid()) {
        const QList<quint32> m = CellFont.glyphIndexesForString(QStringLiteral("M"));
        const QList<QPointF> advance = m.isEmpty() ? QList<QPointF>() : CellFont.advancesForGlyphIndexes(m);
        if (advance.isEmpty() || std::abs(advance.first().x() - CellWidth) > 0.01)
            CellFont = QRawFont();
    }
    if (CellFont.isValid()) {
        // Up to the combining marks, which need shaping.
        QString characters;
        for (char16_t c = 0x20; c < CellGlyphs.size(); ++c)
            characters += QChar(c);
        QList<quint32> glyphs = CellFont.glyphIndexesForString(characters);
        for (qsizetype i = 0; i < glyphs.size() && i < characters.size(); ++i)
            CellGlyphs[characters[i].unicode()] = glyphs[i];
    }
    // Each line's glyphs stay within its own row, so that a row repainted
    // alone looks as it does in a whole repaint.
    LineHeight = std::max({1, int(std::ceil(metrics.lineSpacing())), Ascent + int(std::ceil(metrics.descent()))});
    Tiles.Reset(CellFont, CellWidth, LineHeight, Ascent);
    UpdateScrollBars();
    viewport()->update();
}

int CEditEx::VisibleLines() const
{
    return std::max(1, (viewport()->height() - Margin) / LineHeight);
}

int CEditEx::ContentWidth() const
{
    return 2 * Margin + int(std::ceil((Store.LongestLine() + 1) * CellWidth));
}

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
    h->setSingleStep(std::max(1, int(CellWidth)));
}

int CEditEx::ColumnOf(qsizetype line, qint64 offset) const
{
    const qint64 start = Store.LineStart(line);
    const qint64 end = std::min(offset, Store.LineEnd(line));
    int column = 0;
    for (qint64 at = start; at < end; ++at)
        column += CPaneText::Advance(column, Store.At(at));
    return column;
}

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

qint64 CEditEx::OffsetAt(const QPoint& point) const
{
    const int row = int(std::floor(double(point.y() - Margin) / LineHeight));
    const qsizetype line = std::clamp<qint64>(qint64(verticalScrollBar()->value()) + row, 0, LineCount() - 1);
    const double column = (point.x() - Margin + horizontalScrollBar()->value()) / CellWidth;
    return OffsetAtColumn(line, column);
}

QRect CEditEx::PositionRect(int position) const
{
    const qint64 offset = ToGlobal(position);
    const qsizetype line = Store.LineOf(offset);
    const int top = Margin + int(line - verticalScrollBar()->value()) * LineHeight;
    const int column = ColumnOf(line, offset);
    const int width = offset < Store.LineEnd(line) ? CPaneText::Advance(column, Store.At(offset)) : 1;
    const double left = Margin - horizontalScrollBar()->value() + column * CellWidth;
    return QRect(int(std::floor(left)), top, std::max(1, int(std::ceil(width * CellWidth))), LineHeight);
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
    const int x = Margin + int(ColumnOf(line, offset) * CellWidth);
    const int width = viewport()->width();
    if (x - Margin < h->value())
        h->setValue(x - Margin);
    else if (x + int(std::ceil(CellWidth)) + Margin > h->value() + width)
        h->setValue(x + int(std::ceil(CellWidth)) + Margin - width);
}

// ---- painting

void CEditEx::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // The background goes in bands: Qt's raster engine hands a fill of more
    // than about a hundred rows to its thread pool, and the hand-over costs
    // more than the fill.
    constexpr int Band = 64;
    const QColor base = palette().color(QPalette::Base);
    for (const QRect& rect : event->region()) {
        for (int y = rect.top(); y <= rect.bottom(); y += Band)
            painter.fillRect(QRect(rect.left(), y, rect.width(), std::min(Band, rect.bottom() + 1 - y)), base);
    }
    painter.setFont(font());

    const qint64 selStart = std::min(Anchor, Caret);
    const qint64 selEnd = std::max(Anchor, Caret);
    const qsizetype first = verticalScrollBar()->value();
    const QRect area = event->rect();
    const qsizetype fromRow = std::max(0, (area.top() - Margin) / LineHeight);
    const qsizetype toRow = std::max(0, (area.bottom() - Margin) / LineHeight + 1);
    const qsizetype last = std::min<qsizetype>(LineCount(), first + toRow);
    for (qsizetype line = first + fromRow; line < last; ++line)
        PaintLine(painter, line, Margin + int(line - first) * LineHeight, selStart, selEnd);
}

void CEditEx::PaintLine(QPainter& painter, qsizetype line, int top, qint64 selStart, qint64 selEnd)
{
    const qint64 start = Store.LineStart(line);
    const qint64 end = Store.LineEnd(line);
    const QString text = Store.Text(start, end);
    const double x0 = Margin - horizontalScrollBar()->value();
    const int firstColumn = std::max(0, int(std::floor(-x0 / CellWidth)));
    const int lastColumn = int(std::ceil((viewport()->width() - x0) / CellWidth));

    // The visible cells, tabs spread over theirs; the selection in cells.
    QString cells;
    int cellsFrom = -1;
    int selFrom = -1;
    int selTo = -1;
    int column = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const qint64 at = start + i;
        if (at == selStart)
            selFrom = column;
        if (at == selEnd)
            selTo = column;
        if (i == text.size())
            break;
        const char16_t c = text[i].unicode();
        const int width = CPaneText::Advance(column, c);
        if (column + width > firstColumn && column < lastColumn) {
            if (cellsFrom < 0)
                cellsFrom = column;
            if (c == u'\t')
                cells.append(QString(width, u' '));
            else if (width == 2 && !QChar::isHighSurrogate(c))
                // The second cell of a wide character holds a mark that is
                // not drawn; a surrogate pair fills its two cells itself.
                cells.append(QChar(c)).append(QChar(WideFiller));
            else
                // A soft hyphen would take no room and shift the cells after it.
                cells.append(c == 0xAD ? QChar(u'-') : QChar(c));
        }
        column += width;
    }
    if (selStart < start)
        selFrom = 0;
    if (selEnd > end)
        selTo = column;
    // A selected line end shows as one selected cell after the line.
    const bool lineEndSelected = line + 1 < LineCount() && selStart <= end && selEnd > end;
    const bool anySelected =
        selStart < selEnd && selStart <= end && selEnd >= start && (selFrom < selTo || lineEndSelected);

    if (anySelected) {
        const double left = x0 + selFrom * CellWidth;
        const double right = x0 + (selTo + (lineEndSelected ? 1 : 0)) * CellWidth;
        painter.fillRect(QRectF(left, top, right - left, LineHeight), palette().color(QPalette::Highlight));
    }

    if (!cells.isEmpty()) {
        // Glyphs of fallback fonts may reach beyond the row.
        const QRect row(0, top, viewport()->width(), LineHeight);
        painter.setClipRect(row);
        const auto unclip = qScopeGuard([&painter] { painter.setClipping(false); });
        const int baseline = top + Ascent;
        const int n = int(cells.size());
        auto draw = [&](int from, int to, QPalette::ColorRole role) {
            from = std::clamp(from, 0, n);
            to = std::clamp(to, from, n);
            if (from == to)
                return;
            painter.setPen(palette().color(role));
            // Runs of one-cell characters are drawn as text; a wide
            // character is drawn at its own cells, whatever its glyph's
            // advance in the fallback font.
            int run = from;
            auto flush = [&](int until) {
                if (until > run)
                    DrawCells(painter, QPointF(x0 + (cellsFrom + run) * CellWidth, baseline),
                              QStringView(cells).mid(run, until - run), !anySelected);
            };
            for (int i = from; i < to; ++i) {
                const char16_t c = cells[i].unicode();
                const bool second = c == WideFiller || QChar::isLowSurrogate(c);
                const bool pair = QChar::isHighSurrogate(c);
                const bool wide = pair || (i + 1 < n && cells[i + 1].unicode() == WideFiller);
                if (!second && !wide)
                    continue;
                flush(i);
                if (wide)
                    painter.drawText(QPointF(x0 + (cellsFrom + i) * CellWidth, baseline), cells.mid(i, pair ? 2 : 1));
                if (wide)
                    ++i;
                run = i + 1;
            }
            flush(to);
        };
        if (anySelected && selFrom < selTo) {
            draw(0, selFrom - cellsFrom, QPalette::Text);
            draw(selFrom - cellsFrom, selTo - cellsFrom, QPalette::HighlightedText);
            draw(selTo - cellsFrom, n, QPalette::Text);
        } else {
            draw(0, n, QPalette::Text);
        }
    }

    if (hasFocus() && Caret >= start && Caret <= end) {
        const double x = x0 + ColumnOf(line, Caret) * CellWidth;
        painter.fillRect(QRectF(std::floor(x), top, 1, LineHeight), palette().color(QPalette::Text));
    }
}

void CEditEx::DrawCells(QPainter& painter, const QPointF& origin, QStringView cells, bool plain)
{
    // Latin text in the pane's own font goes straight to its glyphs, one per
    // cell: shaping it, as drawText would for every line, costs more than
    // drawing it. Anything else, and characters the font lacks, which a
    // fallback font draws, take the full text path.
    const qsizetype n = cells.size();
    bool direct = CellFont.isValid();
    if (direct) {
        CellGlyphIndexes.resize(n);
        for (qsizetype i = 0; i < n && direct; ++i) {
            const char16_t c = cells[i].unicode();
            direct = c < CellGlyphs.size() && CellGlyphs[c] != 0;
            if (direct)
                CellGlyphIndexes[i] = CellGlyphs[c];
        }
    }
    if (!direct) {
        painter.drawText(origin, cells.toString());
        return;
    }
    if (plain
        && Tiles.Draw(painter, origin.x(), int(origin.y()) - Ascent, CellGlyphIndexes.constData(), n,
                      palette().color(QPalette::Text), palette().color(QPalette::Base)))
        return;
    CellPositions.resize(n);
    for (qsizetype i = 0; i < n; ++i)
        CellPositions[i] = QPointF(double(i) * CellWidth, 0);
    QGlyphRun run;
    run.setRawFont(CellFont);
    run.setGlyphIndexes(CellGlyphIndexes);
    run.setPositions(CellPositions);
    painter.drawGlyphRun(origin, run);
}

void CEditEx::resizeEvent(QResizeEvent* event)
{
    // A pane that shows its end goes on showing it.
    QScrollBar* bar = verticalScrollBar();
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
    const QRect area = viewport()->rect();
    if (dx != 0)
        viewport()->scroll(dx, 0);
    if (dy != 0) {
        if (std::abs(qint64(dy)) * LineHeight >= area.height())
            viewport()->update();
        else
            viewport()->scroll(0, dy * LineHeight, area.adjusted(0, Margin, 0, 0));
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
    if (!keepColumn)
        PreferredColumn = -1;
    Caret = std::clamp(offset, Store.First(), Store.End());
    if (!extend)
        Anchor = Caret;
    EnsureOffsetVisible(Caret);
    SelectionChanged();
}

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
            verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
            MoveCaret(vertical(page), extend, true);
            break;
        case QKeySequence::MoveToPreviousPage:
            verticalScrollBar()->setValue(verticalScrollBar()->value() - page);
            MoveCaret(vertical(-page), extend, true);
            break;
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
    MoveCaret(OffsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void CEditEx::mouseMoveEvent(QMouseEvent* event)
{
    if (!Dragging || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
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
    Anchor = from;
    MoveCaret(to, true);
}

void CEditEx::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != AutoScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    const QRect area = viewport()->rect();
    QScrollBar* v = verticalScrollBar();
    if (DragPoint.y() < area.top())
        v->setValue(v->value() - 1);
    else if (DragPoint.y() > area.bottom())
        v->setValue(v->value() + 1);
    QScrollBar* h = horizontalScrollBar();
    if (DragPoint.x() < area.left())
        h->setValue(h->value() - h->singleStep());
    else if (DragPoint.x() > area.right())
        h->setValue(h->value() + h->singleStep());
    Caret = std::clamp(OffsetAt(DragPoint), Store.First(), Store.End());
    SelectionChanged();
}

void CEditEx::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::PopupFocusReason);
    QMenu menu(this);
    FillContextMenu(menu);
    if (QAction* chosen = menu.exec(event->globalPos()))
        OnCommand(chosen->data().toInt());
}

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
