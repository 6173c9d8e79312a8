#include "view/CPaneRenderer.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QScopeGuard>

#include <algorithm>

void CPaneRenderer::Overlay(std::vector<StyledRun>& runs, const StyledRun& run)
{
    if (run.From >= run.To)
        return;
    // The runs wholly before it, the parts of the others outside it, then
    // it in its place.
    std::vector<StyledRun> merged;
    merged.reserve(runs.size() + 2);
    bool placed = false;
    for (const StyledRun& other : runs) {
        if (other.From < run.From)
            merged.push_back({other.From, std::min(other.To, run.From), other.Style});
        if (!placed && other.To > run.From) {
            merged.push_back(run);
            placed = true;
        }
        if (other.To > run.To)
            merged.push_back({std::max(other.From, run.To), other.To, other.Style});
    }
    if (!placed)
        merged.push_back(run);
    runs.swap(merged);
}

void CPaneRenderer::SetFont(const QFont& font)
{
    Font = font;
    const QFontMetricsF metrics(font);
    // The advance of a long run, so that rounding of single advances does
    // not drift from what drawText lays out.
    Pitch = std::max(1.0, metrics.horizontalAdvance(QString(64, u'M')) / 64.0);
    Baseline = int(std::ceil(metrics.ascent()));
    CellFont = QRawFont::fromFont(font);
    CellGlyphs.fill(0);
    // The glyphs go straight to the cells only while the raw font is the
    // one drawText would use: its M as wide as a cell.
    if (CellFont.isValid()) {
        const QList<quint32> m = CellFont.glyphIndexesForString(QStringLiteral("M"));
        const QList<QPointF> advance = m.isEmpty() ? QList<QPointF>() : CellFont.advancesForGlyphIndexes(m);
        if (advance.isEmpty() || std::abs(advance.first().x() - Pitch) > 0.01)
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
    Height = std::max({1, int(std::ceil(metrics.lineSpacing())), Baseline + int(std::ceil(metrics.descent()))});
    Tiles.Reset(CellFont, Pitch, Height, Baseline);
}

void CPaneRenderer::BeginPaint(QPainter& painter, const QRegion& region, const QPalette& palette, int width)
{
    PaintColours.Background = palette.color(QPalette::Base);
    PaintColours.Text = palette.color(QPalette::Text);
    PaintColours.SelectionBackground = palette.color(QPalette::Highlight);
    PaintColours.SelectedText = palette.color(QPalette::HighlightedText);
    // Amber, as find bars mark their matches, darker on a dark background.
    const bool dark = PaintColours.Background.lightness() < 128;
    PaintColours.MatchBackground = dark ? QColor(130, 100, 0) : QColor(255, 225, 90);
    PaintColours.MatchText = dark ? QColor(Qt::white) : QColor(Qt::black);
    RowWidth = width;
    // The background goes in bands: Qt's raster engine hands a fill of more
    // than about a hundred rows to its thread pool, and the hand-over costs
    // more than the fill.
    constexpr int Band = 64;
    for (const QRect& rect : region) {
        for (int y = rect.top(); y <= rect.bottom(); y += Band)
            painter.fillRect(QRect(rect.left(), y, rect.width(), std::min(Band, rect.bottom() + 1 - y)),
                             PaintColours.Background);
    }
    painter.setFont(Font);
}

void CPaneRenderer::PaintRow(QPainter& painter, const Row& row)
{
    // Tiles carry the background of their cells, so they draw a row only
    // where nothing but the plain background lies under it.
    const bool plain = row.Runs.empty();
    for (const StyledRun& run : row.Runs) {
        const QColor& background = run.Style.Selected ? PaintColours.SelectionBackground
                                   : run.Style.Match  ? PaintColours.MatchBackground
                                                      : run.Style.Background;
        if (!background.isValid())
            continue;
        const double left = row.Left + run.From * Pitch;
        const double right = row.Left + run.To * Pitch;
        painter.fillRect(QRectF(left, row.Top, right - left, Height), background);
    }

    if (row.Cells.isEmpty())
        return;
    // Glyphs of fallback fonts may reach beyond the row.
    painter.setClipRect(QRect(0, row.Top, RowWidth, Height));
    const auto unclip = qScopeGuard([&painter] { painter.setClipping(false); });
    const QStringView cells = row.Cells;
    const int baseline = row.Top + Baseline;
    const int n = int(cells.size());
    auto draw = [&](int from, int to, const QColor& colour, bool bold) {
        from = std::clamp(from, 0, n);
        to = std::clamp(to, from, n);
        if (from == to)
            return;
        painter.setPen(colour);
        // Runs of one-cell characters are drawn as text; a wide character
        // is drawn at its own cells, whatever its glyph's advance in the
        // fallback font.
        int run = from;
        auto flush = [&](int until) {
            if (until > run)
                DrawCells(painter, QPointF(row.Left + (row.FirstColumn + run) * Pitch, baseline),
                          cells.mid(run, until - run), plain, bold);
        };
        for (int i = from; i < to; ++i) {
            const char16_t c = cells[i].unicode();
            const bool second = c == WideFiller || QChar::isLowSurrogate(c);
            const bool pair = QChar::isHighSurrogate(c);
            const bool wide = pair || (i + 1 < n && cells[i + 1].unicode() == WideFiller);
            if (!second && !wide)
                continue;
            flush(i);
            if (wide) {
                const QPointF origin(row.Left + (row.FirstColumn + i) * Pitch, baseline);
                painter.drawText(origin, cells.mid(i, pair ? 2 : 1).toString());
                if (bold)
                    painter.drawText(origin + QPointF(1, 0), cells.mid(i, pair ? 2 : 1).toString());
            }
            if (wide)
                ++i;
            run = i + 1;
        }
        flush(to);
    };
    // Plain text between the runs, each run in its own colours.
    int at = 0;
    for (const StyledRun& run : row.Runs) {
        if (run.From >= run.To)
            continue;
        const QColor& colour = run.Style.Selected               ? PaintColours.SelectedText
                               : run.Style.Match                ? PaintColours.MatchText
                               : run.Style.Foreground.isValid() ? run.Style.Foreground
                                                                : PaintColours.Text;
        draw(at, run.From - row.FirstColumn, PaintColours.Text, false);
        draw(run.From - row.FirstColumn, run.To - row.FirstColumn, colour, run.Style.Bold);
        at = std::max(at, run.To - row.FirstColumn);
    }
    draw(at, n, PaintColours.Text, false);
}

void CPaneRenderer::PaintCaret(QPainter& painter, const Row& row, int column)
{
    const double x = row.Left + column * Pitch;
    painter.fillRect(QRectF(std::floor(x), row.Top, 1, Height), PaintColours.Text);
}

void CPaneRenderer::DrawCells(QPainter& painter, const QPointF& origin, QStringView cells, bool plain, bool bold)
{
    // Bold is drawn twice, a pixel apart, so that it keeps to its cells.
    if (bold) {
        DrawCells(painter, origin, cells, false, false);
        DrawCells(painter, origin + QPointF(1, 0), cells, false, false);
        return;
    }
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
        && Tiles.Draw(painter, origin.x(), int(origin.y()) - Baseline, CellGlyphIndexes.constData(), n,
                      PaintColours.Text, PaintColours.Background))
        return;
    CellPositions.resize(n);
    for (qsizetype i = 0; i < n; ++i)
        CellPositions[i] = QPointF(double(i) * Pitch, 0);
    QGlyphRun run;
    run.setRawFont(CellFont);
    run.setGlyphIndexes(CellGlyphIndexes);
    run.setPositions(CellPositions);
    painter.drawGlyphRun(origin, run);
}
