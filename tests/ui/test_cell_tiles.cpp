/*
 * Checks that CCellTiles paints a row of glyphs as QPainter paints the same glyph run. Each data
 * row sets a font size, a start x, a text and a tolerance; the test draws the text both ways on
 * equal blank images, using the metrics Cells worked out. The images are then compared pixel by
 * pixel, and the largest difference decides.
 */
#include "view/CCellTiles.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>

#include <cmath>

namespace
{

struct Cells
{
    explicit Cells(int pointSize)
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        font.setPointSize(pointSize);
        const QFontMetricsF metrics(font);
        // Measured over 64 letters, so the cell keeps its fractional width and any rounding of the
        // total counts only a sixty-fourth per cell.
        Width = metrics.horizontalAdvance(QString(64, u'M')) / 64.0;
        Ascent = int(std::ceil(metrics.ascent()));
        // Rounding ascent and descent up separately can exceed the line spacing: 9.3 and 2.4 with
        // a spacing of 11.7 give 10 + 3 = 13, not 12.
        Height = std::max(int(std::ceil(metrics.lineSpacing())), Ascent + int(std::ceil(metrics.descent())));
        Font = QRawFont::fromFont(font);
    }

    QImage Blank() const
    {
        // Leaves ample room for the longer text, 36 cells, at the largest start, 7.125.
        QImage image(int(std::ceil(Width * 70)) + 16, Height, QImage::Format_RGB32);
        // Must equal the background the test hands to Draw, or the two images would differ outside
        // the ink.
        image.fill(QColor(250, 250, 240));
        return image;
    }

    QRawFont Font;
    double Width = 0;
    int Ascent = 0;
    int Height = 0;
};

}  // namespace

class TestCellTiles : public QObject
{
    Q_OBJECT

private slots:
    void drawnAsTheGlyphsAreDrawn_data();
    void drawnAsTheGlyphsAreDrawn();
};

void TestCellTiles::drawnAsTheGlyphsAreDrawn_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tolerance");

    // Glyphs that keep within their cells come out exactly as the paint
    // engine draws them, wherever in a pixel the row starts; where two
    // glyphs' ink meets in one pixel, the stronger ink stands for both.
    const QString apart = QStringLiteral("Hello, 0123456789 ^A ~ \u00C0 \u00E9 \u00EE x \u00F5\u00FC\u00FF \u00B5");
    const QString touching = QStringLiteral("mmmwww___MW#%&@ --==");
    // Three sizes, four starts and two texts make 24 rows.
    for (int size : {7, 9, 12}) {
        for (double x : {0.0, 3.3, 5.75, 7.125}) {
            QTest::addRow("%dpt at %.3f, apart", size, x) << size << x << apart << 0;
            QTest::addRow("%dpt at %.3f, touching", size, x) << size << x << touching << 64;
        }
    }
}

void TestCellTiles::drawnAsTheGlyphsAreDrawn()
{
    QFETCH(int, pointSize);
    QFETCH(double, x);
    QFETCH(QString, text);
    QFETCH(int, tolerance);

    const Cells cells(pointSize);
    const QList<quint32> glyphs = cells.Font.glyphIndexesForString(text);
    // Position i below is cell i, so each character must give exactly one glyph.
    QCOMPARE(glyphs.size(), text.size());
    const QColor ink(20, 30, 90);
    const QColor background(250, 250, 240);

    QImage expected = cells.Blank();
    {
        QPainter painter(&expected);
        painter.setPen(ink);
        QList<QPointF> positions;
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            positions << QPointF(double(i) * cells.Width, 0);
        QGlyphRun run;
        run.setRawFont(cells.Font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        // A glyph run is placed by its baseline, hence Ascent here, whereas Draw gets 0 and knows
        // the ascent from Reset.
        painter.drawGlyphRun(QPointF(x, cells.Ascent), run);
    }

    CCellTiles tiles;
    tiles.Reset(cells.Font, cells.Width, cells.Height, cells.Ascent);
    QImage drawn = cells.Blank();
    {
        QPainter painter(&drawn);
        // Twice: the second time from tiles made the first.
        QVERIFY(tiles.Draw(painter, x, 0, glyphs.constData(), glyphs.size(), ink, background));
        // Ink merely blended over the first pass would darken the glyph edges and show up in the
        // comparison.
        QVERIFY(tiles.Draw(painter, x, 0, glyphs.constData(), glyphs.size(), ink, background));
    }

    int worst = 0;
    QPoint at;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int column = 0; column < drawn.width(); ++column) {
            const int difference = std::abs(qGray(drawn.pixel(column, y)) - qGray(expected.pixel(column, y)));
            if (difference > worst) {
                worst = difference;
                at = QPoint(column, y);
            }
        }
    }
    // The cell is counted from the row's start: with x 3.3 and width 7.2, column 20 gives 16.7 /
    // 7.2, so cell 2.
    QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("%1 grey levels apart at %2,%3, cell %4")
                                                .arg(worst)
                                                .arg(at.x())
                                                .arg(at.y())
                                                .arg(int((at.x() - x) / cells.Width))));
}

QTEST_MAIN(TestCellTiles)
#include "test_cell_tiles.moc"
