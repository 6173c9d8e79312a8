#include "view/CEditEx.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <cmath>

namespace
{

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

// The text attributes through the whole text: "[start,end)attributes" for
// each stretch that has some.
QString Attributes(const CEditEx& edit)
{
    QString all;
    const int size = int(edit.toPlainText().size());
    for (int position = 0; position < size;) {
        int start = 0;
        int end = 0;
        const QString attributes = edit.TextAttributes(position, &start, &end);
        if (!attributes.isEmpty())
            all += QStringLiteral("[%1,%2)%3").arg(start).arg(end).arg(attributes);
        position = std::max(end, position + 1);
    }
    return all;
}

void Select(CEditEx& edit, int start, int end)
{
    edit.SetSelection(start, end);
}

// A shown pane of a fixed size with a fixed-pitch font.
struct ShownPane
{
    explicit ShownPane(const QString& text = QString())
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        font.setPointSize(9);
        pane.setFont(font);
        pane.resize(400, 200);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.setFocus();
        if (!text.isEmpty())
            pane.AppendText(text);
    }

    QPoint At(int position) const { return pane.PositionRect(position).topLeft() + QPoint(1, 2); }

    CEditEx pane;
};

}  // namespace

class TestEditEx : public QObject
{
    Q_OBJECT

private slots:
    void shownText_data();
    void shownText();
    void longLineContinues();
    void wideCharactersTakeTwoCells();
    void fallbackFontsLoadWhileIdleInModesThatDecode();
    void menuItemsAndGreying_data();
    void menuItemsAndGreying();
    void commands();
    void mouseSelection();
    void keyboardSelection_data();
    void keyboardSelection();
    void selectionSurvivesTrimming();
    void followsTheEndAndKeepsItsPlace();
    void reshowKeepsItsPlace();
    void reshowFindsTheBytesOfDroppedLines();
    void aFloodShowsAsItsPiecesWould_data();
    void aFloodShowsAsItsPiecesWould();
    void ansiSequences();
    void sentTextOnLinesOfItsOwn_data();
    void sentTextOnLinesOfItsOwn();
    void sentTextInAColourAndSavedWithout();
    void scrollBarRanges();
    void paintedAsAppendedMatchesAFullRepaint_data();
    void paintedAsAppendedMatchesAFullRepaint();
    void accessibleRoleAndStates();
    void accessibleTextAndSelection();
    void accessibleBoundariesMatchWholeText();
    void accessibleEventsWhileActive();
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
    QTest::newRow("control characters") << QStringList{QString::fromUtf16(u"\0\x01\x1f\x1b\x7f\t", 6)}
                                        << "^@^A^_^[^?\t";
    QTest::newRow("C1 and Latin-1") << QStringList{QString::fromUtf16(u"\x80\x9f\xa0\xe9\xff", 5)}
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

// In a mode that decodes text the pane loads the fallback fonts its
// characters may need while the window is idle, and is done in a while; a
// new font starts it again; modes that show only bytes load none.
void TestEditEx::fallbackFontsLoadWhileIdleInModesThatDecode()
{
    ShownPane shown;
    CEditEx& pane = shown.pane;
    QVERIFY(!pane.IsLoadingFonts());
    pane.SetDisplayMode({false, true, TextEncoding::Utf8});
    QVERIFY(pane.IsLoadingFonts());
    QTRY_VERIFY_WITH_TIMEOUT(!pane.IsLoadingFonts(), 60000);

    QFont font = pane.font();
    font.setPointSize(font.pointSize() + 2);
    pane.setFont(font);
    QVERIFY(pane.IsLoadingFonts());
    pane.SetDisplayMode({true, false, TextEncoding::Utf8});
    QVERIFY(!pane.IsLoadingFonts());
    pane.SetDisplayMode({});
    QVERIFY(!pane.IsLoadingFonts());
}

// Chinese text decoded from the port: each character two cells, so the
// characters after it, the caret and the selection stay on the cell grid.
void TestEditEx::wideCharactersTakeTwoCells()
{
    ShownPane shown;
    CEditEx& pane = shown.pane;
    pane.SetDisplayMode({false, false, TextEncoding::Utf8});
    pane.AppendText(QString::fromLatin1("\xE4\xB8\xAD\xE6\x96\x87"
                                        "ab\xF0\x9F\x98\x80"
                                        "c\r\n"));
    QCOMPARE(pane.LineText(0), QString::fromUtf8("中文ab\xF0\x9F\x98\x80"
                                                 "c"));

    const QRect first = pane.PositionRect(0);
    // c, the last character, starts at cell 8.
    const double cell = (pane.PositionRect(6).left() - first.left()) / 8.0;
    QVERIFY(cell > 0);
    const int columns[] = {0, 2, 4, 5, 6, 8};  // 中 文 a b 😀 c
    const int positions[] = {0, 1, 2, 3, 4, 6};
    for (int i = 0; i < 6; ++i)
        QVERIFY2(std::abs(pane.PositionRect(positions[i]).left() - first.left() - columns[i] * cell) <= 1,
                 qPrintable(QString::number(i)));
    QVERIFY(std::abs(first.width() - 2 * cell) <= 1);
    QVERIFY(std::abs(pane.PositionRect(2).width() - cell) <= 1);

    // A click on the right half of 文 puts the caret after it.
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, first.topLeft() + QPoint(int(3.7 * cell), 2));
    QCOMPARE(pane.CursorPosition(), 2);
    pane.SetSelection(0, 2);
    QCOMPARE(pane.SelectedText(), QStringLiteral("中文"));
    // Painting a line of wide characters, selected or not.
    QVERIFY(!pane.viewport()->grab().isNull());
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

void TestEditEx::mouseSelection()
{
    ShownPane shown(QStringLiteral("first line\r\nsecond line\r\nthird"));
    CEditEx& pane = shown.pane;
    QSignalSpy available(&pane, &CEditEx::copyAvailable);
    const int second = pane.LineStartPosition(1);

    // Press at "r" of the first line, drag into the second line.
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, shown.At(2));
    QTest::mouseMove(pane.viewport(), shown.At(second + 3));
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, shown.At(second + 3));
    QCOMPARE(pane.SelectionStart(), 2);
    QCOMPARE(pane.SelectionEnd(), second + 3);
    QCOMPARE(available.size(), 1);
    QCOMPARE(available.first().first().toBool(), true);
    pane.copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("rst line\nsec"));

    // Shift+click moves the caret end of the selection.
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::ShiftModifier, shown.At(pane.LineStartPosition(2) + 2));
    QCOMPARE(pane.SelectedText(), QStringLiteral("rst line\nsecond line\nth"));

    // A click elsewhere drops the selection; a double click takes a word.
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, shown.At(4));
    QVERIFY(!pane.hasSelection());
    QCOMPARE(available.last().first().toBool(), false);
    QTest::mouseDClick(pane.viewport(), Qt::LeftButton, {}, shown.At(second + 2));
    QCOMPARE(pane.SelectedText(), QStringLiteral("second"));
}

void TestEditEx::keyboardSelection_data()
{
    QTest::addColumn<int>("startAt");
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("caret");

    // Lines "alpha beta" (0..10), "gamma" (11..16), "\tdelta" (17..23).
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("shift right across a line end")
        << 8
        << QList{QKeyCombination(shift, Qt::Key_Right), QKeyCombination(shift, Qt::Key_Right),
                 QKeyCombination(shift, Qt::Key_Right), QKeyCombination(shift, Qt::Key_Right)}
        << "ta\ng" << 12;
    QTest::newRow("shift left") << 3 << QList{QKeyCombination(shift, Qt::Key_Left)} << "p" << 2;
    QTest::newRow("shift down keeps the column")
        << 3 << QList{QKeyCombination(shift, Qt::Key_Down), QKeyCombination(shift, Qt::Key_Down)} << "ha beta\ngamma\n"
        << 17;  // column 3 lies in the first half of the tab
    QTest::newRow("up from a short line") << 16 << QList{QKeyCombination(shift, Qt::Key_Up)} << " beta\ngamma" << 5;
    QTest::newRow("shift end and home") << 13 << QList{QKeyCombination(shift, Qt::Key_End)} << "mma" << 16;
    QTest::newRow("home") << 13 << QList{QKeyCombination(Qt::NoModifier, Qt::Key_Home)} << "" << 11;
    QTest::newRow("ctrl+shift+end") << 20 << QList{QKeyCombination(ctrlShift, Qt::Key_End)} << "lta" << 23;
    QTest::newRow("ctrl+shift+home") << 2 << QList{QKeyCombination(ctrlShift, Qt::Key_Home)} << "al" << 0;
    QTest::newRow("ctrl+shift+right by words")
        << 0 << QList{QKeyCombination(ctrlShift, Qt::Key_Right)} << "alpha " << 6;
    QTest::newRow("page down goes to the last line")
        << 1 << QList{QKeyCombination(shift, Qt::Key_PageDown)} << "lpha beta\ngamma\n"
        << 17;
    QTest::newRow("a move without shift drops the selection")
        << 0 << QList{QKeyCombination(shift, Qt::Key_Right), QKeyCombination(Qt::NoModifier, Qt::Key_Right)} << "" << 2;
    QTest::newRow("ctrl+a") << 5 << QList{QKeyCombination(Qt::ControlModifier, Qt::Key_A)}
                            << "alpha beta\ngamma\n\tdelta" << 23;
}

void TestEditEx::keyboardSelection()
{
    QFETCH(int, startAt);
    QFETCH(QList<QKeyCombination>, keys);

    ShownPane shown(QStringLiteral("alpha beta\r\ngamma\r\n\tdelta"));
    CEditEx& pane = shown.pane;
    pane.SetSelection(startAt, startAt);
    for (const QKeyCombination key : keys)
        QTest::keyClick(&pane, key.key(), key.keyboardModifiers());
    QTEST(pane.SelectedText(), "selected");
    QTEST(pane.CursorPosition(), "caret");

    // Ctrl+C in the pane copies the selection as shown.
    if (pane.hasSelection()) {
        QApplication::clipboard()->clear();
        QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
        QTEST(QApplication::clipboard()->text(), "selected");
    }
}

void TestEditEx::selectionSurvivesTrimming()
{
    // Two complete lines and the line in progress.
    CEditEx edit;
    edit.SetLimits(2, 1000);
    edit.AppendText(QStringLiteral("l0\nl1\nl2\nl3"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("l1\nl2\nl3"));

    // The selection stays on its text while lines are dropped before it.
    edit.SetSelection(4, 7);
    QCOMPARE(edit.SelectedText(), QStringLiteral("2\nl"));
    edit.AppendText(QStringLiteral("\nl4"));
    QCOMPARE(edit.SelectionStart(), 1);
    QCOMPARE(edit.SelectedText(), QStringLiteral("2\nl"));

    // When its start is dropped, what is left of it stays selected.
    edit.AppendText(QStringLiteral("\nl5"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("l3\nl4\nl5"));
    QCOMPARE(edit.SelectionStart(), 0);
    QCOMPARE(edit.SelectedText(), QStringLiteral("l"));

    // When all of it is dropped, copy becomes unavailable.
    QSignalSpy available(&edit, &CEditEx::copyAvailable);
    edit.AppendText(QStringLiteral("\nl6"));
    QVERIFY(!edit.hasSelection());
    QCOMPARE(available.size(), 1);
    QCOMPARE(available.first().first().toBool(), false);

    // Characters bound the pane as well as lines.
    edit.SetLimits(100, 10);
    edit.AppendText(QStringLiteral("\n123456789"));
    QCOMPARE(edit.toPlainText(), QStringLiteral("123456789"));
}

void TestEditEx::followsTheEndAndKeepsItsPlace()
{
    ShownPane shown;
    CEditEx& pane = shown.pane;
    pane.SetLimits(50, 100000);
    QString text;
    for (int line = 0; line < 100; ++line)
        text += QStringLiteral("line %1\r\n").arg(line);
    pane.AppendText(text);
    pane.SetSelection(3, 9);
    pane.ScrollToEnd();

    // Following the end drops the selection and shows the last line.
    QScrollBar* bar = pane.verticalScrollBar();
    QVERIFY(!pane.hasSelection());
    QCOMPARE(pane.CursorPosition(), pane.TextLength());
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->maximum() > 0);
    QVERIFY(pane.viewport()->rect().contains(pane.PositionRect(pane.TextLength()).center()));

    // Without following, the lines in view stay in view as older ones go.
    bar->setValue(10);
    const QString top = pane.LineText(10);
    pane.AppendText(QStringLiteral("more\r\nmore\r\nmore\r\n"));
    QCOMPARE(bar->value(), 7);
    QCOMPARE(pane.LineText(bar->value()), top);
}

// A new display mode shows every line again; the line at the top stays at
// the top, and a pane that showed its end goes on showing it.
void TestEditEx::reshowKeepsItsPlace()
{
    ShownPane shown;
    CEditEx& pane = shown.pane;
    QString text;
    for (int line = 0; line < 500; ++line)
        text += QStringLiteral("line %1\r\n").arg(line, 3, 10, QChar(u'0'));
    pane.AppendText(text);
    QScrollBar* bar = pane.verticalScrollBar();
    bar->setValue(200);
    pane.SetSelection(5, 9);

    pane.SetDisplayMode({true, false, TextEncoding::Latin1});
    QCOMPARE(pane.LineCount(), 501);
    QCOMPARE(pane.LineText(bar->value()), QStringLiteral("6C 69 6E 65 20 32 30 30 0D 0A "));
    QVERIFY(!pane.hasSelection());

    pane.SetDisplayMode({false, true, TextEncoding::Latin1});
    QVERIFY2(pane.LineText(bar->value()).endsWith(QStringLiteral("] line 200")), qPrintable(pane.LineText(200)));

    bar->setValue(bar->maximum());
    pane.SetDisplayMode({});
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(pane.LineText(pane.LineCount() - 2), QStringLiteral("line 499"));
}

// Hex rows take more lines than text: going back to text after them shows
// the lines the hex display had no room for, as long as the memory limit
// kept their bytes; what the limit dropped does not come back.
void TestEditEx::reshowFindsTheBytesOfDroppedLines()
{
    CEditEx pane;
    pane.SetLimits(10, 100000);
    QString text;
    for (int line = 0; line < 40; ++line)
        text += QStringLiteral("%1 ").arg(line, 2, 10, QChar(u'0')).repeated(10) + u'\n';
    pane.AppendText(text);
    QCOMPARE(pane.LineText(0), QStringLiteral("30 ").repeated(10));

    pane.SetDisplayMode({true, false, TextEncoding::Latin1});
    QCOMPARE(pane.LineCount(), 11);
    QCOMPARE(pane.LineText(9), QStringLiteral("39 20 33 39 20 33 39 20 33 39 20 33 39 20 0A "));
    pane.SetDisplayMode({});
    QCOMPARE(pane.LineCount(), 11);
    QCOMPARE(pane.LineText(0), QStringLiteral("30 ").repeated(10));

    // A memory limit that holds little more than the lines shown.
    pane.SetLimits(10, 330);
    pane.AppendText(text);
    pane.SetDisplayMode({true, false, TextEncoding::Latin1});
    pane.SetDisplayMode({});
    QVERIFY(pane.LineCount() < 11);
    QCOMPARE(pane.LineText(pane.LineCount() - 2), QStringLiteral("39 ").repeated(10));
}

// A step that brings more than the pane holds converts only the newest
// lines; the pane then shows what it shows when the same bytes come a few
// at a time, in every mode and with every kind of line end.
void TestEditEx::aFloodShowsAsItsPiecesWould_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("stamps");
    QTest::addColumn<int>("encoding");
    const QList<std::pair<const char*, QString>> ends = {
        {"CR LF", QStringLiteral("\r\n")},
        {"LF", QStringLiteral("\n")},
        {"CR", QStringLiteral("\r")},
        {"CR CR LF", QStringLiteral("\r\r\n")},
    };
    for (const auto& [name, end] : ends) {
        const QString line = QStringLiteral("ab\x01\x00\u00E4\u00B8\u00AD 0123456789") + end;
        QTest::addRow("text, %s", name) << line << false << false << int(TextEncoding::Latin1);
        QTest::addRow("hex, %s", name) << line << true << false << int(TextEncoding::Latin1);
        QTest::addRow("hex and stamps, %s", name) << line << true << true << int(TextEncoding::Latin1);
        QTest::addRow("UTF-8 and stamps, %s", name) << line << false << true << int(TextEncoding::Utf8);
        QTest::addRow("ANSI colours, %s", name)
            << QStringLiteral("x\x1b[0;3%1mI (12) x:\x1b[1m ok").arg(end.size()) + end << false << false
            << int(TextEncoding::Latin1);
    }
    QTest::addRow("hex, no line ends") << QStringLiteral("0123456789abcdefghi") << true << false
                                       << int(TextEncoding::Latin1);
}

void TestEditEx::aFloodShowsAsItsPiecesWould()
{
    QFETCH(QString, line);
    QFETCH(bool, hex);
    QFETCH(bool, stamps);
    QFETCH(int, encoding);
    const ReceiveDisplayMode mode{hex, stamps, TextEncoding(encoding), AnsiMode::Colour};
    const std::array<RxArrival, 1> arrival{RxArrival{0, 1700000000000}};
    CEditEx flooded, trickled;
    for (CEditEx* pane : {&flooded, &trickled}) {
        pane->SetLimits(20, 100000);
        pane->SetDisplayMode(mode);
        pane->AppendReceived(QStringLiteral("before"), arrival);
    }
    // A colour set once holds for every line after it.
    const QString text = QStringLiteral("\x1b[32m") + line.repeated(200) + QStringLiteral("end");
    flooded.AppendReceived(text, arrival);
    for (qsizetype at = 0; at < text.size(); at += 7)
        trickled.AppendReceived(QStringView(text).mid(at, 7), arrival);
    QCOMPARE(flooded.LineCount(), trickled.LineCount());
    QCOMPARE(Shown(flooded), Shown(trickled));
    QCOMPARE(Attributes(flooded), Attributes(trickled));
}

// ESP-IDF's coloured log: shown as it comes, in its colours (read by
// screen readers as text attributes) or without its sequences; the pane
// shows what it holds again in each.
void TestEditEx::ansiSequences()
{
    CEditEx pane;
    const QString log = QStringLiteral("\x1b[0;32mI (312) boot: ok\x1b[0m\r\n\x1b[0;31mE (9) x\x1b[0m\r\n"
                                       "\x1b[1;7mB\x1b[2K\x1b[38;2;1;2;3mZ");
    pane.AppendText(log);
    QCOMPARE(Shown(pane),
             QStringLiteral("^[[0;32mI (312) boot: ok^[[0m\n^[[0;31mE (9) x^[[0m\n^[[1;7mB^[[2K^[[38;2;1;2;3mZ"));
    QCOMPARE(Attributes(pane), QString());

    pane.SetDisplayMode({false, false, TextEncoding::Latin1, AnsiMode::Colour});
    QCOMPARE(Shown(pane), QStringLiteral("I (312) boot: ok\nE (9) x\nBZ"));
    // Reversed bold: the pane's text colour behind the pane's background.
    const QColor text = pane.palette().color(QPalette::Text);
    const QColor base = pane.palette().color(QPalette::Base);
    auto rgb = [](const QColor& c) {
        return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
    };
    QCOMPARE(Attributes(pane), QStringLiteral("[0,16)color:rgb(0,205,0);[17,24)color:rgb(205,0,0);"
                                              "[25,26)color:%1;background-color:%2;font-weight:bold;"
                                              "[26,27)color:%1;background-color:rgb(1,2,3);font-weight:bold;")
                                   .arg(rgb(base), rgb(text)));

    // What comes next goes on in the colour set before.
    pane.AppendText(QStringLiteral("\x1b[0m\r\n\x1b[9"));
    pane.AppendText(QStringLiteral("4mblue"));
    QVERIFY(Attributes(pane).endsWith(QStringLiteral("[28,32)color:rgb(92,92,255);")));

    pane.SetDisplayMode({false, false, TextEncoding::Latin1, AnsiMode::Strip});
    QCOMPARE(Shown(pane), QStringLiteral("I (312) boot: ok\nE (9) x\nBZ\nblue"));
    QCOMPARE(Attributes(pane), QString());

    // A sequence without end is shown as it is after 64 bytes.
    pane.clear();
    pane.AppendText(QStringLiteral("\x1b[") + QString(70, u'1') + QStringLiteral("mX"));
    QCOMPARE(Shown(pane), QStringLiteral("^[[") + QString(70, u'1') + QStringLiteral("mX"));
}

namespace
{
// Events to append: received text, or a sent string after "→"; each with
// its time, 10:20:30.000 plus its index in tenths of a second.
struct Appended
{
    QString Received;
    std::vector<RxArrival> Arrivals;
    std::vector<SentEcho> Sent;
};

qint64 EventTime(qsizetype index)
{
    return QDateTime(QDate(2026, 1, 1), QTime(10, 20, 30)).toMSecsSinceEpoch() + 100 * index;
}

Appended Gather(const QStringList& events, qsizetype from, qsizetype to)
{
    Appended appended;
    for (qsizetype i = from; i < to; ++i) {
        if (events[i].startsWith(u'→')) {
            appended.Sent.push_back({appended.Received.size(), EventTime(i), events[i].mid(1).toLatin1()});
        } else {
            appended.Arrivals.push_back({appended.Received.size(), EventTime(i)});
            appended.Received += events[i];
        }
    }
    return appended;
}
}  // namespace

Q_DECLARE_METATYPE(ReceiveDisplayMode)

void TestEditEx::sentTextOnLinesOfItsOwn_data()
{
    QTest::addColumn<ReceiveDisplayMode>("mode");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("received");

    const ReceiveDisplayMode text;
    const ReceiveDisplayMode hex{true, false, TextEncoding::Latin1, AnsiMode::Raw};
    const ReceiveDisplayMode stamps{false, true, TextEncoding::Latin1, AnsiMode::Raw};
    QTest::newRow("between received lines")
        << text << QStringList{"boot\r\n", "→AT\r", "OK\r\n"} << "boot\n发→ AT\nOK\n"
        << "boot\nOK\n";
    // A received line goes on after the sent string, on the next line.
    QTest::newRow("inside a received line")
        << text << QStringList{"uart:~$ ", "→help\r\n", "help\r\nok\r\n"} << "uart:~$ \n发→ help\nhelp\nok\n"
        << "uart:~$ help\nok\n";
    QTest::newRow("two strings without ending") << text << QStringList{"→a", "→b", "x"} << "发→ a\n发→ b\nx"
                                                << "x";
    // The CR's LF, received after the sent string, still ends the same line.
    QTest::newRow("between CR and LF") << text << QStringList{"abc\r", "→s", "\ndef"} << "abc\n发→ s\ndef"
                                       << "abc\ndef";
    QTest::newRow("several lines sent at once")
        << text << QStringList{"→one\r\ntwo\r\n\x01"} << "发→ one\n发→ two\n发→ ^A\n"
        << "";
    QTest::newRow("hex") << hex << QStringList{"12", "→AT\r\n", "\r\n"} << "31 32 \n发→ 41 54 0D 0A \n0D 0A \n"
                         << "31 32 0D 0A \n";
    QTest::newRow("stamps: the write's time before the mark")
        << stamps << QStringList{"boot\r\nuart", "→AT\r", ":~$ \r\n"}
        << "[10:20:30.000] boot\n[10:20:30.000] uart\n[10:20:30.100] 发→ AT\n[10:20:30.200] :~$ \n"
        << "[10:20:30.000] boot\n[10:20:30.000] uart:~$ \n";
}

void TestEditEx::sentTextOnLinesOfItsOwn()
{
    QFETCH(ReceiveDisplayMode, mode);
    QFETCH(QStringList, events);
    QFETCH(QString, shown);
    QFETCH(QString, received);

    // Appended at once, one event at a time, and appended in the plain mode
    // then shown again in this one: the same.
    CEditEx atOnce;
    atOnce.SetDisplayMode(mode);
    const Appended all = Gather(events, 0, events.size());
    atOnce.AppendReceived(all.Received, all.Arrivals, all.Sent);
    QCOMPARE(Shown(atOnce), shown);
    QCOMPARE(atOnce.ReceivedText(), received);

    CEditEx oneByOne;
    oneByOne.SetDisplayMode(mode);
    CEditEx reshown;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const Appended one = Gather(events, i, i + 1);
        oneByOne.AppendReceived(one.Received, one.Arrivals, one.Sent);
        reshown.AppendReceived(one.Received, one.Arrivals, one.Sent);
    }
    QCOMPARE(Shown(oneByOne), shown);
    reshown.SetDisplayMode(mode);
    QCOMPARE(Shown(reshown), shown);
    QCOMPARE(reshown.ReceivedText(), received);
}

void TestEditEx::sentTextInAColourAndSavedWithout()
{
    CEditEx pane;
    const Appended appended = Gather({"\x1b[31mred\r\nstill ", "→AT\r", "red\x1b[0m\r\n"}, 0, 3);
    pane.SetDisplayMode({false, false, TextEncoding::Latin1, AnsiMode::Colour});
    pane.AppendReceived(appended.Received, appended.Arrivals, appended.Sent);
    QCOMPARE(Shown(pane), QStringLiteral("red\nstill \n发→ AT\nred\n"));
    // The sent line in its own colour; the received colour holds again
    // after it.
    QCOMPARE(Attributes(pane), QStringLiteral("[0,11)color:rgb(205,0,0);[11,17)color:rgb(0,85,200);"
                                              "[17,20)color:rgb(205,0,0);"));
    QCOMPARE(pane.ReceivedText(), QStringLiteral("red\nstill red\n"));
    // Without sent text the shown text is what is saved.
    pane.clear();
    pane.AppendText(QStringLiteral("plain\r\n"));
    QCOMPARE(pane.ReceivedText(), QStringLiteral("plain\n"));
}

void TestEditEx::scrollBarRanges()
{
    ShownPane shown;
    CEditEx& pane = shown.pane;
    pane.SetLimits(3, 100000);
    QScrollBar* vertical = pane.verticalScrollBar();
    QScrollBar* horizontal = pane.horizontalScrollBar();
    QCOMPARE(vertical->maximum(), 0);
    QCOMPARE(horizontal->maximum(), 0);

    // The vertical bar counts lines; the horizontal one spans the widest.
    const int linesInView = vertical->pageStep();
    QVERIFY(linesInView > 3);
    pane.AppendText(QString(300, u'w') + QStringLiteral("\r\nshort"));
    const int wide = horizontal->maximum();
    QVERIFY(wide > 0);
    QCOMPARE(horizontal->pageStep(), pane.viewport()->width());
    pane.AppendText(QStringLiteral("\r\n") + QString(100, u'w'));
    QCOMPARE(horizontal->maximum(), wide);

    // Once the widest line is dropped the range shrinks to the next.
    pane.AppendText(QStringLiteral("\r\na\r\nb\r\n"));
    QVERIFY(horizontal->maximum() < wide);
    QVERIFY(horizontal->maximum() > 0);

    pane.resize(400, 40);
    QCOMPARE(vertical->maximum(), pane.LineCount() - vertical->pageStep());
}

void TestEditEx::paintedAsAppendedMatchesAFullRepaint_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("linesPerAppend");
    QTest::addColumn<int>("lineLength");
    QTest::addColumn<bool>("follow");
    QTest::addColumn<int>("scrollRight");

    // What is on screen after appends painted one at a time, scrolled by
    // moving what was drawn, must be what a whole repaint draws.
    QTest::newRow("following, a few lines each") << 100000 << 3 << 20 << true << 0;
    QTest::newRow("following, a page and more each") << 100000 << 17 << 20 << true << 0;
    QTest::newRow("following while the oldest go") << 40 << 5 << 20 << true << 0;
    QTest::newRow("in place while the oldest go") << 40 << 5 << 20 << false << 0;
    QTest::newRow("following, scrolled right") << 100000 << 4 << 90 << true << 37;
}

void TestEditEx::paintedAsAppendedMatchesAFullRepaint()
{
    QFETCH(int, maxLines);
    QFETCH(int, linesPerAppend);
    QFETCH(int, lineLength);
    QFETCH(bool, follow);
    QFETCH(int, scrollRight);

    ShownPane shown;
    CEditEx& pane = shown.pane;
    pane.SetLimits(maxLines, 100000);
    // A few rounds: what one round posts (a bar's repaint) is painted in the next.
    auto onScreen = [&pane] {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        return pane.screen()->grabWindow(pane.winId()).toImage();
    };

    int line = 0;
    auto append = [&] {
        QString text;
        for (int i = 0; i < linesPerAppend; ++i, ++line)
            text += QStringLiteral("%1 ").arg(line, 5, 10, QLatin1Char('0'))
                    + QString(lineLength, QChar(u'a' + line % 26)) + QStringLiteral("\r\n");
        // The line in progress grows too.
        text += QStringLiteral("tail%1").arg(line);
        pane.AppendText(text);
        if (follow)
            pane.ScrollToEnd();
    };

    for (int round = 0; round < 8; ++round)
        append();
    if (!follow)
        pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum() / 2);
    pane.horizontalScrollBar()->setValue(scrollRight);
    onScreen();
    for (int round = 0; round < 12; ++round) {
        append();
        onScreen();
    }
    const QImage painted = onScreen();
    pane.viewport()->update();
    pane.horizontalScrollBar()->update();
    pane.verticalScrollBar()->update();
    QCOMPARE(painted, onScreen());
}

void TestEditEx::accessibleRoleAndStates()
{
    ShownPane shown(QStringLiteral("abc"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&shown.pane);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    const QAccessible::State state = accessible->state();
    QVERIFY(state.readOnly);
    QVERIFY(state.multiLine);
    QVERIFY(state.focusable);
    QVERIFY(!state.editable);
    QVERIFY(accessible->textInterface());
}

void TestEditEx::accessibleTextAndSelection()
{
    ShownPane shown;
    CEditEx& pane = shown.pane;
    pane.SetLimits(2, 1000);
    pane.AppendText(QStringLiteral("dropped\r\none\r\ntwo three\r\nfour"));
    pane.AppendText(QStringLiteral("\r\nfive"));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&pane)->textInterface();

    // Offsets count from the first character still stored.
    QCOMPARE(text->characterCount(), pane.TextLength());
    QCOMPARE(text->text(0, 3), QStringLiteral("two"));
    QCOMPARE(text->text(4, 100), QStringLiteral("three\nfour\nfive"));
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(12, QAccessible::LineBoundary, &start, &end), QStringLiteral("four\n"));
    QCOMPARE(start, 10);
    QCOMPARE(end, 15);

    // Caret and selection both ways.
    pane.SetSelection(4, 9);
    QCOMPARE(text->cursorPosition(), 9);
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 4);
    QCOMPARE(end, 9);
    text->setSelection(0, 10, 14);
    QCOMPARE(pane.SelectedText(), QStringLiteral("four"));
    text->removeSelection(0);
    QVERIFY(!pane.hasSelection());
    QCOMPARE(text->selectionCount(), 0);
    text->setCursorPosition(2);
    QCOMPARE(pane.CursorPosition(), 2);

    // Where a character is drawn and which one is at a point agree.
    const QRect rect = text->characterRect(11);
    QVERIFY(rect.isValid());
    QCOMPARE(text->offsetAtPoint(rect.topLeft() + QPoint(1, 1)), 11);
}

// The pane answers boundary questions from the lines around the offset; the
// answers are those Qt's own implementation gives working on the whole text.
void TestEditEx::accessibleBoundariesMatchWholeText()
{
    // Long enough for answers far from the offset asked about: a run of
    // blanks and line ends, and a long word, each longer than a screen.
    QString received;
    for (int i = 0; i < 8; ++i)
        received += QStringLiteral("alpha beta\r\n\r\n  gamma, delta!\r\n\tx_1 y\r\n..\r\n");
    for (int i = 0; i < 60; ++i)
        received += QStringLiteral("        \r\n");
    received += QString(900, u'w') + QStringLiteral(" end");
    ShownPane shown(received);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&shown.pane)->textInterface();
    const int length = text->characterCount();
    using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
    struct Kind
    {
        const char* Name;
        Query Local;
        Query Whole;
    };
    const Kind kinds[] = {
        {"at", &QAccessibleTextInterface::textAtOffset, &QAccessibleTextInterface::textAtOffset},
        {"before", &QAccessibleTextInterface::textBeforeOffset, &QAccessibleTextInterface::textBeforeOffset},
        {"after", &QAccessibleTextInterface::textAfterOffset, &QAccessibleTextInterface::textAfterOffset},
    };
    for (const Kind& kind : kinds) {
        for (const QAccessible::TextBoundaryType type :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
            for (int offset = 0; offset < length; ++offset) {
                int start = -2;
                int end = -2;
                const QString local = (text->*kind.Local)(offset, type, &start, &end);
                int wholeStart = -2;
                int wholeEnd = -2;
                // The base class's own implementation, not the override.
                QString whole;
                if (kind.Whole == &QAccessibleTextInterface::textAtOffset)
                    whole = text->QAccessibleTextInterface::textAtOffset(offset, type, &wholeStart, &wholeEnd);
                else if (kind.Whole == &QAccessibleTextInterface::textBeforeOffset)
                    whole = text->QAccessibleTextInterface::textBeforeOffset(offset, type, &wholeStart, &wholeEnd);
                else
                    whole = text->QAccessibleTextInterface::textAfterOffset(offset, type, &wholeStart, &wholeEnd);
                const QByteArray where = QByteArray(kind.Name) + " type " + QByteArray::number(int(type)) + " offset "
                                         + QByteArray::number(offset);
                QVERIFY2(local == whole && start == wholeStart && end == wholeEnd,
                         (where + ": got \"" + local.toUtf8() + "\" " + QByteArray::number(start) + ".."
                          + QByteArray::number(end) + ", whole text gives \"" + whole.toUtf8() + "\" "
                          + QByteArray::number(wholeStart) + ".." + QByteArray::number(wholeEnd))
                             .constData());
            }
        }
    }
}

namespace
{

struct RecordedEvent
{
    QAccessible::Event Type;
    int Position;
    QString Text;
};

QList<RecordedEvent> Recorded;

void RecordEvent(QAccessibleEvent* event)
{
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        Recorded.append({event->type(), inserted->changePosition(), inserted->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        Recorded.append({event->type(), removed->changePosition(), removed->textRemoved()});
        break;
    }
    case QAccessible::TextCaretMoved:
        Recorded.append({event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), {}});
        break;
    default:
        Recorded.append({event->type(), -1, {}});
        break;
    }
}

}  // namespace

// With a screen reader listening, appends are told as one removal at the
// start for the dropped lines and one insertion of at most 4,096 characters.
void TestEditEx::accessibleEventsWhileActive()
{
    CEditEx edit;
    edit.SetLimits(2, 100000);
    edit.AppendText(QStringLiteral("one\r\ntwo\r\n"));

    Recorded.clear();
    CEditEx::SetAccessibleEventSink(&RecordEvent);
    const auto restore = qScopeGuard([] { CEditEx::SetAccessibleEventSink(nullptr); });

    // The caret, at the dropped start, moves too; only text changes count here.
    const auto textChanges = [] {
        QList<RecordedEvent> changes;
        for (const RecordedEvent& e : std::as_const(Recorded)) {
            if (e.Type == QAccessible::TextInserted || e.Type == QAccessible::TextRemoved)
                changes.append(e);
        }
        Recorded = changes;
    };
    edit.AppendText(QStringLiteral("three\r\n"));
    textChanges();
    QCOMPARE(Recorded.size(), 2);
    QCOMPARE(Recorded[0].Type, QAccessible::TextRemoved);
    QCOMPARE(Recorded[0].Position, 0);
    QCOMPARE(Recorded[0].Text.size(), 4);  // "one" and its line end
    QCOMPARE(Recorded[1].Type, QAccessible::TextInserted);
    QCOMPARE(Recorded[1].Position, 4);
    QCOMPARE(Recorded[1].Text, QStringLiteral("three\n"));

    Recorded.clear();
    edit.SetLimits(100000, 100000);
    edit.AppendText(QString(10000, u'x'));
    textChanges();
    QCOMPARE(Recorded.size(), 1);
    QCOMPARE(Recorded[0].Type, QAccessible::TextInserted);
    QCOMPARE(Recorded[0].Position, edit.TextLength() - 4096);
    QCOMPARE(Recorded[0].Text, edit.Text(edit.TextLength() - 4096, edit.TextLength()));

    // Caret and selection changes are told too.
    Recorded.clear();
    edit.SetSelection(1, 3);
    QVERIFY(std::any_of(Recorded.cbegin(), Recorded.cend(), [](const RecordedEvent& e) {
        return e.Type == QAccessible::TextCaretMoved && e.Position == 3;
    }));
    QVERIFY(std::any_of(Recorded.cbegin(), Recorded.cend(),
                        [](const RecordedEvent& e) { return e.Type == QAccessible::TextSelectionChanged; }));
}

QTEST_MAIN(TestEditEx)
#include "test_edit_ex.moc"
