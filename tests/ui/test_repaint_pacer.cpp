#include "app/CRepaintPacer.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

class CPaintCounter : public QWidget
{
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++Paints; }
};

class TestRepaintPacer : public QObject
{
    Q_OBJECT

private slots:
    void repaintsAskedForTooSoonWaitAndComeOnce();
};

void TestRepaintPacer::repaintsAskedForTooSoonWaitAndComeOnce()
{
    CPaintCounter window;
    window.resize(120, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.Paints > 0);
    // Long enough that the steps below always fall inside it.
    new CRepaintPacer(window, 2000);
    const int before = window.Paints;

    // The first repaint goes through at once...
    window.update();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(window.Paints, before + 1);

    // ...those asked for within the interval are held back...
    window.update();
    QCoreApplication::sendPostedEvents();
    window.update(10, 10, 20, 20);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(window.Paints, before + 1);

    // ...and come together when it ends.
    QTRY_COMPARE_WITH_TIMEOUT(window.Paints, before + 2, 10000);
    QTest::qWait(100);
    QCOMPARE(window.Paints, before + 2);
}

QTEST_MAIN(TestRepaintPacer)
#include "test_repaint_pacer.moc"
