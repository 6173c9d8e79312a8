// The whole program against a pty: the far end of the pty plays the serial
// device, the real main window (started as the program starts) the user's
// side. Test functions run in order on one running program; the last one
// exits it and reads the settings file it leaves.
#include "CDialogWatcher.h"
#include "CPtyPeer.h"
#include "UiTestSupport.h"

#include "app/CFrameSerialOwner.h"
#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"
#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "dialogs/CDlgCommSetting.h"
#include "dialogs/CSeparatorComboBox.h"
#include "serial/CCommLink.h"
#include "view/CEditEx.h"
#include "view/CQuillonView.h"
#include "view/TextEncoding.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

namespace
{
void TypeText(QWidget* edit, const QString& text)
{
    // One key event per character: the offscreen platform cannot map
    // characters such as Chinese ones to keys.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

const QString StoredSendString = QStringLiteral("hello");
}  // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

public:
    TestEndToEnd(CQuillonApp& app, CPtyPeer& farEnd, CDialogWatcher& watcher, QString configPath)
        : App(app)
        , Far(farEnd)
        , Seen(watcher)
        , ConfigPath(std::move(configPath))
    {}

private slots:
    void initTestCase();
    void startUpOpensTheStoredPort();
    void receivedBytesShowWithTheLineRules_data();
    void receivedBytesShowWithTheLineRules();
    void editCommandsActOnTheReceivePane();
    void enterAndSendButtonWriteTheLineInOrder();
    void sendingWhileClosedAsksOnceToOpen();
    void displayModesAndEncodedSending();
    void stampsAreArrivalTimes();
    void ansiColoursOfADevice();
    void eachEndingArrivesAtTheFarEnd_data();
    void eachEndingArrivesAtTheFarEnd();
    void closingFromTheDialogKeepsItAndOpeningClosesIt();
    void sustainedFastStreamLosesNothing();
    void busyUiThreadLosesNothing_data();
    void busyUiThreadLosesNothing();
    void deviceGoneIsReportedOnce();
    void exitClosesThePortAndWritesTheSettings();

private:
    void Send(const QString& text, bool byButton);

    CQuillonApp& App;
    CPtyPeer& Far;
    CDialogWatcher& Seen;
    QString ConfigPath;
    QStringList Sent;
    CMainFrame* Frame = nullptr;
    CQuillonView* View = nullptr;
    CEditEx* Pane = nullptr;
};

void TestEndToEnd::Send(const QString& text, bool byButton)
{
    QLineEdit* edit = View->GetSendEdit();
    edit->clear();
    TypeText(edit, text);
    QCOMPARE(edit->text(), text);
    if (byButton)
        QTest::mouseClick(qobject_cast<QPushButton*>(View->GetDlgItem(CQuillonView::IdSendButton)), Qt::LeftButton);
    else
        QTest::keyClick(edit, Qt::Key_Return);
    if (!text.isEmpty())
        Sent << text;
}

void TestEndToEnd::initTestCase()
{
    Frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(Frame);
    View = Frame->GetView();
    QVERIFY(View);
    Pane = View->GetReceivePane();
    QVERIFY(Pane);
}

void TestEndToEnd::startUpOpensTheStoredPort()
{
    QTRY_COMPARE_WITH_TIMEOUT(Frame->GetStatusText(), Far.Path + QStringLiteral(" 9600-8-None-1  已连接"), 20000);
    Settle(Frame);
    QCOMPARE(Seen.Shown, 0);
    QCOMPARE(Seen.OpenCloseRequests, QList<qintptr>{1});
    QCOMPARE(Frame->windowTitle(), QStringLiteral("Quillon"));
    QVERIFY(Frame->windowState() & Qt::WindowMaximized);
    QVERIFY(App.GetCommLink()->IsOpen());
    QCOMPARE(View->GetHistoryList()->count(), 1);
    QCOMPARE(View->GetHistoryList()->item(0)->text(), StoredSendString);
}

void TestEndToEnd::receivedBytesShowWithTheLineRules_data()
{
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("CR LF ends each line once") << QByteArrayList{"one\r\ntwo\r\n"} << "one\ntwo\n";
    QTest::newRow("CR alone ends each line") << QByteArrayList{"one\rtwo\r"} << "one\ntwo\n";
    QTest::newRow("a line in pieces") << QByteArrayList{"par", "tial\r\n"} << "partial\n";
    QTest::newRow("bytes above 0x7F are Latin-1") << QByteArrayList{"caf\xE9 \xB0"
                                                                    "C\r\n"}
                                                  << QStringLiteral("caf\u00E9 \u00B0C\n");
}

void TestEndToEnd::receivedBytesShowWithTheLineRules()
{
    QFETCH(QByteArrayList, writes);
    QFETCH(QString, shown);

    View->OnClearReceive();
    QString soFar;
    for (const QByteArray& bytes : writes) {
        Far.Write(bytes);
        // Each piece is shown before the next is written.
        QTRY_VERIFY_WITH_TIMEOUT(Pane->toPlainText().size() > soFar.size(), 20000);
        soFar = Pane->toPlainText();
    }
    QTRY_COMPARE_WITH_TIMEOUT(Pane->toPlainText(), shown, 20000);
}

void TestEndToEnd::editCommandsActOnTheReceivePane()
{
    QAction* copy = Frame->GetAction(CMainFrame::ID_EDIT_COPY);
    QAction* selectAll = Frame->GetAction(CMainFrame::ID_EDIT_SELECT_ALL);
    Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();
    QVERIFY(Pane->toPlainText().isEmpty());
    QVERIFY(!selectAll->isEnabled());

    Far.Write("copy me\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Pane->toPlainText(), QStringLiteral("copy me\n"), 20000);
    QVERIFY(selectAll->isEnabled());
    QVERIFY(!copy->isEnabled());
    selectAll->trigger();
    QVERIFY(copy->isEnabled());

    // Ctrl+C copies from the receive pane even while the send edit has the
    // focus and a selection of its own.
    QLineEdit* edit = View->GetSendEdit();
    edit->setText(QStringLiteral("typed"));
    edit->selectAll();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), Pane->toPlainText());
    edit->clear();

    Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();
    QVERIFY(Pane->toPlainText().isEmpty());
    QVERIFY(!copy->isEnabled());
    QVERIFY(!selectAll->isEnabled());
}

void TestEndToEnd::enterAndSendButtonWriteTheLineInOrder()
{
    Far.ReadAvailable();

    App.GetConfig()->SetEnterChar(true);
    Send(QStringLiteral("AT"), false);
    QCOMPARE(Far.Read(3), QByteArray("AT\r"));

    // Latin-1 has no byte for U+4E2D: the send is refused with a message
    // that names the character, and nothing is sent or remembered.
    const int boxes = Seen.MessageBoxes.size();
    const int history = View->GetHistoryList()->count();
    Send(QStringLiteral("中"), true);
    Sent.removeLast();
    QCOMPARE(Seen.MessageBoxes.size(), boxes + 1);
    QVERIFY2(Seen.MessageBoxes.last().contains(QStringLiteral("“中” (U+4E2D)")), qPrintable(Seen.MessageBoxes.last()));
    QCOMPARE(View->GetHistoryList()->count(), history);
    QCOMPARE(View->GetSendEdit()->text(), QStringLiteral("中"));
    Seen.MessageBoxes.clear();
    Send(QStringLiteral("\u00E9"), true);
    QCOMPARE(Far.Read(2), QByteArray("\xE9\r"));

    App.GetConfig()->SetEnterChar(false);
    Send(QStringLiteral("ATI"), true);
    QCOMPARE(Far.Read(3), QByteArray("ATI"));

    // Queued faster than they are written: all of them, whole, in order.
    App.GetConfig()->SetEnterChar(true);
    Send(QStringLiteral("first"), false);
    Send(QStringLiteral("second"), true);
    Send(QStringLiteral("third"), false);
    QCOMPARE(Far.Read(19), QByteArray("first\rsecond\rthird\r"));
}

void TestEndToEnd::sendingWhileClosedAsksOnceToOpen()
{
    // Closing leaves the port closed with no dialog showing, so the frame
    // brings the settings dialog up by itself (the watcher ends it).
    const int dialogsBefore = Seen.Shown;
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(Frame->GetStatusText().endsWith(QStringLiteral("  未连接")), 20000);
    Settle(Frame);
    QCOMPARE(Seen.Shown, dialogsBefore + 1);
    QVERIFY(!App.GetCommLink()->IsOpen());

    Seen.OpenCloseRequests.clear();
    const int historyBefore = View->GetHistoryList()->count();
    Send(QStringLiteral("while closed"), true);
    Sent.removeLast();
    QTRY_COMPARE_WITH_TIMEOUT(Frame->GetStatusText(), Far.Path + QStringLiteral(" 9600-8-None-1  已连接"), 20000);
    Settle(Frame);
    QCOMPARE(Seen.OpenCloseRequests, QList<qintptr>{1});
    QCOMPARE(View->GetHistoryList()->count(), historyBefore);
    QCOMPARE(Seen.Shown, dialogsBefore + 1);

    // Nothing was queued by the send that asked for the port: the next
    // string is the first thing the far end sees.
    Far.ReadAvailable();
    Send(QStringLiteral("Z"), false);
    QCOMPARE(Far.Read(2), QByteArray("Z\r"));
}

// The menus switch the receive pane between hex, decoded text and time
// stamps, and the send line between encodings and hex; the device sees the
// bytes the user meant and the pane shows the device's bytes as chosen.
void TestEndToEnd::displayModesAndEncodedSending()
{
    auto trigger = [this](int command) { Frame->GetAction(command)->trigger(); };
    Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();

    const auto restore = qScopeGuard([&] {
        // The later tests expect the default display and Latin-1 sending.
        for (int command :
             {CMainFrame::ID_VIEW_HEX_DISPLAY, CMainFrame::ID_VIEW_TIMESTAMPS, CMainFrame::ID_TOOLS_HEX_SEND}) {
            if (Frame->GetAction(command)->isChecked())
                trigger(command);
        }
        trigger(CMainFrame::ID_ENCODING_LATIN1);
        Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();
    });

    // Lines already shown are shown again in hex when it is turned on.
    Far.Write("OK\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Pane->toPlainText(), QStringLiteral("OK\n"), 20000);
    trigger(CMainFrame::ID_VIEW_HEX_DISPLAY);
    QCOMPARE(Pane->toPlainText(), QStringLiteral("4F 4B 0D 0A \n"));
    Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();

    // A Modbus request in hex: every byte, the line end at the row's end.
    // (An 0A or 0D byte ends a row, as it ends a line of text.)
    Far.Write(QByteArray("\x01\x03\x00\x00\x00\x02\xC4\x0B\r\n", 10));
    QTRY_COMPARE_WITH_TIMEOUT(Pane->toPlainText(), QStringLiteral("01 03 00 00 00 02 C4 0B 0D 0A \n"), 20000);
    Far.Write(QByteArray(20, '\x55'));
    QTRY_COMPARE_WITH_TIMEOUT(Pane->LineText(2), QStringLiteral("55 55 55 55 "), 20000);
    QCOMPARE(Pane->LineCount(), 3);
    QCOMPARE(Pane->LineText(1), QStringLiteral("55 ").repeated(16));

    // UTF-8 Chinese, a character cut between two writes.
    trigger(CMainFrame::ID_VIEW_HEX_DISPLAY);
    trigger(CMainFrame::ID_ENCODING_UTF8);
    Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();
    Far.Write("\xE4\xB8\xAD\xE6");
    QTRY_COMPARE_WITH_TIMEOUT(Pane->toPlainText(), QStringLiteral("中"), 20000);
    Far.Write("\x96\x87\xFF!\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Pane->toPlainText(), QStringLiteral("中文\uFFFD!\n"), 20000);

    // Time stamps: each line starts with the time, in order.
    trigger(CMainFrame::ID_VIEW_TIMESTAMPS);
    Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();
    Far.Write("\xE7\xAC\xAC\xE4\xB8\x80\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Pane->LineCount(), 2, 20000);
    Far.Write("second\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Pane->LineCount(), 3, 20000);
    const QRegularExpression stamped(QStringLiteral("^\\[(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d)\\] (.*)$"));
    const QRegularExpressionMatch first = stamped.match(Pane->LineText(0));
    const QRegularExpressionMatch second = stamped.match(Pane->LineText(1));
    QVERIFY2(first.hasMatch() && second.hasMatch(), qPrintable(Pane->toPlainText()));
    QCOMPARE(first.captured(2), QStringLiteral("第一"));
    QCOMPARE(second.captured(2), QStringLiteral("second"));
    QVERIFY(first.captured(1) <= second.captured(1));
    const QTime shownAt = QTime::fromString(second.captured(1), QStringLiteral("hh:mm:ss.zzz"));
    QVERIFY(std::abs(shownAt.msecsTo(QTime::currentTime())) < 60000);
    trigger(CMainFrame::ID_VIEW_TIMESTAMPS);

    if (IsEncodingAvailable(TextEncoding::Gb18030)) {
        trigger(CMainFrame::ID_ENCODING_GB18030);
        Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();
        Far.Write("\xD6\xD0\xCE\xC4\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(Pane->toPlainText(), QStringLiteral("中文\n"), 20000);
        Far.ReadAvailable();
        Send(QStringLiteral("中文"), true);
        QCOMPARE(Far.Read(5), QByteArray("\xD6\xD0\xCE\xC4\r"));
    }

    // Sending in UTF-8; the history keeps the text as typed.
    trigger(CMainFrame::ID_ENCODING_UTF8);
    Far.ReadAvailable();
    Send(QStringLiteral("你好"), false);
    QCOMPARE(Far.Read(7), QByteArray("\xE4\xBD\xA0\xE5\xA5\xBD\r"));
    QCOMPARE(View->GetHistoryList()->item(View->GetHistoryList()->count() - 1)->text(), QStringLiteral("你好"));

    // Hex sending: the digits' bytes go out; a wrong line is refused with a
    // message saying where, and nothing goes out.
    trigger(CMainFrame::ID_TOOLS_HEX_SEND);
    Send(QStringLiteral("01 03 00 0a"), true);
    QCOMPARE(Far.Read(4), QByteArray("\x01\x03\x00\x0A", 4));
    QCOMPARE(View->GetHistoryList()->item(View->GetHistoryList()->count() - 1)->text(), QStringLiteral("01 03 00 0a"));
    const int boxes = Seen.MessageBoxes.size();
    Send(QStringLiteral("01 0"), true);
    Sent.removeLast();
    Send(QStringLiteral("01 zz"), true);
    Sent.removeLast();
    QCOMPARE(Seen.MessageBoxes.size(), boxes + 2);
    QVERIFY2(Seen.MessageBoxes[boxes].contains(QStringLiteral("第 4 个字符")), qPrintable(Seen.MessageBoxes[boxes]));
    QVERIFY2(Seen.MessageBoxes[boxes + 1].contains(QStringLiteral("“z”")), qPrintable(Seen.MessageBoxes[boxes + 1]));
    Seen.MessageBoxes.clear();
    Send(QStringLiteral("7E"), true);
    QCOMPARE(Far.Read(1), QByteArray("\x7E"));
    QTest::qWait(50);
    QVERIFY(Far.ReadAvailable().isEmpty());

    QVERIFY(App.GetConfig()->GetHexSend());
    QCOMPARE(App.GetConfig()->GetEncoding(), QStringLiteral("UTF-8"));
    QVERIFY(!App.GetConfig()->GetHexDisplay());
    QVERIFY(!App.GetConfig()->GetTimestamps());
}

// A line's stamp is when its first byte was read, not when the view got to
// it: lines a device writes 100 ms apart show stamps as far apart, each
// close to its write. (Bounds are loose for a busy machine; stamps taken
// at the view's 60 ms steps miss them.)
void TestEndToEnd::stampsAreArrivalTimes()
{
    auto trigger = [this](int command) { Frame->GetAction(command)->trigger(); };
    trigger(CMainFrame::ID_VIEW_TIMESTAMPS);
    Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();
    const auto restore = qScopeGuard([&] {
        trigger(CMainFrame::ID_VIEW_TIMESTAMPS);
        Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();
    });

    constexpr int Lines = 6;
    std::vector<qint64> written(Lines);
    std::thread writer([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Lines; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * i));
            written[size_t(i)] = QDateTime::currentMSecsSinceEpoch();
            Far.Write(QByteArray("line ") + QByteArray::number(i) + "\r\n");
        }
    });
    writer.join();
    QTRY_COMPARE_WITH_TIMEOUT(Pane->LineCount(), Lines + 1, 20000);

    const QRegularExpression stamped(QStringLiteral("^\\[(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d)\\] line (\\d)$"));
    std::vector<qint64> errors;
    for (int i = 0; i < Lines; ++i) {
        const QRegularExpressionMatch match = stamped.match(Pane->LineText(i));
        QVERIFY2(match.hasMatch() && match.captured(2).toInt() == i, qPrintable(Pane->LineText(i)));
        const QTime time = QTime::fromString(match.captured(1), QStringLiteral("hh:mm:ss.zzz"));
        const qint64 stamp =
            QDateTime(QDateTime::fromMSecsSinceEpoch(written[size_t(i)]).date(), time).toMSecsSinceEpoch();
        errors.push_back(stamp - written[size_t(i)]);
    }
    // Most pairs within 15 ms of their writes' distance (10 ms on a quiet
    // machine; stamps taken at the view's 60 ms steps miss by 20 ms or more);
    // none far off.
    std::vector<qint64> misses;
    for (int i = 1; i < Lines; ++i) {
        const qint64 apart =
            (errors[size_t(i)] + written[size_t(i)]) - (errors[size_t(i) - 1] + written[size_t(i) - 1]);
        const qint64 writtenApart = written[size_t(i)] - written[size_t(i) - 1];
        QVERIFY2(std::abs(apart - writtenApart) <= 40,
                 qPrintable(QStringLiteral("stamps %1 ms apart, written %2 ms apart").arg(apart).arg(writtenApart)));
        misses.push_back(std::abs(apart - writtenApart));
    }
    std::sort(misses.begin(), misses.end());
    QVERIFY2(misses[misses.size() / 2] <= 15,
             qPrintable(QStringLiteral("median miss %1 ms").arg(misses[misses.size() / 2])));
    std::sort(errors.begin(), errors.end());
    QVERIFY2(errors.front() >= -5 && errors[errors.size() / 2] <= 20,
             qPrintable(QStringLiteral("stamps after their writes: %1 to %2 ms, median %3 ms")
                            .arg(errors.front())
                            .arg(errors.back())
                            .arg(errors[errors.size() / 2])));
}

// An ESP-IDF log in colour, a sequence cut between two writes: shown in
// its colours without its sequences, then as it came.
void TestEndToEnd::ansiColoursOfADevice()
{
    auto trigger = [this](int command) { Frame->GetAction(command)->trigger(); };
    Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();
    const auto restore = qScopeGuard([&] {
        trigger(CMainFrame::ID_ANSI_RAW);
        Frame->GetAction(CMainFrame::ID_CLEAR_RECEIVE)->trigger();
    });
    trigger(CMainFrame::ID_ANSI_COLOUR);
    QCOMPARE(App.GetConfig()->GetAnsiSequences(), QStringLiteral("Colour"));
    Far.Write("\x1b[0;32mI (312) cpu_start: Starting scheduler\x1b[0m\r\n\x1b[0;3");
    QTest::qWait(100);
    Far.Write("1mE (320) wifi: failed\x1b[0m\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Pane->toPlainText(),
                              QStringLiteral("I (312) cpu_start: Starting scheduler\nE (320) wifi: failed\n"), 20000);
    int start = 0;
    int end = 0;
    QCOMPARE(Pane->TextAttributes(0, &start, &end), QStringLiteral("color:rgb(0,205,0);"));
    QCOMPARE(end, 37);
    QCOMPARE(Pane->TextAttributes(40, &start, &end), QStringLiteral("color:rgb(205,0,0);"));
    QCOMPARE(start, 38);

    trigger(CMainFrame::ID_ANSI_RAW);
    QCOMPARE(Pane->LineText(1), QStringLiteral("^[[0;31mE (320) wifi: failed^[[0m"));
}

void TestEndToEnd::eachEndingArrivesAtTheFarEnd_data()
{
    // A text line gets the send ending, a hex line the hex ending only.
    QTest::addColumn<bool>("hex");
    QTest::addColumn<int>("sendEnding");
    QTest::addColumn<int>("hexEnding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const int none = int(LineEnding::None);
    const int cr = int(LineEnding::Cr);
    const int lf = int(LineEnding::Lf);
    const int crlf = int(LineEnding::CrLf);
    QTest::newRow("text, 无") << false << none << crlf << "E0" << QByteArray("E0");
    QTest::newRow("text, CR") << false << cr << none << "E1" << QByteArray("E1\r");
    QTest::newRow("text, LF") << false << lf << none << "E2" << QByteArray("E2\n");
    QTest::newRow("text, CR+LF") << false << crlf << none << "E3" << QByteArray("E3\r\n");
    QTest::newRow("hex, 无") << true << crlf << none << "45 34" << QByteArray("E4");
    QTest::newRow("hex, CR") << true << none << cr << "45 35" << QByteArray("E5\r");
    QTest::newRow("hex, LF") << true << crlf << lf << "45 36" << QByteArray("E6\n");
    QTest::newRow("hex, CR+LF") << true << none << crlf << "45 37" << QByteArray("E7\r\n");
}

void TestEndToEnd::eachEndingArrivesAtTheFarEnd()
{
    QFETCH(bool, hex);
    QFETCH(int, sendEnding);
    QFETCH(int, hexEnding);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QAction* hexSend = Frame->GetAction(CMainFrame::ID_TOOLS_HEX_SEND);
    const bool hexBefore = hexSend->isChecked();
    if (hexBefore != hex)
        hexSend->trigger();
    App.GetConfig()->SetSendEnding(LineEnding(sendEnding));
    App.GetConfig()->SetHexEnding(LineEnding(hexEnding));
    Far.ReadAvailable();
    Send(text, true);
    QCOMPARE(Far.Read(int(bytes.size())), bytes);
    QTest::qWait(50);
    QCOMPARE(Far.ReadAvailable(), QByteArray());
    App.GetConfig()->SetSendEnding(LineEnding::Cr);
    App.GetConfig()->SetHexEnding(LineEnding::None);
    if (hexSend->isChecked() != hexBefore)
        hexSend->trigger();
}

void TestEndToEnd::closingFromTheDialogKeepsItAndOpeningClosesIt()
{
    struct DialogState
    {
        QString Button;
        bool ListsEnabled = false;
        QString Status;
        bool Visible = false;
    } afterClose;
    int result = -1;
    CDialogWatcher* watcher = &Seen;
    watcher->OnShown = [&](CDlgCommSetting* dialog) {
        QTimer::singleShot(0, dialog, [&, dialog] {
            // "关闭串口": the dialog asks the frame to close the port and
            // stays, told that the port is now closed.
            QTest::mouseClick(dialog->GetOpenCloseButton(), Qt::LeftButton);
            Settle(Frame);
            afterClose = {dialog->GetOpenCloseButton()->text(), dialog->GetPortCombo()->isEnabled(),
                          Frame->GetStatusText(), dialog->isVisible()};
            // The open request as the dialog's button makes it: told that
            // the port is open, the dialog ends itself.
            CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 1);
        });
        connect(dialog, &QDialog::finished, dialog, [&](int code) { result = code; });
    };
    const int dialogsBefore = watcher->Shown;
    QVERIFY(App.GetCommLink()->IsOpen());
    QTest::keyClick(Frame, Qt::Key_P, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(result, int(QDialog::Accepted), 20000);
    watcher->OnShown = nullptr;
    Settle(Frame);

    QCOMPARE(watcher->Shown, dialogsBefore + 1);
    QCOMPARE(afterClose.Button, QStringLiteral("打开串口"));
    QVERIFY(afterClose.ListsEnabled);
    QCOMPARE(afterClose.Status, Far.Path + QStringLiteral(" 9600-8-None-1  未连接"));
    QVERIFY(afterClose.Visible);
    QCOMPARE(Frame->GetStatusText(), Far.Path + QStringLiteral(" 9600-8-None-1  已连接"));
    QVERIFY(App.GetCommLink()->IsOpen());
}

void TestEndToEnd::sustainedFastStreamLosesNothing()
{
    // 40 KB/s for six seconds: far above the 17 KB/s that one drain per
    // receive step could show, and long enough for the backlog to outgrow
    // the 100000-byte receive buffer had the view fallen behind.
    constexpr int BytesPerSecond = 40 * 1024;
    constexpr int Seconds = 6;
    constexpr int LineLength = 9;  // 7 digits, CR, LF
    constexpr int Lines = BytesPerSecond * Seconds / LineLength;

    QByteArray stream;
    QString expected;
    for (int i = 0; i < Lines; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(7, '0');
        stream += number + "\r\n";
        expected += QString::fromLatin1(number) + QLatin1Char('\n');
    }
    View->OnClearReceive();

    std::thread writer([&] {
        using Clock = std::chrono::steady_clock;
        constexpr int Chunk = BytesPerSecond / 20;  // every 50 ms
        const auto start = Clock::now();
        for (qsizetype done = 0, n = 0; done < stream.size(); done += Chunk, ++n) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(50 * n));
            Far.Write(stream.mid(done, Chunk));
        }
    });
    const bool allShown = QTest::qWaitFor([&] { return Pane->LineCount() > Lines; }, 60000);
    writer.join();
    QVERIFY(allShown);
    QCOMPARE(Pane->toPlainText(), expected);
}

void TestEndToEnd::busyUiThreadLosesNothing_data()
{
    QTest::addColumn<long>("backlogLimit");
    QTest::addColumn<int>("bytes");

    // More bytes queued for the frame than the receive buffer holds.
    QTest::newRow("backlog past the receive buffer") << CFrameSerialOwner::DefaultBacklogLimit << 400'000;
    // The stall outlasts the backlog limit (lowered to keep the test small):
    // the worker stops reading and the far end is held back.
    QTest::newRow("far end held back") << 150'000L << 1'000'000;
}

void TestEndToEnd::busyUiThreadLosesNothing()
{
    QFETCH(long, backlogLimit);
    QFETCH(int, bytes);
    CFrameSerialOwner& owner = App.GetSerialOwner();
    owner.SetBacklogLimit(backlogLimit);
    const auto restoreLimit = qScopeGuard([&] { owner.SetBacklogLimit(CFrameSerialOwner::DefaultBacklogLimit); });
    const bool heldBack = bytes > backlogLimit;

    constexpr int LineLength = 80;  // 7 digits, letters, CR, LF
    QByteArray stream;
    QString expected;
    for (int line = 0; stream.size() < bytes; ++line) {
        QByteArray text = QByteArray::number(line).rightJustified(7, '0');
        while (text.size() < LineLength - 2)
            text += char('a' + (line + text.size()) % 26);
        stream += text + "\r\n";
        expected += QString::fromLatin1(text) + QLatin1Char('\n');
    }
    View->OnClearReceive();

    std::atomic<bool> allWritten{false};
    std::thread writer([&] {
        Far.Write(stream);
        allWritten = true;
    });

    // The UI thread is busy (this test holds it) while the bytes come.
    const auto busyUntil = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    };
    bool backlogReached;
    bool keptBelowLimit = true;
    bool farEndWaited = true;
    if (heldBack) {
        backlogReached = busyUntil([&] { return owner.IsBacklogged(); });
        // Time in which a worker that ignored the backlog would read on.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // One read's worth may come after the limit is reached.
        keptBelowLimit = owner.GetBacklog() < backlogLimit + 4096;
        farEndWaited = !allWritten;
    } else {
        backlogReached = busyUntil([&] { return owner.GetBacklog() >= bytes * 3 / 4; });
    }

    const qsizetype lines = expected.count(QLatin1Char('\n'));
    const bool allShown = QTest::qWaitFor([&] { return Pane->LineCount() > lines; }, 60000);
    writer.join();
    QVERIFY(backlogReached);
    QVERIFY(keptBelowLimit);
    QVERIFY(farEndWaited);
    QVERIFY(allShown);
    QCOMPARE(Pane->toPlainText(), expected);
    QCOMPARE(owner.GetBacklog(), 0L);
}

void TestEndToEnd::deviceGoneIsReportedOnce()
{
    // The far end hangs up: one error box, the status turns to "未连接" and,
    // the port being closed with no dialog showing, the dialog comes up.
    const int dialogsBefore = Seen.Shown;
    QVERIFY(Seen.MessageBoxes.isEmpty());
    Far.CloseMaster();
    QTRY_VERIFY_WITH_TIMEOUT(Frame->GetStatusText().endsWith(QStringLiteral("  未连接")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(Seen.Shown, dialogsBefore + 1, 20000);
    Settle(Frame);
    QVERIFY(!App.GetCommLink()->IsOpen());
    QCOMPARE(Seen.MessageBoxes.size(), 1);
    const QStringList box = Seen.MessageBoxes.first().split(QLatin1Char('|'));
    QCOMPARE(box.value(0).toInt(), int(QMessageBox::Critical));
    QCOMPARE(box.value(1), QStringLiteral("Application Error"));
    // The failed read, with the system's words for a hung-up tty.
    const QString text = box.value(2);
    QVERIFY2(text.startsWith(QStringLiteral("ReadFile()")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(text));
}

void TestEndToEnd::exitClosesThePortAndWritesTheSettings()
{
    Frame->close();
    App.ExitInstance();
    QVERIFY(!App.GetMainWnd());
    QVERIFY(!App.GetCommLink() && !App.GetConfig() && !App.GetLogFile());

    QFile file(ConfigPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomElement root = document.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("Application"));

    const QDomElement port = root.firstChildElement(QStringLiteral("SerialPort")).firstChildElement();
    QCOMPARE(port.attribute(QStringLiteral("Port")), Far.Path);
    QCOMPARE(port.attribute(QStringLiteral("BaudRate")), QStringLiteral("9600"));
    QCOMPARE(port.attribute(QStringLiteral("DataBits")), QStringLiteral("8"));
    QCOMPARE(port.attribute(QStringLiteral("Parity")), QStringLiteral("None"));
    QCOMPARE(port.attribute(QStringLiteral("StopBits")), QStringLiteral("1"));

    const QDomElement options = root.firstChildElement(QStringLiteral("Options")).firstChildElement();
    QCOMPARE(options.attribute(QStringLiteral("EnterChar")), QStringLiteral("True"));

    QCOMPARE(StoredSendStrings(root), QStringList{StoredSendString} + Sent);
}

int main(int argc, char** argv)
{
    return RunWholeProgramOnPty(
        argc, argv, StoredSendString,
        [&](CQuillonApp& app, CDialogWatcher& watcher, CPtyPeer& farEnd, const QString& folder) {
            TestEndToEnd test(app, farEnd, watcher, folder + QStringLiteral("/config.xml"));
            return QTest::qExec(&test, argc, argv);
        });
}

#include "test_end_to_end.moc"
