/*
 * Checks how a splitter bar takes its orientation from its starting rectangle and how a mouse drag
 * moves it within the range its owner sets. The drag test sends press, move and release straight
 * to the bar. In between, a rubber band under the owner shows where the bar would land; after the
 * release the bar's geometry and the splitterMoved signal must agree with it. Positions are those
 * of the bar's centre along the drag axis, in the owner's coordinates.
 */
#include "UiTestSupport.h"

#include "view/CSplitterControl.h"

#include <QApplication>
#include <QRubberBand>
#include <QSignalSpy>
#include <QTest>

class TestSplitter : public QObject
{
    Q_OBJECT

private slots:
    void orientationAndThickness();
    void dragStaysInRange_data();
    void dragStaysInRange();
    void releaseWithoutPressDoesNothing();
};

void TestSplitter::orientationAndThickness()
{
    QWidget owner;
    CSplitterControl square(&owner);
    // A square counts as horizontal: 30 by 30 keeps its width and becomes 5 high. One pixel
    // narrower, as below, makes the bar vertical and 5 wide.
    square.CreateBar(QRect(10, 20, 30, 30), &owner, 7);
    QCOMPARE(square.GetOrientation(), int(CSplitterControl::Horizontal));
    QCOMPARE(square.geometry(), QRect(10, 20, 30, 5));
    QCOMPARE(square.GetDlgCtrlID(), 7);
    // Until the owner sets a range the bar stays where it is.
    QCOMPARE(square.MinPos, square.MaxPos);

    CSplitterControl tall(&owner);
    tall.CreateBar(QRect(10, 20, 29, 30), &owner, 8);
    QCOMPARE(tall.GetOrientation(), int(CSplitterControl::Vertical));
    QCOMPARE(tall.geometry(), QRect(10, 20, 5, 30));
}

void TestSplitter::dragStaysInRange_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("to");    // along the axis, owner coordinates
    QTest::addColumn<int>("stop");  // where the bar's centre ends

    // The horizontal bar's centre is at y 102, the vertical one's at x 102.
    QTest::newRow("horizontal, in range") << true << 150 << 150;
    QTest::newRow("horizontal, above the range") << true << 3 << 40;
    QTest::newRow("horizontal, below the range") << true << 390 << 300;
    // A target of -1 stands for a press and release with no move between them.
    QTest::newRow("horizontal, not moved") << true << -1 << 102;
    QTest::newRow("vertical, left of the range") << false << 0 << 40;
    QTest::newRow("vertical, in range") << false << 77 << 77;
}

void TestSplitter::dragStaysInRange()
{
    QFETCH(bool, horizontal);
    QFETCH(int, to);
    QFETCH(int, stop);

    QWidget owner;
    owner.resize(400, 400);
    CSplitterControl bar(&owner);
    // The thickness of 3 becomes 5, so the bar covers 100 to 104 and its centre is at 102, not
    // 101.
    bar.CreateBar(horizontal ? QRect(0, 100, 400, 3) : QRect(100, 0, 3, 400), &owner, 1);
    bar.MinPos = 40;
    bar.MaxPos = 300;
    owner.show();
    QSignalSpy moved(&bar, &CSplitterControl::splitterMoved);
    const QPoint centre = bar.geometry().center();
    // Mouse events carry the bar's own coordinates, so the owner's position is mapped at each call
    // from where the bar then is.
    auto inBar = [&](int along) { return bar.mapFrom(&owner, horizontal ? QPoint(200, along) : QPoint(along, 200)); };

    // Pressed off centre: the drag still starts from the centre.
    SendMouse(&bar, QEvent::MouseButtonPress, QPoint(0, 0));
    QVERIFY(bar.IsTracking());
    const QRubberBand* line = owner.findChild<QRubberBand*>();
    QVERIFY(line && line->isVisible());
    auto linePos = [&] { return horizontal ? line->geometry().center().y() : line->geometry().center().x(); };
    QCOMPARE(linePos(), 102);
    if (to >= 0) {
        SendMouse(&bar, QEvent::MouseMove, inBar(to));
        QCOMPARE(linePos(), stop);
    }
    // Without a move the release comes at the corner, off centre like the press; that offset must
    // not count as a movement.
    SendMouse(&bar, QEvent::MouseButtonRelease, to >= 0 ? inBar(to) : QPoint(0, 0));

    QVERIFY(!bar.IsTracking());
    // The band is read again after the release, so the bar has to hide it and not delete it.
    QVERIFY(!line->isVisible());
    QCOMPARE(moved.size(), 1);
    // The signal carries the distance after limiting: a drag to 3 stops at 40 and reports 40 - 102
    // = -62.
    QCOMPARE(moved[0][0].toInt(), stop - 102);
    const QPoint now = bar.geometry().center();
    QCOMPARE(horizontal ? now.y() : now.x(), stop);
    QCOMPARE(horizontal ? now.x() : now.y(), horizontal ? centre.x() : centre.y());
}

void TestSplitter::releaseWithoutPressDoesNothing()
{
    QWidget owner;
    CSplitterControl bar(&owner);
    bar.CreateBar(QRect(0, 100, 400, 3), &owner, 1);
    // The range is wide enough for the move below, so only the missing press can keep the bar in
    // place.
    bar.MinPos = 0;
    bar.MaxPos = 400;
    QSignalSpy moved(&bar, &CSplitterControl::splitterMoved);
    const QRect before = bar.geometry();

    SendMouse(&bar, QEvent::MouseMove, QPoint(5, 50));
    SendMouse(&bar, QEvent::MouseButtonRelease, QPoint(5, 50));
    QVERIFY(moved.isEmpty());
    QCOMPARE(bar.geometry(), before);
}

QTEST_MAIN(TestSplitter)
#include "test_splitter.moc"
