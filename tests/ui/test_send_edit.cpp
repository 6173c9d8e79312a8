// The send line with lines far longer than a line edit lays out quickly
// (a pasted megabyte), and the lists that show such lines cut short.
#include "CDialogWatcher.h"
#include "CRecorderWindow.h"
#include "UiTestSupport.h"

#include "app/CRxRingBuffer.h"
#include "config/CAppConfig.h"
#include "view/CQuillonView.h"
#include "view/CSendEdit.h"
#include "view/TextPreview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QTest>

class TestSendEdit : public QObject
{
    Q_OBJECT

public:
    explicit TestSendEdit(CTestServices& services)
        : S(services)
    {}

private slots:
    void textPreview_data();
    void textPreview();
    void pasteKeepsTheWholeLine_data();
    void pasteKeepsTheWholeLine();
    void pastePastTheLimitIsRefused();
    void heldLineActsAsAllSelected();
    void historyShowsLongEntriesCut();

private:
    CTestServices& S;
    CDialogWatcher Seen;
};

void TestSendEdit::textPreview_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("shown");

    QTest::newRow("short, line breaks kept") << "a\r\nb" << 10 << "a\r\nb";
    QTest::newRow("exactly the length") << "abcde" << 5 << "abcde";
    QTest::newRow("cut with an ellipsis") << "abcdef" << 5 << "abcde…";
    QTest::newRow("controls become blanks")
        << QStringLiteral("a\rb\n\u0001\u2028\u4E2Dxyz") << 7 << QStringLiteral("a b   中…");
    QTest::newRow("never half a character") << QStringLiteral("ab\U0001F600c") << 3 << QStringLiteral("ab…");
}

void TestSendEdit::textPreview()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, shown);
    QCOMPARE(TextPreview(text, length), shown);
    QCOMPARE(CountText(4'000'000), QStringLiteral("4,000,000"));
}

void TestSendEdit::pasteKeepsTheWholeLine_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("held");

    const QString megabyte = QString(1 << 20, u'7');
    QTest::newRow("short into short, at the cursor") << "AT" << 1 << "xy" << false;
    QTest::newRow("up to the editable length stays in the edit")
        << "" << 0 << QString(int(CSendEdit::EditableLength), u'a') << false;
    QTest::newRow("a megabyte is held whole") << "" << 0 << megabyte << true;
    QTest::newRow("hex text of a megabyte") << "" << 0 << QStringLiteral("0102 ").repeated(1 << 18) << true;
    QTest::newRow("short text grown past the editable length")
        << "<>" << 1 << QString(int(CSendEdit::EditableLength), u'b') << true;
}

void TestSendEdit::pasteKeepsTheWholeLine()
{
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, pasted);
    QFETCH(bool, held);

    CSendEdit edit;
    edit.setText(before);
    edit.setCursorPosition(cursor);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(&edit, QKeySequence::Paste);

    const QString expected = before.left(cursor) + pasted + before.mid(cursor);
    QCOMPARE(edit.GetSendText().size(), expected.size());
    QVERIFY(edit.GetSendText() == expected);
    QCOMPARE(edit.IsHolding(), held);
    // A held line leaves the edit empty, so it never lays out the megabyte;
    // its summary names its length.
    QCOMPARE(edit.text().size(), held ? 0 : expected.size());
    if (held) {
        QVERIFY2(
            edit.placeholderText().startsWith(
                QStringLiteral("长行，共 %1 个字符，按 Enter 发送，按退格键清除：“").arg(CountText(expected.size()))),
            qPrintable(edit.placeholderText()));
        QCOMPARE(edit.accessibleDescription(), edit.placeholderText());
    }
    QVERIFY(Seen.MessageBoxes.isEmpty());
}

void TestSendEdit::pastePastTheLimitIsRefused()
{
    CSendEdit edit;
    edit.SetSendText(QString(int(CSendEdit::MaxLength) - 1, u'x'));
    QVERIFY(edit.IsHolding());

    // A paste over a held line replaces it: the limit holds for the new
    // line alone.
    QGuiApplication::clipboard()->setText(QString(int(CSendEdit::MaxLength), u'y'));
    QTest::keySequence(&edit, QKeySequence::Paste);
    QVERIFY(edit.GetSendText() == QString(int(CSendEdit::MaxLength), u'y'));

    // One character more is refused with a message naming the limit, and
    // the line is left as it was.
    edit.SetSendText(QStringLiteral("ab"));
    QGuiApplication::clipboard()->setText(QString(int(CSendEdit::MaxLength) - 1, u'z'));
    QTest::keySequence(&edit, QKeySequence::Paste);
    QCOMPARE(Seen.MessageBoxes.size(), 1);
    QCOMPARE(Seen.MessageBoxes.takeFirst(), QStringLiteral("2|无法粘贴|粘贴后发送行将有 4,000,001 个字符，"
                                                           "超过了发送行的上限 4,000,000 个字符。未粘贴任何内容。"));
    QCOMPARE(edit.GetSendText(), QStringLiteral("ab"));
    QVERIFY(!edit.IsHolding());
}

void TestSendEdit::heldLineActsAsAllSelected()
{
    const QString longLine = QString(20'000, u'L');
    CSendEdit edit;

    // Copy gives the whole line, cut removes it, Backspace and Delete clear
    // it, a typed key takes its place.
    edit.SetSendText(longLine);
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(&edit, QKeySequence::Copy);
    QVERIFY(QGuiApplication::clipboard()->text() == longLine);
    QVERIFY(edit.IsHolding());
    QTest::keySequence(&edit, QKeySequence::Cut);
    QVERIFY(!edit.IsHolding());
    QVERIFY(edit.GetSendText().isEmpty());
    QVERIFY(edit.placeholderText().isEmpty());

    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        edit.SetSendText(longLine);
        QTest::keyClick(&edit, key);
        QVERIFY(!edit.IsHolding());
        QVERIFY(edit.GetSendText().isEmpty());
    }
    edit.SetSendText(longLine);
    QTest::keyClicks(&edit, QStringLiteral("AT"));
    QCOMPARE(edit.GetSendText(), QStringLiteral("AT"));
    QVERIFY(!edit.IsHolding());
    // Undo does not bring the long line back into the edit.
    QTest::keySequence(&edit, QKeySequence::Undo);
    QVERIFY(!edit.IsHolding());
    QVERIFY(edit.text().size() <= 2);

    // Text set past the editable length, however it comes, is held.
    edit.setText(longLine);
    QVERIFY(edit.IsHolding());
    QVERIFY(edit.GetSendText() == longLine);
    edit.SetSendText(QStringLiteral("short"));
    QCOMPARE(edit.text(), QStringLiteral("short"));
    QVERIFY(!edit.IsHolding());
}

void TestSendEdit::historyShowsLongEntriesCut()
{
    // Three stored entries of a megabyte, as a settings file may hold them.
    const QStringList stored{QString(1 << 20, u'a'), QStringLiteral("AT"), QString(1 << 20, u'\u4E2D')};
    for (const QString& text : stored)
        S.Config.AddSendString(text);
    CRxRingBuffer rx;
    CRecorderWindow window;
    window.resize(800, 500);
    auto* view = new CQuillonView(rx, S.Config, S.Link, S.Capture, &window);
    view->setGeometry(0, 0, 800, 500);
    view->OnInitialUpdate();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QListWidget* history = view->GetHistoryList();
    QCOMPARE(history->count(), 3);
    for (int row = 0; row < 3; ++row) {
        QVERIFY(view->GetHistoryText(row) == stored[row]);
        const bool cut = stored[row].size() > CQuillonView::HistoryShownLength;
        QCOMPARE(history->item(row)->text(),
                 cut ? stored[row].left(CQuillonView::HistoryShownLength) + u'…' : stored[row]);
        QCOMPARE(history->item(row)->toolTip(), cut ? QStringLiteral("共 1,048,576 个字符") : QString());
    }

    // Walking the list puts each whole entry in the send line.
    history->setCurrentRow(2);
    QVERIFY(view->GetSendEdit()->IsHolding());
    QVERIFY(view->GetSendEdit()->GetSendText() == stored[2]);
    history->setCurrentRow(1);
    QCOMPARE(view->GetSendEdit()->text(), QStringLiteral("AT"));

    // The queue panel draws a megabyte row as a short one.
    view->GetSendQueue().PushBack(stored[0], QByteArray(1 << 20, 'a'));
    const QImage panel = view->GetSendQueue().Render(QSize(200, 100));
    QVERIFY(!panel.isNull());
    QVERIFY(Seen.MessageBoxes.isEmpty());
    S.Config.ClearSendStrings();
}

int main(int argc, char** argv)
{
    return RunWithServices<TestSendEdit>(argc, argv);
}

#include "test_send_edit.moc"
