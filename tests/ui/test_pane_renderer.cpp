#include "view/CPaneRenderer.h"
#include "view/CPaneZoom.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QStringList>
#include <QTest>

#include <cmath>

namespace
{

// Pure colours, so that a pixel tells which colours were blended into it.
QPalette Colours()
{
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

QFont PaneFont(int pointSize)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(pointSize);
    return font;
}

// One row painted as the pane paints it, into an image of the pane's kind.
QImage PaintedRow(CPaneRenderer& renderer, const CPaneRenderer::Row& row, int width)
{
    QImage image(width, renderer.LineHeight(), QImage::Format_RGB32);
    QPainter painter(&image);
    renderer.BeginPaint(painter, QRegion(image.rect()), Colours(), width);
    renderer.PaintRow(painter, row);
    return image;
}

}  // namespace

class TestPaneRenderer : public QObject
{
    Q_OBJECT

private slots:
    void selectedRunCoversItsCells_data();
    void selectedRunCoversItsCells();
    void wideCharactersKeepToTheGrid();
    void overlaidRunCutsThoseUnderIt_data();
    void overlaidRunCutsThoseUnderIt();
    void tilesAtEveryZoomStep();
    void colouredRunsKeepToTheirCells();
};

void TestPaneRenderer::selectedRunCoversItsCells_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<double>("left");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    // The last case is a selected line end: one cell after the text.
    for (int size : {9, 11}) {
        for (double left : {4.0, -13.0}) {
            QTest::addRow("%dpt from %.0f, inside", size, left) << size << left << 3 << 9;
            QTest::addRow("%dpt from %.0f, from the start", size, left) << size << left << 0 << 5;
            QTest::addRow("%dpt from %.0f, line end", size, left) << size << left << 16 << 17;
        }
    }
}

// The selection's background fills exactly the run's cells, and the text in
// it is drawn in the selected text's colour, also where the rest of the row
// would come from tiles, which carry the plain background.
void TestPaneRenderer::selectedRunCoversItsCells()
{
    QFETCH(int, pointSize);
    QFETCH(double, left);
    QFETCH(int, from);
    QFETCH(int, to);

    CPaneRenderer renderer;
    renderer.SetFont(PaneFont(pointSize));
    // Letters without ascenders: the row's top pixels are background only.
    const QString text = QStringLiteral("acenorsuxzacenor");
    const int width = renderer.CellsWidth(20) + 8;
    const int firstColumn = std::max(0, int(std::floor(-left / renderer.CellWidth())));
    CPaneRenderer::StyledRun runs[] = {{from, to, {}}};
    runs[0].Style.Selected = true;
    const CPaneRenderer::Row row{
        .Top = 0,
        .Left = left,
        .FirstColumn = firstColumn,
        .Cells = QStringView(text).mid(firstColumn),
        .Runs = runs,
    };
    const QImage image = PaintedRow(renderer, row, width);

    for (int column = firstColumn; column < 18; ++column) {
        // The pixels wholly inside the cell, clear of a neighbour's ink.
        const int x0 = int(std::ceil(left + renderer.ColumnX(column))) + 1;
        const int x1 = int(std::floor(left + renderer.ColumnX(column + 1))) - 2;
        if (x0 < 0)
            continue;  // cut by the image's edge
        const bool selected = column >= from && column < to;
        QCOMPARE(image.pixelColor(x0, 0), selected ? QColor(0, 0, 255) : QColor(Qt::white));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = x0; x <= x1; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Blends of white on blue keep all the blue; of black on
                // white, none above the other channels.
                if (selected)
                    QVERIFY2(pixel.blue() == 255,
                             qPrintable(QStringLiteral("column %1 at %2,%3").arg(column).arg(x).arg(y)));
                else
                    QVERIFY2(pixel.blue() <= std::max(pixel.red(), pixel.green()) + 8,
                             qPrintable(QStringLiteral("column %1 at %2,%3").arg(column).arg(x).arg(y)));
            }
        }
    }
}

// Received colours: a run's background fills its cells, its text is in its
// colour (bold too), and the cells around it are plain.
void TestPaneRenderer::colouredRunsKeepToTheirCells()
{
    CPaneRenderer renderer;
    renderer.SetFont(PaneFont(9));
    const QString text = QStringLiteral("MMMMMMMMMM");
    CPaneRenderer::StyledRun runs[] = {{2, 4, {}}, {6, 8, {}}};
    runs[0].Style.Foreground = QColor(255, 0, 0);
    runs[0].Style.Background = QColor(0, 96, 0);
    runs[1].Style.Foreground = QColor(0, 0, 255);
    runs[1].Style.Bold = true;
    const CPaneRenderer::Row row{.Top = 0, .Left = 0, .FirstColumn = 0, .Cells = text, .Runs = runs};
    const QImage image = PaintedRow(renderer, row, renderer.CellsWidth(12));

    for (int column = 0; column < 10; ++column) {
        const int x0 = int(std::ceil(renderer.ColumnX(column))) + 1;
        const int x1 = int(std::floor(renderer.ColumnX(column + 1))) - 2;
        const bool green = column >= 2 && column < 4;
        QCOMPARE(image.pixelColor(x0, 0), green ? QColor(0, 96, 0) : QColor(Qt::white));
        // The ink: the reddest pixel on green, else the darkest.
        QColor ink = green ? QColor(0, 96, 0) : QColor(Qt::white);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = x0; x <= x1; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (green ? pixel.red() > ink.red() : pixel.lightness() < ink.lightness())
                    ink = pixel;
            }
        }
        if (green)
            QVERIFY2(ink.red() > 128 && ink.blue() < 64, qPrintable(QStringLiteral("column %1").arg(column)));
        else if (column >= 6 && column < 8)
            QVERIFY2(ink.blue() > 128 && ink.red() < 128, qPrintable(QStringLiteral("column %1").arg(column)));
        else
            QVERIFY2(std::abs(ink.red() - ink.blue()) < 16 && ink.lightness() < 128,
                     qPrintable(QStringLiteral("column %1").arg(column)));
    }
}

// A wide character is drawn at its own two cells whatever its glyph's
// advance in the fallback font, and what follows it where it would be after
// two one-cell characters.
void TestPaneRenderer::wideCharactersKeepToTheGrid()
{
    const QFont font = PaneFont(9);
    CPaneRenderer renderer;
    renderer.SetFont(font);
    const double left = 4.3;
    const int width = renderer.CellsWidth(12) + 8;
    auto paint = [&](const QString& cells) {
        return PaintedRow(renderer, {.Top = 0, .Left = left, .FirstColumn = 0, .Cells = cells, .Runs = {}}, width);
    };
    const QChar filler(CPaneRenderer::WideFiller);
    const QImage wide = paint(QStringLiteral("中") + filler + QStringLiteral("文") + filler + QStringLiteral("abc"));

    QImage alone(wide.size(), QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(left, renderer.Ascent()), QStringLiteral("中"));
        painter.drawText(QPointF(left + renderer.ColumnX(2), renderer.Ascent()), QStringLiteral("文"));
    }
    const int a = int(std::floor(left + renderer.ColumnX(4)));
    QCOMPARE(wide.copy(0, 0, a, wide.height()), alone.copy(0, 0, a, alone.height()));

    // From the first pixel that only the a's cell holds.
    const QImage narrow = paint(QStringLiteral("xxxxabc"));
    const int from = a + 2;
    QCOMPARE(wide.copy(from, 0, width - from, wide.height()), narrow.copy(from, 0, width - from, narrow.height()));
}

// Runs as "from-to" with M for a match and S for the selection.
QString Describe(const std::vector<CPaneRenderer::StyledRun>& runs)
{
    QStringList parts;
    for (const CPaneRenderer::StyledRun& run : runs)
        parts
            << QStringLiteral("%1%2-%3").arg(run.Style.Selected ? QChar(u'S') : QChar(u'M')).arg(run.From).arg(run.To);
    return parts.join(u' ');
}

void TestPaneRenderer::overlaidRunCutsThoseUnderIt_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("runs");

    // Over matches at 2-5 and 8-12.
    QTest::newRow("across both") << 4 << 9 << "M2-4 S4-9 M9-12";
    QTest::newRow("inside one") << 9 << 10 << "M2-5 M8-9 S9-10 M10-12";
    QTest::newRow("covering all") << 0 << 20 << "S0-20";
    QTest::newRow("between") << 5 << 8 << "M2-5 S5-8 M8-12";
    QTest::newRow("before all") << 0 << 1 << "S0-1 M2-5 M8-12";
    QTest::newRow("after all") << 12 << 13 << "M2-5 M8-12 S12-13";
    QTest::newRow("exactly one") << 2 << 5 << "S2-5 M8-12";
    QTest::newRow("empty") << 3 << 3 << "M2-5 M8-12";
}

// A run put over others (the selection over matches) replaces the parts
// of them it covers and keeps all in column order.
void TestPaneRenderer::overlaidRunCutsThoseUnderIt()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, runs);

    CPaneRenderer::CellStyle match;
    match.Match = true;
    CPaneRenderer::CellStyle selected;
    selected.Selected = true;
    std::vector<CPaneRenderer::StyledRun> matches{{2, 5, match}, {8, 12, match}};
    CPaneRenderer::Overlay(matches, {from, to, selected});
    QCOMPARE(Describe(matches), runs);
}

// At every size the zoom steps through, up and back down on one renderer,
// plain rows come from glyph tiles made for that size: drawn exactly as the
// glyphs themselves are, none left over from another size.
void TestPaneRenderer::tilesAtEveryZoomStep()
{
    CPaneRenderer renderer;
    std::vector<int> sizes(CPaneZoom::Steps.begin(), CPaneZoom::Steps.end());
    sizes.insert(sizes.end(), CPaneZoom::Steps.rbegin(), CPaneZoom::Steps.rend());
    const QString text = QStringLiteral("Hello, 0123456789 ^A ~ x");
    for (int size : sizes) {
        renderer.SetFont(PaneFont(size));
        QVERIFY2(renderer.UsesTiles(), qPrintable(QString::number(size)));
        const int width = renderer.CellsWidth(int(text.size())) + 8;
        const CPaneRenderer::Row row{.Top = 0, .Left = 4.0, .FirstColumn = 0, .Cells = text, .Runs = {}};
        // Tiles draw only onto the pane's kind of image; glyphs onto the
        // other.
        QImage tiled(width, renderer.LineHeight(), QImage::Format_RGB32);
        QImage glyphs(width, renderer.LineHeight(), QImage::Format_RGB888);
        for (QImage* image : {&tiled, &glyphs}) {
            QPainter painter(image);
            renderer.BeginPaint(painter, QRegion(image->rect()), Colours(), width);
            renderer.PaintRow(painter, row);
        }
        QCOMPARE(tiled.height(), renderer.LineHeight());
        QCOMPARE(tiled, glyphs.convertToFormat(QImage::Format_RGB32));
    }
}

QTEST_MAIN(TestPaneRenderer)
#include "test_pane_renderer.moc"
