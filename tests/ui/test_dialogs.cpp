/*
 * Runs Qt tests against a combo box with separator lines and against the serial settings, options,
 * about and command dialogs. The tests use real key presses, clicks and drop-downs, then compare
 * pixels, geometry, texts, stored configuration and posted messages with exact expectations.
 * Helpers in the anonymous namespace read the dialogs' lists and answer modal message boxes that
 * would otherwise block a click. The settings tests share one configuration and one recording main
 * window, so init() drains and resets both before each test or data row. Port source and link
 * opener are static hooks on the dialog classes, so they have to be set before the action that
 * uses them and are replaced when their test class ends.
 */
#include "CPtyPeer.h"
#include "CRecorderWindow.h"
#include "CSilentOwner.h"
#include "UiTestSupport.h"

#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "config/CommSetting.h"
#include "config/SharedText.h"
#include "dialogs/CDlgAbout.h"
#include "dialogs/CDlgCommSetting.h"
#include "dialogs/CDlgCommand.h"
#include "dialogs/CDlgOptions.h"
#include "dialogs/CSeparatorComboBox.h"
#include "serial/CCommLink.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace
{
// What RunAnsweringMessageBox observed. The defaults mean that no box came up; if an action raises
// several boxes, the text and icon of the last one remain.
struct MessageBoxSeen
{
    bool Shown = false;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

// Runs action and answers the modal message box it brings up, if any.
MessageBoxSeen RunAnsweringMessageBox(const std::function<void()>& action)
{
    // A modal box runs its own event loop inside action, so the code after action cannot answer
    // it. The timer has to be running beforehand: it fires inside that nested loop, notes the box
    // and closes it. If action runs no event loop, the timer does not fire and Shown stays false.
    MessageBoxSeen seen;
    QTimer timer;
    timer.setInterval(0);
    // The lambda holds a reference to seen. As timer is declared after seen, it is destroyed first
    // and takes the connection with it.
    QObject::connect(&timer, &QTimer::timeout, [&seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.Shown = true;
            seen.Text = box->text();
            seen.Icon = box->icon();
            // Ends the box's event loop, which lets action return.
            box->done(QMessageBox::Ok);
        }
    });
    timer.start();
    action();
    timer.stop();
    return seen;
}

// Fills the five text fields only; Flow keeps the default of CommSetting, and rows that need
// another value set it themselves.
CommSetting MakeSetting(const QString& port, const QString& baud, const QString& data, const QString& parity,
                        const QString& stop)
{
    CommSetting setting;
    setting.Port = port;
    setting.BaudRate = baud;
    setting.DataBits = data;
    setting.Parity = parity;
    setting.StopBits = stop;
    return setting;
}

// The order matches Selections(), so expected lists read the same in both. Flow is not included
// and has to be compared separately.
QStringList SettingTexts(const CommSetting& s)
{
    return {s.Port, s.BaudRate, s.DataBits, s.Parity, s.StopBits};
}

// COM1 to COM256 in order. The dialog puts them after the system ports, so with two system ports
// COMn sits at index 2 + n - 1 and the list has 2 + 256 = 258 entries.
QStringList GeneratedPorts()
{
    QStringList ports;
    for (int i = 1; i <= 256; ++i)
        ports.append(QStringLiteral("COM%1").arg(i));
    return ports;
}

// Reads the rows of the list, not the edit field, so a typed text that is no entry does not appear
// here.
QStringList Entries(const QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.append(combo->itemText(i));
    return entries;
}

// The texts of the selected entries, "" where a list has no selection.
QStringList Selections(const CDlgCommSetting& dialog)
{
    // Goes by currentIndex(), not currentText(): an editable list can show a text that is none of
    // its entries. A stored rate of 921600 that is not listed gives "" here while the field still
    // shows 921600.
    QStringList texts;
    // The port list has a type of its own, and the cast gives the braced list one common element
    // type.
    for (const QComboBox* combo : {static_cast<QComboBox*>(dialog.GetPortCombo()), dialog.GetBaudRateCombo(),
                                   dialog.GetDataBitsCombo(), dialog.GetParityCombo(), dialog.GetStopBitsCombo()})
        texts.append(combo->currentIndex() == -1 ? QString() : combo->itemText(combo->currentIndex()));
    return texts;
}

// The flow control list is left out; tests that need it append it as the sixth. Callers rely on
// this order when they index the result or match it with label texts.
QList<QComboBox*> Lists(const CDlgCommSetting& dialog)
{
    return {dialog.GetPortCombo(), dialog.GetBaudRateCombo(), dialog.GetDataBitsCombo(), dialog.GetParityCombo(),
            dialog.GetStopBitsCombo()};
}

// "enabled" or "disabled" when the five lists agree, else "mixed".
QString ListState(const CDlgCommSetting& dialog)
{
    // Counts the enabled lists and compares with 5, so the number has to follow the length of
    // Lists(). Three enabled lists, for instance, give "mixed".
    int enabled = 0;
    for (const QComboBox* combo : Lists(dialog))
        enabled += combo->isEnabled() ? 1 : 0;
    return enabled == 5 ? "enabled" : enabled == 0 ? "disabled" : "mixed";
}

// Picks an entry of a combo box's drop-down list with the keyboard, as a user does.
void PickFromList(QComboBox* combo, int row)
{
    // A failing QVERIFY in a helper leaves only the helper; the calling test is marked as failed
    // but goes on to its next statement.
    combo->showPopup();
    QVERIFY(QTest::qWaitForWindowExposed(combo->view()->window()));
    // This only highlights the row. The Return key then commits it, which makes it a user's choice
    // even if the row was already the current one, something setCurrentIndex() on the combo box
    // would not do.
    combo->view()->setCurrentIndex(combo->model()->index(row, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    // Hiding can take a few event loop turns, so the check is retried until the popup is gone.
    QTRY_VERIFY(!combo->view()->isVisible());
}

// Drops a combo box's list down and closes it again.
void DropDown(QComboBox* combo)
{
    // Chooses nothing: the list is opened so that the dialog reads the system's ports again, then
    // hidden without committing a row.
    combo->showPopup();
    QVERIFY(QTest::qWaitForWindowExposed(combo->view()->window()));
    combo->hidePopup();
    QTRY_VERIFY(!combo->view()->isVisible());
}

// Counts exact matches, alpha included, so blended edge pixels of text do not count. Both ends of
// the ranges are inclusive because QRect::bottom() is top + height - 1, and the area has to lie
// within the image.
int CountPixels(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == colour)
                ++count;
    return count;
}

// A vertically growable control keeps its row's centre line.
void CheckRow(const QWidget* widget, int left, int top, int width, int height)
{
    // The left edge and width must match exactly, while the height may exceed the nominal one, as
    // it depends on the font and style.
    const QRect r = widget->geometry();
    QCOMPARE(r.left(), left);
    QCOMPARE(r.width(), width);
    QVERIFY2(r.height() >= height, qPrintable(widget->objectName()));
    // Compares doubled centres to stay in whole numbers. For a nominal top of 77 and height of 15
    // the value is 169; a control 20 high at 74 gives 168 and passes, one at 73 gives 166 and
    // fails.
    QVERIFY(qAbs((2 * r.top() + r.height()) - (2 * top + height)) <= 1);
}

// Built with qRgb(), so it is fully opaque and can be compared directly with the pixels of a
// grabbed image.
const QRgb DarkBlue = qRgb(0, 0, 128);
}  // namespace

// Lets these types be used as QTest columns, whose values are stored and fetched by meta type.
Q_DECLARE_METATYPE(CommSetting)
Q_DECLARE_METATYPE(FlowControl)

class TestSeparatorComboBox : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs the private slots as tests; a slot ending in _data is not a test itself but
    // supplies the rows for the slot of the same name.
    void linesFollowPositions_data();
    void linesFollowPositions();
    void linesArePaintedUnderEntries();
    void entriesGrowOnceWithoutNewEntries();
};

void TestSeparatorComboBox::linesFollowPositions_data()
{
    // A position names the entry that has the line under it, and a negative one counts back from
    // the end: with five entries, position p below zero means row 5 + p - 1.
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QList<int>>("rowsWithLine");
    // Five entries, 0 to 4.
    QTest::newRow("inside") << QList<int>{1} << QList<int>{1};
    // The last entry gets no line, as there is nothing below it to separate.
    QTest::newRow("last entry") << QList<int>{4} << QList<int>{};
    QTest::newRow("beyond") << QList<int>{9} << QList<int>{};
    // 5 - 1 - 1 = 3, so -1 draws the line just above the last entry, however many entries there
    // are.
    QTest::newRow("minus one") << QList<int>{-1} << QList<int>{3};
    QTest::newRow("minus four") << QList<int>{-4} << QList<int>{0};
    // 5 - 5 - 1 = -1, which is before the first row, so there is no line.
    QTest::newRow("minus five") << QList<int>{-5} << QList<int>{};
    // 0 stays row 0, -2 becomes row 2, and 4 is the last entry and drops out.
    QTest::newRow("several") << QList<int>{0, -2, 4} << QList<int>{0, 2};
}

void TestSeparatorComboBox::linesFollowPositions()
{
    QFETCH(QList<int>, positions);
    QFETCH(QList<int>, rowsWithLine);
    // The box stays empty: HasSeparatorUnder() is given the number of entries, so the position
    // rule can be checked without any items or painting.
    CSeparatorComboBox combo;
    for (int position : positions)
        combo.AddSeparator(position);
    QList<int> rows;
    for (int row = 0; row < 5; ++row)
        if (combo.HasSeparatorUnder(row, 5))
            rows.append(row);
    QCOMPARE(rows, rowsWithLine);
}

void TestSeparatorComboBox::linesArePaintedUnderEntries()
{
    CSeparatorComboBox combo;
    combo.addItems({"A", "B", "C", "D", "E"});
    combo.AddSeparator(1);
    // With five entries this is row 3, so rows 1 and 3 are the ones expected to carry a line.
    combo.AddSeparator(-1);
    combo.PenStyle = Qt::SolidLine;
    // A red that must not occur elsewhere in the entries, since rows without a line are expected
    // to contain no pixel of it.
    combo.PenColor = QColor(255, 0, 0);
    combo.HorizontalInset = 1;
    combo.resize(180, combo.sizeHint().height());
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QAbstractItemView* view = combo.view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    // Grabs the viewport, not the whole view, so that image coordinates agree with visualRect(),
    // which is relative to the viewport.
    const QImage image = view->viewport()->grab().toImage();
    const QRgb red = qRgb(255, 0, 0);

    for (int row = 0; row < 5; ++row) {
        // The list lays its entries out wider than it shows them; what counts
        // is the visible part.
        const QRect entry = view->visualRect(combo.model()->index(row, 0)).intersected(image.rect());
        const bool lined = row == 1 || row == 3;
        QCOMPARE(CountPixels(image, entry, red) > 0, lined);
        if (!lined)
            continue;
        // From one pixel in from the left to one pixel in from the right,
        // two pixels above the entry's bottom edge (end point excluded).
        const int y = entry.y() + entry.height() - 2;
        // The inset of 1 applies on both sides. An entry visible from 0 with a width of 180 has
        // its line from 1 to 178, which is 178 pixels.
        const int first = entry.x() + 1;
        const int last = entry.x() + entry.width() - 2;
        // Each pixel of that stretch must be red, so the line is solid and reaches both ends.
        QCOMPARE(CountPixels(image, QRect(QPoint(first, y), QPoint(last, y)), red), last - first + 1);
        // The same count over the whole entry shows that the line is one pixel thick and that
        // nothing red lies outside it.
        QCOMPARE(CountPixels(image, entry, red), last - first + 1);
    }
    combo.hidePopup();
}

void TestSeparatorComboBox::entriesGrowOnceWithoutNewEntries()
{
    CSeparatorComboBox combo;
    combo.addItems({"A", "B", "C"});
    // Measured before the first separator is added, as the growth is checked against this height.
    const int plain = combo.view()->sizeHintForRow(0);
    combo.AddSeparator(0);
    QCOMPARE(combo.view()->sizeHintForRow(0), plain + 3);
    combo.AddSeparator(1);
    combo.AddSeparator(-1);
    // Among three entries 1 and -1 both mean row 1, so row 2 has no line under it and still gets
    // the extra height. The 3 pixels are added once, not for each separator.
    QCOMPARE(combo.view()->sizeHintForRow(2), plain + 3);
    QCOMPARE(combo.count(), 3);
    // Positions come back as they were added: -1 is not resolved to a row, and the two that name
    // the same row both stay.
    QCOMPARE(combo.GetSeparatorPositions(), (QList<int>{0, 1, -1}));
}

class TestCommSettingDialog : public QObject
{
    Q_OBJECT

public:
    // The services are held by reference, so they have to outlive this object, and what a test
    // stores in the configuration is still there for the next one.
    explicit TestCommSettingDialog(CTestServices& services)
        : S(services)
    {}

private slots:
    void init();
    void cleanupTestCase();
    void layoutTextsAndLists();
    void bannerIsPainted();
    void preselection_data();
    void preselection();
    void portChoiceSetsDefaults();
    void openStoresSelectionAndPosts();
    void stateNotices();
    void invalidParameters_data();
    void invalidParameters();
    void leavingStoresNothing_data();
    void leavingStoresNothing();
    void portListIsReadAgainOnDropDown();
    void typedPortsAndRatesAreStoredAndOpened_data();
    void typedPortsAndRatesAreStoredAndOpened();
    void enterInAnyListPressesTheMainButton_data();
    void enterInAnyListPressesTheMainButton();
    void enterOnFocusedOpenButtonOpens_data();
    void enterOnFocusedOpenButtonOpens();
    void openedWhilePortOpen();
    void tabWalksEveryControlBothWays();
    void noteGrowsTheDialogAtItsBottom();
    void systemPortsCarryTheirDescriptions();

private:
    // Ports the system reports, by name alone or with what it tells of them.
    void UseSystemPorts(const QStringList& names);
    void UseSystemPortInfos(const QList<SystemPortInfo>& ports);
    // Everything but the name keeps its default, so such a port has nothing to be described by in
    // the list.
    static SystemPortInfo PortNamed(const QString& name)
    {
        SystemPortInfo port;
        port.Name = name;
        return port;
    }
    CAppConfig& Config() { return S.Config; }

    CTestServices& S;
    // Parent of each settings dialog and receiver of the messages it posts. It lives as long as
    // the test object, so its records would pile up without the clearing in init().
    CRecorderWindow MainWnd;
};

void TestCommSettingDialog::init()
{
    // Delivers what the previous test left in the queue before the records are cleared. In the
    // other order a late message would be counted in the next test.
    QCoreApplication::sendPostedEvents(&MainWnd);
    MainWnd.Messages.clear();
    // Empties the stored setting, so a dialog built without further preparation has no stored port
    // to preselect.
    Config().SetCommSetting(CommSetting());
    // Two system ports are the base for the indexes in the tests: rows 0 and 1 are these, and COM1
    // follows at row 2. Tests may replace them afterwards.
    UseSystemPorts({"COM3", "COM4"});
}

void TestCommSettingDialog::cleanupTestCase()
{
    // The source is static and would otherwise stay in force for dialogs built after this class
    // has finished.
    CDlgCommSetting::SetPortSource({});
}

void TestCommSettingDialog::UseSystemPorts(const QStringList& names)
{
    // Shorthand for tests to which only the names matter; each port passes through PortNamed() and
    // so has no description.
    QList<SystemPortInfo> ports;
    for (const QString& name : names)
        ports.append(PortNamed(name));
    UseSystemPortInfos(ports);
}

void TestCommSettingDialog::UseSystemPortInfos(const QList<SystemPortInfo>& ports)
{
    // The lambda keeps its own copy of the list, because the dialog calls it again on later
    // drop-downs. Setting a new source also affects a dialog that is already open, once its port
    // list is dropped down.
    CDlgCommSetting::SetPortSource([ports] { return ports; });
}

// The dialog is not shown here, so geometry and contents must be complete when the constructor
// returns.
void TestCommSettingDialog::layoutTextsAndLists()
{
    // Chosen to differ from the values a port choice sets (115200, 8, None, 1), so that falling
    // back to those would be noticed.
    Config().SetCommSetting(MakeSetting("COM4", "9600", "7", "Even", "1.5"));
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    // One row taller for the flow list; all else where it was.
    QCOMPARE(dialog.size(), QSize(415, 308));
    QCOMPARE(dialog.windowTitle(), SharedText::CommSettingCaption());

    // findChildren() returns siblings in the order they were added to the parent, so the indexes
    // used here, and those of the labels below, depend on the dialog's creation order.
    const QList<QGroupBox*> groups = dialog.findChildren<QGroupBox*>();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0]->geometry(), QRect(10, 50, 100, 223));
    QCOMPARE(groups[1]->geometry(), QRect(120, 50, 285, 223));
    for (const QGroupBox* group : groups)
        QVERIFY(group->title().isEmpty());

    QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    // The note strip, hidden until there is something to say, is not one.
    QVERIFY(labels.removeOne(dialog.GetNoteLabel()));
    QVERIFY(dialog.GetNoteLabel()->isHidden());
    const QStringList labelTexts = {"端口 ：", "波特率：", "数据位：", "校验位：", "停止位：", "流控："};
    QCOMPARE(labels.size(), 6);
    // With the flow control list as the sixth, lists[i] belongs to labels[i], and i < 5 below
    // tells the editable lists from the flow list.
    const QList<QComboBox*> lists = Lists(dialog) << dialog.GetFlowControlCombo();
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(labels[i]->text(), labelTexts[i]);
        QVERIFY(labels[i]->alignment() & Qt::AlignRight);
        // Rows are 28 pixels apart. For i = 2 the label's nominal top is 77 + 56 = 133 and its
        // list starts at 74 + 56 = 130.
        CheckRow(labels[i], 125, 77 + 28 * i, 80, 15);
        // The buddy ties each label to its own list, so a swapped pair would fail here even if all
        // positions were right.
        QCOMPARE(labels[i]->buddy(), lists[i]);
        QCOMPARE(lists[i]->geometry().topLeft(), QPoint(210, 74 + 28 * i));
        QCOMPARE(lists[i]->width(), 180);
        // Only the flow list offers nothing but its entries.
        QCOMPARE(lists[i]->isEditable(), i < 5);
    }

    QCOMPARE(dialog.GetSerialRadio()->text(), QStringLiteral("串口"));
    QVERIFY(dialog.GetSerialRadio()->isChecked());
    QVERIFY(dialog.GetSerialRadio()->isEnabled());
    QCOMPARE(dialog.GetNetworkRadio()->text(), QStringLiteral("Telnet"));
    QVERIFY(!dialog.GetNetworkRadio()->isEnabled());
    CheckRow(dialog.GetSerialRadio(), 20, 85, 85, 15);
    CheckRow(dialog.GetNetworkRadio(), 20, 115, 85, 15);

    QCOMPARE(dialog.GetOpenCloseButton()->text(), QStringLiteral("打开串口"));
    QCOMPARE(dialog.GetOpenCloseButton()->geometry(), QRect(235, 278, 90, 25));
    QCOMPARE(dialog.GetExitButton()->text(), QStringLiteral("退出"));
    QCOMPARE(dialog.GetExitButton()->geometry(), QRect(330, 278, 75, 25));
    // QDialog clicks a default or auto-default button on Enter by itself. Here Enter has a
    // different effect depending on where the focus is, so no button may be one.
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        QVERIFY(!button->isDefault() && !button->autoDefault());
    QCOMPARE(ListState(dialog), "enabled");

    // System ports, then the generated names; the line under the last system port.
    QCOMPARE(Entries(dialog.GetPortCombo()), QStringList({"COM3", "COM4"}) + GeneratedPorts());
    QCOMPARE(dialog.GetPortCombo()->GetSeparatorPositions(), QList<int>{1});
    QCOMPARE(dialog.GetPortCombo()->PenStyle, Qt::SolidLine);
    QCOMPARE(dialog.GetPortCombo()->PenColor, dialog.palette().color(QPalette::Button));
    QCOMPARE(dialog.GetPortCombo()->HorizontalInset, 1);
    QCOMPARE(Entries(dialog.GetBaudRateCombo()), BaudRateList());
    QCOMPARE(Entries(dialog.GetDataBitsCombo()), DataBitsList());
    QCOMPARE(Entries(dialog.GetParityCombo()), ParityList());
    QCOMPARE(Entries(dialog.GetStopBitsCombo()), StopBitsList());
    QCOMPARE(Entries(dialog.GetFlowControlCombo()), QStringList({"无", "RTS/CTS", "XON/XOFF"}));
    QCOMPARE(Selections(dialog), QStringList({"COM4", "9600", "7", "Even", "1.5"}));
    // No flow control stored: none chosen, and the port keeps its own.
    QCOMPARE(dialog.GetFlowControlCombo()->currentIndex(), -1);
}

void TestCommSettingDialog::bannerIsPainted()
{
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    // grab() renders the dialog without showing it.
    const QImage image = dialog.grab().toImage();
    const int w = dialog.width();
    // The black area spans x from 10 to w - 11 and y from 5 to 44. With a width of 415 its last
    // pixel is (404, 44), and (405, 45) must already be outside.
    QCOMPARE(image.pixel(10, 5), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(w - 11, 44), qRgb(0, 0, 0));
    QVERIFY(image.pixel(w - 10, 45) != qRgb(0, 0, 0));
    QCOMPARE(image.pixel(15, 30), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(w - 15, 40), qRgb(255, 255, 255));
    // The area runs from x = 30 to w - 11 and from y = 6 to 43, inside the black one.
    QVERIFY(CountPixels(image, QRect(30, 6, w - 40, 38), DarkBlue) > 0);
    // The count for the whole dialog equals that of the banner, so dark blue occurs nowhere else.
    QCOMPARE(CountPixels(image, QRect(0, 0, w, dialog.height()), DarkBlue),
             CountPixels(image, QRect(30, 6, w - 40, 38), DarkBlue));
}

void TestCommSettingDialog::preselection_data()
{
    // Each row gives the system's ports and the stored setting, then the expected selections,
    // number of ports, port index and flow text. An empty selection stands for a list showing a
    // text that is none of its entries.
    QTest::addColumn<QStringList>("systemPorts");
    QTest::addColumn<CommSetting>("stored");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("portCount");
    QTest::addColumn<int>("portIndex");
    QTest::addColumn<QString>("flow");

    // Takes the setting by value and returns the changed copy, which lets a row set Flow inline.
    auto withFlow = [](CommSetting setting, FlowControl flow) {
        setting.Flow = flow;
        return setting;
    };
    QTest::newRow("stored port among system ports")
        << QStringList{"COM3", "COM4"} << MakeSetting("COM4", "9600", "8", "None", "1")
        << QStringList{"COM4", "9600", "8", "None", "1"} << 258 << 1 << "";
    // The rate is not listed, so the list has no selection, though preselection() still expects
    // 921600 in the field.
    QTest::newRow("stored rate off the list")
        << QStringList{"COM3", "COM4"} << withFlow(MakeSetting("COM3", "921600", "6", "Odd", "2"), FlowControl::RtsCts)
        << QStringList{"COM3", "", "6", "Odd", "2"} << 258 << 0 << "RTS/CTS";
    // Two system ports come first and COM5 is the fifth generated name, at offset 4, hence index
    // 6.
    QTest::newRow("stored port only among generated names")
        << QStringList{"COM3", "COM4"} << withFlow(MakeSetting("COM5", "9600", "8", "None", "1"), FlowControl::None)
        << QStringList{"COM5", "9600", "8", "None", "1"} << 258 << 2 + 4 << "无";
    // "com4" does not match the stored COM4, so the generated COM4 is selected at 1 + 3 = 4. The
    // count is 257 because only one system port is listed.
    QTest::newRow("port names compared with case")
        << QStringList{"com4"} << MakeSetting("COM4", "9600", "8", "None", "1")
        << QStringList{"COM4", "9600", "8", "None", "1"} << 257 << 1 + 3 << "";
    QTest::newRow("device paths") << QStringList{"/dev/ttyUSB0", "/dev/ttyACM0"}
                                  << MakeSetting("/dev/ttyACM0", "115200", "8", "Mark", "1")
                                  << QStringList{"/dev/ttyACM0", "115200", "8", "Mark", "1"} << 258 << 1 << "";
    // Neither a system port nor a generated name, so the index is -1 and only the text remains.
    // The port is not added to the list: the count stays at 1 + 256.
    QTest::newRow("pty not among the system's ports")
        << QStringList{"/dev/ttyUSB0"}
        << withFlow(MakeSetting("/dev/pts/7", "230400", "7", "Even", "2"), FlowControl::XonXoff)
        << QStringList{"", "", "7", "Even", "2"} << 257 << -1 << "XON/XOFF";
    // Without system ports the list holds the 256 generated names alone and no separator.
    QTest::newRow("unplugged by-id link, no system ports")
        << QStringList{}
        << MakeSetting("/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0", "115200", "8", "None", "1")
        << QStringList{"", "115200", "8", "None", "1"} << 256 << -1 << "";
}

void TestCommSettingDialog::preselection()
{
    QFETCH(QStringList, systemPorts);
    QFETCH(CommSetting, stored);
    QFETCH(QStringList, selected);
    QFETCH(int, portCount);
    QFETCH(int, portIndex);
    QFETCH(QString, flow);
    // Ports and stored setting have to be in place before the dialog is built, as its constructor
    // makes the preselection.
    UseSystemPorts(systemPorts);
    Config().SetCommSetting(stored);

    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    QCOMPARE(Selections(dialog), selected);
    // The stored port and rate stand in their fields, listed or not.
    QCOMPARE(dialog.GetPortCombo()->currentIndex(), portIndex);
    QCOMPARE(dialog.GetPortCombo()->currentText(), stored.Port);
    QCOMPARE(dialog.GetBaudRateCombo()->currentText(), stored.BaudRate);
    QCOMPARE(dialog.GetFlowControlCombo()->currentText(), flow);
    QCOMPARE(dialog.GetPortCombo()->count(), portCount);
    // Past the system ports the list must be exactly the generated names, so a stored port has not
    // been slipped in between.
    QCOMPARE(Entries(dialog.GetPortCombo()).mid(systemPorts.size()), GeneratedPorts());
    // The line belongs under the last system port, at index size - 1; without system ports there
    // is none.
    QCOMPARE(dialog.GetPortCombo()->GetSeparatorPositions(),
             systemPorts.isEmpty() ? QList<int>{} : QList<int>{int(systemPorts.size()) - 1});
}

void TestCommSettingDialog::portChoiceSetsDefaults()
{
    // The values differ from the defaults a choice brings, otherwise the reset could not be seen.
    Config().SetCommSetting(MakeSetting("COM4", "9600", "7", "Even", "2"));
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(Selections(dialog), QStringList({"COM4", "9600", "7", "Even", "2"}));

    // The port already selected, picked again.
    PickFromList(dialog.GetPortCombo(), 1);
    // Picking the entry that is already selected counts as a choice too: 9600, 7, Even and 2 give
    // way to 115200, 8, None and 1.
    QCOMPARE(Selections(dialog), QStringList({"COM4", "115200", "8", "None", "1"}));

    // Moves the parity away from None, so that the next pick has something to reset.
    dialog.GetParityCombo()->setCurrentIndex(2);
    // Row 11 is COM10: two system ports, then the tenth generated name at offset 9.
    PickFromList(dialog.GetPortCombo(), 2 + 9);
    QCOMPARE(Selections(dialog), QStringList({"COM10", "115200", "8", "None", "1"}));
}

void TestCommSettingDialog::openStoresSelectionAndPosts()
{
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The port is picked first because the choice resets the other lists; the stop bits and rate
    // set afterwards have to survive until the click.
    PickFromList(dialog.GetPortCombo(), 0);
    dialog.GetStopBitsCombo()->setCurrentIndex(1);
    // The rate field takes a rate typed into it, listed or not.
    dialog.GetBaudRateCombo()->setEditText("230400");

    dialog.GetOpenCloseButton()->click();
    QCOMPARE(SettingTexts(Config().GetCommSetting()), QStringList({"COM3", "230400", "8", "None", "1.5"}));
    // The dialog posts its request instead of calling the window, so it has to be delivered before
    // the records can be read.
    QCoreApplication::sendPostedEvents(&MainWnd);
    QCOMPARE(MainWnd.Messages.size(), 1);
    QCOMPARE(MainWnd.Messages[0].Message, int(WM_PORT_OPEN_CLOSE));
    QCOMPARE(MainWnd.Messages[0].WParam, quintptr(0));
    // 1 asks for the port to be opened; openedWhilePortOpen() sees 0 for closing.
    QCOMPARE(MainWnd.Messages[0].LParam, qintptr(1));
    // The dialog changes to its open state at once, before a notice has told how the attempt
    // ended. stateNotices() covers both outcomes.
    QCOMPARE(dialog.GetOpenCloseButton()->text(), QStringLiteral("关闭串口"));
    QCOMPARE(ListState(dialog), "disabled");
    QVERIFY(dialog.isVisible());
}

void TestCommSettingDialog::stateNotices()
{
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    PickFromList(dialog.GetPortCombo(), 0);
    dialog.GetOpenCloseButton()->click();

    // A failed open: the dialog stays, ready for another try.
    CUserMessageEvent::Post(&dialog, WM_PORT_STATE_CHANGED, 0, 0);
    // The notice carries 0 as its last argument, for a port that is not open, so the dialog takes
    // back the state it assumed on the click.
    QCoreApplication::sendPostedEvents(&dialog);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.GetOpenCloseButton()->text(), QStringLiteral("打开串口"));
    QCOMPARE(ListState(dialog), "enabled");
    // Unlocking the controls must not enable the network choice along with them; it is disabled
    // from the start.
    QVERIFY(dialog.GetSerialRadio()->isChecked() && !dialog.GetNetworkRadio()->isEnabled());

    // A successful open ends the dialog through the OK path.
    dialog.GetOpenCloseButton()->click();
    // This time the last argument is 1: the port is open, and only now does the dialog end.
    CUserMessageEvent::Post(&dialog, WM_PORT_STATE_CHANGED, 0, 1);
    QCoreApplication::sendPostedEvents(&dialog);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.GetOpenCloseButton()->text(), QStringLiteral("关闭串口"));
    QCOMPARE(ListState(dialog), "disabled");
}

void TestCommSettingDialog::invalidParameters_data()
{
    // Each row has one unusable field. No row concerns the rate, because the dialog stores a rate
    // as typed, which typedPortsAndRatesAreStoredAndOpened() covers.
    QTest::addColumn<QStringList>("systemPorts");
    QTest::addColumn<CommSetting>("stored");
    QTest::newRow("no port, no system ports") << QStringList{} << MakeSetting("", "9600", "8", "None", "1");
    // Blanks alone count as no port.
    QTest::newRow("blank port") << QStringList{"COM3"} << MakeSetting("  ", "9600", "8", "None", "1");
    QTest::newRow("data bits off the list") << QStringList{"COM3"} << MakeSetting("COM3", "9600", "9", "None", "1");
    QTest::newRow("parity off the list") << QStringList{"COM3"} << MakeSetting("COM3", "9600", "8", "N", "1");
    QTest::newRow("stop bits off the list") << QStringList{"COM3"} << MakeSetting("COM3", "9600", "8", "None", "3");
}

void TestCommSettingDialog::invalidParameters()
{
    QFETCH(QStringList, systemPorts);
    QFETCH(CommSetting, stored);
    UseSystemPorts(systemPorts);
    Config().SetCommSetting(stored);
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The error box is modal, so click() does not return until the box has been answered.
    const MessageBoxSeen box = RunAnsweringMessageBox([&dialog] { dialog.GetOpenCloseButton()->click(); });
    QVERIFY(box.Shown);
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QVERIFY(box.Text.contains(QStringLiteral("参数无效")));
    // A refused setting must leave the stored one untouched.
    QCOMPARE(SettingTexts(Config().GetCommSetting()), SettingTexts(stored));
    // Gives a message that was posted by mistake the chance to arrive; without this the check for
    // an empty record would prove little.
    QCoreApplication::processEvents();
    QVERIFY(MainWnd.Messages.isEmpty());
    QCOMPARE(dialog.GetOpenCloseButton()->text(), QStringLiteral("打开串口"));
    QCOMPARE(ListState(dialog), "enabled");
    QVERIFY(dialog.isVisible());
}

void TestCommSettingDialog::leavingStoresNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("exit button") << "exit";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Return on the focused exit button") << "return-exit";
    // Return closes the dialog as accepted here, yet neither stores the setting nor asks for the
    // port to be opened.
    QTest::newRow("Return on the serial radio button") << "return-radio";
    QTest::newRow("close box") << "close";
}

void TestCommSettingDialog::leavingStoresNothing()
{
    QFETCH(QString, how);
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Changes the selection first, so that the dialog differs from the stored setting and an
    // unwanted store would show.
    PickFromList(dialog.GetPortCombo(), 1);

    if (how == "exit")
        dialog.GetExitButton()->click();
    else if (how == "escape")
        QTest::keyClick(dialog.GetPortCombo()->lineEdit(), Qt::Key_Escape);
    else if (how == "return-radio") {
        dialog.GetSerialRadio()->setFocus();
        QTest::keyClick(dialog.GetSerialRadio(), Qt::Key_Return);
    } else if (how == "return-exit") {
        dialog.GetExitButton()->setFocus();
        QTest::keyClick(dialog.GetExitButton(), Qt::Key_Return);
    } else
        dialog.close();

    QVERIFY(!dialog.isVisible());
    // Return on the radio button is the one way of these that ends as accepted; the others are
    // rejections.
    QCOMPARE(dialog.result(), how == "return-radio" ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // init() stored an empty setting, so that is what must still be there.
    QCOMPARE(SettingTexts(Config().GetCommSetting()), SettingTexts(CommSetting()));
    QCoreApplication::processEvents();
    QVERIFY(MainWnd.Messages.isEmpty());
    // The list still has its 2 + 256 entries, so no key press or choice added one.
    QCOMPARE(dialog.GetPortCombo()->count(), 258);
}

void TestCommSettingDialog::portListIsReadAgainOnDropDown()
{
    Config().SetCommSetting(MakeSetting("/dev/ttyUSB0", "9600", "7", "Even", "1.5"));
    // Starts with the stored port absent: its name stands in the field but matches no entry.
    UseSystemPorts({});
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CSeparatorComboBox* ports = dialog.GetPortCombo();
    QCOMPARE(ports->count(), 256);
    QCOMPARE(ports->currentText(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(Selections(dialog), QStringList({"", "9600", "7", "Even", "1.5"}));

    // The adapter plugged in again is offered, above the separator, and with
    // nothing chosen yet the stored setting is preselected.
    UseSystemPorts({"COM3", "/dev/ttyUSB0"});
    // The new source takes effect only when the list is opened, as that is when the dialog asks
    // for the ports again.
    DropDown(ports);
    QCOMPARE(ports->count(), 258);
    QCOMPARE(ports->itemText(0), QStringLiteral("COM3"));
    QCOMPARE(ports->itemText(1), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(ports->itemText(2), QStringLiteral("COM1"));
    QCOMPARE(ports->GetSeparatorPositions(), QList<int>{1});
    // The refill now finds the stored port and selects it. This is not a user's choice, so 9600,
    // 7, Even and 1.5 are kept instead of being reset.
    QCOMPARE(Selections(dialog), QStringList({"/dev/ttyUSB0", "9600", "7", "Even", "1.5"}));

    // A chosen generated name stays chosen as the system's list changes.
    PickFromList(ports, 2 + 9);
    // One system port fewer moves all generated names up by one row.
    UseSystemPorts({"/dev/ttyUSB0"});
    DropDown(ports);
    QCOMPARE(ports->count(), 257);
    QCOMPARE(ports->GetSeparatorPositions(), QList<int>{0});
    // COM10 was at row 2 + 9 = 11 and is now at 1 + 9 = 10: the selection follows the name, not
    // the row number.
    QCOMPARE(ports->currentIndex(), 1 + 9);
    QCOMPARE(ports->currentText(), QStringLiteral("COM10"));

    // A chosen system port that went away: no entry chosen, its text still
    // shown, no separator left.
    PickFromList(ports, 0);
    // The port just picked from row 0 now disappears from the system's list.
    UseSystemPorts({});
    DropDown(ports);
    QCOMPARE(ports->count(), 256);
    QVERIFY(ports->GetSeparatorPositions().isEmpty());
    QCOMPARE(ports->currentIndex(), -1);
    QCOMPARE(ports->currentText(), QStringLiteral("/dev/ttyUSB0"));
    // The other lists keep what the last pick set. The stored 9600, 7, Even and 1.5 do not come
    // back once the user has chosen a port.
    QCOMPARE(Selections(dialog), QStringList({"", "115200", "8", "None", "1"}));
}

void TestCommSettingDialog::typedPortsAndRatesAreStoredAndOpened_data()
{
    // The flow column is a row of the flow list, with -1 for no choice; stored and storedFlow are
    // what the configuration must hold after the click.
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<int>("flow");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<FlowControl>("storedFlow");

    const FlowControl untouched = FlowControl::Untouched;
    QTest::newRow("pty at 230400") << "/dev/pts/5"
                                   << "230400"
                                   << "None" << -1 << QStringList{"/dev/pts/5", "230400", "8", "None", "1"}
                                   << untouched;
    // Blanks around the port and the rate are removed before storing.
    QTest::newRow("by-id link with blanks, RTS/CTS")
        << "  /dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0 "
        << " 921600 "
        << "None" << 1
        << QStringList{"/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0", "921600", "8", "None", "1"}
        << FlowControl::RtsCts;
    QTest::newRow("COM12 at 3000000, XON/XOFF")
        << "COM12"
        << "3000000"
        << "None" << 2 << QStringList{"COM12", "3000000", "8", "None", "1"} << FlowControl::XonXoff;
    // The parity is stored in the list's own spelling, "Even", not as typed. Row 0 of the flow
    // list is an explicit 无, which is stored as None and so differs from Untouched.
    QTest::newRow("listed port, parity typed in lower case, 无")
        << "COM3"
        << "1000000"
        << "even" << 0 << QStringList{"COM3", "1000000", "8", "Even", "1"} << FlowControl::None;
    // Typed ports and a rate that begin listed ones stay as typed.
    QTest::newRow("COM1 beside a listed COM12")
        << "COM1"
        << "11520"
        << "None" << -1 << QStringList{"COM1", "11520", "8", "None", "1"} << untouched;
    // As with COM1 and COM12, the typed path is the beginning of a listed one, and completion must
    // not lengthen it.
    QTest::newRow("pty 1 beside a listed pty 10")
        << "/dev/pts/1"
        << "9600"
        << "None" << -1 << QStringList{"/dev/pts/1", "9600", "8", "None", "1"} << untouched;
    // 2147483647 is the largest 32-bit signed value; the rows below include the number one above
    // it.
    QTest::newRow("largest rate") << "COM3"
                                  << "2147483647"
                                  << "None" << -1 << QStringList{"COM3", "2147483647", "8", "None", "1"} << untouched;
    // A text that is no rate is kept as typed; the open refuses it and says why.
    for (const char* rate : {"0", "-9600", "abc", "115,200", "2147483648", ""})
        QTest::addRow("rate '%s'", rate) << "COM3" << rate << "None" << -1
                                         << QStringList{"COM3", rate, "8", "None", "1"} << untouched;
}

void TestCommSettingDialog::typedPortsAndRatesAreStoredAndOpened()
{
    QFETCH(QString, port);
    QFETCH(QString, rate);
    QFETCH(QString, parity);
    QFETCH(int, flow);
    QFETCH(QStringList, stored);
    QFETCH(FlowControl, storedFlow);
    // COM12 and /dev/pts/10 are listed because they begin with texts that some rows type, which
    // gives the completion a chance to interfere.
    UseSystemPorts({"COM3", "COM4", "COM12", "/dev/pts/10"});
    Config().SetCommSetting(MakeSetting("COM4", "9600", "8", "None", "1"));
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Typed as a user types, into the focused field of the active dialog,
    // where the lists' completion takes part.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Keys go to the line edit inside the list, where the completion works; setEditText() would
    // bypass it.
    QLineEdit* portField = dialog.GetPortCombo()->lineEdit();
    portField->setFocus();
    // With the old text selected, the first typed character replaces it instead of being added to
    // it.
    portField->selectAll();
    QTest::keyClicks(portField, port);
    QLineEdit* rateField = dialog.GetBaudRateCombo()->lineEdit();
    rateField->setFocus();
    rateField->selectAll();
    QTest::keyClicks(rateField, rate);
    // An empty rate produces no key press, so the selected old text has to be removed with Delete.
    if (rate.isEmpty())
        QTest::keyClick(rateField, Qt::Key_Delete);
    // Set directly, without key presses, so the lower-case spelling reaches the dialog unchanged.
    dialog.GetParityCombo()->setEditText(parity);
    dialog.GetFlowControlCombo()->setCurrentIndex(flow);

    // No box is expected, but if one came up unanswered the test would hang; this way it fails and
    // shows the box's text.
    const MessageBoxSeen box = RunAnsweringMessageBox([&dialog] { dialog.GetOpenCloseButton()->click(); });
    QVERIFY2(!box.Shown, qPrintable(box.Text));
    QCOMPARE(SettingTexts(Config().GetCommSetting()), stored);
    QCOMPARE(Config().GetCommSetting().Flow, storedFlow);
    QCoreApplication::sendPostedEvents(&MainWnd);
    QCOMPARE(MainWnd.Messages.size(), 1);
    QCOMPARE(MainWnd.Messages[0].Message, int(WM_PORT_OPEN_CLOSE));
    QCOMPARE(MainWnd.Messages[0].LParam, qintptr(1));
}

void TestCommSettingDialog::enterInAnyListPressesTheMainButton_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("key");
    // In the order of Lists() with the flow control list appended, as the row number is used as an
    // index into that list.
    const char* names[] = {"port", "baud rate", "data bits", "parity", "stop bits", "flow control"};
    for (int i = 0; i < 6; ++i)
        QTest::addRow("Return in the %s list", names[i]) << i << int(Qt::Key_Return);
    // The keypad key has its own key code and comes with a modifier, so handling Key_Return alone
    // would miss it.
    QTest::newRow("keypad Enter in the baud-rate list") << 1 << int(Qt::Key_Enter);
}

void TestCommSettingDialog::enterInAnyListPressesTheMainButton()
{
    QFETCH(int, list);
    QFETCH(int, key);
    // The port is not listed, so Enter must use the field's text and must not need a selected
    // entry.
    Config().SetCommSetting(MakeSetting("/dev/pts/9", "9600", "7", "Even", "1"));
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.GetBaudRateCombo()->setEditText("460800");
    dialog.GetFlowControlCombo()->setCurrentIndex(1);

    QComboBox* combo = (Lists(dialog) << dialog.GetFlowControlCombo())[list];
    // The focus of an editable list is in its line edit. The flow list has none, so there the list
    // itself gets the key.
    QWidget* target = combo->lineEdit() ? static_cast<QWidget*>(combo->lineEdit()) : combo;
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    // As the main button's click: stored, the open asked for, the dialog up
    // until the port is reported open.
    QVERIFY(dialog.isVisible());
    QCOMPARE(SettingTexts(Config().GetCommSetting()), QStringList({"/dev/pts/9", "460800", "7", "Even", "1"}));
    QCOMPARE(Config().GetCommSetting().Flow, FlowControl::RtsCts);
    QCoreApplication::sendPostedEvents(&MainWnd);
    // Exactly one request: the key must not act both in the list and again in the dialog.
    QCOMPARE(MainWnd.Messages.size(), 1);
    QCOMPARE(MainWnd.Messages[0].LParam, qintptr(1));
    QCOMPARE(dialog.GetOpenCloseButton()->text(), QStringLiteral("关闭串口"));
}

void TestCommSettingDialog::enterOnFocusedOpenButtonOpens_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Key and modifiers travel as int and are converted back when the key is sent.
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestCommSettingDialog::enterOnFocusedOpenButtonOpens()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Selects COM4 and with it the defaults 115200, 8, None and 1, which are the values expected
    // in the configuration below.
    PickFromList(dialog.GetPortCombo(), 1);
    dialog.GetOpenCloseButton()->setFocus();
    QTest::keyClick(dialog.GetOpenCloseButton(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // The button's click: the choice stored, the open asked for, the dialog
    // still up until the port is reported open.
    QVERIFY(dialog.isVisible());
    QCOMPARE(SettingTexts(Config().GetCommSetting()), QStringList({"COM4", "115200", "8", "None", "1"}));
    QCoreApplication::sendPostedEvents(&MainWnd);
    QCOMPARE(MainWnd.Messages.size(), 1);
    QCOMPARE(MainWnd.Messages[0].Message, int(WM_PORT_OPEN_CLOSE));
    QCOMPARE(MainWnd.Messages[0].LParam, qintptr(1));
    QCOMPARE(dialog.GetOpenCloseButton()->text(), QStringLiteral("关闭串口"));
}

void TestCommSettingDialog::openedWhilePortOpen()
{
    // Provides a path that the link can open, so the test needs no serial hardware.
    CPtyPeer peer;
    QVERIFY(peer.IsOpen());
    CSilentOwner owner;
    CommParams params;
    params.Port = peer.Path.toStdU16String();
    CCommLink& link = S.Link;
    QVERIFY(link.Open(params, &owner));
    // Kept for comparison, since a click that asks for closing must leave the stored setting as it
    // was.
    const CommSetting stored = Config().GetCommSetting();

    {
        // The port is open before the dialog is built, so the dialog has to start in the open
        // state without any notice.
        CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.GetOpenCloseButton()->text(), QStringLiteral("关闭串口"));
        QCOMPARE(ListState(dialog), "disabled");

        // Closing asks the main window and stores nothing; the lists wait for the notice.
        dialog.GetOpenCloseButton()->click();
        QCoreApplication::sendPostedEvents(&MainWnd);
        QCOMPARE(MainWnd.Messages.size(), 1);
        QCOMPARE(MainWnd.Messages[0].Message, int(WM_PORT_OPEN_CLOSE));
        // 0 asks for the port to be closed; the click alone closes nothing.
        QCOMPARE(MainWnd.Messages[0].LParam, qintptr(0));
        QCOMPARE(SettingTexts(Config().GetCommSetting()), SettingTexts(stored));
        QCOMPARE(ListState(dialog), "disabled");

        // The test does the main window's part here: it closes the link and then posts the notice
        // that the dialog is waiting for.
        link.Close();
        CUserMessageEvent::Post(&dialog, WM_PORT_STATE_CHANGED, 0, 0);
        QCoreApplication::sendPostedEvents(&dialog);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.GetOpenCloseButton()->text(), QStringLiteral("打开串口"));
        QCOMPARE(ListState(dialog), "enabled");
    }
    // The link belongs to the shared services and outlives this method, while owner and peer do
    // not, so it has to be closed before they go out of scope.
    link.Close();
}

void TestCommSettingDialog::tabWalksEveryControlBothWays()
{
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The expected order, starting at the serial choice. The network choice is missing because a
    // disabled control takes no focus.
    const QList<QWidget*> chain = {dialog.GetSerialRadio(),      dialog.GetPortCombo(),       dialog.GetBaudRateCombo(),
                                   dialog.GetDataBitsCombo(),    dialog.GetParityCombo(),     dialog.GetStopBitsCombo(),
                                   dialog.GetFlowControlCombo(), dialog.GetOpenCloseButton(), dialog.GetExitButton()};
    // An editable list's focus is in its line edit.
    const auto focused = [&dialog] {
        QWidget* widget = dialog.focusWidget();
        // Maps a line edit to the list around it. The flow list has the focus itself and its
        // parent is no combo box, so it is returned as it is.
        return qobject_cast<QComboBox*>(widget->parentWidget()) ? widget->parentWidget() : widget;
    };
    dialog.GetSerialRadio()->setFocus();
    // Nine Tabs for nine controls: at i = 9 the index 9 % 9 is 0, so the last Tab must lead back
    // to the start.
    for (int i = 1; i <= chain.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), chain[i % chain.size()]);
    }
    // Starts from the serial choice again, so the first step back wraps round to the exit button
    // and the last one ends at index 0.
    for (int i = chain.size() - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), chain[i]);
    }
}

void TestCommSettingDialog::noteGrowsTheDialogAtItsBottom()
{
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLabel* note = dialog.GetNoteLabel();
    // One text for the basic case and one too long for a single line, to show that the note wraps.
    const QString texts[] = {
        QStringLiteral("无法打开 /dev/ttyUSB0：该设备不是串口"),
        QStringLiteral("无法打开 /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0：没有访问该设备的"
                       "权限。请将当前用户加入 dialout 组，然后重新登录"),
    };
    int shortHeight = 0;
    for (const QString& text : texts) {
        dialog.SetNoteText(text);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), text);
        // Below everything that was there, inside the dialog, which grew for it.
        QCOMPARE(note->geometry().top(), 308);
        QCOMPARE(note->geometry().left(), 10);
        // 395 is the dialog's width of 415 less a margin of 10 on each side.
        QCOMPARE(note->width(), 395);
        QVERIFY(note->height() >= note->heightForWidth(395));
        // The note starts at the old bottom edge and has 10 pixels below it. A note 20 pixels high
        // makes the dialog 308 + 20 + 10 = 338 high.
        QCOMPARE(dialog.size(), QSize(415, 308 + note->height() + 10));
        QCOMPARE(dialog.GetOpenCloseButton()->geometry(), QRect(235, 278, 90, 25));
        // Only the first, short text sets this; the height of the second is compared with it after
        // the loop.
        if (!shortHeight)
            shortHeight = note->height();
    }
    // The long text wraps rather than being cut.
    QVERIFY(note->height() > shortHeight);

    // An empty text removes the note and gives back the height it took.
    dialog.SetNoteText(QString());
    QVERIFY(note->isHidden());
    QCOMPARE(dialog.size(), QSize(415, 308));
}

void TestCommSettingDialog::systemPortsCarryTheirDescriptions()
{
    SystemPortInfo cp2102 = PortNamed(QStringLiteral("/dev/ttyUSB0"));
    cp2102.Product = QStringLiteral("CP2102 USB to UART Bridge Controller");
    cp2102.Manufacturer = QStringLiteral("Silicon Labs");
    cp2102.SerialNumber = QStringLiteral("0001");
    // Accompanies the two ids that follow, which the expected text shows as four lower-case
    // hexadecimal digits each.
    cp2102.HasUsbIds = true;
    cp2102.VendorId = 0x10c4;
    cp2102.ProductId = 0xea60;
    const QString cp2102Text =
        QStringLiteral("CP2102 USB to UART Bridge Controller，Silicon Labs，USB 10c4:ea60，序列号 0001");
    // Row 0 is a port with just a name and row 1 the described one; the generated names start at
    // row 2.
    UseSystemPortInfos({PortNamed(QStringLiteral("/dev/ttyS0")), cp2102});
    Config().SetCommSetting(MakeSetting("/dev/ttyUSB0", "9600", "8", "None", "1"));
    CDlgCommSetting dialog(S.Config, S.Link, &MainWnd);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CSeparatorComboBox* ports = dialog.GetPortCombo();
    QLabel* note = dialog.GetNoteLabel();

    // Each entry the system told something of carries it; the others and the
    // generated names carry nothing.
    QCOMPARE(ports->itemData(1, Qt::ToolTipRole).toString(), cp2102Text);
    QCOMPARE(ports->itemData(1, Qt::AccessibleDescriptionRole).toString(), cp2102Text);
    // The plain system port, then COM1 and COM256 as the first and last generated names. isValid()
    // demands that the role is unset, not merely empty.
    for (int row : {0, 2, 257}) {
        QVERIFY(!ports->itemData(row, Qt::ToolTipRole).isValid());
        QVERIFY(!ports->itemData(row, Qt::AccessibleDescriptionRole).isValid());
    }
    // The preselected stored port is described in the note line, in the
    // dialog's own colours; an entry without a description hides it.
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), cp2102Text);
    // No style of its own is what tells a description from a reason, for which a style sheet is
    // expected further down.
    QVERIFY(note->styleSheet().isEmpty());
    PickFromList(ports, 0);
    QVERIFY(note->isHidden());
    // With the note hidden the dialog is back at its plain size.
    QCOMPARE(dialog.size(), QSize(415, 308));
    PickFromList(ports, 1);
    QCOMPARE(note->text(), cp2102Text);

    // A reason the port is closed wins while it stands, whatever is picked.
    const QString reason = QStringLiteral("无法打开 /dev/ttyUSB0：设备正被其他程序占用");
    // From here the note holds two candidates: the reason given from outside and the description
    // of the selected port.
    dialog.SetNoteText(reason);
    QCOMPARE(note->text(), reason);
    QVERIFY(!note->styleSheet().isEmpty());
    PickFromList(ports, 0);
    QCOMPARE(note->text(), reason);
    PickFromList(ports, 1);
    // Clearing the reason does not empty the note; the description of the port picked meanwhile
    // takes its place.
    dialog.SetNoteText(QString());
    QCOMPARE(note->text(), cp2102Text);

    // Another adapter under the same name: the list is read again on drop-down
    // and the selection is described anew.
    cp2102.Product = QStringLiteral("FT232R USB UART");
    cp2102.Manufacturer = QStringLiteral("FTDI");
    cp2102.VendorId = 0x0403;
    cp2102.ProductId = 0x6001;
    cp2102.SerialNumber = QStringLiteral("A50285BI");
    // Changing cp2102 has no effect by itself, because the earlier source works on its own copy;
    // the list has to be handed over again.
    UseSystemPortInfos({PortNamed(QStringLiteral("/dev/ttyS0")), cp2102});
    // No entry is picked: reading the list again must be enough to renew the description, although
    // name and row stay the same.
    DropDown(ports);
    const QString ftdiText = QStringLiteral("FT232R USB UART，FTDI，USB 0403:6001，序列号 A50285BI");
    QCOMPARE(ports->currentIndex(), 1);
    QCOMPARE(ports->itemData(1, Qt::ToolTipRole).toString(), ftdiText);
    QCOMPARE(note->text(), ftdiText);
}

class TestOptionsAndAbout : public QObject
{
    Q_OBJECT

public:
    // The configuration behind the services is shared and there is no init() here, so a test that
    // checks options sets their starting values itself, before it builds the dialog.
    explicit TestOptionsAndAbout(CTestServices& services)
        : S(services)
    {}

private slots:
    void cleanupTestCase();
    void optionsLayout();
    void optionsPaths_data();
    void optionsPaths();
    void onOffOptions_data();
    void onOffOptions();
    void aboutLayoutAndTexts();
    void aboutPaintsBesideTheIcon();
    void aboutLinkOpensMail();
    void aboutEnds_data();
    void aboutEnds();

private:
    CAppConfig& Config() { return S.Config; }

    CTestServices& S;
};

void TestOptionsAndAbout::cleanupTestCase()
{
    // The opener set in aboutLinkOpensMail() refers to a list local to that test, so it is taken
    // out before this class ends.
    CDlgAbout::SetUrlOpener({});
}

void TestOptionsAndAbout::optionsLayout()
{
    CDlgOptions dialog(S.Config);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), SharedText::OptionsCaption());
    // The lists' row may be taller than a check box's: what it takes beyond
    // 24 pixels moves the rows below it down and makes the dialog as much taller.
    QWidget* endingRow = dialog.GetSendEndingList()->parentWidget();
    // A row 30 pixels high gives an excess of 6: the dialog is then 136 high, the check boxes have
    // their nominal tops at 46 and 71, and the buttons start at 106.
    const int excess = std::max(0, endingRow->height() - 24);
    QCOMPARE(dialog.size(), QSize(415, 130 + excess));
    // The row's top stays in place while its height grows, which moves its centre down by half of
    // the excess.
    CheckRow(endingRow, 15, 15 + excess / 2, 385, 15);
    // The endings' row: two lists with their labels, named for screen
    // readers, offering the same four choices.
    QComboBox* lists[] = {dialog.GetSendEndingList(), dialog.GetHexEndingList()};
    const QString names[] = {QStringLiteral("发送结尾"), QStringLiteral("十六进制结尾")};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(lists[i]->accessibleName(), names[i]);
        // The labels are at positions 0 and 3 of the row's layout. If an item there is no widget
        // or no label, the cast gives null and the next check fails.
        auto* label = qobject_cast<QLabel*>(lists[i]->parentWidget()->layout()->itemAt(i * 3)->widget());
        QVERIFY(label);
        QCOMPARE(label->text(), names[i] + QStringLiteral("："));
        QCOMPARE(label->buddy(), lists[i]);
        QStringList choices;
        for (int c = 0; c < lists[i]->count(); ++c)
            choices << lists[i]->itemText(c);
        QCOMPARE(choices, (QStringList{"无", "CR", "LF", "CR+LF"}));
        QVERIFY(lists[i]->focusPolicy() & Qt::TabFocus);
        // Within the dialog, clear of the row below.
        const QRect box(lists[i]->mapTo(&dialog, QPoint(0, 0)), lists[i]->size());
        // The lists are children of the row, so their rectangle is first mapped to the dialog's
        // coordinates. The limit of 400 leaves 15 of the 415 pixels free on the right.
        QVERIFY2(box.top() >= 5 && box.bottom() < dialog.GetLogReceivedCheck()->geometry().top() && box.right() < 400,
                 qPrintable(QDebug::toString(box)));
    }
    QCOMPARE(dialog.GetLogReceivedCheck()->text(), QStringLiteral("记录接收数据到日志文件"));
    CheckRow(dialog.GetLogReceivedCheck(), 15, 40 + excess, 385, 15);
    QCOMPARE(dialog.GetClearAfterSendCheck()->text(), QStringLiteral("发送后清空"));
    CheckRow(dialog.GetClearAfterSendCheck(), 15, 65 + excess, 385, 15);
    QCOMPARE(dialog.GetConfirmButton()->text(), SharedText::Confirm());
    QCOMPARE(dialog.GetConfirmButton()->geometry(), QRect(235, 100 + excess, 90, 23));
    QCOMPARE(dialog.GetCancelButton()->text(), SharedText::Cancel());
    QCOMPARE(dialog.GetCancelButton()->geometry(), QRect(330, 100 + excess, 75, 23));
    // As in the settings dialog, Enter must not press a button that does not have the focus;
    // optionsPaths() checks the effect.
    for (const QPushButton* button : {dialog.GetConfirmButton(), dialog.GetCancelButton()})
        QVERIFY(!button->isDefault() && !button->autoDefault());
}

void TestOptionsAndAbout::optionsPaths_data()
{
    // The send ending starts as CR (hex ending 无), CR+LF and 无 are chosen;
    // only the OK path stores them.
    QTest::addColumn<QString>("how");
    // Whether the new endings reach the configuration, which is separate from how the dialog ends.
    QTest::addColumn<bool>("stored");
    QTest::newRow("confirm") << "confirm" << true;
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("Escape") << "escape" << false;
    // Enter in a list ends the dialog as accepted but stores nothing; only the confirm button does
    // that.
    QTest::newRow("Enter") << "return" << false;
    QTest::newRow("Enter on the focused confirm button") << "return-confirm" << true;
    QTest::newRow("Enter on the focused cancel button") << "return-cancel" << false;
    QTest::newRow("close box") << "close" << false;
}

void TestOptionsAndAbout::optionsPaths()
{
    QFETCH(QString, how);
    QFETCH(bool, stored);
    // Both endings are fixed before the dialog reads them, so the rows do not depend on each
    // other.
    Config().SetSendEnding(LineEnding::Cr);
    Config().SetHexEnding(LineEnding::None);

    CDlgOptions dialog(S.Config);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QComboBox* send = dialog.GetSendEndingList();
    QComboBox* hex = dialog.GetHexEndingList();
    QCOMPARE(send->currentText(), QStringLiteral("CR"));
    QCOMPARE(hex->currentText(), QStringLiteral("无"));
    // By keyboard: Tab from the send list reaches the hex one.
    send->setFocus();
    // Two steps down the list, from CR over LF to CR+LF.
    QTest::keyClick(send, Qt::Key_Down);
    QTest::keyClick(send, Qt::Key_Down);
    QCOMPARE(send->currentText(), QStringLiteral("CR+LF"));
    QTest::keyClick(send, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), hex);
    // One step, from 无 to CR. Both endings now differ from the configuration, so storing only one
    // of them would be noticed.
    QTest::keyClick(hex, Qt::Key_Down);
    QCOMPARE(hex->currentText(), QStringLiteral("CR"));

    if (how == "confirm")
        QTest::mouseClick(dialog.GetConfirmButton(), Qt::LeftButton);
    else if (how == "cancel")
        QTest::mouseClick(dialog.GetCancelButton(), Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(hex, Qt::Key_Escape);
    else if (how == "return")
        QTest::keyClick(hex, Qt::Key_Return);
    else if (how == "return-confirm" || how == "return-cancel") {
        QPushButton* button = how == "return-confirm" ? dialog.GetConfirmButton() : dialog.GetCancelButton();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
    } else
        dialog.close();

    QVERIFY(!dialog.isVisible());
    // "return" belongs here though its row expects nothing stored: result and storing are checked
    // independently.
    const bool accepted = how == "confirm" || how == "return" || how == "return-confirm";
    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(Config().GetSendEnding(), stored ? LineEnding::CrLf : LineEnding::Cr);
    QCOMPARE(Config().GetHexEnding(), stored ? LineEnding::Cr : LineEnding::None);
    // Puts the hex ending back, as the confirmed rows have changed the shared configuration.
    Config().SetHexEnding(LineEnding::None);
}

void TestOptionsAndAbout::onOffOptions_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("expected");
    // Three rows for each of the two options. The cancelled one starts off and is switched on in
    // the dialog, so false shows that the change was dropped.
    for (const char* option : {"log received", "clear after send"}) {
        QTest::addRow("%s turned on and confirmed", option) << option << false << true << true;
        QTest::addRow("%s turned off and confirmed", option) << option << true << true << false;
        QTest::addRow("%s turned on and cancelled", option) << option << false << false << false;
    }
}

void TestOptionsAndAbout::onOffOptions()
{
    QFETCH(QString, option);
    QFETCH(bool, initial);
    QFETCH(bool, confirm);
    QFETCH(bool, expected);
    // Tells which option the row is about; the other one serves as the control that must not
    // change.
    const bool log = option == QStringLiteral("log received");
    // An option that has no control in this test's steps; it is set to true so that a reset to
    // false on storing would be seen.
    Config().SetEnterChar(true);
    // Only the option under test gets the initial value, the other one starts off.
    Config().SetLogReceived(log && initial);
    Config().SetClearAfterSend(!log && initial);

    CDlgOptions dialog(S.Config);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCheckBox* check = log ? dialog.GetLogReceivedCheck() : dialog.GetClearAfterSendCheck();
    QCOMPARE(check->isChecked(), initial);
    // On the box itself: the row is wider than the box and its text.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    QCOMPARE(check->isChecked(), !initial);
    QTest::mouseClick(confirm ? dialog.GetConfirmButton() : dialog.GetCancelButton(), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(log ? Config().GetLogReceived() : Config().GetClearAfterSend(), expected);
    // The other options are left alone.
    QVERIFY(Config().GetEnterChar());
    // The untouched option started off and must still be off, whichever way the dialog was left.
    QCOMPARE(log ? Config().GetClearAfterSend() : Config().GetLogReceived(), false);
    Config().SetClearAfterSend(false);
}

void TestOptionsAndAbout::aboutLayoutAndTexts()
{
    CDlgAbout dialog;
    QCOMPARE(dialog.size(), QSize(400, 160));
    QCOMPARE(dialog.windowTitle(), SharedText::AboutCaption);
    QCOMPARE(dialog.GetIconLabel()->geometry(), QRect(22, 12, 32, 32));
    QVERIFY(!dialog.GetIconLabel()->pixmap().isNull());
    QCOMPARE(dialog.GetLinkLabel()->geometry(), QRect(100, 107, 200, 15));
    // The link is a plain label showing the address itself; aboutLinkOpensMail() covers the click.
    QCOMPARE(dialog.GetLinkLabel()->text(), dialog.GetContactAddress());
    QVERIFY(dialog.GetLinkLabel()->font().bold());
    QCOMPARE(dialog.GetLinkLabel()->font().pixelSize(), 13);
    QVERIFY(!dialog.GetLinkLabel()->font().underline());
    QCOMPARE(dialog.GetLinkLabel()->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(dialog.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(dialog.GetEtchedLine()->geometry(), QRect(0, 125, 400, 2));
    QCOMPARE(dialog.GetEtchedLine()->frameShape(), QFrame::HLine);
    QCOMPARE(dialog.GetEtchedLine()->frameShadow(), QFrame::Sunken);
    QCOMPARE(dialog.GetConfirmButton()->geometry(), QRect(315, 130, 75, 23));
    QCOMPARE(dialog.GetConfirmButton()->text(), SharedText::Confirm());
    // Unlike in the settings and options dialogs, the button is the default one here, so Enter
    // confirms wherever the key arrives in the dialog.
    QVERIFY(dialog.GetConfirmButton()->isDefault());
}

void TestOptionsAndAbout::aboutPaintsBesideTheIcon()
{
    CDlgAbout dialog;
    const QImage image = dialog.grab().toImage();
    // The dark blue product name starts 100 pixels in, clear of the icon.
    QVERIFY(CountPixels(image, QRect(100, 6, 300, 24), DarkBlue) > 0);
    // The strip from x = 55 to 99 lies between the icon, which ends before x = 54, and the text,
    // so nothing may be painted in it.
    QCOMPARE(CountPixels(image, QRect(55, 0, 45, 60), DarkBlue), 0);
    // Below y = 30 there is no dark blue at all, which confines the product name to the top lines.
    QCOMPARE(CountPixels(image, QRect(55, 30, 345, 130), DarkBlue), 0);
    // The version and rights lines: black text below it, right of the icon.
    QVERIFY(CountPixels(image, QRect(100, 25, 300, 27), qRgb(0, 0, 0)) > 0);
    // The same strip beside the version and rights lines: black would mean that the text starts
    // too far left.
    QCOMPARE(CountPixels(image, QRect(55, 25, 45, 27), qRgb(0, 0, 0)), 0);
}

void TestOptionsAndAbout::aboutLinkOpensMail()
{
    QList<QUrl> opened;
    // Takes the place of the real opener, so no mail program starts and the requested address can
    // be compared. The list is captured by reference and filled by the click.
    CDlgAbout::SetUrlOpener([&opened](const QUrl& url) {
        opened.append(url);
        return false;
    });
    CDlgAbout dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A point to the left of the link and above it, to show that only the link reacts and not the
    // whole dialog.
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(60, 80));
    QVERIFY(opened.isEmpty());
    QTest::mouseClick(dialog.GetLinkLabel(), Qt::LeftButton, {}, QPoint(10, 7));
    QCOMPARE(opened, QList<QUrl>{QUrl("mailto:quillon@example.org")});
    // Following the link does not end the dialog, even though the opener answered false.
    QVERIFY(dialog.isVisible());
}

void TestOptionsAndAbout::aboutEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("confirm") << "confirm" << int(QDialog::Accepted);
    // The key is sent to the dialog and not to a button, so this depends on the confirm button
    // being the default one.
    QTest::newRow("Enter") << "return" << int(QDialog::Accepted);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    QTest::newRow("close box") << "close" << int(QDialog::Rejected);
}

void TestOptionsAndAbout::aboutEnds()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    CDlgAbout dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (how == "confirm")
        QTest::mouseClick(dialog.GetConfirmButton(), Qt::LeftButton);
    else if (how == "return")
        QTest::keyClick(&dialog, Qt::Key_Return);
    else if (how == "escape")
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
}

// Notes each message box and answers it, leaving other dialogs alone.
class CMessageBoxAnswerer : public QObject
{
public:
    // Installed on the application, the filter sees events for other objects too, and so needs no
    // pointer to a box that does not exist yet. Qt removes it when this object is destroyed.
    CMessageBoxAnswerer() { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        // Acts when the box is shown, by which time its title and text are set.
        if (box && event->type() == QEvent::Show) {
            MessageBoxes << box->windowTitle() + QStringLiteral("|") + box->text();
            // Answered on the next turn of the event loop, once the box has finished showing and
            // is waiting for its answer. With box as the context, the call is dropped if the box
            // is gone by then.
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        }
        // Lets the event through; filtering it out would keep the box from appearing.
        return false;
    }

    // One entry for each box shown, as title and text joined by "|", in order of appearance.
    QStringList MessageBoxes;
};

class TestCommandDialog : public QObject
{
    Q_OBJECT

private slots:
    void refusedWhenSaved_data();
    void refusedWhenSaved();
    void keysAndNames();
};

void TestCommandDialog::refusedWhenSaved_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    // Ending and encoding are passed as int and turned back into their enums by the test.
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("refusal");  // empty: kept
    const int latin1 = int(TextEncoding::Latin1);
    const int cr = int(LineEnding::Cr);
    const int none = int(LineEnding::None);
    QTest::newRow("text") << "AT+CSQ" << false << cr << latin1 << "";
    // Blank, comma and tab are all accepted between bytes, and so are lower-case digits.
    QTest::newRow("hex") << "01 03,00\t0a" << true << none << latin1 << "";
    // The last group has one digit where a byte needs two.
    QTest::newRow("hex lone digit") << "FF 0" << true << none << latin1 << "只有一位";
    QTest::newRow("hex bad digit") << "0A GG" << true << cr << latin1 << "不是十六进制数字";
    QTest::newRow("character Latin-1 lacks") << "温度?" << false << cr << latin1 << "不是单字节字符";
    // The text that Latin-1 refuses is accepted here, so the check depends on the encoding given
    // to the dialog.
    QTest::newRow("same in UTF-8") << "温度?" << false << cr << int(TextEncoding::Utf8) << "";
    // An empty text is allowed as long as an ending remains to be sent; the next row takes that
    // away as well.
    QTest::newRow("only an ending") << "" << false << cr << latin1 << "";
    QTest::newRow("nothing at all") << "" << false << none << latin1 << "没有要发送的内容";
    // In hex the blanks only separate bytes, so without an ending nothing is left to send.
    QTest::newRow("hex of blanks only") << "  " << true << none << latin1 << "没有要发送的内容";
}

void TestCommandDialog::refusedWhenSaved()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(int, ending);
    QFETCH(int, encoding);
    QFETCH(QString, refusal);
    // Has to exist before the click, as a refusal brings up a box that blocks until it is
    // answered.
    CMessageBoxAnswerer watcher;
    SavedCommand command;
    command.Name = QStringLiteral("名称");
    CDlgCommand dialog(command, TextEncoding(encoding), true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.GetTextEdit()->setText(text);
    dialog.GetHexCheck()->setChecked(hex);
    // The ending is looked up by the value stored with each entry, so the row does not depend on
    // the order of the list.
    dialog.GetEndingList()->setCurrentIndex(dialog.GetEndingList()->findData(ending));
    dialog.GetDelayBox()->setValue(250);
    QTest::mouseClick(dialog.GetConfirmButton(), Qt::LeftButton);
    if (refusal.isEmpty()) {
        QVERIFY(watcher.MessageBoxes.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const SavedCommand kept = dialog.GetCommand();
        QCOMPARE(kept.Name, QStringLiteral("名称"));
        // The command keeps the text exactly as typed: the hex row still has its comma and tab.
        QCOMPARE(kept.Text, text);
        QCOMPARE(kept.Hex, hex);
        QCOMPARE(int(kept.Ending), ending);
        QCOMPARE(kept.Delay, 250);
    } else {
        // Told why, and nothing typed is lost.
        QCOMPARE(watcher.MessageBoxes.size(), 1);
        QVERIFY2(watcher.MessageBoxes.front().contains(refusal), qPrintable(watcher.MessageBoxes.front()));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.GetTextEdit()->text(), text);
        // Back in the text, ready to be corrected. Asking the dialog instead of the application
        // makes the check independent of which window is active.
        QCOMPARE(dialog.focusWidget(), dialog.GetTextEdit());
    }
}

void TestCommandDialog::keysAndNames()
{
    // Starts in the text; Tab walks the form in order; every control has a
    // name for screen readers;
    // Enter anywhere but on Cancel saves, Escape leaves.
    SavedCommand command;
    command.Text = QStringLiteral("ATI");
    command.Ending = LineEnding::CrLf;
    CDlgCommand dialog(command, TextEncoding::Latin1, false);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("编辑命令"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.GetTextEdit());
    QCOMPARE(dialog.GetEndingList()->currentText(), QStringLiteral("CR+LF"));
    // Visits all descendants but checks only those that Tab can reach and that are shown with the
    // dialog.
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        // A spin box's own line edit is read as the spin box.
        if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(&dialog)
            || qobject_cast<QAbstractSpinBox*>(control->parentWidget()))
            continue;
        // Null if the control has no accessible interface; the check then fails and prints the
        // control's class name.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(face && !face->text(QAccessible::Name).isEmpty(), control->metaObject()->className());
    }
    QTest::keyClick(dialog.GetTextEdit(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.GetHexCheck());
    QTest::keyClick(dialog.GetHexCheck(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.GetEndingList());
    // One entry up from CR+LF is LF, so the result below shows both the choice and that Return
    // saved it.
    QTest::keyClick(dialog.GetEndingList(), Qt::Key_Up);
    QTest::keyClick(dialog.GetEndingList(), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.GetCommand().Ending, LineEnding::Lf);

    // A fresh dialog for Escape, since the first has already ended.
    CDlgCommand cancelled(command, TextEncoding::Latin1, false);
    cancelled.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cancelled));
    QTest::keyClick(cancelled.GetTextEdit(), Qt::Key_Escape);
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

// Two of the classes take the shared services in their constructor and two take nothing;
// RunWithServices accepts both kinds. The moc output is included below because the Q_OBJECT
// classes are defined in this source and not in a header.
int main(int argc, char** argv)
{
    return RunWithServices<TestSeparatorComboBox, TestCommSettingDialog, TestOptionsAndAbout, TestCommandDialog>(argc,
                                                                                                                 argv);
}

#include "test_dialogs.moc"
