// The live plot window offscreen: its legend, pause, the series limit,
// exports, the mouse and keyboard on the plot, and the simulated device's
// plot stream through a pty and the serial engine.
#include "CSimDevice.h"
#include "app/CFrameSerialOwner.h"
#include "app/CUserMessageEvent.h"
#include "plot/CPlotCanvas.h"
#include "plot/CPlotWindow.h"
#include "serial/CCommLink.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <thread>

namespace
{
using Clock = CPlotFeed::Clock;
// One origin for the times given to Feed, fixed before main runs, so what matters is the
// difference between two feeds and not how fast the test runs.
const Clock::time_point Start = Clock::now();

// Hands the window bytes with an arrival time of the test's choosing, as if they had just been
// received. Left at 0.0, feeds share one time, which does no harm where X is the line index.
void Feed(CPlotWindow& window, const QByteArray& bytes, double seconds = 0.0)
{
    // The cast is needed because seconds held in a double do not convert by themselves to the
    // clock's whole ticks.
    window.AppendReceived(bytes.constData(), size_t(bytes.size()),
                          Start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

// Lines of two series, a a saw from 0 to 19 and b a few steps higher up.
QByteArray TwoSeries(int from, int count)
{
    QByteArray lines;
    for (int i = from; i < from + count; ++i)
        lines += QByteArray("a:") + QByteArray::number(i % 20) + ",b:" + QByteArray::number(50 + i % 7) + "\r\n";
    return lines;
}

// Pixels within a small distance of colour.
int PixelsOf(const QImage& image, const QColor& colour)
{
    // The three channel differences are added up: 10, 10 and 9 make 29 and count, 10 each make 30
    // and do not. Blended pixels at the edge of a line mostly fall outside, so callers ask for a
    // minimum rather than an exact number, except for zero.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Reading a row as QRgb holds only for images of 32 bits per pixel.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(qRed(line[x]) - colour.red()) + std::abs(qGreen(line[x]) - colour.green())
                    + std::abs(qBlue(line[x]) - colour.blue())
                < 30)
                ++count;
        }
    }
    return count;
}

QByteArray ReadFile(const QString& path)
{
    // Opened without text mode, so line ends are compared byte for byte. A file that cannot be
    // opened reads as empty and fails the caller's comparison.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether x is near the edge: the view keeps to whole pixel columns of a
// grid fixed in X, and while following everything up to 2% more.
bool AtEdge(double edge, double x, const CPlotCanvas::View& view)
{
    // The 3% covers the 2% and the rounding to a pixel column. In a view 100 wide, an edge at 102
    // is near 99.5 but not near 98.
    return std::abs(edge - x) <= (view.X1 - view.X0) * 0.03;
}

// One-sided on purpose: the right edge may lie a little past x but never before it, or the newest
// point would be cut off.
bool EndsAt(const CPlotCanvas::View& view, double x)
{
    return view.X1 >= x && AtEdge(view.X1, x, view);
}

// The mirror of EndsAt: the left edge may lie a little before x, never after it.
bool StartsAt(const CPlotCanvas::View& view, double x)
{
    return view.X0 <= x && AtEdge(view.X0, x, view);
}

double Width(const CPlotCanvas::View& view)
{
    return view.X1 - view.X0;
}

double Height(const CPlotCanvas::View& view)
{
    return view.Y1 - view.Y0;
}

// Turns the wheel by delta eighths of a degree, so 120 is one notch away from the user. The event
// is delivered before the call returns.
void SendWheel(QWidget* widget, QPointF at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// Here button is the one that caused the event and buttons are those held after it. A drag is thus
// a press with Left in both, a move with Left only in buttons, and a release with Left only in
// button.
void SendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Takes what the serial owner holds for the UI thread, as the main frame does.
class CReceiver : public QObject
{
public:
    // Keeps references only, so the owner and the window must outlive it.
    CReceiver(CFrameSerialOwner& owner, CPlotWindow& window)
        : Owner(owner)
        , Window(window)
    {}

    bool event(QEvent* event) override
    {
        // Any other event goes on to QObject, which handles its own kinds.
        if (event->type() != QEvent::Type(WM_RX_CHAR))
            return QObject::event(event);
        Bytes.clear();
        Owner.WakeArrived();
        Owner.TakeRxBytes(Bytes, Arrivals);
        // The bytes of one wake share the time at which they are handled here; the arrival times
        // taken along with them are not used.
        Window.AppendReceived(reinterpret_cast<const char*>(Bytes.data()), Bytes.size(), Clock::now());
        // Reported only once the window has the bytes, with the same count that was taken.
        Owner.RxBytesHandled(Bytes.size());
        return true;
    }

private:
    CFrameSerialOwner& Owner;
    CPlotWindow& Window;
    std::vector<std::uint8_t> Bytes;
    std::vector<RxArrival> Arrivals;
};
}  // namespace

// Each test gets a window of its own from init(), so no data or settings carry over. The folder is
// made once for the whole run, so tests that write to it must use different file names.
class TestPlotWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void legendHidesAndShowsSeries();
    void pauseHoldsThePictureAndKeepsRecording();
    void thirtyThirdSeriesIsReportedAndThePlotStaysDrawn();
    void exportsCsvAndPng();
    void mouseAndKeysZoomAndPan();
    void valuesUnderThePointer();
    void settingsGoToTheControlsAndBack();
    void closingStopsTheReading();
    void badInputStaysBoundedAndDrawable();
    void simulatedDevicePlotStream();

private:
    std::unique_ptr<CPlotWindow> Window;
    QTemporaryDir Folder;
};

void TestPlotWindow::init()
{
    Window = std::make_unique<CPlotWindow>(PlotSettings{});
    Window->resize(900, 560);
    Window->show();
    // A failure here skips the test function, so no test draws or sends input to a window that is
    // not up yet.
    QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
}

// Runs after a failed test as well, so the next init() starts with no window left over.
void TestPlotWindow::cleanup()
{
    Window.reset();
}

void TestPlotWindow::legendHidesAndShowsSeries()
{
    Feed(*Window, TwoSeries(0, 300));
    QListWidget* legend = Window->GetLegend();
    // The legend may fill only once the event loop runs, hence the wait; the items are read only
    // after both exist.
    QTRY_COMPARE(legend->count(), 2);
    QCOMPARE(legend->item(0)->text(), QStringLiteral("a"));
    QCOMPARE(legend->item(1)->text(), QStringLiteral("b"));
    CPlotCanvas* canvas = Window->GetCanvas();
    const QColor b = CPlotCanvas::SeriesColor(1);
    QVERIFY(PixelsOf(canvas->RenderImage(), b) > 100);

    // With the keyboard: the second entry, then Space.
    legend->setFocus();
    legend->setCurrentRow(1);
    QTest::keyClick(legend, Qt::Key_Space);
    QCOMPARE(legend->item(1)->checkState(), Qt::Unchecked);
    QVERIFY(!canvas->IsSeriesVisible(1));
    QVERIFY(canvas->IsSeriesVisible(0));
    // Exactly zero, so this also needs a's line, the grid and the texts to keep their distance
    // from b's colour.
    QCOMPARE(PixelsOf(canvas->RenderImage(), b), 0);
    QVERIFY(PixelsOf(canvas->RenderImage(), CPlotCanvas::SeriesColor(0)) > 100);

    // A screen reader finds each entry by its series' name and state.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(legend);
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("图例"));
    QAccessibleInterface* entry = list->child(1);
    QVERIFY(entry);
    QCOMPARE(entry->text(QAccessible::Name), QStringLiteral("b"));
    QVERIFY(entry->state().checkable);
    QVERIFY(!entry->state().checked);

    // Set from code this time, with no key or click: the change of the item's state alone has to
    // bring the series back.
    legend->item(1)->setCheckState(Qt::Checked);
    QVERIFY(canvas->IsSeriesVisible(1));
    QVERIFY(PixelsOf(canvas->RenderImage(), b) > 100);
}

void TestPlotWindow::pauseHoldsThePictureAndKeepsRecording()
{
    CPlotCanvas* canvas = Window->GetCanvas();
    Feed(*Window, TwoSeries(0, 100));
    canvas->repaint();
    // A hundred lines have the indices 0 to 99.
    QVERIFY(EndsAt(canvas->GetShownRange(), 99.0));

    Window->SetPaused(true);
    Feed(*Window, TwoSeries(100, 400));
    // Time for a repaint that is already due to happen, so that a picture moving on in spite of
    // the pause would be caught.
    QTest::qWait(150);
    canvas->repaint();
    // The store has all 500 lines while the view still ends at 99: pausing holds the drawing, not
    // the reading.
    QCOMPARE(Window->GetFeed().Store().Count(0), 500);
    QVERIFY(EndsAt(canvas->GetShownRange(), 99.0));
    const QImage held = canvas->RenderImage();
    Feed(*Window, TwoSeries(500, 100));
    // The whole image is compared, so axes and texts have to stand still too, not just the lines.
    QCOMPARE(canvas->RenderImage(), held);

    Window->SetPaused(false);
    canvas->repaint();
    // 100, 400 and 100 lines were fed, so the newest index is 599. The 500 lines from the pause
    // are caught up with at once.
    QVERIFY(EndsAt(canvas->GetShownRange(), 599.0));
    QVERIFY(canvas->IsFollowing());
}

void TestPlotWindow::thirtyThirdSeriesIsReportedAndThePlotStaysDrawn()
{
    // Builds "s1:1 s2:2 ... s33:33 ", one label more than the store takes.
    QByteArray line;
    for (int s = 1; s <= 33; ++s)
        line += "s" + QByteArray::number(s) + ":" + QByteArray::number(s) + " ";
    for (int i = 0; i < 10; ++i)
        Feed(*Window, line + "\n");
    QTRY_VERIFY(Window->GetNotice()->isVisible());
    QCOMPARE(Window->GetLegend()->count(), 32);
    const QString notice = Window->GetNotice()->text();
    // The notice has to name the limit, the first label left out and how often it was left out:
    // s33 comes once in each of the ten lines. The spaces around 10 keep it from matching inside a
    // longer number.
    QVERIFY2(notice.contains(QStringLiteral("32")) && notice.contains(QStringLiteral("“s33”"))
                 && notice.contains(QStringLiteral(" 10 ")),
             qPrintable(notice));
    // Every series that fits is drawn.
    const QImage image = Window->GetCanvas()->RenderImage();
    // Each series keeps one value, so s1 and s32 are flat lines at 1 and 32, the lowest and
    // highest of those kept.
    QVERIFY(PixelsOf(image, CPlotCanvas::SeriesColor(0)) > 20);
    QVERIFY(PixelsOf(image, CPlotCanvas::SeriesColor(31)) > 20);

    // Told once, and gone with the data.
    Window->Clear();
    QVERIFY(!Window->GetNotice()->isVisible());
    QCOMPARE(Window->GetLegend()->count(), 0);
}

void TestPlotWindow::exportsCsvAndPng()
{
    Feed(*Window, "T=21.5, H=40\r\n", 3.0);
    Feed(*Window, "T=21.75\r\nok\r\n", 3.5);
    Feed(*Window, "H=41 7\r\n", 4.25);
    const QString csv = Folder.filePath(QStringLiteral("plot.csv"));
    QString error;
    QVERIFY(Window->ExportCsv(csv, &error));
    // Times count from the first line: 3.5 - 3.0 is 0.5 and 4.25 - 3.0 is 1.25. The "ok" line has
    // no numbers and takes neither a row nor an index. The bare 7 gets a column named 值1, and a
    // series with no value on a line leaves its cell empty, hence the trailing commas.
    QCOMPARE(ReadFile(csv), QByteArray("\xEF\xBB\xBF"
                                       "index,time_s,T,H,值1\r\n"
                                       "0,0.000000,21.5,40,\r\n"
                                       "1,0.500000,21.75,,\r\n"
                                       "2,1.250000,,41,7\r\n"));

    const QString png = Folder.filePath(QStringLiteral("plot.png"));
    QVERIFY(Window->ExportPng(png, &error));
    const QImage image(png);
    // The file is in device pixels, so on a scaled screen it is larger than the canvas's logical
    // size.
    QCOMPARE(image.size(), Window->GetCanvas()->size() * Window->GetCanvas()->devicePixelRatio());
    QVERIFY(PixelsOf(image, CPlotCanvas::SeriesColor(0)) > 0);

    // The folder "missing" does not exist, so the file cannot be created; the export has to return
    // false and say why.
    QVERIFY(!Window->ExportPng(Folder.filePath(QStringLiteral("missing/plot.png")), &error));
    QVERIFY(!error.isEmpty());
    // Emptied so that the next check sees only what ExportCsv itself reports.
    error.clear();
    QVERIFY(!Window->ExportCsv(Folder.filePath(QStringLiteral("missing/plot.csv")), &error));
    QVERIFY(!error.isEmpty());
}

void TestPlotWindow::mouseAndKeysZoomAndPan()
{
    CPlotCanvas* canvas = Window->GetCanvas();
    Feed(*Window, TwoSeries(0, 1001));
    canvas->repaint();
    const CPlotCanvas::View all = canvas->GetShownRange();
    QVERIFY(StartsAt(all, 0.0));
    QVERIFY(EndsAt(all, 1000.0));

    // The wheel zooms X and, while following, keeps the newest at the right.
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    SendWheel(canvas, middle, 120);
    canvas->repaint();
    QVERIFY(canvas->IsFollowing());
    QVERIFY(EndsAt(canvas->GetShownRange(), 1000.0));
    // One notch narrows the view to 0.8 of its width, here from about 1000 to about 800; the 10
    // allows for whole pixel columns.
    QVERIFY(qAbs(Width(canvas->GetShownRange()) - 0.8 * Width(all)) < 10.0);

    // Dragging to the left shows later X and stops following.
    SendMouse(canvas, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    SendMouse(canvas, QEvent::MouseMove, middle - QPointF(100, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(canvas, QEvent::MouseButtonRelease, middle - QPointF(100, 0), Qt::LeftButton, Qt::NoButton);
    canvas->repaint();
    QVERIFY(!canvas->IsFollowing());
    const CPlotCanvas::View dragged = canvas->GetShownRange();
    // The zoomed view began near 200. With 800 lines across at most 900 pixels, a drag of 100
    // pixels moves it by some 90 or more, to about 290.
    QVERIFY(dragged.X0 > 250.0);
    Feed(*Window, TwoSeries(1001, 100));
    canvas->repaint();
    QVERIFY(AtEdge(canvas->GetShownRange().X1, dragged.X1, dragged));

    // Ctrl with the wheel zooms Y, which turns autoscale off.
    QVERIFY(Window->GetSettings().AutoScale);
    const double yBefore = Height(canvas->GetShownRange());
    SendWheel(canvas, middle, 120, Qt::ControlModifier);
    canvas->repaint();
    QVERIFY(!Window->GetSettings().AutoScale);
    // Takes the first check box found in the window, which has to be the one for autoscale; the
    // control must follow a change made on the canvas.
    QVERIFY(!Window->findChild<QCheckBox*>()->isChecked());
    QVERIFY(Height(canvas->GetShownRange()) < yBefore);

    // Home goes back to following everything; the keys pan and zoom.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Home);
    canvas->repaint();
    QVERIFY(canvas->IsFollowing());
    QVERIFY(EndsAt(canvas->GetShownRange(), 1100.0));
    QTest::keyClick(canvas, Qt::Key_Left);
    canvas->repaint();
    QVERIFY(!canvas->IsFollowing());
    QVERIFY(canvas->GetShownRange().X1 < 1100.0);
    const double width = Width(canvas->GetShownRange());
    QTest::keyClick(canvas, Qt::Key_Minus);
    canvas->repaint();
    QVERIFY(Width(canvas->GetShownRange()) > width);
}

void TestPlotWindow::valuesUnderThePointer()
{
    // Four lines with the indices 0 to 3; the last makes the Y range huge, which must not spoil
    // the values given as text.
    Feed(*Window, "a:5\r\na:7\r\na:-0\r\na:1e308\r\n");
    CPlotCanvas* canvas = Window->GetCanvas();
    canvas->repaint();
    QLabel* label = nullptr;
    // The label is found by its accessible name, so this also fails if a screen reader could no
    // longer tell it by that name.
    for (QLabel* candidate : Window->findChildren<QLabel*>()) {
        if (candidate->accessibleName() == QStringLiteral("光标处的值"))
            label = candidate;
    }
    QVERIFY(label);
    // The view shows lines 0 to 10; the pointer near line 1.
    const CPlotCanvas::View shown = canvas->GetShownRange();
    QVERIFY(StartsAt(shown, 0.0));
    QVERIFY(EndsAt(shown, 10.0));
    // Find the pixel column of line 1 by moving until the text names it.
    bool found = false;
    // Ten indices share the canvas's width, so each has tens of pixels and steps of two cannot
    // miss one.
    for (int x = 0; x < canvas->width() && !found; x += 2) {
        SendMouse(canvas, QEvent::MouseMove, QPointF(x, canvas->height() / 2.0), Qt::NoButton, Qt::NoButton);
        canvas->repaint();
        // The comma belongs to the match: without it, index 10 would pass for index 1.
        found = label->text().startsWith(QStringLiteral("序号 1，"));
    }
    QVERIFY(found);
    QCOMPARE(label->text(), QStringLiteral("序号 1，a 7"));
    // From the right edge inwards, so the first hit is on the last line. If there is none, the
    // comparison after the loop fails.
    for (int x = canvas->width() - 1; x > 0; x -= 2) {
        SendMouse(canvas, QEvent::MouseMove, QPointF(x, canvas->height() / 2.0), Qt::NoButton, Qt::NoButton);
        canvas->repaint();
        if (label->text().startsWith(QStringLiteral("序号 3，")))
            break;
    }
    QCOMPARE(label->text(), QStringLiteral("序号 3，a 1e+308"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    canvas->repaint();
    QCOMPARE(label->text(), QString());
}

void TestPlotWindow::settingsGoToTheControlsAndBack()
{
    PlotSettings settings;
    settings.XAxis = PlotSettings::Axis::Time;
    settings.AutoScale = false;
    settings.YMin = -5;
    settings.YMax = 1e6;
    settings.History = 250000;
    Window->SetSettings(settings);
    PlotSettings back = Window->GetSettings();
    // A window that has been shown reports its own place, which the settings put in did not have.
    back.Geometry.clear();
    QCOMPARE(back, settings);
    QCOMPARE(Window->GetFeed().Store().GetHistory(), 250000);
    Feed(*Window, "1\n2\n", 0.0);
    Feed(*Window, "3\n", 2.0);
    Window->GetCanvas()->repaint();
    const CPlotCanvas::View shown = Window->GetCanvas()->GetShownRange();
    // On the time axis X is in seconds: the third line came 2.0 after the first two.
    QVERIFY(EndsAt(shown, 2.0));
    // With autoscale off the limits are used as given, without margin or rounding, so an exact
    // comparison holds.
    QCOMPARE(shown.Y0, -5.0);
    QCOMPARE(shown.Y1, 1e6);

    // A window never shown keeps the place it was given; a shown one tells its own.
    CPlotWindow unshown(settings);
    QCOMPARE(unshown.GetSettings().Geometry, QByteArray());
    settings.Geometry = Window->GetSettings().Geometry;
    QVERIFY(!settings.Geometry.isEmpty());
    CPlotWindow placed(settings);
    QCOMPARE(placed.GetSettings().Geometry, settings.Geometry);

    // Out of range or empty, the defaults or bounds hold.
    settings.History = 5;
    settings.YMin = 3;
    settings.YMax = 3;
    Window->SetSettings(settings);
    QCOMPARE(Window->GetSettings().History, PlotSettings::MinHistory);
    QCOMPARE(Window->GetSettings().YMin, 0.0);
    QCOMPARE(Window->GetSettings().YMax, 100.0);
}

void TestPlotWindow::closingStopsTheReading()
{
    QSignalSpy closed(Window.get(), &CPlotWindow::closed);
    Feed(*Window, "1\n");
    // Closing must only hide the window, as the test goes on using the same object.
    QVERIFY(Window->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!Window->IsReading());
    Feed(*Window, "2\n3\n");
    // The two lines fed while closed are not even counted, unlike those fed during a pause, which
    // are recorded.
    QCOMPARE(Window->GetFeed().GetCounters().Lines, 1u);
    // Opened again, it reads on, with what it had.
    Window->show();
    Feed(*Window, "4\n");
    // The two points are the 1 from before closing and the 4 from after it.
    QCOMPARE(Window->GetFeed().Store().Count(0), 2);
}

void TestPlotWindow::badInputStaysBoundedAndDrawable()
{
    CPlotCanvas* canvas = Window->GetCanvas();
    // The largest finite magnitudes, a negative zero and the smallest number above zero.
    Feed(*Window, "a:1e308\r\nb:-0\r\na:-1.7976931348623157e308,b:5e-324\r\n");
    canvas->repaint();
    CPlotCanvas::View shown = canvas->GetShownRange();
    // The bounds are checked one by one because their difference, about 2.8e308, is more than a
    // double holds and would be infinite.
    QVERIFY(std::isfinite(shown.Y0) && std::isfinite(shown.Y1));
    QVERIFY(shown.Y0 <= -1.7e308 && shown.Y1 >= 1e308);
    // Fixing the range there keeps it.
    Window->findChild<QCheckBox*>()->setChecked(false);
    // Unchecking autoscale has to take over the range on show as the fixed one, exactly, even at
    // this size.
    canvas->repaint();
    QCOMPARE(canvas->GetShownRange().Y0, shown.Y0);
    QCOMPARE(canvas->GetShownRange().Y1, shown.Y1);
    // Back on, so that what follows goes through the scaling again.
    Window->findChild<QCheckBox*>()->setChecked(true);

    // A megabyte line, a million numbers on one line, random bytes, label
    // sets taking turns.
    Feed(*Window, QByteArray(1 << 20, 'x') + "\n");
    QByteArray numbers;
    for (int i = 0; i < 1000000; ++i)
        numbers += "7,";
    Feed(*Window, numbers + "\r\n");
    QByteArray noise(1 << 20, '\0');
    // A fixed seed gives the same noise on every run, so a failure can be repeated. The arithmetic
    // wraps at 32 bits, and the top byte is taken because the low bits of such a generator repeat
    // quickly.
    quint32 seed = 5;
    for (char& byte : noise) {
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    Feed(*Window, noise);
    for (int i = 0; i < 1000; ++i)
        Feed(*Window, i % 2 ? "p:1 q:2\n" : "r:3\n");
    const CPlotFeed::Counters& count = Window->GetFeed().GetCounters();
    // At least two, for the line of x and the line of numbers; the noise may add more.
    QVERIFY(count.LongLines >= 2);
    QVERIFY(Window->GetFeed().Store().SeriesCount() <= CPlotSeriesStore::MaxSeries);
    canvas->repaint();
    shown = canvas->GetShownRange();
    QVERIFY(std::isfinite(shown.Y0) && std::isfinite(shown.Y1) && shown.Y0 < shown.Y1);
    // However many labels the noise brought, the legend must end up with one entry for each series
    // kept.
    QTRY_COMPARE(Window->GetLegend()->count(), Window->GetFeed().Store().SeriesCount());
}

void TestPlotWindow::simulatedDevicePlotStream()
{
    CSimDevice device(Folder.filePath(QStringLiteral("ttySIM0")).toStdString(), nullptr);
    QVERIFY(device.Plug());
    volatile bool stop = false;
    // The device runs on a thread of its own, as this one is needed for the event loop that brings
    // the bytes to the window.
    std::thread deviceThread([&device, &stop]() { device.Run(stop); });
    CFrameSerialOwner owner;
    CReceiver receiver(owner, *Window);
    owner.Attach(&receiver);
    CCommLink link;
    CommParams params;
    const std::string nearEnd = device.GetNearEnd();
    // Copied character by character into the port's own string type, which is enough for a plain
    // ASCII path.
    params.Port.assign(nearEnd.begin(), nearEnd.end());
    params.BaudRate = 115200;
    // The result is kept and checked only after the join: a failing QVERIFY returns at once, and
    // destroying a thread that was not joined ends the program.
    const bool opened = link.Open(params, &owner);
    if (opened)
        link.SendBytes("AT+PLOT=1000\r");
    // A reference, not a copy: the counters move on while the wait below runs the event loop, in
    // which the receiver feeds the window.
    const auto& count = Window->GetFeed().GetCounters();
    if (opened)
        QTRY_VERIFY_WITH_TIMEOUT(count.NumericLines >= 1000, 20000);
    // The port is closed while the receiver is still attached, and the device is stopped only
    // after that.
    link.Close();
    owner.Detach(&receiver);
    stop = true;
    deviceThread.join();
    QVERIFY(opened);

    const CPlotSeriesStore& store = Window->GetFeed().Store();
    QStringList names;
    for (int s = 0; s < store.SeriesCount(); ++s)
        names << store.Name(s);
    // Series stand in the order in which their labels first came, so this checks the order as well
    // as the names.
    QCOMPARE(names, (QStringList{"setpoint", "pv", "output", "error", "adc", "temp", "current", "ripple"}));
    // The OK is the one line without numbers; every other line is whole.
    QCOMPARE(count.Lines, count.NumericLines + 1);
    // Every series must have had a value on every numeric line, so a line cut or joined on the way
    // would leave some series short.
    for (int s = 0; s < store.SeriesCount(); ++s)
        QCOMPARE(store.Appended(s), count.NumericLines);
    for (qint64 i = 0; i < store.Count(0); ++i) {
        // The setpoint takes just two values, both exact in a double, so a digit lost on the way,
        // such as 2 for 20, shows up here.
        const double setpoint = store.Point(0, PlotSettings::Axis::Index, i).Y;
        QVERIFY(setpoint == 20.0 || setpoint == 60.0);
    }
}

// Supplies main() with a QApplication, which widgets need. The .moc is included below because the
// class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestPlotWindow)
#include "test_plot_window.moc"
