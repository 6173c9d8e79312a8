#include "view/CEditEx.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

namespace {

struct MenuState
{
    bool Copy;
    bool SelectAll;
    bool ClearAll;
};

MenuState ReadMenu(CEditEx& edit)
{
    QMenu menu;
    edit.FillContextMenu(menu);
    const QList<QAction*> actions = menu.actions();
    return {actions[0]->isEnabled(), actions[1]->isEnabled(), actions[3]->isEnabled()};
}

// The shown text, lines joined by newlines, every character as shown.
QString Shown(const CEditEx& edit)
{
    QStringList lines;
    for (int line = 0; line < edit.LineCount(); ++line)
        lines << edit.LineText(line);
    return lines.join(u'\n');
}

void Select(CEditEx& edit, int start, int end)
{
    edit.SetSelection(start, end);
}

}  // namespace

class TestEditEx : public QObject
{
    Q_OBJECT

private slots:
    void shownText_data();
    void shownText();
    void longLineContinues();
    void menuItemsAndGreying_data();
    void menuItemsAndGreying();
    void commands();
};

void TestEditEx::shownText_data()
{
    QTest::addColumn<QStringList>("appends");
    QTest::addColumn<QString>("shown");

    QTest::newRow("CR LF and CR CR LF end one line") << QStringList{"a\r\nb\r\r\nc"} << "a\nb\nc";
    QTest::newRow("lone CR and lone LF end a line") << QStringList{"a\rb\nc"} << "a\nb\nc";
    QTest::newRow("CR and LF in separate appends") << QStringList{"a\r", "\nb"} << "a\nb";
    QTest::newRow("LF after CR CR LF joins it") << QStringList{"a\r\r\n", "\nb"} << "a\nb";
    QTest::newRow("only one LF joins") << QStringList{"a\r\r\n", "\n\nb"} << "a\n\nb";
    QTest::newRow("LF after CR LF is a line") << QStringList{"a\r\n\nb"} << "a\n\nb";
    QTest::newRow("CR CR is two lines") << QStringList{"a\r\rb"} << "a\n\nb";
    QTest::newRow("CR CR waits for what follows") << QStringList{"a\r\r", "b"} << "a\n\nb";
    QTest::newRow("CR CR then LF later") << QStringList{"a\r\r", "\nb"} << "a\nb";
    QTest::newRow("three CRs then LF") << QStringList{"a\r\r\r\nb"} << "a\n\nb";
    QTest::newRow("control characters")
        << QStringList{QString::fromUtf16(u"\0\x01\x1f\x1b\x7f\t", 6)} << "^@^A^_^[^?\t";
    QTest::newRow("C1 and Latin-1")
        << QStringList{QString::fromUtf16(u"\x80\x9f\xa0\xe9\xff", 5)}
        << QString::fromUtf16(u"<80><9F>\xa0\xe9\xff");
}

void TestEditEx::shownText()
{
    QFETCH(QStringList, appends);
    QFETCH(QString, shown);

    CEditEx edit;
    for (const QString& text : appends)
        edit.AppendText(text);
    QCOMPARE(Shown(edit), shown);

    // Copy gives the same text, the line ends as newlines.
    edit.selectAll();
    edit.copy();
    QCOMPARE(QApplication::clipboard()->text(), shown);
}

void TestEditEx::longLineContinues()
{
    CEditEx edit;
    const int length = CEditEx::MaxLineLength;
    edit.AppendText(QString(length - 1, u'x'));
    edit.AppendText(QStringLiteral("y\x01z\r\nshort"));
    QCOMPARE(edit.LineCount(), 3);
    QCOMPARE(edit.LineText(0), QString(length - 1, u'x') + u'y');
    QCOMPARE(edit.LineText(1), QStringLiteral("^Az"));
    QCOMPARE(edit.LineText(2), QStringLiteral("short"));

    // A cleared pane forgets a CR that waited for its LF.
    edit.AppendText(QStringLiteral("\r\r"));
    edit.clear();
    edit.AppendText(QStringLiteral("\nnew"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("\nnew"));
}

void TestEditEx::menuItemsAndGreying_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<bool>("clearAll");

    QTest::newRow("empty") << "" << 0 << 0 << false << false << false;
    QTest::newRow("caret at start") << "abc\r\ndef" << 0 << 0 << false << true << true;
    QTest::newRow("part selected") << "abc\r\ndef" << 1 << 5 << true << true << true;
    QTest::newRow("all selected") << "abc\r\ndef" << 0 << 7 << true << false << true;
}

void TestEditEx::menuItemsAndGreying()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);

    CEditEx edit;
    edit.AppendText(text);
    Select(edit, start, end);

    QMenu menu;
    edit.FillContextMenu(menu);
    const QList<QAction*> actions = menu.actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[0]->text(), QStringLiteral("复制"));
    QCOMPARE(actions[1]->text(), QStringLiteral("全选"));
    QVERIFY(actions[2]->isSeparator());
    QCOMPARE(actions[3]->text(), QStringLiteral("清除所有"));

    const MenuState state = ReadMenu(edit);
    QTEST(state.Copy, "copy");
    QTEST(state.SelectAll, "selectAll");
    QTEST(state.ClearAll, "clearAll");
}

void TestEditEx::commands()
{
    CEditEx edit;
    edit.AppendText(QStringLiteral("first\r\nsecond"));

    Select(edit, 6, 9);
    QVERIFY(edit.OnCommand(CEditEx::CmdCopy));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("sec"));

    // Editing commands do nothing to a read-only pane.
    edit.OnCommand(CEditEx::CmdCut);
    edit.OnCommand(CEditEx::CmdClear);
    edit.OnCommand(CEditEx::CmdPaste);
    QCOMPARE(edit.toPlainText(), QStringLiteral("first\nsecond"));

    QVERIFY(edit.OnCommand(CEditEx::CmdSelectAll));
    QCOMPARE(edit.SelectionStart(), 0);
    QCOMPARE(edit.SelectionEnd(), edit.TextLength());
    QVERIFY(!ReadMenu(edit).SelectAll);

    QVERIFY(!edit.OnCommand(12345));

    // Clear all empties a read-only control too.
    QVERIFY(edit.OnCommand(CEditEx::CmdClearAll));
    QCOMPARE(edit.TextLength(), 0);
    const MenuState empty = ReadMenu(edit);
    QVERIFY(!empty.Copy && !empty.SelectAll && !empty.ClearAll);
}

QTEST_MAIN(TestEditEx)
#include "test_edit_ex.moc"
