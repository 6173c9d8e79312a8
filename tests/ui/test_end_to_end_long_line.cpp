// The whole program against a pty: lines of a megabyte pasted into the send
// line, as text and as hex, reach the far end whole, a paste past the send
// line's limit is refused with a message naming it, and the history written
// at exit holds the long lines whole.
#include "CDialogWatcher.h"
#include "CPtyPeer.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"
#include "app/CommandIds.h"
#include "view/CQuillonView.h"
#include "view/CSendEdit.h"

#include <QAction>
#include <QClipboard>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QTest>

namespace
{
const QString StoredSendString = QStringLiteral("hello");

// A megabyte of printable text in which a lost or repeated stretch shows.
QString MegabyteOfText()
{
    QString text;
    text.reserve(1 << 20);
    for (int line = 0; text.size() < (1 << 20); ++line)
        text += QStringLiteral("%1 the quick brown fox jumps over the lazy dog; ").arg(line, 7, 10, QChar(u'0'));
    text.truncate(1 << 20);
    return text;
}

// count bytes as hex text, pairs parted by separator.
QString HexText(int count, const QString& separator, QByteArray& bytes)
{
    QString text;
    bytes.clear();
    for (int i = 0; i < count; ++i) {
        const char byte = char(i * 7 % 256);
        bytes += byte;
        text += QString::number(uchar(byte), 16).rightJustified(2, u'0').toUpper() + separator;
    }
    return text;
}
}  // namespace

class TestLongLine : public QObject
{
    Q_OBJECT

public:
    TestLongLine(CQuillonApp& app, CPtyPeer& farEnd, CDialogWatcher& watcher, QString configPath)
        : App(app)
        , Far(farEnd)
        , Seen(watcher)
        , ConfigPath(std::move(configPath))
    {}

private slots:
    void initTestCase();
    void pastedLinesArriveWhole_data();
    void pastedLinesArriveWhole();
    void pastePastTheLimitIsRefused();
    void exitKeepsTheLongLinesWhole();

private:
    CQuillonApp& App;
    CPtyPeer& Far;
    CDialogWatcher& Seen;
    QString ConfigPath;
    QStringList Sent;
    CMainFrame* Frame = nullptr;
    CQuillonView* View = nullptr;
    CSendEdit* Edit = nullptr;
};

void TestLongLine::initTestCase()
{
    Frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(Frame);
    View = Frame->GetView();
    Edit = View->GetSendEdit();
    QTRY_VERIFY_WITH_TIMEOUT(Frame->GetStatusText().endsWith(QStringLiteral("  已连接")), 20000);
}

void TestLongLine::pastedLinesArriveWhole_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QByteArray>("bytes");

    const QString text = MegabyteOfText();
    QTest::newRow("a megabyte of text") << false << text << text.toLatin1();
    QByteArray bytes;
    // 349,526 bytes as "01 08 0F ..." (a megabyte of text), and 524,288 as
    // "01080F..." (a megabyte too, its pairs in no way marked).
    const QString spaced = HexText((1 << 20) / 3 + 1, QStringLiteral(" "), bytes);
    QTest::newRow("a megabyte of hex pairs with blanks") << true << spaced << bytes;
    const QString packed = HexText(1 << 19, QString(), bytes);
    QTest::newRow("a megabyte of hex digits") << true << packed << bytes;
}

void TestLongLine::pastedLinesArriveWhole()
{
    QFETCH(bool, hex);
    QFETCH(QString, pasted);
    QFETCH(QByteArray, bytes);

    QAction* hexSend = Frame->GetAction(ID_TOOLS_HEX_SEND);
    if (hexSend->isChecked() != hex)
        hexSend->trigger();
    QCOMPARE(View->GetHexSend(), hex);
    Far.ReadAvailable();

    // Pasted into the emptied line as a user would, and sent with Enter.
    Edit->setFocus();
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Edit, Qt::Key_Backspace);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(Edit->IsHolding());
    QTest::keyClick(Edit, Qt::Key_Return);
    Sent << pasted;

    // Every byte, in order, and after a text line the CR of the EnterChar
    // option (hex lines get no ending unless one is chosen for them).
    const QByteArray expected = hex ? bytes : bytes + '\r';
    const QByteArray arrived = Far.Read(expected.size());
    QCOMPARE(arrived.size(), expected.size());
    QVERIFY(arrived == expected);
    QVERIFY(Seen.MessageBoxes.isEmpty());

    // The history entry is the whole line, shown cut.
    QListWidget* history = View->GetHistoryList();
    QVERIFY(View->GetHistoryText(history->count() - 1) == pasted);
    QCOMPARE(history->item(history->count() - 1)->text().size(), CQuillonView::HistoryShownLength + 1);
    // The line stays for another send, as a short one does.
    QVERIFY(Edit->GetSendText() == pasted);
}

void TestLongLine::pastePastTheLimitIsRefused()
{
    Frame->GetAction(ID_TOOLS_HEX_SEND)->trigger();
    QVERIFY(!View->GetHexSend());
    Edit->SetSendText(QStringLiteral("ATZ"));
    Edit->setCursorPosition(3);
    QGuiApplication::clipboard()->setText(QString(int(CSendEdit::MaxLength) - 2, u'9'));
    QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Seen.MessageBoxes, QStringList{QStringLiteral("2|无法粘贴|粘贴后发送行将有 4,000,001 个字符，"
                                                           "超过了发送行的上限 4,000,000 个字符。未粘贴任何内容。")});
    Seen.MessageBoxes.clear();

    // Nothing was pasted: Enter sends the line as it was.
    Far.ReadAvailable();
    QTest::keyClick(Edit, Qt::Key_Return);
    Sent << QStringLiteral("ATZ");
    QCOMPARE(Far.Read(4), QByteArray("ATZ\r"));
}

void TestLongLine::exitKeepsTheLongLinesWhole()
{
    Frame->close();
    App.ExitInstance();
    QVERIFY(Seen.MessageBoxes.isEmpty());

    QFile file(ConfigPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    QVERIFY(StoredSendStrings(document.documentElement()) == QStringList{StoredSendString} + Sent);
}

int main(int argc, char** argv)
{
    return RunWholeProgramOnPty(
        argc, argv, StoredSendString,
        [&](CQuillonApp& app, CDialogWatcher& watcher, CPtyPeer& farEnd, const QString& folder) {
            TestLongLine test(app, farEnd, watcher, folder + QStringLiteral("/config.xml"));
            return QTest::qExec(&test, argc, argv);
        });
}

#include "test_end_to_end_long_line.moc"
