// The language of the program's texts chosen in the running program:
// 视图 > 界面语言 / Language turns every text of the main window, its menus,
// status bar, panels and open windows to English at once and back again,
// dialogs opened meanwhile come up in it, Qt's own texts follow, and the
// choice is kept in config.xml. Built a second time to start from a settings
// file that already says English.
#include "CDialogWatcher.h"
#include "CPtyPeer.h"
#include "UiTestSupport.h"

#include "app/CLivePlot.h"
#include "app/CMainFrame.h"
#include "app/CQtTranslations.h"
#include "app/CQuillonApp.h"
#include "app/CUiLanguage.h"
#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "dialogs/CDlgCommSetting.h"
#include "plot/CPlotWindow.h"
#include "view/CQuillonView.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace
{
// Every text a user can see or hear of widget and its children, each with
// where it is, in a fixed order.
QStringList WidgetTexts(const QWidget* root)
{
    // Entries take the form "class/objectName what=text"; the settings dialog, which has no object
    // name, gives "CDlgCommSetting/ title=Port Settings".
    QStringList texts;
    // The root is put in by hand because findChildren() returns only its descendants.
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        const QString where = QString::fromLatin1(widget->metaObject()->className()) + u'/' + widget->objectName();
        // Empty texts are dropped, so a text that is there in one language and empty in the other
        // makes the two lists differ in length. The tests that compare sizes rely on this.
        auto add = [&](const char* what, const QString& text) {
            if (!text.isEmpty())
                texts.append(where + u' ' + QLatin1String(what) + u'=' + text);
        };
        add("tip", widget->toolTip());
        add("name", widget->accessibleName());
        add("description", widget->accessibleDescription());
        // Titles are taken from windows only. A docked panel is not a window, so its title is not
        // gathered here and the test of all texts checks that of the command dock by itself.
        if (widget->isWindow())
            add("title", widget->windowTitle());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            add("text", button->text());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add("text", label->text());
        if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            add("title", group->title());
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            add("placeholder", edit->placeholderText());
        if (const auto* spin = qobject_cast<const QSpinBox*>(widget))
            add("suffix", spin->suffix());
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                add("item", combo->itemText(i));
        }
        if (const auto* table = qobject_cast<const QTableWidget*>(widget)) {
            // Columns need a header item each, as the item is read without a null test; a cell may
            // have none and then adds nothing.
            for (int column = 0; column < table->columnCount(); ++column)
                add("header", table->horizontalHeaderItem(column)->text());
            for (int row = 0; row < table->rowCount(); ++row) {
                for (int column = 0; column < table->columnCount(); ++column)
                    add("cell", table->item(row, column) ? table->item(row, column)->text() : QString());
            }
        }
    }
    return texts;
}

// The texts of the frame's commands and menus.
QStringList ActionTexts(const CMainFrame& frame)
{
    QStringList texts;
    // The search goes down the whole object tree, so it also finds actions owned by menus and
    // panels of the frame. Unlike widget texts, an action without text keeps its entry.
    for (const QAction* action : frame.findChildren<QAction*>()) {
        if (action->isSeparator())
            continue;
        // The three texts are filled in by one arg() call, so a "%1" inside an action's own text
        // is not taken for a placeholder.
        texts.append(QStringLiteral("%1|%2|%3").arg(action->text(), action->statusTip(), action->toolTip()));
    }
    return texts;
}

QStringList MenuTitles(const CMainFrame& frame)
{
    QStringList titles;
    for (const QAction* action : frame.menuBar()->actions())
        titles.append(action->text());
    return titles;
}

// Those of texts that hold Chinese, but for the language menu, which reads
// the same in either language.
QStringList Chinese(const QStringList& texts)
{
    // The ranges are CJK punctuation, the common ideographs and the full-width forms, so an
    // otherwise English text that kept a full-width colon or bracket is found too.
    static const QRegularExpression han(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    QStringList found;
    for (const QString& text : texts) {
        // The two names are cut out of a copy, so that an entry reported as Chinese still shows
        // its whole text and where it was found.
        QString rest = text;
        rest.remove(QStringLiteral("界面语言 / Language")).remove(QStringLiteral("简体中文"));
        if (rest.contains(han))
            found.append(text);
    }
    return found;
}

QString OkButtonText()
{
    // The box is never shown. Its button gets its text as it is made, so a new box at each call
    // tells which of Qt's translations is in force now.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok);
    return box.button(QMessageBox::Ok)->text();
}
}  // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

public:
    // The program and the watcher are only borrowed and must outlive the test object.
    TestLanguage(CQuillonApp& app, CDialogWatcher& watcher, QString folder)
        : App(app)
        , Watcher(watcher)
        , Folder(std::move(folder))
    {}

private slots:
    void initTestCase();
#ifdef QUILLON_START_IN_ENGLISH
    void startsInTheLanguageOfItsSettings();
#else
    // The cases run in this order on one running program, so those that change the language go
    // back to Chinese at their end, and the one that closes the port opens it again for the next.
    void startsInChineseWithoutALanguageInItsSettings();
    void everyTextFollowsTheChoiceAndComesBackTheSame();
    void aDialogOpenedAfterTheChoiceIsInItsLanguage();
    void whyThePortIsClosedIsSaidAgain();
    void theChoiceIsSavedOnlyWhenNotChinese();
#endif

private:
    void Choose(int command);
    // Opens the settings dialog and reads its texts as it shows.
    QStringList CommSettingDialogTexts();
    QStringList AllTexts() const;

    CQuillonApp& App;
    CDialogWatcher& Watcher;
    QString Folder;
    // Null until initTestCase() finds it; the test does not own it.
    CMainFrame* Frame = nullptr;
};

void TestLanguage::initTestCase()
{
    Frame = qobject_cast<CMainFrame*>(App.GetMainWnd());
    QVERIFY(Frame);
    // The later cases count on an open port: the status text has to end in "Connected". If this
    // times out, QTest runs none of them.
    QTRY_VERIFY_WITH_TIMEOUT(App.GetCommLink()->IsOpen(), 20000);
    Settle(Frame);
}

// Works the menu item as a user would. A failed QVERIFY here leaves only this helper: the failure
// is recorded, but the calling case goes on with its next line.
void TestLanguage::Choose(int command)
{
    QAction* item = Frame->GetAction(command);
    QVERIFY(item && item->isCheckable());
    item->trigger();
    Settle(Frame);
    QVERIFY(item->isChecked());
}

QStringList TestLanguage::CommSettingDialogTexts()
{
    QStringList texts;
    bool shown = false;
    // The handler writes to locals of this method, so it must be taken off the watcher before
    // returning. The reject waits for the next turn of the event loop, after the handler is done,
    // and is dropped if the dialog is gone by then.
    Watcher.OnShown = [&](CDlgCommSetting* dialog) {
        texts = WidgetTexts(dialog);
        shown = true;
        QTimer::singleShot(0, dialog, &QDialog::reject);
    };
    Frame->GetAction(CMainFrame::ID_COMM_SETTING)->trigger();
    // On a timeout the QTRY macros do a plain return, which a method returning a list cannot hold.
    // The lambda takes that return, so the handler is still removed below and the texts come back
    // empty.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(shown, 20000); }();
    Watcher.OnShown = nullptr;
    Settle(Frame);
    return texts;
}

QStringList TestLanguage::AllTexts() const
{
    // Hidden widgets of the frame are included, but other windows only while visible. A visible
    // window that is also a child of the frame is listed twice, which does no harm as the lists
    // are compared only with others made the same way.
    QStringList texts = WidgetTexts(Frame) + ActionTexts(*Frame);
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != Frame && window->isVisible())
            texts += WidgetTexts(window);
    }
    return texts;
}

#ifdef QUILLON_START_IN_ENGLISH
void TestLanguage::startsInTheLanguageOfItsSettings()
{
    QCOMPARE(App.GetUiLanguage().GetLanguage(), UiLanguage::English);
    QCOMPARE(MenuTitles(*Frame), (QStringList{"&File", "&Edit", "&View", "&Tools", "&Help"}));
    QVERIFY(Frame->GetAction(CMainFrame::ID_VIEW_LANGUAGE_ENGLISH)->isChecked());
    // Only the end is compared, since the text starts with the port and its settings, and the
    // pty's path differs from run to run.
    QVERIFY(Frame->GetStatusText().endsWith(QStringLiteral("  Connected")));
    QCOMPARE(Frame->GetIdleText(), QStringLiteral("Ready"));
    QCOMPARE(Chinese(AllTexts()), QStringList());
    QCOMPARE(App.GetQtTranslations().GetLanguage(), QStringLiteral("en"));
    QCOMPARE(OkButtonText(), QStringLiteral("OK"));

    // Here Chinese was not the language at the start, so its texts have to come up without having
    // been shown before.
    Choose(CMainFrame::ID_VIEW_LANGUAGE_CHINESE);
    QCOMPARE(MenuTitles(*Frame), (QStringList{"文件(&F)", "编辑(&E)", "视图(&V)", "工具(&T)", "帮助(&H)"}));
    QCOMPARE(Frame->GetIdleText(), QStringLiteral("就绪"));
}
#else
void TestLanguage::startsInChineseWithoutALanguageInItsSettings()
{
    // The settings file of this build names no language, which has to mean Chinese. The case on
    // saving relies on the same rule.
    QCOMPARE(App.GetUiLanguage().GetLanguage(), UiLanguage::Chinese);
    QCOMPARE(MenuTitles(*Frame), (QStringList{"文件(&F)", "编辑(&E)", "视图(&V)", "工具(&T)", "帮助(&H)"}));
    QAction* chinese = Frame->GetAction(CMainFrame::ID_VIEW_LANGUAGE_CHINESE);
    QAction* english = Frame->GetAction(CMainFrame::ID_VIEW_LANGUAGE_ENGLISH);
    QVERIFY(chinese && english);
    // Both languages are listed under their own names, so a user can find theirs whatever the
    // menus are in.
    QCOMPARE(chinese->text(), QStringLiteral("简体中文"));
    QCOMPARE(english->text(), QStringLiteral("English"));
    QVERIFY(chinese->isChecked() && !english->isChecked());
    // In the View menu, under its own title in both languages.
    const QMenu* languages = nullptr;
    // The menu is found by the action it holds and not by its title, so that the title can be
    // checked on its own afterwards.
    for (const QMenu* menu : Frame->findChildren<QMenu*>()) {
        if (menu->actions().contains(english))
            languages = menu;
    }
    QVERIFY(languages);
    QCOMPARE(languages->title(), QStringLiteral("界面语言 / Language"));
    QCOMPARE(App.GetQtTranslations().GetLanguage(), CQtTranslations::Chinese);
}

void TestLanguage::everyTextFollowsTheChoiceAndComesBackTheSame()
{
    // A window of its own, open as the language changes.
    Frame->GetAction(CMainFrame::ID_VIEW_PLOT)->trigger();
    CPlotWindow* plot = Frame->GetLivePlot().GetWindow();
    QVERIFY(plot && plot->isVisible());
    // The find bar is opened before the first list is taken and closed after the last, so that the
    // lists describe the same widgets.
    Frame->GetView()->OnEditFind();
    Settle(Frame);
    const QStringList chinese = AllTexts();
    // Guards against a nearly empty list, with which the comparisons below would pass without
    // proving much.
    QVERIFY(chinese.size() > 100);
    QCOMPARE(plot->windowTitle(), QStringLiteral("实时曲线"));

    Choose(CMainFrame::ID_VIEW_LANGUAGE_ENGLISH);
    QCOMPARE(App.GetUiLanguage().GetLanguage(), UiLanguage::English);
    QCOMPARE(MenuTitles(*Frame), (QStringList{"&File", "&Edit", "&View", "&Tools", "&Help"}));
    // Qt shows what follows the tab in the shortcut column, so the tab and the key must survive
    // the change of language.
    QCOMPARE(Frame->GetAction(CMainFrame::ID_COMM_SETTING)->text(), QStringLiteral("Port Settings...\tCtrl+P"));
    QCOMPARE(Frame->GetAction(CMainFrame::ID_TOOLS_SEND_BREAK)->text(), QStringLiteral("Send Break"));
    QCOMPARE(Frame->GetIdleText(), QStringLiteral("Ready"));
    QVERIFY2(Frame->GetStatusText().endsWith(QStringLiteral("  Connected")), qPrintable(Frame->GetStatusText()));
    QCOMPARE(Frame->GetCommandDock()->windowTitle(), QStringLiteral("Command List"));
    QCOMPARE(plot->windowTitle(), QStringLiteral("Live Plot"));
    QCOMPARE(App.GetQtTranslations().GetLanguage(), QStringLiteral("en"));
    QCOMPARE(OkButtonText(), QStringLiteral("OK"));
    const QStringList english = AllTexts();
    // Equal sizes show that no text became empty or came up only in one language; which texts are
    // still Chinese is checked next.
    QCOMPARE(english.size(), chinese.size());
    QVERIFY2(Chinese(english).isEmpty(), qPrintable(Chinese(english).join(u'\n')));

    Choose(CMainFrame::ID_VIEW_LANGUAGE_CHINESE);
    QCOMPARE(App.GetUiLanguage().GetLanguage(), UiLanguage::Chinese);
    // Exact equality covers order and wording alike. It also needs the line to be quiet in
    // between, as the status texts are among those compared; this case sends nothing over the pty.
    QCOMPARE(AllTexts(), chinese);
    QCOMPARE(OkButtonText(), QStringLiteral("确定"));

    Frame->GetAction(CMainFrame::ID_VIEW_PLOT)->trigger();
    Frame->GetView()->CloseFindBar();
    Settle(Frame);
}

void TestLanguage::aDialogOpenedAfterTheChoiceIsInItsLanguage()
{
    const QStringList chinese = CommSettingDialogTexts();
    QVERIFY2(chinese.contains(QStringLiteral("CDlgCommSetting/ title=串口配置")), qPrintable(chinese.join(u'\n')));
    Choose(CMainFrame::ID_VIEW_LANGUAGE_ENGLISH);
    const QStringList english = CommSettingDialogTexts();
    QVERIFY2(english.contains(QStringLiteral("CDlgCommSetting/ title=Port Settings")), qPrintable(english.join(u'\n')));
    QVERIFY(english.contains(QStringLiteral("QPushButton/ text=Close Port")));
    QCOMPARE(english.size(), chinese.size());
    QVERIFY2(Chinese(english).isEmpty(), qPrintable(Chinese(english).join(u'\n')));
    Choose(CMainFrame::ID_VIEW_LANGUAGE_CHINESE);
    // The dialog is opened a third time, so a text left in English by the second opening would
    // show up as a difference.
    QCOMPARE(CommSettingDialogTexts(), chinese);
}

void TestLanguage::whyThePortIsClosedIsSaidAgain()
{
    CAppConfig& config = *App.GetConfig();
    // A copy, not a reference: the setting in the configuration is replaced below and this one is
    // put back at the end.
    const CommSetting stored = config.GetCommSetting();
    // The last argument says what to do with the port, 0 to close it and 1 to open it. It is
    // closed first, so that the next message is a real attempt to open.
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 0);
    Settle(Frame);
    CommSetting noRate = stored;
    // A rate that is not a number is refused whatever the device is, so the reason is the same on
    // every machine.
    noRate.BaudRate = QStringLiteral("fast");
    config.SetCommSetting(noRate);
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 1);
    Settle(Frame);
    QVERIFY(!App.GetCommLink()->IsOpen());
    const QString chinese = Frame->GetIdleText();
    QVERIFY2(chinese.startsWith(QStringLiteral("无法打开 ")), qPrintable(chinese));

    Choose(CMainFrame::ID_VIEW_LANGUAGE_ENGLISH);
    // Nothing tries the port again between the two languages, so the reason itself has to be kept
    // and worded anew; a finished Chinese sentence could not be turned into this one.
    QCOMPARE(Frame->GetIdleText(),
             QStringLiteral("Cannot open %1: the baud rate \u201cfast\u201d is not a whole number "
                            "from 1 to 2147483647")
                 .arg(stored.Port));
    Choose(CMainFrame::ID_VIEW_LANGUAGE_CHINESE);
    QCOMPARE(Frame->GetIdleText(), chinese);

    // The good setting must be stored before the message to open is posted, since the port is
    // opened with what the configuration holds.
    config.SetCommSetting(stored);
    CUserMessageEvent::Post(Frame, WM_PORT_OPEN_CLOSE, 0, 1);
    QTRY_VERIFY_WITH_TIMEOUT(App.GetCommLink()->IsOpen(), 20000);
    Settle(Frame);
}

void TestLanguage::theChoiceIsSavedOnlyWhenNotChinese()
{
    CAppConfig& config = *App.GetConfig();
    const QString path = Folder + QStringLiteral("/config.xml");
    // Reads the file from disk at each call, so each check sees the latest save; a file that
    // cannot be opened gives an empty string.
    auto saved = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    Choose(CMainFrame::ID_VIEW_LANGUAGE_ENGLISH);
    QCOMPARE(config.GetLanguage(), UiLanguage::English);
    // Any outcome but a failure will do here, as what matters is what the file holds, which is
    // read next.
    QVERIFY(config.Save().Result != ConfigSaveResult::Outcome::Failed);
    QVERIFY2(saved().contains(QStringLiteral("Language=\"en\"")), qPrintable(saved()));
    Choose(CMainFrame::ID_VIEW_LANGUAGE_CHINESE);
    QCOMPARE(config.GetLanguage(), UiLanguage::Chinese);
    QVERIFY(config.Save().Result != ConfigSaveResult::Outcome::Failed);
    // Chinese is the default and leaves no attribute behind. The search covers the whole file, so
    // no other setting may have "Language" in its name.
    QVERIFY(!saved().contains(QStringLiteral("Language")));
}
#endif

int main(int argc, char** argv)
{
    CPtyPeer farEnd;
    if (!farEnd.IsOpen()) {
        qCritical("no pty available");
        return 1;
    }
    // The far end and the folder are declared outside the callback so that they last for the whole
    // run of the program, which uses the pty and keeps its config.xml in the folder.
    QTemporaryDir folder;
    QString config = PortConfigXml(farEnd.Path, QStringLiteral("hello"));
#ifdef QUILLON_START_IN_ENGLISH
    // The attribute is slipped in behind an existing one. If that text were not in the settings,
    // replace() would change nothing and the start in English would fail.
    config.replace(QStringLiteral("EnterChar=\"True\""), QStringLiteral("EnterChar=\"True\" Language=\"en\""));
#endif
    // The test object is made inside the callback because it needs the application and the
    // watcher, which exist only there.
    return RunWholeProgram(argc, argv, folder.path(), config, [&](CQuillonApp& app, CDialogWatcher& watcher) {
        TestLanguage test(app, watcher, folder.path());
        return QTest::qExec(&test, app.arguments());
    });
}

#include "test_language.moc"
