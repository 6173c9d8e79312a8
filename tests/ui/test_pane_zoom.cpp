// The receive pane's font size: Ctrl++, Ctrl+-, Ctrl+0 and the 视图 menu
// through the main window, Ctrl+wheel over the pane, the limits, the pane's
// place across a step, and the size kept in the settings.
#include "CDialogWatcher.h"
#include "CRecorderWindow.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CRxRingBuffer.h"
#include "view/CEditEx.h"
#include "view/CPaneZoom.h"
#include "view/CQuillonView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace
{

// The event goes to the middle of the widget with an empty pixel delta, so only the angle can
// count. Qt gives angles in eighths of a degree, 120 being one notch of a common wheel, and
// sendEvent returns after delivery, so callers can check at once.
void Wheel(QWidget* widget, int angle, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

// Qt Test runs cleanup after each test slot. The tests build their own windows and views but share
// the services, so a setting changed in one would reach the next.
class TestPaneZoom : public QObject
{
    Q_OBJECT

public:
    explicit TestPaneZoom(CTestServices& services)
        : S(services)
    {}

private slots:
    void cleanup();
    void stepsByKeysMenuAndWheel();
    void paneKeepsItsPlace();
    void sizeComesFromTheSettings();

private:
    CTestServices& S;
};

void TestPaneZoom::cleanup()
{
    // The last test stores sizes such as 4 and the first one expects 9 without setting it, so the
    // default is put back even when a check failed halfway.
    S.Config.SetPaneFontSize(CPaneZoom::DefaultSize);
    S.Link.Close();
}

// Each key and menu item goes one step and the settings follow; the ends
// grey their items; Ctrl+wheel steps once a notch, touchpad turns adding up,
// and the wheel alone scrolls.
void TestPaneZoom::stepsByKeysMenuAndWheel()
{
    CommSetting setting;
    // No device has this path, so the start of the frame does not depend on the ports of the
    // machine.
    setting.Port = S.Folder + QStringLiteral("/no-such-port");
    S.Config.SetCommSetting(setting);
    CDialogWatcher watcher;
    auto frame = std::make_unique<CMainFrame>(S.Config, S.Link, S.SerialOwner);
    auto* view = new CQuillonView(frame->GetRxBuffer(), S.Config, S.Link, S.Capture, frame.get());
    frame->SetView(view);
    view->OnInitialUpdate();
    frame->show();
    // The keys below need the window free of modal dialogs, so the test waits for the one shown at
    // start before it goes on.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.Shown, 1, 20000);
    Settle(frame.get());

    CEditEx* pane = view->GetReceivePane();
    CPaneZoom* zoom = view->GetZoom();
    QLineEdit* send = view->GetSendEdit();
    QCOMPARE(pane->font().pointSize(), 9);
    const QRect paneGeometry = pane->geometry();
    QVERIFY(!frame->GetAction(CMainFrame::ID_VIEW_ZOOM_RESET)->isEnabled());

    struct Step
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Points;
    };
    // Each row starts from the size the row before left, so their order matters: 9, 10, 11, 12,
    // 14, then back to 12, reset to 9, and 8. There is no step at 13. The rows also cover the =
    // key and the shifted and keypad forms.
    const Step steps[] = {
        {Qt::Key_Plus, Qt::ControlModifier, 10},
        {Qt::Key_Equal, Qt::ControlModifier, 11},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 12},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 14},
        {Qt::Key_Minus, Qt::ControlModifier, 12},
        {Qt::Key_0, Qt::ControlModifier, 9},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 8},
    };
    for (const Step& step : steps) {
        // The keys go to the send line, where a user would be typing, and must still reach the
        // zoom.
        QTest::keyClick(send, step.Key, step.Modifiers);
        QCOMPARE(pane->font().pointSize(), step.Points);
        QCOMPARE(S.Config.GetPaneFontSize(), step.Points);
    }
    // The keys go to no control: the send line stays empty.
    QCOMPARE(send->text(), QString());
    // A larger or smaller font changes what fits in the pane, not the pane's own place in the
    // window.
    QCOMPARE(pane->geometry(), paneGeometry);

    // The last key left the size at 8, so one step up gives 9.
    frame->GetAction(CMainFrame::ID_VIEW_ZOOM_IN)->trigger();
    QCOMPARE(zoom->PointSize(), 9);
    // Twenty is more than the steps there are to the end, so the surplus ones also show that the
    // size stops at 48, and below at 6.
    for (int i = 0; i < 20; ++i)
        frame->GetAction(CMainFrame::ID_VIEW_ZOOM_IN)->trigger();
    QCOMPARE(zoom->PointSize(), 48);
    QVERIFY(!frame->GetAction(CMainFrame::ID_VIEW_ZOOM_IN)->isEnabled());
    QVERIFY(frame->GetAction(CMainFrame::ID_VIEW_ZOOM_RESET)->isEnabled());
    for (int i = 0; i < 20; ++i)
        frame->GetAction(CMainFrame::ID_VIEW_ZOOM_OUT)->trigger();
    QCOMPARE(zoom->PointSize(), 6);
    QVERIFY(!frame->GetAction(CMainFrame::ID_VIEW_ZOOM_OUT)->isEnabled());
    QVERIFY(frame->GetAction(CMainFrame::ID_VIEW_ZOOM_IN)->isEnabled());
    frame->GetAction(CMainFrame::ID_VIEW_ZOOM_RESET)->trigger();
    QCOMPARE(zoom->PointSize(), 9);

    bool partial = false;
    view->ShowReceivedText(QString(QStringLiteral("line\r\n")).repeated(200), partial);
    QScrollBar* bar = pane->verticalScrollBar();
    bar->setValue(50);
    QWidget* viewport = pane->viewport();
    // From 9, one notch up gives 10 and two notches down in one event give 8. Half a notch of 60
    // changes nothing yet, and the second half completes the step to 9.
    Wheel(viewport, 120, Qt::ControlModifier);
    QCOMPARE(zoom->PointSize(), 10);
    Wheel(viewport, -240, Qt::ControlModifier);
    QCOMPARE(zoom->PointSize(), 8);
    Wheel(viewport, 60, Qt::ControlModifier);
    QCOMPARE(zoom->PointSize(), 8);
    Wheel(viewport, 60, Qt::ControlModifier);
    QCOMPARE(zoom->PointSize(), 9);
    // Zooming with the wheel must not scroll as well: the top line is still 50 after all four
    // turns.
    QCOMPARE(bar->value(), 50);
    // A negative angle turns towards the user, which scrolls to later lines and raises the bar's
    // value.
    Wheel(viewport, -120, Qt::NoModifier);
    QCOMPARE(zoom->PointSize(), 9);
    QVERIFY(bar->value() > 50);

    frame.reset();
}

// A pane that showed its end shows it after a step; one scrolled up keeps
// its top line and the column at its left edge.
void TestPaneZoom::paneKeepsItsPlace()
{
    CRxRingBuffer rx;
    CRecorderWindow window;
    window.resize(800, 500);
    auto* view = new CQuillonView(rx, S.Config, S.Link, S.Capture, &window);
    view->setGeometry(0, 0, 800, 500);
    view->OnInitialUpdate();
    window.show();
    CEditEx* pane = view->GetReceivePane();
    CPaneZoom* zoom = view->GetZoom();
    bool partial = false;
    QString text;
    // Each line has 305 characters, enough for both scroll bars to have a range at the sizes used
    // below.
    for (int line = 0; line < 500; ++line)
        text += QStringLiteral("%1 %2\r\n").arg(line, 4, 10, QChar(u'0')).arg(QString(300, u'x'));
    view->ShowReceivedText(text, partial);
    QScrollBar* v = pane->verticalScrollBar();
    QScrollBar* h = pane->horizontalScrollBar();

    // Nothing has scrolled the pane since the text came, so it is still at its end. The sizes go
    // up, down and up again, since growing and shrinking move the end differently.
    for (int points : {20, 6, 12}) {
        zoom->SetPointSize(points);
        QCOMPARE(v->value(), v->maximum());
        // The bar at its maximum does not prove that the last row is in sight, so the end of the
        // text is looked up too.
        const QRect end = pane->PositionRect(pane->TextLength());
        QVERIFY(pane->viewport()->rect().contains(end.center()));
    }

    v->setValue(123);
    h->setValue(h->maximum() / 2);
    const int column = pane->PositionAt(QPoint(0, 6)) - pane->LineStartPosition(123);
    // A column near 0 would be kept even by a pane that jumped back to the left, so the test
    // insists on being well into the line.
    QVERIFY2(column > 50, qPrintable(QStringLiteral("%1 %2 %3").arg(column).arg(h->value()).arg(h->maximum())));
    for (int points : {24, 7, 10}) {
        zoom->SetPointSize(points);
        QCOMPARE(v->value(), 123);
        const int position = pane->PositionAt(QPoint(0, 6));
        QCOMPARE(pane->LineOfPosition(position), 123);
        // One column of difference is allowed because the left edge may cut through a character.
        // The comparison is with the first column each time, so small shifts cannot add up unseen.
        QVERIFY2(std::abs(position - pane->LineStartPosition(123) - column) <= 1, qPrintable(QString::number(points)));
    }
}

// A new view takes the size from the settings, brought within the steps'
// range.
void TestPaneZoom::sizeComesFromTheSettings()
{
    // 14 is a step and 13 lies between two, and both are kept as stored; 96 is brought down to 48
    // and 4 up to 6.
    for (const auto& [stored, shown] : {std::pair{14, 14}, std::pair{13, 13}, std::pair{96, 48}, std::pair{4, 6}}) {
        S.Config.SetPaneFontSize(stored);
        CRxRingBuffer rx;
        // The view is made after the size is stored, and anew for each pair, because it is a new
        // view that takes the size from the settings.
        CQuillonView view(rx, S.Config, S.Link, S.Capture);
        QCOMPARE(view.GetReceivePane()->font().pointSize(), shown);
        // 13 is between the steps; they go on from there.
        if (stored == 13) {
            view.GetZoom()->ZoomIn();
            QCOMPARE(view.GetZoom()->PointSize(), 14);
            // Zooming in has moved the size to 14, so 13 is set again to try the way down, which
            // must give 12 and not 13 less one step of the list from 14.
            view.GetZoom()->SetPointSize(13);
            view.GetZoom()->ZoomOut();
            QCOMPARE(view.GetZoom()->PointSize(), 12);
        }
    }
}

// The test class needs the services for its constructor, so QTEST_MAIN, which makes the object
// without arguments, cannot be used.
int main(int argc, char** argv)
{
    return RunWithServices<TestPaneZoom>(argc, argv);
}

#include "test_pane_zoom.moc"
