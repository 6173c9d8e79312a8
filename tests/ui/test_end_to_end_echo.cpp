// What is sent, shown in the receive pane (视图 > 显示发送数据), in the whole
// program, its port on a pty whose far end the test plays: nothing while
// off; while on, each string once written, on its own line in its colour
// with its mark, among the received lines in the order things happened, in
// hex while the pane shows hex; the log file and the saved pane keep only
// received bytes; the setting kept at exit.
#include "CDialogWatcher.h"
#include "CPtyPeer.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"
#include "config/CAppConfig.h"
#include "log/CLogFile.h"
#include "serial/CCommLink.h"
#include "view/CEditEx.h"
#include "view/CQuillonView.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace
{
QStringList Lines(const CEditEx& pane)
{
    QStringList lines;
    for (int line = 0; line < pane.LineCount(); ++line)
        lines << pane.LineText(line);
    return lines;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class TestEcho : public QObject
{
    Q_OBJECT

public:
    TestEcho(CQuillonApp& app, CPtyPeer& farEnd, QString configPath)
        : App(app)
        , Far(farEnd)
        , ConfigPath(std::move(configPath))
    {}

private slots:
    void initTestCase();
    void offShowsNothingSent();
    void onShowsEachStringOnceWrittenInOrder();
    void hexShowsTheSentBytesInHex();
    void logFileAndSavedPaneKeepOnlyReceivedBytes();
    void exitKeepsTheSetting();

private:
    void Send(const QString& text);
    // The far end answers; waits until the pane shows the answer's end.
    void Answer(const QByteArray& bytes, const QString& lastLine);

    CQuillonApp& App;
    CPtyPeer& Far;
    QString ConfigPath;
    QByteArray Answered;
    CMainFrame* Frame = nullptr;
    CQuillonView* View = nullptr;
    CEditEx* Pane = nullptr;
    QAction* ShowSent = nullptr;
};

void TestEcho::Send(const QString& text)
{
    View->GetSendEdit()->setText(text);
    QTest::keyClick(View->GetSendEdit(), Qt::Key_Return);
    // EnterChar: each string ends with CR.
    QCOMPARE(Far.Read(text.size() + 1), text.toLatin1() + '\r');
}

void TestEcho::Answer(const QByteArray& bytes, const QString& lastLine)
{
    Far.Write(bytes);
    Answered += bytes;
    QTRY_VERIFY_WITH_TIMEOUT(Lines(*Pane).contains(lastLine), 20000);
}

void TestEcho::initTestCase()
{
    Frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(Frame);
    View = Frame->GetView();
    QVERIFY(View);
    Pane = View->GetReceivePane();
    ShowSent = Frame->GetAction(ID_VIEW_SHOW_SENT);
    QVERIFY(ShowSent);
    QTRY_VERIFY_WITH_TIMEOUT(App.GetCommLink()->IsOpen(), 20000);
}

void TestEcho::offShowsNothingSent()
{
    QCOMPARE(ShowSent->text(), QStringLiteral("显示发送数据"));
    QVERIFY(ShowSent->isCheckable());
    QVERIFY(!ShowSent->isChecked());
    Send(QStringLiteral("ATI"));
    Answer("Quillon modem\r\nOK\r\n", QStringLiteral("OK"));
    QCOMPARE(Lines(*Pane), (QStringList{"Quillon modem", "OK", ""}));
}

void TestEcho::onShowsEachStringOnceWrittenInOrder()
{
    ShowSent->trigger();
    QVERIFY(ShowSent->isChecked());
    QVERIFY(App.GetConfig()->GetShowSent());
    Frame->GetAction(ID_CLEAR_RECEIVE)->trigger();

    // A prompt without a line end; the device echoes the command itself.
    Answer("uart:~$ ", QStringLiteral("uart:~$ "));
    Send(QStringLiteral("help"));
    Answer("help\r\nkernel  log\r\n", QStringLiteral("kernel  log"));
    Send(QStringLiteral("AT"));
    Send(QStringLiteral("ATI"));
    Answer("OK\r\n", QStringLiteral("OK"));
    QCOMPARE(Lines(*Pane), (QStringList{"uart:~$ ", "发→ help", "help", "kernel  log", "发→ AT", "发→ ATI", "OK", ""}));

    // In the colour of sent text, the mark in the text screen readers get.
    int start = 0;
    int end = 0;
    const int sentLine = Pane->LineStartPosition(1);
    QCOMPARE(Pane->TextAttributes(sentLine, &start, &end), QStringLiteral("color:rgb(0,85,200);"));
    QCOMPARE(start, sentLine);
    QCOMPARE(end, Pane->LineEndPosition(1) + 1);
    QCOMPARE(Pane->TextAttributes(Pane->LineStartPosition(2), &start, &end), QString());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Pane);
    QVERIFY(accessible && accessible->textInterface());
    QVERIFY(accessible->textInterface()
                ->text(0, accessible->textInterface()->characterCount())
                .contains(QStringLiteral("\n发→ help\n")));
}

void TestEcho::hexShowsTheSentBytesInHex()
{
    Frame->GetAction(ID_VIEW_HEX_DISPLAY)->trigger();
    Frame->GetAction(ID_CLEAR_RECEIVE)->trigger();
    Send(QStringLiteral("AT"));
    Answer("OK\r\n", QStringLiteral("4F 4B 0D 0A "));
    QCOMPARE(Lines(*Pane), (QStringList{"发→ 41 54 0D ", "4F 4B 0D 0A ", ""}));
    // Shown again as text, the pane keeps the sent string in its place.
    Frame->GetAction(ID_VIEW_HEX_DISPLAY)->trigger();
    QCOMPARE(Lines(*Pane), (QStringList{"发→ AT", "OK", ""}));
}

void TestEcho::logFileAndSavedPaneKeepOnlyReceivedBytes()
{
    const QString log = App.GetLogFile()->GetLogFilePath();
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(log), Answered, 20000);
    QVERIFY(!Pane->ReceivedText().contains(QStringLiteral("发→")));
    QCOMPARE(Pane->ReceivedText(), QStringLiteral("OK\n"));
}

void TestEcho::exitKeepsTheSetting()
{
    App.ExitInstance();
    QFile file(ConfigPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomElement options =
        document.documentElement().firstChildElement(QStringLiteral("Options")).firstChildElement();
    QCOMPARE(options.attribute(QStringLiteral("ShowSent")), QStringLiteral("True"));
}

int main(int argc, char** argv)
{
    CPtyPeer farEnd;
    if (!farEnd.IsOpen()) {
        qCritical("no pty available");
        return 1;
    }
    QTemporaryDir folder;
    QString config = PortConfigXml(farEnd.Path, QStringLiteral("hello"));
    // Received bytes go to the log file too.
    config.replace(QStringLiteral("EnterChar=\"True\""), QStringLiteral("EnterChar=\"True\" LogReceived=\"True\""));
    return RunWholeProgram(argc, argv, folder.path(), config, [&](CQuillonApp& app, CDialogWatcher&) {
        TestEcho test(app, farEnd, folder.path() + QStringLiteral("/config.xml"));
        return QTest::qExec(&test, argc, argv);
    });
}

#include "test_end_to_end_echo.moc"
