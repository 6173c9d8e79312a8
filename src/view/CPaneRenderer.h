#pragma once

#include "view/CCellTiles.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

class QPainter;
class QPalette;
class QRegion;

// Paints the receive pane's rows on a grid of fixed-pitch cells, and owns
// that grid's geometry: the cell width, line height and baseline of the
// pane's font. The pane keeps the text, the selection and the scrolling; for
// each row in sight it hands over the visible cells, one character a cell,
// and the runs of cells drawn otherwise than plain text.
//
// Plain text in the pane's own font is copied from glyph tiles, styled text
// in that font is drawn as glyph runs, and what the font lacks and wide
// characters go through drawText, which finds fallback fonts.
class CPaneRenderer
{
public:
    // Marks the second cell of a wide character in a row's cells; it draws
    // nothing. A surrogate pair fills its two cells itself.
    static constexpr char16_t WideFiller = 0xFFFF;

    // How a run of cells differs from plain text.
    struct CellStyle
    {
        bool Selected = false;
        // A match of the find bar's text, drawn in a marker colour.
        bool Match = false;
        // Colours of received text (ANSI); invalid for the pane's own. The
        // selection's colours go over them.
        QColor Foreground;
        QColor Background;
        bool Bold = false;
    };

    // Columns [From, To) of a row. A run may reach past the row's cells: a
    // selected line end is one cell after the text.
    struct StyledRun
    {
        int From = 0;
        int To = 0;
        CellStyle Style;
    };

    struct Row
    {
        int Top = 0;
        // Where column 0 starts: left of the pane's edge while it is
        // scrolled to the right.
        double Left = 0;
        // The column of Cells[0].
        int FirstColumn = 0;
        // Tabs spread over their cells; no line end.
        QStringView Cells;
        // In column order, apart from each other.
        std::span<const StyledRun> Runs;
    };

    // Puts run over runs (in column order, apart from each other): the
    // parts of them it covers give way to it.
    static void Overlay(std::vector<StyledRun>& runs, const StyledRun& run);

    // Takes the font's metrics and glyphs; every tile is made again.
    void SetFont(const QFont& font);
    // Whether plain text in this font is copied from glyph tiles where the
    // painter allows it, rather than drawn glyph by glyph.
    bool UsesTiles() const { return CellFont.isValid(); }

    double CellWidth() const { return Pitch; }
    int LineHeight() const { return Height; }
    int Ascent() const { return Baseline; }

    // Geometry from column 0 and the top of row 0.
    double ColumnAt(double x) const { return x / Pitch; }
    double ColumnX(int column) const { return column * Pitch; }
    // The pixels that cells take, rounded up.
    int CellsWidth(int cells) const { return int(std::ceil(cells * Pitch)); }
    int RowAt(int y) const { return int(std::floor(double(y) / Height)); }
    // The columns [first, last) that a row from left shows in width pixels.
    std::pair<int, int> VisibleColumns(double left, int width) const
    {
        return {std::max(0, int(std::floor(-left / Pitch))), int(std::ceil((width - left) / Pitch))};
    }

    // Starts a paint: fills region with the background and takes the
    // colours for the rows, which are clipped to width.
    void BeginPaint(QPainter& painter, const QRegion& region, const QPalette& palette, int width);
    void PaintRow(QPainter& painter, const Row& row);
    // A caret before the cell at column.
    void PaintCaret(QPainter& painter, const Row& row, int column);

private:
    struct Colours
    {
        QColor Background;
        QColor Text;
        QColor SelectionBackground;
        QColor SelectedText;
        QColor MatchBackground;
        QColor MatchText;
    };

    // Draws one-cell characters from origin (on the baseline), one a cell;
    // plain: in the text colour over the background.
    void DrawCells(QPainter& painter, const QPointF& origin, QStringView cells, bool plain, bool bold);

    QFont Font;
    double Pitch = 8;
    int Height = 16;
    int Baseline = 12;
    // The font as glyphs, and its glyph for each character below U+0300 (0
    // where it has none); not valid when drawText would lay out otherwise.
    QRawFont CellFont;
    std::array<quint32, 0x300> CellGlyphs{};
    CCellTiles Tiles;

    Colours PaintColours;
    int RowWidth = 0;
    // Reused between rows.
    QList<quint32> CellGlyphIndexes;
    QList<QPointF> CellPositions;
};
