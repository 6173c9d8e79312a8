#include "view/CSendQueue.h"

#include <QImage>
#include <QTest>

namespace
{

bool IsDarkRed(QRgb pixel)
{
    return qRed(pixel) - qGreen(pixel) > 40 && qRed(pixel) - qBlue(pixel) > 40;
}

bool IsDark(QRgb pixel)
{
    return qGray(pixel) < 128 && !IsDarkRed(pixel);
}

// Whether any pixel of the band [top, bottom) between left and right
// (exclusive) passes test.
template <typename Test>
bool Any(const QImage& image, int left, int top, int right, int bottom, Test test)
{
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = std::max(0, left); x < std::min(right, image.width()); ++x)
            if (test(image.pixel(x, y)))
                return true;
    return false;
}

}  // namespace

class TestSendQueue : public QObject
{
    Q_OBJECT

private slots:
    void firstInFirstOut();
    void emptyPanel();
    void rowsOfWaitingStrings();
};

void TestSendQueue::firstInFirstOut()
{
    CSendQueue queue;
    QString text = QStringLiteral("untouched");
    QByteArray bytes = "untouched";
    QVERIFY(!queue.PopFront(text, bytes));
    QCOMPARE(text, QStringLiteral("untouched"));
    QCOMPARE(bytes, QByteArray("untouched"));

    // Each text leaves with its own bytes, which need not be its Latin-1 form.
    queue.PushBack(QStringLiteral("a"), "a");
    queue.PushBack(QString(), QByteArray());
    queue.PushBack(QStringLiteral("中\r"), "\xD6\xD0\r");
    QCOMPARE(queue.Waiting(), (QStringList{"a", "", "中\r"}));
    QVERIFY(queue.PopFront(text, bytes));
    QCOMPARE(text, QStringLiteral("a"));
    QCOMPARE(bytes, QByteArray("a"));
    QVERIFY(queue.PopFront(text, bytes));
    QCOMPARE(text, QString());
    QCOMPARE(bytes, QByteArray());
    QVERIFY(queue.PopFront(text, bytes));
    QCOMPARE(text, QStringLiteral("中\r"));
    QCOMPARE(bytes, QByteArray("\xD6\xD0\r"));
    QVERIFY(!queue.PopFront(text, bytes));
    QVERIFY(queue.IsEmpty());
}

void TestSendQueue::emptyPanel()
{
    CSendQueue queue;
    const QImage image = queue.Render(QSize(200, 78));
    QCOMPARE(image.size(), QSize(200, 78));

    // Frame all round, white inside.
    for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 77), QPoint(199, 77)})
        QCOMPARE(image.pixel(corner), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(100, 70), qRgb(255, 255, 255));

    // The title in its row, the line under it from x0 to five short of the
    // right edge, and no rows.
    QVERIFY(Any(image, 5, 15, 195, 30, IsDark));
    QCOMPARE(image.pixel(5, 30), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(194, 30), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(195, 30), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(4, 30), qRgb(255, 255, 255));
    QVERIFY(!Any(image, 1, 31, 199, 77, IsDarkRed));
}

void TestSendQueue::rowsOfWaitingStrings()
{
    CSendQueue queue;
    queue.PushBack(QStringLiteral("AT"), "AT");
    queue.PushBack(QString(), QByteArray());
    queue.PushBack(QStringLiteral("AT+GMR"), "AT+GMR");

    // Rows at 60, 75 and 90: "等待中" from x0 = 5, the string from x1 = 66.
    const QImage tall = queue.Render(QSize(200, 140));
    const int x1 = 200 / 3;
    for (const int row : {60, 75, 90}) {
        QVERIFY2(Any(tall, 5, row, x1, row + 15, IsDarkRed), qPrintable(QString::number(row)));
        QCOMPARE(Any(tall, x1, row, 199, row + 15, IsDarkRed), row != 75);
    }
    QVERIFY(!Any(tall, 1, 46, 199, 60, IsDarkRed));
    QVERIFY(!Any(tall, 1, 105, 199, 139, IsDarkRed));

    // A short panel cuts the rows off at its bottom.
    const QImage cut = queue.Render(QSize(200, 78));
    QVERIFY(Any(cut, 5, 60, x1, 75, IsDarkRed));
    for (int x = 0; x < 200; ++x)
        QCOMPARE(cut.pixel(x, 77), qRgb(0, 0, 0));
}

QTEST_MAIN(TestSendQueue)
#include "test_send_queue.moc"
