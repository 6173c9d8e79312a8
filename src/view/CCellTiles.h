#pragma once

#include <QColor>
#include <QRawFont>
#include <QtGlobal>

#include <vector>

class QPainter;

// Cells of a fixed-pitch pane drawn from tiles: each glyph is drawn once,
// over the background, for each place within a pixel it starts at, and then
// copied into place. Copying a tile costs a fraction of blending a glyph,
// which is most of what drawing received text costs.
//
// Where a glyph's ink reaches into a neighbouring cell, the pixel keeps the
// stronger of the two glyphs' ink instead of both blended.
class CCellTiles
{
public:
    // Drops every tile; the cells are then of this font and size.
    void Reset(const QRawFont& font, double cellWidth, int lineHeight, int ascent);

    // Draws count glyphs of the font in text over background, one a cell
    // from x on, in the row from top. False, having drawn nothing, when the
    // painter does not draw straight onto an image at one device pixel a
    // pixel, or the background is not opaque; the caller then draws the
    // glyphs itself.
    bool Draw(QPainter& painter, double x, int top, const quint32* glyphs, qsizetype count, const QColor& text,
              const QColor& background);

private:
    // Places within a pixel: the paint engine's 64ths.
    static constexpr int Phases = 64;

    struct TileInfo
    {
        qint64 Offset = -1;  // of its first pixel in Pixels, rows TileStride apart
        // The columns with ink, from the cell's left edge; InkFrom > InkTo
        // for a tile without ink.
        int InkFrom = 0;
        int InkTo = -1;
    };

    // The index in Tiles of a glyph's tile for a phase, made when new.
    std::size_t Tile(quint32 glyph, int phase);
    void MakeTiles(quint32 glyph);
    // Where the ink of a tile copied at column lies outside the cell's own
    // columns [0, end), it is merged into what the neighbours left there.
    void MergeSpill(quint32* row, int stride, int column, const TileInfo& tile, int end) const;

    QRawFont Font;
    double CellWidth = 8;
    int LineHeight = 16;
    int Ascent = 12;
    QColor Text;
    QColor Background;
    int TileWidth = 0;
    int TileStride = 0;
    int CopyWidth = 8;
    // Each glyph's tile for each phase, from its slot on. Phases that the
    // paint engine draws alike share their pixels.
    std::vector<TileInfo> Tiles;
    std::vector<int> SlotOfGlyph;  // -1 for a glyph without tiles yet
    std::vector<quint32> Pixels;
    // Reused between rows.
    std::vector<const TileInfo*> CellTiles;
    std::vector<int> CellColumns;
    std::vector<std::size_t> CellTileIndexes;
    std::vector<quint32> Row;
};
