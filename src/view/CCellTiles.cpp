#include "view/CCellTiles.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Columns left of a cell that a tile keeps, for a glyph that starts early.
constexpr int Pad = 1;

int DistanceFrom(QRgb pixel, QRgb background)
{
    return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background))
           + std::abs(qBlue(pixel) - qBlue(background));
}
}  // namespace

void CCellTiles::Reset(const QRawFont& font, double cellWidth, int lineHeight, int ascent)
{
    Font = font;
    CellWidth = cellWidth;
    LineHeight = lineHeight;
    Ascent = ascent;
    // The cell's columns, with the one its right edge shares with the next
    // cell and one each side for ink beyond it.
    TileWidth = Pad + int(std::ceil(cellWidth)) + 2;
    // A cell's own columns are copied a fixed eight or sixteen at a time,
    // the spill over the next cell's being copied over.
    const int cells = int(std::ceil(cellWidth));
    CopyWidth = cells <= 8 ? 8 : cells <= 16 ? 16 : TileWidth - Pad;
    TileStride = std::max(TileWidth, Pad + CopyWidth);
    Tiles.clear();
    SlotOfGlyph.clear();
    Pixels.clear();
}

std::size_t CCellTiles::Tile(quint32 glyph, int phase)
{
    if (glyph >= SlotOfGlyph.size())
        SlotOfGlyph.resize(std::size_t(glyph) + 1, -1);
    if (SlotOfGlyph[glyph] < 0) {
        SlotOfGlyph[glyph] = int(Tiles.size() / Phases);
        Tiles.resize(Tiles.size() + Phases);
        MakeTiles(glyph);
    }
    return std::size_t(SlotOfGlyph[glyph]) * Phases + std::size_t(phase);
}

void CCellTiles::MakeTiles(quint32 glyph)
{
    // Every phase at once, one band each, in one image: a painter and an
    // image for each would cost many times the drawing.
    QImage image(TileWidth, LineHeight * Phases, QImage::Format_RGB32);
    image.fill(Background);
    {
        QPainter painter(&image);
        painter.setPen(Text);
        QGlyphRun run;
        run.setRawFont(Font);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(0, 0)});
        for (int phase = 0; phase < Phases; ++phase) {
            // As in a row of the pane, ink beyond the row is cut.
            painter.setClipRect(QRect(0, phase * LineHeight, TileWidth, LineHeight));
            painter.drawGlyphRun(QPointF(Pad + double(phase) / Phases, phase * LineHeight + Ascent), run);
        }
    }

    const std::size_t first = std::size_t(SlotOfGlyph[glyph]) * Phases;
    const QRgb background = Background.rgb() & 0xFFFFFF;
    std::vector<quint32> pixels(std::size_t(TileStride) * std::size_t(LineHeight), Background.rgb());
    for (int phase = 0; phase < Phases; ++phase) {
        TileInfo& tile = Tiles[first + std::size_t(phase)];
        tile.InkFrom = TileWidth;
        tile.InkTo = -1;
        for (int y = 0; y < LineHeight; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(phase * LineHeight + y));
            std::copy(line, line + TileWidth, pixels.begin() + std::ptrdiff_t(y) * TileStride);
            for (int u = 0; u < TileWidth; ++u) {
                if ((line[u] & 0xFFFFFF) != background) {
                    tile.InkFrom = std::min(tile.InkFrom, u - Pad);
                    tile.InkTo = std::max(tile.InkTo, u - Pad);
                }
            }
        }
        // The engine draws a glyph alike at neighbouring places; those
        // share their pixels.
        for (int other = phase - 1; other >= 0 && tile.Offset < 0; --other) {
            const qint64 known = Tiles[first + std::size_t(other)].Offset;
            if (std::equal(pixels.begin(), pixels.end(), Pixels.begin() + known))
                tile.Offset = known;
        }
        if (tile.Offset < 0) {
            tile.Offset = qint64(Pixels.size());
            Pixels.insert(Pixels.end(), pixels.begin(), pixels.end());
        }
    }
}

void CCellTiles::MergeSpill(quint32* row, int stride, int column, const TileInfo& tile, int end) const
{
    const QRgb background = Background.rgb();
    auto merge = [&](int first, int last) {
        for (int y = 0; y < LineHeight; ++y) {
            quint32* line = row + std::ptrdiff_t(y) * stride;
            const quint32* source = Pixels.data() + tile.Offset + std::ptrdiff_t(y) * TileStride + Pad;
            for (int u = first; u <= last; ++u) {
                if (source[u] == background || column + u < 0)
                    continue;
                quint32& pixel = line[column + u];
                if (DistanceFrom(source[u], background) > DistanceFrom(pixel, background))
                    pixel = source[u];
            }
        }
    };
    if (tile.InkFrom < 0)
        merge(std::max(tile.InkFrom, -Pad), -1);
    if (tile.InkTo >= end)
        merge(end, tile.InkTo);
}

bool CCellTiles::Draw(QPainter& painter, double x, int top, const quint32* glyphs, qsizetype count, const QColor& text,
                      const QColor& background)
{
    if (!Font.isValid() || background.alpha() != 255)
        return false;
    // Pixels are copied, so they must land on device pixels as they are:
    // an image at scale one, moved by whole pixels only.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || engine->type() != QPaintEngine::Raster || device->devType() != QInternal::Image
        || device->devicePixelRatio() != 1.0)
        return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx()))
        return false;
    if (count <= 0)
        return true;
    if (text != Text || background != Background) {
        Text = text;
        Background = background;
        Tiles.clear();
        SlotOfGlyph.clear();
        Pixels.clear();
    }

    // Each cell from the pixel its left edge falls in, the glyph at its
    // place within that pixel, in 64ths as the paint engine places it.
    const auto left = qint64(std::floor(x));
    CellColumns.resize(std::size_t(count) + 1);
    CellTileIndexes.resize(std::size_t(count));
    for (qsizetype i = 0; i <= count; ++i) {
        const auto at = qint64(std::floor((x + double(i) * CellWidth) * Phases + 0.5));
        const qint64 column = at >= 0 ? at / Phases : -((Phases - 1 - at) / Phases);
        CellColumns[std::size_t(i)] = int(column - left);
        if (i < count)
            CellTileIndexes[std::size_t(i)] = Tile(glyphs[i], int(at - column * Phases));
    }
    // Only now: making a tile moves the others.
    CellTiles.resize(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        CellTiles[std::size_t(i)] = &Tiles[CellTileIndexes[std::size_t(i)]];

    const int width = int(qint64(std::ceil(x + double(count) * CellWidth)) - left);
    const int stride = CellColumns[std::size_t(count) - 1] + TileStride;
    Row.resize(std::size_t(stride) * std::size_t(LineHeight));
    // Left to right, each cell's columns over the spill of the one before;
    // the last cell with the column it shares with whatever follows.
    // Copies of a size known here compile to a few moves; a call to copy a
    // handful of pixels costs more than the copy.
    auto copyRows = [&](auto copyTile) {
        const std::size_t last = std::size_t(count) - 1;
        const int* columns = CellColumns.data();
        const TileInfo* const* cellTiles = CellTiles.data();
        quint32* row = Row.data();
        const quint32* pixels = Pixels.data() + Pad;
        for (int y = 0; y < LineHeight; ++y) {
            quint32* line = row + std::ptrdiff_t(y) * stride;
            const quint32* tiles = pixels + std::ptrdiff_t(y) * TileStride;
            for (std::size_t i = 0; i < last; ++i)
                copyTile(line + columns[i], tiles + cellTiles[i]->Offset);
            std::memcpy(line + columns[last], tiles + cellTiles[last]->Offset,
                        std::size_t(TileWidth - Pad) * sizeof(quint32));
        }
    };
    if (CopyWidth == 8)
        copyRows([](quint32* to, const quint32* from) { std::memcpy(to, from, 8 * sizeof(quint32)); });
    else if (CopyWidth == 16)
        copyRows([](quint32* to, const quint32* from) { std::memcpy(to, from, 16 * sizeof(quint32)); });
    else
        copyRows([this](quint32* to, const quint32* from) {
            std::memcpy(to, from, std::size_t(CopyWidth) * sizeof(quint32));
        });
    // Ink that crossed into a neighbour's columns and was copied over.
    for (qsizetype i = 0; i < count; ++i) {
        const int column = CellColumns[std::size_t(i)];
        const int end = i + 1 < count ? CellColumns[std::size_t(i) + 1] - column : TileWidth;
        const TileInfo& tile = *CellTiles[std::size_t(i)];
        if (tile.InkFrom < 0 || tile.InkTo >= end)
            MergeSpill(Row.data(), stride, column, tile, end);
    }

    const QImage row(reinterpret_cast<const uchar*>(Row.data()), width, LineHeight, stride * 4, QImage::Format_RGB32);
    painter.drawImage(QPoint(int(left), top), row);
    return true;
}
