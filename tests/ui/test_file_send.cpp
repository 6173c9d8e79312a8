// Sending files through the whole program on a pty, whose far end the test
// plays: the File menu's commands, a file sent as it is while a stream comes
// in, the status bar's progress and its cancel button, YMODEM to lrzsz's rb,
// a file that cannot be sent, and a send stopped by closing the port and by
// the device going away. Test functions run in order on one program.
#include "CDialogWatcher.h"
#include "CLrzszReceiver.h"
#include "CPtyPeer.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CPortSession.h"
#include "app/CQuillonApp.h"
#include "app/CTransferBar.h"
#include "app/CUserMessageEvent.h"
#include "serial/CCommLink.h"
#include "serial/CSerialComm.h"
#include "transfer/CFileTransfer.h"
#include "view/CQuillonView.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using Kind = CFileTransfer::Kind;

namespace
{
// A fixed seed gives the same bytes on each run, so a failing comparison can be repeated. The
// values span the full 0 to 255, control characters included, so a byte changed, dropped or
// repeated on the way shows up.
QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    // The loop below overwrites every byte, so filling the array first would be wasted work on
    // files of up to 64 MiB.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(random.generate() & 0xFF);
    return bytes;
}

// True only if the file opened and took every byte. The QFile closes on return, which flushes its
// buffer before the caller hands the path to a send.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lines of text at a steady rate from the far end, on a thread of their own.
class CStream
{
public:
    static constexpr int Piece = 256;
    static constexpr auto Period = std::chrono::milliseconds(10);  // 25.6 KB/s

    // The thread starts within the initialiser list and keeps using the peer until Finish, so the
    // peer must outlive the stream.
    explicit CStream(const CPtyPeer& far)
        : Thread([this, &far] {
            QByteArray piece(Piece, 'x');
            auto next = std::chrono::steady_clock::now();
            while (!Stop) {
                // Each piece is one line: 254 letters, then CR LF. The alphabet runs on from the
                // bytes already written: the second piece starts at 256 % 26 = 22, the letter w.
                for (int i = 0; i < Piece; ++i)
                    piece[i] = i == Piece - 1 ? '\n' : i == Piece - 2 ? '\r' : char('a' + (Written + i) % 26);
                far.Write(piece);
                Written += Piece;
                // The deadline moves on by a fixed step instead of being counted from now, so a
                // slow write shortens the next sleep and the average rate holds. After a write of
                // 4 ms, about 6 ms are slept.
                next += Period;
                std::this_thread::sleep_until(next);
            }
        })
    {}
    // A failing QVERIFY returns from the test early; without the join here, destroying a running
    // std::thread would end the whole process.
    ~CStream() { Finish(); }
    // Stops the stream; the bytes it wrote.
    qint64 Finish()
    {
        // The order matters: the flag ends the loop, the join waits for a write still under way,
        // and only then is the total final. The joinable check lets the destructor call this again
        // after a test has.
        Stop = true;
        if (Thread.joinable())
            Thread.join();
        return Written;
    }

private:
    // Both atomics must stay declared before Thread: members are initialised in this order, and
    // the new thread reads them at once.
    std::atomic<bool> Stop{false};
    std::atomic<qint64> Written{0};
    std::thread Thread;
};
}  // namespace

// The functions share one port, one window and one list of seen dialogs. Each that provokes a
// message box clears the list for the next, which counts boxes from zero; only the last leaves it.
// The unplugging test has to stay last, because it closes the far end for good.
class TestFileSend : public QObject
{
    Q_OBJECT

public:
    TestFileSend(CQuillonApp& app, CPtyPeer& farEnd, CDialogWatcher& watcher)
        : App(app)
        , Far(farEnd)
        , Seen(watcher)
    {}

private slots:
    void initTestCase();
    void fileMenuOffersTheSendCommands();
    void fileSentAsItIsWhileAStreamComesIn();
    void cancelFromTheKeyboardStopsTheSend();
    void ymodemToRbShowsNothingOfTheProtocol();
    void receiverThatNeverAnswersTimesOutAndFreezesNothing();
    void fileThatCannotBeSentGetsAMessage();
    void closingThePortStopsTheSendAndSaysHowFar();
    void unpluggingStopsTheSendAndSaysHowFar();

private:
    // Reads the far end until count bytes came, keeping the program running.
    QByteArray ReadFar(qsizetype count, int timeout = 120000);
    QString MakeFile(const QString& name, const QByteArray& bytes);

    CQuillonApp& App;
    CPtyPeer& Far;
    CDialogWatcher& Seen;
    QTemporaryDir Folder;
    // These pointers are null until initTestCase fills them, and they point into the running
    // program, which owns the objects.
    CMainFrame* Frame = nullptr;
    CQuillonView* View = nullptr;
    CFileTransfer* Transfer = nullptr;
    CTransferBar* Bar = nullptr;
};

// The wait runs the event loop, so the program goes on sending on this same thread while the far
// end is emptied. On a timeout the shorter result is returned without a failure, so callers check
// size or content; more than count may also come back.
QByteArray TestFileSend::ReadFar(qsizetype count, int timeout)
{
    QByteArray bytes;
    (void)QTest::qWaitFor(
        [&] {
            bytes += Far.ReadAvailable();
            return bytes.size() >= count;
        },
        timeout);
    return bytes;
}

// A null string means the file could not be written.
QString TestFileSend::MakeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = Folder.filePath(name);
    return WriteFile(path, bytes) ? path : QString();
}

// QtTest runs this before the other functions and skips them if it fails, so they can use the
// pointers unchecked. The wait for the port is needed because the send commands are enabled only
// while it is open.
void TestFileSend::initTestCase()
{
    Frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(Frame);
    View = Frame->GetView();
    Transfer = &Frame->GetSession().GetTransfer();
    Bar = Frame->GetTransferBar();
    QVERIFY(View && Bar);
    QTRY_VERIFY_WITH_TIMEOUT(App.GetCommLink()->IsOpen(), 20000);
    Settle(Frame);
}

void TestFileSend::fileMenuOffersTheSendCommands()
{
    // The menu's texts are the main window test's; here, what they do.
    QVERIFY(Frame->GetAction(CMainFrame::ID_FILE_SEND_RAW)->isEnabled());
    QVERIFY(Frame->GetAction(CMainFrame::ID_FILE_SEND_YMODEM)->isEnabled());
    QVERIFY(!Frame->GetAction(CMainFrame::ID_FILE_SEND_CANCEL)->isEnabled());
    QVERIFY(Bar->isHidden());

    // The command asks for the file; declining sends nothing.
    Frame->GetAction(CMainFrame::ID_FILE_SEND_XMODEM)->trigger();
    QCOMPARE(Seen.OtherDialogs, QStringList{QStringLiteral("QFileDialog")});
    Seen.OtherDialogs.clear();
    QVERIFY(!Transfer->IsRunning());
    // Gives bytes sent by mistake time to reach the far end; checking at once could pass too
    // early.
    QTest::qWait(50);
    QVERIFY(Far.ReadAvailable().isEmpty());
}

// Sends 24 MiB, 25,165,824 bytes, outwards while about 25.6 KB/s come in, then compares both
// directions byte for byte or by count.
void TestFileSend::fileSentAsItIsWhileAStreamComesIn()
{
    const QByteArray bytes = RandomBytes(24 << 20, 1);
    const QString path = MakeFile(QStringLiteral("firmware.bin"), bytes);
    QVERIFY(!path.isEmpty());
    // The view's counter runs on across test functions, so only its growth from here can be
    // compared with what the stream wrote.
    const qint64 shownBefore = View->GetReceivedCount();
    QSignalSpy finished(Transfer, &CFileTransfer::finished);

    CStream stream(Far);
    QVERIFY(Frame->SendFile(Kind::Raw, path));
    QVERIFY(Bar->isVisible());
    QVERIFY(!Frame->GetAction(CMainFrame::ID_FILE_SEND_RAW)->isEnabled());
    QVERIFY(Frame->GetAction(CMainFrame::ID_FILE_SEND_CANCEL)->isEnabled());
    QCOMPARE(Bar->GetFileLabel()->text(), QStringLiteral("firmware.bin"));

    // Typed while the file goes out: it waits for the file's end.
    QLineEdit* edit = View->GetSendEdit();
    edit->setText(QStringLiteral("after"));
    QTest::keyClick(edit, Qt::Key_Return);

    QByteArray arrived;
    bool figuresShown = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            arrived += Far.ReadAvailable();
            // The remaining time shows only while the send runs, so the label is sampled on every
            // turn and one sighting is remembered.
            figuresShown = figuresShown || Bar->GetFiguresLabel()->text().contains(QStringLiteral("剩余"));
            // The 6 extra bytes are "after" and its CR, which must come behind the last byte of
            // the file.
            return arrived.size() >= bytes.size() + 6;
        },
        180000));
    // The stream is stopped before the checks so that its total no longer grows. Its last bytes
    // may still be on their way to the pane, hence the retrying comparison at the end.
    const qint64 streamed = stream.Finish();
    QCOMPARE(finished.count(), 1);
    QVERIFY(finished.first().at(0).toBool());
    QCOMPARE(arrived.size(), bytes.size() + 6);
    QVERIFY2(arrived.first(bytes.size()) == bytes, "the file arrived changed");
    QCOMPARE(arrived.mid(bytes.size()), QByteArray("after\r"));
    QVERIFY(figuresShown);
    QVERIFY(Bar->isHidden());
    QVERIFY2(Frame->GetIdleText().startsWith(QStringLiteral("文件发送完成：firmware.bin，25,165,824 字节")),
             qPrintable(Frame->GetIdleText()));

    // Every byte of the stream was shown, none lost to the file's send.
    QTRY_COMPARE_WITH_TIMEOUT(View->GetReceivedCount() - shownBefore, streamed, 20000);
    QVERIFY(Seen.MessageBoxes.isEmpty());
}

// The file is 64 MiB and only about 1 MiB is read before the cancel, so the send is still under
// way when the button is pressed.
void TestFileSend::cancelFromTheKeyboardStopsTheSend()
{
    const QByteArray bytes = RandomBytes(64 << 20, 2);
    const QString path = MakeFile(QStringLiteral("big.bin"), bytes);
    QSignalSpy finished(Transfer, &CFileTransfer::finished);
    QVERIFY(Frame->SendFile(Kind::Raw, path));
    QByteArray arrived = ReadFar(1 << 20);
    QVERIFY(arrived.size() >= (1 << 20));

    QPushButton* cancel = Bar->GetCancelButton();
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QCOMPARE(cancel->accessibleName(), QStringLiteral("取消文件发送"));
    QCOMPARE(Bar->GetProgressBar()->accessibleName(), QStringLiteral("文件发送进度"));
    QVERIFY(Bar->GetProgressBar()->accessibleDescription().contains(QStringLiteral("big.bin")));
    QVERIFY(cancel->focusPolicy() & Qt::TabFocus);
    // Qt reports a focus widget only in the active window, so the window must be active before the
    // focus checks mean anything.
    Frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame));
    cancel->setFocus();
    QCOMPARE(QApplication::focusWidget(), cancel);
    QTest::keyClick(cancel, Qt::Key_Space);
    // Checked with no wait in between: the key press itself must end the transfer and emit the
    // signal.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!finished.first().at(0).toBool());
    QVERIFY(!Transfer->IsRunning());
    QVERIFY(Bar->isHidden());
    // The focus went back to the send line, not nowhere.
    QCOMPARE(QApplication::focusWidget(), View->GetSendEdit());
    const QString idle = Frame->GetIdleText();
    QVERIFY2(idle.startsWith(QStringLiteral("文件发送已取消。“big.bin”已发送 ")), qPrintable(idle));
    QVERIFY(idle.endsWith(QStringLiteral(" / 67,108,864 字节。")));

    // Only the piece under way still goes out (the far end reading, or it
    // could never finish).
    QVERIFY(QTest::qWaitFor(
        [&] {
            arrived += Far.ReadAvailable();
            return App.GetCommLink()->GetEngine().GetPendingWriteBytes() == 0;
        },
        20000));
    // The engine having nothing pending does not mean the far end has read it all; the last bytes
    // may still sit in the pty.
    QTest::qWait(50);
    arrived += Far.ReadAvailable();
    QVERIFY(arrived.size() < bytes.size());
    // The far end may hold more than the transfer counted as done, but by no more than one chunk
    // that was already handed over at the cancel.
    QVERIFY(std::uint64_t(arrived.size()) <= Transfer->GetDone() + CSendPacer::MaxChunk);
    // What arrived must be an unbroken start of the file. The size check above comes first because
    // first() needs a length within the array.
    QVERIFY(arrived == bytes.first(arrived.size()));
    Settle(Frame);
    QVERIFY(Seen.MessageBoxes.isEmpty());
}

void TestFileSend::ymodemToRbShowsNothingOfTheProtocol()
{
    const QByteArray bytes = RandomBytes(300000, 3);
    const QString path = MakeFile(QStringLiteral("图像.bin"), bytes);
    QVERIFY(QDir(Folder.path()).mkdir(QStringLiteral("far")));
    const QString farFolder = Folder.filePath(QStringLiteral("far"));
    Far.ReadAvailable();
    const qint64 shownBefore = View->GetReceivedCount();
    QSignalSpy finished(Transfer, &CFileTransfer::finished);

    // The receiver is started only further down, so the bar is certain to be still waiting when
    // its texts are checked.
    QVERIFY(Frame->SendFile(Kind::Ymodem, path));
    QCOMPARE(Bar->GetFileLabel()->text(), QStringLiteral("YMODEM  图像.bin"));
    QCOMPARE(Bar->GetFiguresLabel()->text(), QStringLiteral("等待接收方请求数据…"));
    // A string typed meanwhile waits and then goes out as usual.
    View->GetSendEdit()->setText(QStringLiteral("ok"));
    QTest::keyClick(View->GetSendEdit(), Qt::Key_Return);
    {
        // The receiver works on the same pty master the test reads from, so it gets a block of its
        // own and is done before ReadFar is used again.
        CLrzszReceiver receiver(Far.MasterFd(), {"rb", "-b"}, farFolder.toStdString());
        QVERIFY2(finished.wait(120000), receiver.Log().c_str());
        QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).toString()));
        receiver.Wait(std::chrono::seconds(20));
    }
    QFile arrived(QDir(farFolder).filePath(QStringLiteral("图像.bin")));
    QVERIFY(arrived.open(QIODevice::ReadOnly));
    // 300,000 is a multiple of neither 128 nor 1,024, so the last YMODEM block carries padding.
    // Equality shows that the file's length reached the receiver and the padding was cut off.
    QVERIFY(arrived.readAll() == bytes);
    QVERIFY2(Frame->GetIdleText().startsWith(QStringLiteral("YMODEM 发送完成：图像.bin，300,000 字节")),
             qPrintable(Frame->GetIdleText()));
    // The receiver's answers went to the protocol, not to the pane.
    Settle(Frame);
    QCOMPARE(View->GetReceivedCount(), shownBefore);
    QCOMPARE(ReadFar(3, 20000), QByteArray("ok\r"));
    // The pane shows what comes after.
    Far.Write("done\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(View->GetReceivedCount(), shownBefore + 6, 20000);
}

void TestFileSend::receiverThatNeverAnswersTimesOutAndFreezesNothing()
{
    const QString path = MakeFile(QStringLiteral("boot.img"), RandomBytes(5000, 7));
    Far.ReadAvailable();
    QSignalSpy finished(Transfer, &CFileTransfer::finished);
    QVERIFY(Frame->SendFile(Kind::Xmodem, path));
    QCOMPARE(Bar->GetFiguresLabel()->text(), QStringLiteral("等待接收方请求数据…"));

    // The window keeps its turns throughout the wait: nothing blocks it.
    QElapsedTimer turn;
    turn.start();
    qint64 longestTurn = 0;
    QByteArray arrived;
    // The protocol's own start timeout plus 20 seconds of slack: with the 60 seconds named in the
    // message, 80,000 ms.
    const auto limit = std::chrono::milliseconds(CXmodemSender::StartTimeout).count() + 20000;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The time between two calls of this lambda is how long the event loop was away.
            // Anything that blocked the window would show as one long gap, and the limit below is
            // one second.
            longestTurn = std::max(longestTurn, turn.restart());
            arrived += Far.ReadAvailable();
            return !finished.isEmpty();
        },
        int(limit)));
    QVERIFY2(longestTurn < 1000, qPrintable(QString::number(longestTurn)));
    QVERIFY(!finished.first().at(0).toBool());
    const QString expected =
        QStringLiteral("XMODEM 发送中止：接收方在 60 秒内没有请求数据。“boot.img”已被接收方确认 0 / 5,000 字节。");
    QCOMPARE(finished.first().at(1).toString(), expected);
    // Nothing but the cancel that tells a late receiver to give up.
    arrived += ReadFar(CXmodemSender::CancelLength - arrived.size(), 20000);
    // The whole of what arrived is compared, so this also shows that no byte of the file went out
    // unasked. 0x18 is the ASCII CAN character.
    QCOMPARE(arrived, QByteArray(CXmodemSender::CancelLength, '\x18'));
    QTRY_COMPARE_WITH_TIMEOUT(Seen.MessageBoxes.size(), 1, 20000);
    QVERIFY2(Seen.MessageBoxes.first().contains(QStringLiteral("|文件发送中止|") + expected),
             qPrintable(Seen.MessageBoxes.first()));
    Seen.MessageBoxes.clear();
    QVERIFY(Bar->isHidden());

    // Ready for what comes next.
    QVERIFY(Frame->GetAction(CMainFrame::ID_FILE_SEND_XMODEM)->isEnabled());
    View->GetSendEdit()->setText(QStringLiteral("again"));
    QTest::keyClick(View->GetSendEdit(), Qt::Key_Return);
    QCOMPARE(ReadFar(6, 20000), QByteArray("again\r"));
    const qint64 shownBefore = View->GetReceivedCount();
    Far.Write("up\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(View->GetReceivedCount(), shownBefore + 4, 20000);
}

void TestFileSend::fileThatCannotBeSentGetsAMessage()
{
    // A folder's path stands in for a file that cannot be sent. The refusal and its box come
    // within the call, so nothing is waited for.
    QVERIFY(!Frame->SendFile(Kind::Xmodem1K, Folder.path()));
    QCOMPARE(Seen.MessageBoxes.size(), 1);
    QVERIFY2(Seen.MessageBoxes.first().contains(QStringLiteral("|无法发送文件|")),
             qPrintable(Seen.MessageBoxes.first()));
    QVERIFY(Seen.MessageBoxes.first().contains(QStringLiteral("是文件夹，不是文件")));
    Seen.MessageBoxes.clear();
    QVERIFY(!Transfer->IsRunning());
    QVERIFY(Bar->isHidden());
    QTest::qWait(50);
    QVERIFY(Far.ReadAvailable().isEmpty());
}

void TestFileSend::closingThePortStopsTheSendAndSaysHowFar()
{
    const QString path = MakeFile(QStringLiteral("long.bin"), RandomBytes(64 << 20, 4));
    QVERIFY(Frame->SendFile(Kind::Raw, path));
    QVERIFY(ReadFar(1 << 20).size() >= (1 << 20));
    // A last argument of 0 closes the port and 1, further down, opens it. The message is posted,
    // so it takes effect only when the wait below runs the event loop.
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(Seen.MessageBoxes.size(), 1, 20000);
    QVERIFY(!Transfer->IsRunning());
    const QString box = Seen.MessageBoxes.first();
    QVERIFY2(box.contains(QStringLiteral("|文件发送中止|文件发送中止：串口已关闭。“long.bin”已发送 ")),
             qPrintable(box));
    QVERIFY(box.contains(QStringLiteral(" / 67,108,864 字节。")));
    Seen.MessageBoxes.clear();
    QVERIFY(!Frame->GetAction(CMainFrame::ID_FILE_SEND_RAW)->isEnabled());

    // Opened again, the port takes a new file.
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 1);
    QTRY_VERIFY_WITH_TIMEOUT(App.GetCommLink()->IsOpen(), 20000);
    Settle(Frame);
    QVERIFY(Frame->GetAction(CMainFrame::ID_FILE_SEND_RAW)->isEnabled());
    // Drops what may be left of long.bin, which would otherwise come before the small file's bytes
    // and break the exact comparison.
    Far.ReadAvailable();
    const QByteArray small = RandomBytes(1000, 5);
    QVERIFY(Frame->SendFile(Kind::Raw, MakeFile(QStringLiteral("small.bin"), small)));
    QCOMPARE(ReadFar(small.size(), 20000), small);
    // The far end can have the last byte before the program has noted the end of the send, so this
    // is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!Transfer->IsRunning(), 20000);
    QVERIFY(Seen.MessageBoxes.isEmpty());
}

void TestFileSend::unpluggingStopsTheSendAndSaysHowFar()
{
    const QString path = MakeFile(QStringLiteral("lost.bin"), RandomBytes(64 << 20, 6));
    Far.ReadAvailable();
    QVERIFY(Frame->SendFile(Kind::Raw, path));
    QVERIFY(ReadFar(1 << 20).size() >= (1 << 20));
    Far.CloseMaster();
    QTRY_VERIFY_WITH_TIMEOUT(!Transfer->IsRunning(), 20000);
    Settle(Frame);
    // Losing the device may bring up other boxes too, so only those titled as a stopped send are
    // counted, and there must be exactly one.
    const QStringList boxes = Seen.MessageBoxes.filter(QStringLiteral("|文件发送中止|"));
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains(QStringLiteral("文件发送中止：串口的设备已断开。“lost.bin”已发送 ")),
             qPrintable(boxes.first()));
    QVERIFY(Bar->isHidden());
}

int main(int argc, char** argv)
{
    return RunWholeProgramOnPty(argc, argv, QStringLiteral("hello"),
                                [&](CQuillonApp& app, CDialogWatcher& watcher, CPtyPeer& farEnd, const QString&) {
                                    // The test object lives inside the callback, so the program,
                                    // watcher and peer it refers to outlive it. The count of
                                    // failed tests is handed back as the result.
                                    TestFileSend test(app, farEnd, watcher);
                                    return QTest::qExec(&test, argc, argv);
                                });
}

#include "test_file_send.moc"
