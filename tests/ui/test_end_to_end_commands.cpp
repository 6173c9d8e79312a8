// The command list and the periodic send in the whole program, its port on a
// pty whose far end the test plays: editing the list, sending one command by
// double-click, Enter and Ctrl+N, sending the ticked ones in order, the port
// closing under a sequence and a periodic send, and the list and its panel
// kept at exit.
#include "CDialogWatcher.h"
#include "CPtyPeer.h"
#include "UiTestSupport.h"

#include "app/CMainFrame.h"
#include "app/CQuillonApp.h"
#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "dialogs/CDlgCommand.h"
#include "serial/CCommLink.h"
#include "view/CCommandPanel.h"
#include "view/CCommandSequence.h"
#include "view/CEditEx.h"
#include "view/CPeriodicSend.h"
#include "view/CQuillonView.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace
{
// Hands each command editor that shows to a handler, before the dialog
// watcher (which would reject it) sees it.
class CEditorWatcher : public QObject
{
public:
    CEditorWatcher() { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<CDlgCommand*>(watched);
        if (!dialog || event->type() != QEvent::Show)
            return false;
        ++Shown;
        QTimer::singleShot(0, dialog, [this, dialog] {
            if (Handle)
                Handle(dialog);
            else
                dialog->reject();
        });
        return true;
    }

    std::function<void(CDlgCommand*)> Handle;
    int Shown = 0;
};

const QString CommandsXml = QStringLiteral(
    "<Commands Shown=\"True\" Side=\"Left\" Size=\"300\">"
    "<Item Name=\"信号\" Text=\"AT+CSQ\" Ending=\"CR\" Delay=\"50\"/>"
    "<Item Text=\"ATI\" Ending=\"CR\" Delay=\"80\"/>"
    "<Item Name=\"寄存器\" Text=\"01 03 00 0A\" Hex=\"True\" Ending=\"None\" Delay=\"0\" Ticked=\"False\"/>"
    "<Item Name=\"厂商\" Text=\"AT+CGMI\" Ending=\"CRLF\" Delay=\"30\"/>"
    "</Commands>");

QStringList Texts(const CCommandList& list)
{
    QStringList texts;
    for (const SavedCommand& command : list.GetCommands())
        texts << command.Text;
    return texts;
}
}  // namespace

class TestCommands : public QObject
{
    Q_OBJECT

public:
    TestCommands(CQuillonApp& app, CPtyPeer& farEnd, CDialogWatcher& watcher, QString configPath)
        : App(app)
        , Far(farEnd)
        , Seen(watcher)
        , ConfigPath(std::move(configPath))
    {}

private slots:
    void initTestCase();
    void panelShowsTheListWhereTheSettingsSay();
    void editingKeepsTheListAndRefusesBadHexWhenSaved();
    void oneCommandGoesOutByDoubleClickEnterAndCtrlN();
    void sequenceSendsTheTickedInOrderAfterTheirDelays();
    void closingThePortEndsSequenceAndPeriodicSend();
    void exitKeepsTheListAndWhereItsPanelStood();

private:
    CCommandList& List() { return App.GetConfig()->GetCommandList(); }
    void ClickRow(int row);

    CQuillonApp& App;
    CPtyPeer& Far;
    CDialogWatcher& Seen;
    QString ConfigPath;
    CEditorWatcher Editors;
    CMainFrame* Frame = nullptr;
    CQuillonView* View = nullptr;
    CCommandPanel* Panel = nullptr;
    QDockWidget* Dock = nullptr;
    QTableWidget* Table = nullptr;
};

void TestCommands::initTestCase()
{
    Frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(Frame);
    View = Frame->GetView();
    Dock = Frame->GetCommandDock();
    QVERIFY(View && Dock);
    Panel = qobject_cast<CCommandPanel*>(Dock->widget());
    QVERIFY(Panel);
    Table = Panel->GetTable();
    QTRY_VERIFY_WITH_TIMEOUT(App.GetCommLink()->IsOpen(), 20000);
    Frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame));
}

void TestCommands::ClickRow(int row)
{
    Table->setFocus();
    Table->selectRow(row);
}

void TestCommands::panelShowsTheListWhereTheSettingsSay()
{
    QVERIFY(Dock->isVisible());
    QCOMPARE(Frame->dockWidgetArea(Dock), Qt::LeftDockWidgetArea);
    QVERIFY(std::abs(Dock->width() - 300) <= 10);
    QVERIFY(!(Dock->features() & QDockWidget::DockWidgetFloatable));
    QAction* menuItem = Frame->GetAction(CMainFrame::ID_VIEW_COMMAND_LIST);
    QVERIFY(menuItem->isEnabled() && menuItem->isChecked());

    QCOMPARE(Table->rowCount(), 4);
    QCOMPARE(Table->item(0, CCommandPanel::ColumnKey)->text(), QStringLiteral("Ctrl+1"));
    QCOMPARE(Table->item(3, CCommandPanel::ColumnKey)->text(), QStringLiteral("Ctrl+4"));
    QCOMPARE(Table->item(2, CCommandPanel::ColumnKey)->checkState(), Qt::Unchecked);
    QCOMPARE(Table->item(1, CCommandPanel::ColumnKey)->checkState(), Qt::Checked);
    QCOMPARE(Table->item(2, CCommandPanel::ColumnName)->text(), QStringLiteral("寄存器"));
    QCOMPARE(Table->item(2, CCommandPanel::ColumnHex)->text(), QStringLiteral("HEX"));
    QCOMPARE(Table->item(3, CCommandPanel::ColumnEnding)->text(), QStringLiteral("CR+LF"));

    // Every control is in the tab chain and has a name for screen readers.
    const QList<QWidget*> controls = Panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        if (qobject_cast<QAbstractButton*>(control) || control == Table) {
            QVERIFY2(control->focusPolicy() & Qt::TabFocus, qPrintable(control->objectName()));
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            QVERIFY(face && !face->text(QAccessible::Name).isEmpty());
        }
    }

    // The menu item hides the panel and shows it again with the focus in it.
    menuItem->trigger();
    QVERIFY(Dock->isHidden());
    QVERIFY(!menuItem->isChecked());
    menuItem->trigger();
    QVERIFY(Dock->isVisible());
    QVERIFY(menuItem->isChecked());
    QTRY_VERIFY(Table->hasFocus());
}

void TestCommands::editingKeepsTheListAndRefusesBadHexWhenSaved()
{
    // Added after the selected row: a hex command whose digits do not make
    // bytes is refused with the reason and the editor stays open; corrected,
    // it is kept.
    ClickRow(1);
    int attempts = 0;
    Editors.Handle = [&](CDlgCommand* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("添加命令"));
        dialog->GetNameEdit()->setText(QStringLiteral("复位"));
        dialog->GetTextEdit()->setText(QStringLiteral("FF 0"));
        dialog->GetHexCheck()->setChecked(true);
        dialog->GetEndingList()->setCurrentIndex(0);
        dialog->GetDelayBox()->setValue(20);
        QTest::mouseClick(dialog->GetConfirmButton(), Qt::LeftButton);
        ++attempts;
        QVERIFY(dialog->isVisible());
        dialog->GetTextEdit()->setText(QStringLiteral("FF 00"));
        QTest::keyClick(dialog->GetTextEdit(), Qt::Key_Return);
        ++attempts;
    };
    const int boxes = int(Seen.MessageBoxes.size());
    QTest::mouseClick(Panel->GetButton(QStringLiteral("添加")), Qt::LeftButton);
    QCOMPARE(attempts, 2);
    QCOMPARE(Seen.MessageBoxes.size(), boxes + 1);
    QVERIFY(Seen.MessageBoxes.last().contains(QStringLiteral("无法保存命令")));
    QCOMPARE(Texts(List()), (QStringList{"AT+CSQ", "ATI", "FF 00", "01 03 00 0A", "AT+CGMI"}));
    const SavedCommand added = List().GetCommands()[2];
    QCOMPARE(added.Name, QStringLiteral("复位"));
    QVERIFY(added.Hex && added.Ticked);
    QCOMPARE(added.Ending, LineEnding::None);
    QCOMPARE(added.Delay, 20);
    QCOMPARE(Table->rowCount(), 5);
    QCOMPARE(Table->currentRow(), 2);

    // Edited, moved down past the register command and back up; a cancelled
    // edit changes nothing.
    Editors.Handle = [](CDlgCommand* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("编辑命令"));
        QCOMPARE(dialog->GetTextEdit()->text(), QStringLiteral("FF 00"));
        dialog->GetTextEdit()->setText(QStringLiteral("FF 01"));
        QTest::mouseClick(dialog->GetConfirmButton(), Qt::LeftButton);
    };
    QTest::mouseClick(Panel->GetButton(QStringLiteral("编辑")), Qt::LeftButton);
    QCOMPARE(List().GetCommands()[2].Text, QStringLiteral("FF 01"));
    Editors.Handle = [](CDlgCommand* dialog) {
        dialog->GetTextEdit()->setText(QStringLiteral("lost"));
        QTest::mouseClick(dialog->GetCancelButton(), Qt::LeftButton);
    };
    QTest::mouseClick(Panel->GetButton(QStringLiteral("编辑")), Qt::LeftButton);
    QCOMPARE(List().GetCommands()[2].Text, QStringLiteral("FF 01"));
    QTest::mouseClick(Panel->GetButton(QStringLiteral("下移")), Qt::LeftButton);
    QCOMPARE(Texts(List()), (QStringList{"AT+CSQ", "ATI", "01 03 00 0A", "FF 01", "AT+CGMI"}));
    QCOMPARE(Table->item(3, CCommandPanel::ColumnKey)->text(), QStringLiteral("Ctrl+4"));
    QTest::mouseClick(Panel->GetButton(QStringLiteral("上移")), Qt::LeftButton);
    QCOMPARE(Texts(List()), (QStringList{"AT+CSQ", "ATI", "FF 01", "01 03 00 0A", "AT+CGMI"}));

    // The tick decides whether it takes part in a sequence; Space on the row
    // sets it, whichever cell is current.
    Table->setCurrentCell(2, CCommandPanel::ColumnText);
    QTest::keyClick(Table, Qt::Key_Space);
    QCOMPARE(Table->item(2, CCommandPanel::ColumnKey)->checkState(), Qt::Unchecked);
    QVERIFY(!List().GetCommands()[2].Ticked);
    QTest::keyClick(Table, Qt::Key_Space);
    QVERIFY(List().GetCommands()[2].Ticked);
    Table->item(2, CCommandPanel::ColumnKey)->setCheckState(Qt::Unchecked);
    QVERIFY(!List().GetCommands()[2].Ticked);

    // Deleted once the user agrees (the watcher answers OK).
    QTest::mouseClick(Panel->GetButton(QStringLiteral("删除")), Qt::LeftButton);
    QVERIFY(Seen.MessageBoxes.last().contains(QStringLiteral("删除命令“复位”？")));
    QCOMPARE(Texts(List()), (QStringList{"AT+CSQ", "ATI", "01 03 00 0A", "AT+CGMI"}));
    QCOMPARE(Table->rowCount(), 4);
    Editors.Handle = nullptr;
}

void TestCommands::oneCommandGoesOutByDoubleClickEnterAndCtrlN()
{
    Far.ReadAvailable();
    // A double-click on a row, Enter on the selected row, and Ctrl+N, also
    // with the focus in the send line and the panel hidden; each through the
    // send queue, in order.
    const QRect cell = Table->visualRect(Table->model()->index(1, CCommandPanel::ColumnText));
    // As a real double-click comes: a click, then the double-click (which
    // QTest sends on its own).
    QTest::mouseClick(Table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(Table->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(Far.Read(4), QByteArray("ATI\r"));
    ClickRow(2);
    QTest::keyClick(Table, Qt::Key_Return);
    QCOMPARE(Far.Read(4), QByteArray("\x01\x03\x00\x0A", 4));

    // Window-wide keys: the main window is the active one again once the
    // dialogs above have gone, as a window manager makes it.
    Frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame));
    View->GetSendEdit()->setFocus();
    QTest::keyClick(View->GetSendEdit(), Qt::Key_4, Qt::ControlModifier);
    View->GetReceivePane()->setFocus();
    QTest::keyClick(View->GetReceivePane(), Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(Far.Read(16), QByteArray("AT+CGMI\r\nAT+CSQ\r"));
    Frame->GetAction(CMainFrame::ID_VIEW_COMMAND_LIST)->trigger();
    QVERIFY(Dock->isHidden());
    View->GetSendEdit()->setFocus();
    QTest::keyClick(View->GetSendEdit(), Qt::Key_2, Qt::ControlModifier);
    // No ninth command: nothing.
    QTest::keyClick(View->GetSendEdit(), Qt::Key_9, Qt::ControlModifier);
    QCOMPARE(Far.Read(4), QByteArray("ATI\r"));
    QTest::qWait(200);
    QVERIFY(Far.ReadAvailable().isEmpty());
    QVERIFY(View->GetSendQueue().IsEmpty());
    Frame->GetAction(CMainFrame::ID_VIEW_COMMAND_LIST)->trigger();
    QVERIFY(Dock->isVisible());
}

void TestCommands::sequenceSendsTheTickedInOrderAfterTheirDelays()
{
    Far.ReadAvailable();
    // Once through: the ticked ones, in order, each no sooner than its delay
    // after the one before.
    const QByteArray round("AT+CSQ\rATI\rAT+CGMI\r\n");
    QPushButton* start = Panel->GetButton(QStringLiteral("按顺序发送"));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(Panel->IsSequenceRunning());
    QVERIFY(Panel->GetButton(QStringLiteral("停止")));
    QByteArray got;
    qint64 lastArrived = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QByteArray more = Far.ReadAvailable();
            if (!more.isEmpty())
                lastArrived = clock.elapsed();
            got += more;
            return got.size() >= round.size();
        },
        20000));
    QCOMPARE(got, round);
    QVERIFY2(lastArrived >= 50 + 80 + 30, qPrintable(QString::number(lastArrived)));
    QTRY_VERIFY(!Panel->IsSequenceRunning());
    QCOMPARE(Panel->GetStatusLabel()->text(), QStringLiteral("按顺序发送已完成"));
    QVERIFY(Panel->GetButton(QStringLiteral("按顺序发送")));

    // Round and round until stopped; it stops between two commands.
    Panel->GetLoopCheck()->setChecked(true);
    QVERIFY(List().Loop);
    QTest::mouseClick(start, Qt::LeftButton);
    got.clear();
    QVERIFY(QTest::qWaitFor(
        [&] {
            got += Far.ReadAvailable();
            return got.size() >= 3 * round.size();
        },
        20000));
    QTest::mouseClick(Panel->GetButton(QStringLiteral("停止")), Qt::LeftButton);
    QVERIFY(!Panel->IsSequenceRunning());
    QCOMPARE(Panel->GetStatusLabel()->text(), QStringLiteral("按顺序发送已停止"));
    QTest::qWait(200);
    got += Far.ReadAvailable();
    QVERIFY2(round.repeated(got.size() / round.size() + 1).startsWith(got), got.constData());

    // With nothing ticked there is nothing to send, and the user is told.
    for (int row = 0; row < Table->rowCount(); ++row)
        Table->item(row, CCommandPanel::ColumnKey)->setCheckState(Qt::Unchecked);
    const int boxes = int(Seen.MessageBoxes.size());
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!Panel->IsSequenceRunning());
    QCOMPARE(Seen.MessageBoxes.size(), boxes + 1);
    for (int row : {0, 1, 3})
        Table->item(row, CCommandPanel::ColumnKey)->setCheckState(Qt::Checked);
}

void TestCommands::closingThePortEndsSequenceAndPeriodicSend()
{
    auto* periodic = qobject_cast<QCheckBox*>(View->GetDlgItem(CQuillonView::IdPeriodicCheck));
    qobject_cast<QSpinBox*>(View->GetDlgItem(CQuillonView::IdPeriodicPeriod))->setValue(50);
    View->GetSendEdit()->setText(QStringLiteral("tick"));
    QVERIFY(periodic->isEnabled());
    periodic->click();
    QVERIFY(periodic->isChecked());
    QTest::mouseClick(Panel->GetButton(QStringLiteral("按顺序发送")), Qt::LeftButton);
    QVERIFY(Panel->IsSequenceRunning());

    // Closed on request (as from the settings dialog, which then opens and
    // which the watcher closes).
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 0);
    QTRY_VERIFY(!App.GetCommLink()->IsOpen());
    QTRY_VERIFY(!periodic->isChecked());
    QVERIFY(!periodic->isEnabled());
    QVERIFY(!View->GetPeriodicSend().IsRunning());
    QVERIFY(!Panel->IsSequenceRunning());
    QCOMPARE(Panel->GetStatusLabel()->text(), QStringLiteral("串口已关闭，按顺序发送已停止"));

    // While closed, a command asks for the port to be opened instead.
    // The offscreen platform does not always hand activation back once the
    // settings dialog that the close opened has gone.
    Frame->activateWindow();
    if (!QTest::qWaitForWindowActive(Frame, 1000))
        QApplication::setActiveWindow(Frame);
    QVERIFY(QTest::qWaitForWindowActive(Frame));
    Seen.OpenCloseRequests.clear();
    QTest::keyClick(View->GetSendEdit(), Qt::Key_1, Qt::ControlModifier);
    Settle(Frame);
    QCOMPARE(Seen.OpenCloseRequests, QList<qintptr>{1});
    QTRY_VERIFY(App.GetCommLink()->IsOpen());
    QTRY_VERIFY(periodic->isEnabled());
    QVERIFY(!periodic->isChecked());
}

void TestCommands::exitKeepsTheListAndWhereItsPanelStood()
{
    Frame->addDockWidget(Qt::BottomDockWidgetArea, Dock);
    Frame->resizeDocks({Dock}, {150}, Qt::Vertical);
    Settle(Frame);
    const int height = Dock->height();
    Frame->close();
    App.ExitInstance();

    QFile file(ConfigPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QVERIFY(document.setContent(&file));
    const QDomElement commands = document.documentElement().firstChildElement(QStringLiteral("Commands"));
    QCOMPARE(commands.attribute(QStringLiteral("Shown")), QStringLiteral("True"));
    QCOMPARE(commands.attribute(QStringLiteral("Side")), QStringLiteral("Bottom"));
    QCOMPARE(commands.attribute(QStringLiteral("Size")).toInt(), height);
    QCOMPARE(commands.attribute(QStringLiteral("Loop")), QStringLiteral("True"));
    QStringList texts;
    for (QDomElement item = commands.firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
        texts << item.attribute(QStringLiteral("Text"));
    QCOMPARE(texts, (QStringList{"AT+CSQ", "ATI", "01 03 00 0A", "AT+CGMI"}));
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
    config.replace(QStringLiteral("</Application>"), CommandsXml + QStringLiteral("</Application>"));
    return RunWholeProgram(argc, argv, folder.path(), config, [&](CQuillonApp& app, CDialogWatcher& watcher) {
        TestCommands test(app, farEnd, watcher, folder.path() + QStringLiteral("/config.xml"));
        return QTest::qExec(&test, argc, argv);
    });
}

#include "test_end_to_end_commands.moc"
