// The find bar over the receive pane: its keys through the main window, its
// counts while text streams in and old lines drop, texts that find nothing
// or cannot be found, the marks it paints, and its controls for keyboard and
// screen-reader users.
#include "CDialogWatcher.h"
#include "CRecorderWindow.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CRxRingBuffer.h"
#include "view/CEditEx.h"
#include "view/CFindBar.h"
#include "view/CQuillonView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace
{

// A view of 800 by 500 pixels in a recording window, its pane in a font of
// fixed pitch.
struct Host
{
    explicit Host(CTestServices& services)
    {
        window.resize(800, 500);
        view = new CQuillonView(rx, services.Config, services.Link, services.Capture, &window);
        view->setGeometry(0, 0, 800, 500);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        font.setPointSize(9);
        Pane()->setFont(font);
        view->OnInitialUpdate();
        window.show();
    }

    CEditEx* Pane() const { return view->GetReceivePane(); }
    CFindBar* Bar() const { return view->GetFindBar(); }

    // Types text into the bar and lets its search run.
    void Find(const QString& text)
    {
        Bar()->GetTextEdit()->setText(text);
        QTRY_COMPARE(Bar()->GetSearch().Pattern(), text);
    }

    // The pane's selection, as text.
    QString Selected() const { return Pane()->SelectedText(); }

    CRxRingBuffer rx;
    CRecorderWindow window;
    CQuillonView* view = nullptr;
};

// Received lines "<prefix> <n>" for n in [from, to), CR LF ended.
QString Lines(const QString& prefix, int from, int to)
{
    QString text;
    for (int n = from; n < to; ++n)
        text += QStringLiteral("%1 %2\r\n").arg(prefix).arg(n);
    return text;
}

}  // namespace

class TestFindBar : public QObject
{
    Q_OBJECT

public:
    explicit TestFindBar(CTestServices& services)
        : S(services)
    {}

private slots:
    void keysThroughTheMainWindow();
    void countsWhileTextStreamsAndLinesDrop();
    void textsThatFindNothing_data();
    void textsThatFindNothing();
    void matchesAreMarkedInTheirCells();
    void everyControlNamedAndReachedByTab();

private:
    CTestServices& S;
};

// Ctrl+F opens the bar with a short selection of the pane as its text;
// Enter and F3 go down, Shift+Enter and Shift+F3 up, round at the ends; Esc
// closes it wherever the focus is and gives the focus back.
void TestFindBar::keysThroughTheMainWindow()
{
    CommSetting setting;
    setting.Port = S.Folder + QStringLiteral("/no-such-port");
    S.Config.SetCommSetting(setting);
    CDialogWatcher watcher;
    auto frame = std::make_unique<CMainFrame>(S.Config, S.Link, S.SerialOwner);
    auto* view = new CQuillonView(frame->GetRxBuffer(), S.Config, S.Link, S.Capture, frame.get());
    frame->SetView(view);
    view->OnInitialUpdate();
    frame->show();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.Shown, 1, 20000);
    Settle(frame.get());
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));

    CEditEx* pane = view->GetReceivePane();
    CFindBar* bar = view->GetFindBar();
    QLineEdit* send = view->GetSendEdit();
    pane->AppendText(QStringLiteral("boot\r\nOK 1\r\nwait\r\nok 2\r\nOK 3\r\n"));
    QVERIFY(!bar->IsOpen());
    const QRect paneBefore = pane->geometry();

    auto positionOf = [&](int line) { return pane->LineStartPosition(line); };
    pane->SetSelection(positionOf(1), positionOf(1) + 2);
    send->setFocus();
    QTest::keyClick(send, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->IsOpen());
    QCOMPARE(bar->GetTextEdit()->text(), QStringLiteral("OK"));
    QCOMPARE(QApplication::focusWidget(), bar->GetTextEdit());
    // The bar takes the top of the pane's place.
    QCOMPARE(pane->geometry().bottom(), paneBefore.bottom());
    QCOMPARE(pane->geometry().top(), bar->geometry().bottom() + 1);
    QTRY_COMPARE(bar->ResultText(), QStringLiteral("? / 3"));

    struct Step
    {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Line;
        const char* Result;
    };
    // From the top of what the pane shows (all of it), down, round, up.
    const Step steps[] = {
        {Qt::Key_Return, Qt::NoModifier, 1, "1 / 3"},    {Qt::Key_Return, Qt::NoModifier, 3, "2 / 3"},
        {Qt::Key_F3, Qt::NoModifier, 4, "3 / 3"},        {Qt::Key_F3, Qt::NoModifier, 1, "1 / 3"},
        {Qt::Key_F3, Qt::ShiftModifier, 4, "3 / 3"},     {Qt::Key_Return, Qt::ShiftModifier, 3, "2 / 3"},
        {Qt::Key_Enter, Qt::KeypadModifier, 4, "3 / 3"},
    };
    for (const Step& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.Key, step.Modifiers);
        QCOMPARE(pane->SelectionStart(), positionOf(step.Line));
        QCOMPARE(pane->SelectionEnd(), positionOf(step.Line) + 2);
        QCOMPARE(bar->ResultText(), QString::fromUtf8(step.Result));
    }

    // Ticking the case box keeps the match gone to while it still is one.
    bar->GetCaseBox()->click();
    QTRY_COMPARE(bar->ResultText(), QStringLiteral("2 / 2"));

    // F3 from another control goes on; Esc there closes the bar, leaving
    // the focus where it is, and the pane has its place back.
    send->setFocus();
    QTest::keyClick(send, Qt::Key_F3);
    QCOMPARE(bar->ResultText(), QStringLiteral("1 / 2"));
    QTest::keyClick(send, Qt::Key_Escape);
    QVERIFY(!bar->IsOpen());
    QCOMPARE(pane->geometry(), paneBefore);
    QCOMPARE(QApplication::focusWidget(), send);

    // Opened from the send line and closed in the bar, the focus goes back.
    QTest::keyClick(send, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), bar->GetTextEdit());
    QCOMPARE(bar->GetTextEdit()->selectedText(), QStringLiteral("OK"));
    QTest::keyClick(bar->GetTextEdit(), Qt::Key_Escape);
    QVERIFY(!bar->IsOpen());
    QCOMPARE(QApplication::focusWidget(), send);

    // F3 with the bar closed opens it and goes to the next match.
    QTest::keyClick(send, Qt::Key_F3);
    QVERIFY(bar->IsOpen());
    QCOMPARE(pane->SelectedText(), QStringLiteral("OK"));

    // The Edit menu carries the same commands.
    frame->GetAction(CMainFrame::ID_EDIT_FIND_PREVIOUS)->trigger();
    frame->GetAction(CMainFrame::ID_EDIT_REPEAT)->trigger();
    frame->GetAction(CMainFrame::ID_EDIT_FIND)->trigger();
    QCOMPARE(QApplication::focusWidget(), bar->GetTextEdit());

    frame.reset();
    S.Link.Close();
}

// While lines stream in and the oldest drop, the count follows what the
// pane holds. A match gone to stays selected and in sight while it is
// stored; once it drops, the pane follows its end again.
void TestFindBar::countsWhileTextStreamsAndLinesDrop()
{
    Host host(S);
    CEditEx* pane = host.Pane();
    pane->SetLimits(40, CEditEx::DefaultMaxCharacters);
    bool partial = false;
    host.view->ShowReceivedText(Lines(QStringLiteral("tick"), 0, 30), partial);
    host.view->OnEditFind();
    host.Find(QStringLiteral("tick 1"));
    // tick 1 and tick 10 to tick 19.
    QCOMPARE(host.Bar()->ResultText(), QStringLiteral("? / 11"));

    // Unfound matches do not stop the pane from following its end.
    host.view->ShowReceivedText(Lines(QStringLiteral("tick"), 30, 35), partial);
    QCOMPARE(host.Bar()->ResultText(), QStringLiteral("? / 11"));
    QScrollBar* bar = pane->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());

    // Shift+Enter goes up from the bottom of what is shown: the last match.
    QTest::keyClick(host.Bar()->GetTextEdit(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(host.Selected(), QStringLiteral("tick 1"));
    QCOMPARE(pane->LineText(pane->LineOfPosition(pane->SelectionStart())), QStringLiteral("tick 19"));
    QCOMPARE(host.Bar()->ResultText(), QStringLiteral("11 / 11"));
    QVERIFY(host.Bar()->HoldsPane());

    // Ten more lines: five old ones drop (tick 0 to tick 4: tick 1 among
    // them), and the pane stays on the match.
    host.view->ShowReceivedText(Lines(QStringLiteral("tick"), 35, 45), partial);
    QCOMPARE(host.Bar()->ResultText(), QStringLiteral("10 / 10"));
    QCOMPARE(pane->LineText(0), QStringLiteral("tick 5"));
    QCOMPARE(host.Selected(), QStringLiteral("tick 1"));
    const QRect match = pane->PositionRect(pane->SelectionStart());
    QVERIFY(pane->viewport()->rect().contains(match.center()));
    QVERIFY(bar->value() < bar->maximum());

    // New matches count as they come, cut between two receive steps too.
    host.view->ShowReceivedText(QStringLiteral("xx tick 1"), partial);
    QCOMPARE(host.Bar()->ResultText(), QStringLiteral("10 / 11"));
    host.view->ShowReceivedText(QStringLiteral("99 tick 1\r\n"), partial);
    QCOMPARE(host.Bar()->ResultText(), QStringLiteral("10 / 12"));

    // The match gone to drops: no current match, and the end is followed.
    host.view->ShowReceivedText(Lines(QStringLiteral("tock"), 0, 30), partial);
    QCOMPARE(host.Bar()->ResultText(), QStringLiteral("? / 2"));
    QVERIFY(!host.Bar()->HoldsPane());
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(host.Bar()->GetTextEdit(), Qt::Key_Return);
    QCOMPARE(host.Bar()->ResultText(), QStringLiteral("1 / 2"));

    // Clicking elsewhere in the pane lets the pane follow its end again.
    pane->SetSelection(0, 0);
    QVERIFY(!host.Bar()->HoldsPane());
    host.view->ShowReceivedText(QStringLiteral("last\r\n"), partial);
    QCOMPARE(bar->value(), bar->maximum());

    // Clearing the pane clears the count.
    host.view->OnClearReceive();
    QCOMPARE(host.Bar()->ResultText(), QStringLiteral("未找到"));
    host.view->CloseFindBar();
}

void TestFindBar::textsThatFindNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("not there") << QStringLiteral("ERROR") << QStringLiteral("未找到");
    QTest::newRow("escape") << QStringLiteral("\x1b[0m") << QStringLiteral("不能查找控制字符");
    QTest::newRow("line end") << QStringLiteral("a\nb") << QStringLiteral("不能查找控制字符");
    QTest::newRow("10,000 characters") << QString(10000, u'a') << QStringLiteral("未找到");
}

// Nothing to find, or a text that cannot be found: Enter, F3 and the
// buttons leave the pane and its selection alone.
void TestFindBar::textsThatFindNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, result);

    Host host(S);
    bool partial = false;
    host.view->ShowReceivedText(Lines(QString(200, u'a'), 0, 100), partial);
    host.view->OnEditFind();
    host.Find(text);
    QCOMPARE(host.Bar()->ResultText(), result);
    QCOMPARE(host.Bar()->GetResultLabel()->text(), result);
    host.Pane()->SetSelection(3, 5);
    QTest::keyClick(host.Bar()->GetTextEdit(), Qt::Key_Return);
    host.Bar()->GetNextButton()->click();
    host.Bar()->GetPreviousButton()->click();
    host.view->OnFindNext();
    QCOMPARE(host.Pane()->SelectionStart(), 3);
    QCOMPARE(host.Pane()->SelectionEnd(), 5);
    QCOMPARE(host.Bar()->ResultText(), result);
}

// Every match in sight is marked in the marker colour exactly over its
// cells; the one gone to shows as the selection.
void TestFindBar::matchesAreMarkedInTheirCells()
{
    Host host(S);
    CEditEx* pane = host.Pane();
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    pane->setPalette(palette);
    bool partial = false;
    host.view->ShowReceivedText(QStringLiteral("no match here\r\nfound: ABC abc\r\nxabcx\r\n"), partial);

    auto pixelsOf = [&](const QImage& image, int position) {
        // The cell's top row of pixels, clear of its neighbours; letters
        // start below it.
        const QRect cell = pane->PositionRect(position);
        QList<QColor> colours;
        for (int x = cell.left() + 1; x < cell.right(); ++x)
            colours << image.pixelColor(x, cell.top());
        return colours;
    };
    auto cellColour = [&](const QImage& image, int position) -> QColor {
        const QList<QColor> colours = pixelsOf(image, position);
        for (const QColor& colour : colours) {
            if (colour != colours.first())
                return QColor();  // mixed
        }
        return colours.first();
    };
    const QColor marker(255, 225, 90);
    const int line1 = pane->LineStartPosition(1);
    const int line2 = pane->LineStartPosition(2);

    host.view->OnEditFind();
    host.Find(QStringLiteral("abc"));
    QImage image = pane->viewport()->grab().toImage();
    for (int at : {line1 + 7, line1 + 9, line1 + 11, line1 + 13, line2 + 1, line2 + 3})
        QCOMPARE(cellColour(image, at), marker);
    for (int at : {line1 + 6, line1 + 10, line2, line2 + 4, 0, 5})
        QCOMPARE(cellColour(image, at), QColor(Qt::white));

    // The text of a match stays readable: dark ink on the marker.
    bool ink = false;
    const QRect letter = pane->PositionRect(line1 + 7);
    for (int y = letter.top(); y <= letter.bottom(); ++y) {
        for (int x = letter.left(); x <= letter.right(); ++x)
            ink = ink || image.pixelColor(x, y).lightness() < 100;
    }
    QVERIFY(ink);

    // Going to the second match: it shows as the selection, the others
    // stay marked.
    QTest::keyClick(host.Bar()->GetTextEdit(), Qt::Key_Return);
    QTest::keyClick(host.Bar()->GetTextEdit(), Qt::Key_Return);
    QCOMPARE(pane->SelectionStart(), line1 + 11);
    image = pane->viewport()->grab().toImage();
    QCOMPARE(cellColour(image, line1 + 7), marker);
    QCOMPARE(cellColour(image, line1 + 11), QColor(0, 0, 255));
    QCOMPARE(cellColour(image, line1 + 13), QColor(0, 0, 255));
    QCOMPARE(cellColour(image, line2 + 1), marker);

    // Case: only the lower-case ones.
    host.Bar()->GetCaseBox()->setChecked(true);
    QTRY_COMPARE(host.Bar()->ResultText(), QStringLiteral("1 / 2"));
    image = pane->viewport()->grab().toImage();
    QCOMPARE(cellColour(image, line1 + 7), QColor(Qt::white));

    // Closed: no marks.
    host.view->CloseFindBar();
    pane->SetSelection(0, 0);
    image = pane->viewport()->grab().toImage();
    QCOMPARE(cellColour(image, line2 + 1), QColor(Qt::white));
}

// Each control of the bar has a name for screen readers and is reached
// with Tab in order; the result is told to them too.
void TestFindBar::everyControlNamedAndReachedByTab()
{
    Host host(S);
    host.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    host.view->OnEditFind();
    CFindBar* bar = host.Bar();
    const QList<QWidget*> order{bar->GetTextEdit(), bar->GetCaseBox(), bar->GetPreviousButton(), bar->GetNextButton(),
                                bar->GetCloseButton()};
    QVERIFY(!bar->accessibleName().isEmpty());
    QVERIFY(!bar->GetResultLabel()->accessibleName().isEmpty());
    for (QWidget* control : order) {
        QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
        QCOMPARE(QApplication::focusWidget(), control);
        QTest::keyClick(control, Qt::Key_Tab);
    }

    host.Find(QStringLiteral("nothing"));
    QCOMPARE(bar->GetTextEdit()->accessibleDescription(), QStringLiteral("未找到"));

    // Enter on a focused button works it; Esc on it closes the bar.
    bool partial = false;
    host.view->ShowReceivedText(QStringLiteral("nothing and nothing\r\n"), partial);
    bar->GetNextButton()->setFocus();
    QTest::keyClick(bar->GetNextButton(), Qt::Key_Return);
    QCOMPARE(bar->ResultText(), QStringLiteral("1 / 2"));
    QTest::keyClick(bar->GetNextButton(), Qt::Key_Escape);
    QVERIFY(!bar->IsOpen());
}

int main(int argc, char** argv)
{
    return RunWithServices<TestFindBar>(argc, argv);
}

#include "test_find_bar.moc"
