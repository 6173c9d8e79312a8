/*
 * Ties the main window together: menus, toolbar, status bar, view, command dock and plot around
 * one port session. User commands carry a number in their action's data and meet in OnCommand,
 * whether they come from a menu, a button or a key caught by the application-wide event filter.
 * Reports from the serial side arrive as posted user messages in event, which passes most of them
 * to the session; the session's signals then update the panes and the enabled states. Display
 * options travel from the settings to the ticks and the view in ApplyDisplayOptions, and back in
 * OnDisplayOptionChanged.
 */
#include "app/CMainFrame.h"

#include "app/CLineControls.h"
#include "app/CLineStatus.h"
#include "app/CLivePlot.h"
#include "app/CPortSession.h"
#include "app/CRepaintPacer.h"
#include "app/CTransferBar.h"
#include "app/CUserMessageEvent.h"
#include "app/SerialErrorText.h"
#include "config/CAppConfig.h"
#include "config/SharedText.h"
#include "dialogs/CDlgAbout.h"
#include "dialogs/CDlgCommSetting.h"
#include "dialogs/CDlgOptions.h"
#include "view/CCommandPanel.h"
#include "view/CPaneZoom.h"
#include "view/CQuillonView.h"
#include "view/TextEncoding.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

namespace
{
// The prompt shown in status pane 0 while the pointer rests on a command, and
// the tooltip of its toolbar button. Commands missing here have neither.
struct CommandText
{
    int Command;
    const char* Prompt;
    const char* Tip;
    const char* Icon;
};

// A null field means the command has no such text or icon. The strings are source texts:
// AddCommand takes the icon from here, and RetranslateUi translates the prompt and the tip each
// time the language changes.
const CommandText CommandTexts[] = {
    {CMainFrame::ID_COMM_SETTING, QT_TRANSLATE_NOOP("CMainFrame", "配置串口"),
     QT_TRANSLATE_NOOP("CMainFrame", "配置串口"), ":/icons/comm_setting.png"},
    {CMainFrame::ID_EDIT_COPY, QT_TRANSLATE_NOOP("CMainFrame", "复制选定内容并将其放到剪贴板上"),
     QT_TRANSLATE_NOOP("CMainFrame", "复制"), ":/icons/copy.png"},
    {CMainFrame::ID_EDIT_SELECT_ALL, QT_TRANSLATE_NOOP("CMainFrame", "选定整个文档"),
     QT_TRANSLATE_NOOP("CMainFrame", "全选"), ":/icons/select_all.png"},
    {CMainFrame::ID_APP_ABOUT, QT_TRANSLATE_NOOP("CMainFrame", "显示程序信息、版本号和版权"),
     QT_TRANSLATE_NOOP("CMainFrame", "关于"), ":/icons/about.png"},
    {CMainFrame::ID_APP_EXIT, QT_TRANSLATE_NOOP("CMainFrame", "退出应用程序；提示保存文档"),
     QT_TRANSLATE_NOOP("CMainFrame", "退出"), nullptr},
    {CMainFrame::ID_VIEW_TOOLBAR, QT_TRANSLATE_NOOP("CMainFrame", "显示或隐藏工具栏"),
     QT_TRANSLATE_NOOP("CMainFrame", "切换工具栏"), nullptr},
    {CMainFrame::ID_VIEW_STATUS_BAR, QT_TRANSLATE_NOOP("CMainFrame", "显示或隐藏状态栏"),
     QT_TRANSLATE_NOOP("CMainFrame", "切换状态栏"), nullptr},
    {CMainFrame::ID_CLEAR_RECEIVE, nullptr, nullptr, ":/icons/clear_receive.png"},
    {CMainFrame::ID_OPTIONS, nullptr, nullptr, ":/icons/options.png"},
    {CMainFrame::ID_EDIT_FIND, QT_TRANSLATE_NOOP("CMainFrame", "在接收区中查找文字"),
     QT_TRANSLATE_NOOP("CMainFrame", "查找"), nullptr},
    {CMainFrame::ID_VIEW_ZOOM_IN, QT_TRANSLATE_NOOP("CMainFrame", "放大接收区的字体"),
     QT_TRANSLATE_NOOP("CMainFrame", "放大"), nullptr},
    {CMainFrame::ID_VIEW_ZOOM_OUT, QT_TRANSLATE_NOOP("CMainFrame", "缩小接收区的字体"),
     QT_TRANSLATE_NOOP("CMainFrame", "缩小"), nullptr},
    {CMainFrame::ID_VIEW_ZOOM_RESET, QT_TRANSLATE_NOOP("CMainFrame", "接收区的字体恢复默认大小"),
     QT_TRANSLATE_NOOP("CMainFrame", "恢复默认大小"), nullptr},
    {CMainFrame::ID_SAVE_RECEIVE, QT_TRANSLATE_NOOP("CMainFrame", "将接收区显示的文字保存到文件"),
     QT_TRANSLATE_NOOP("CMainFrame", "保存接收区"), nullptr},
    {CMainFrame::ID_SAVE_SELECTION, QT_TRANSLATE_NOOP("CMainFrame", "将接收区中选定的文字保存到文件"),
     QT_TRANSLATE_NOOP("CMainFrame", "保存选中内容"), nullptr},
    {CMainFrame::ID_EDIT_REPEAT, QT_TRANSLATE_NOOP("CMainFrame", "查找下一个匹配"),
     QT_TRANSLATE_NOOP("CMainFrame", "查找下一个"), nullptr},
    {CMainFrame::ID_EDIT_FIND_PREVIOUS, QT_TRANSLATE_NOOP("CMainFrame", "查找上一个匹配"),
     QT_TRANSLATE_NOOP("CMainFrame", "查找上一个"), nullptr},
    {CMainFrame::ID_VIEW_PLOT, QT_TRANSLATE_NOOP("CMainFrame", "在另一个窗口中画出接收行里的数值"),
     QT_TRANSLATE_NOOP("CMainFrame", "实时曲线"), nullptr},
    {CMainFrame::ID_FILE_SEND_RAW, QT_TRANSLATE_NOOP("CMainFrame", "把文件的内容原样发送到串口"), nullptr, nullptr},
    {CMainFrame::ID_FILE_SEND_XMODEM, QT_TRANSLATE_NOOP("CMainFrame", "用 XMODEM 协议（128 字节数据块）发送文件"),
     nullptr, nullptr},
    {CMainFrame::ID_FILE_SEND_XMODEM_1K,
     QT_TRANSLATE_NOOP("CMainFrame", "用 XMODEM-1K 协议（1024 字节数据块）发送文件"), nullptr, nullptr},
    {CMainFrame::ID_FILE_SEND_YMODEM, QT_TRANSLATE_NOOP("CMainFrame", "用 YMODEM 协议发送文件，连同文件名和大小"),
     nullptr, nullptr},
    {CMainFrame::ID_FILE_SEND_CANCEL, QT_TRANSLATE_NOOP("CMainFrame", "停止正在发送的文件"), nullptr, nullptr},
    {CMainFrame::ID_VIEW_LANGUAGE_CHINESE, QT_TRANSLATE_NOOP("CMainFrame", "以简体中文显示菜单、对话框和消息"), nullptr,
     nullptr},
    {CMainFrame::ID_VIEW_LANGUAGE_ENGLISH, QT_TRANSLATE_NOOP("CMainFrame", "以英文显示菜单、对话框和消息"), nullptr,
     nullptr},
};

struct FileSendCommand
{
    int Command;
    CFileTransfer::Kind Kind;
};

// Drives both the enabling in UpdateFileCommands and the dispatch in OnCommand, so a further kind
// of sending needs a row here besides its menu item.
const FileSendCommand FileSendCommands[] = {
    {CMainFrame::ID_FILE_SEND_RAW, CFileTransfer::Kind::Raw},
    {CMainFrame::ID_FILE_SEND_XMODEM, CFileTransfer::Kind::Xmodem},
    {CMainFrame::ID_FILE_SEND_XMODEM_1K, CFileTransfer::Kind::Xmodem1K},
    {CMainFrame::ID_FILE_SEND_YMODEM, CFileTransfer::Kind::Ymodem},
};

// Null for a command without an entry, which callers have to test for.
const CommandText* FindCommandText(int command)
{
    for (const CommandText& entry : CommandTexts) {
        if (entry.Command == command)
            return &entry;
    }
    return nullptr;
}

// The source text of a menu or an action, which it shows translated into
// the language of the moment.
const char* const SourceTextProperty = "quillonSourceText";

// Marks a toolbar button whose command has no tooltip of its own, so that
// Qt's fallback (the action's text) is not shown either.
const char* const NoTipProperty = "quillonNoTip";

bool IsCopyKey(const QKeyEvent& key)
{
    // The keypad flag is masked out so that Insert on the keypad counts; Ctrl+Shift+C does not, as
    // Shift remains in the comparison.
    const bool ctrlOnly = (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    return ctrlOnly && (key.key() == Qt::Key_C || key.key() == Qt::Key_Insert);
}

bool IsCommSettingKey(const QKeyEvent& key)
{
    // Tests for Ctrl among the modifiers, not for Ctrl alone, so Ctrl+Shift+P matches too.
    return (key.modifiers() & Qt::ControlModifier) && key.key() == Qt::Key_P;
}

// The keys of commands that act wherever the focus is in the main window;
// 0 for other keys.
int CommandOfKey(const QKeyEvent& key)
{
    // Without the keypad flag the plus, minus and 0 of the number pad zoom as the main keys do.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && key.key() == Qt::Key_F)
        return CMainFrame::ID_EDIT_FIND;
    if (modifiers == Qt::ControlModifier && key.key() == Qt::Key_S)
        return CMainFrame::ID_SAVE_RECEIVE;
    // Ctrl with + or =, on the keyboards where + takes Shift too.
    const bool ctrl = modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    if (ctrl && (key.key() == Qt::Key_Plus || key.key() == Qt::Key_Equal))
        return CMainFrame::ID_VIEW_ZOOM_IN;
    if (modifiers == Qt::ControlModifier && key.key() == Qt::Key_Minus)
        return CMainFrame::ID_VIEW_ZOOM_OUT;
    if (modifiers == Qt::ControlModifier && key.key() == Qt::Key_0)
        return CMainFrame::ID_VIEW_ZOOM_RESET;
    // F3 is compared with exact modifiers: plain F3 searches on, Shift+F3 searches back, and F3
    // with Ctrl or Alt yields 0 and goes on to the focused control.
    if (key.key() == Qt::Key_F3 && modifiers == Qt::NoModifier)
        return CMainFrame::ID_EDIT_REPEAT;
    if (key.key() == Qt::Key_F3 && modifiers == Qt::ShiftModifier)
        return CMainFrame::ID_EDIT_FIND_PREVIOUS;
    return 0;
}

Qt::DockWidgetArea AreaOf(PanelSide side)
{
    switch (side) {
    case PanelSide::Left:
        return Qt::LeftDockWidgetArea;
    case PanelSide::Top:
        return Qt::TopDockWidgetArea;
    case PanelSide::Bottom:
        return Qt::BottomDockWidgetArea;
    // PanelSide::Right arrives here, and so would a value outside the enumeration.
    default:
        return Qt::RightDockWidgetArea;
    }
}

PanelSide SideOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea:
        return PanelSide::Left;
    case Qt::TopDockWidgetArea:
        return PanelSide::Top;
    case Qt::BottomDockWidgetArea:
        return PanelSide::Bottom;
    // Also taken for Qt::NoDockWidgetArea, so a dock without a place is stored as being on the
    // right.
    default:
        return PanelSide::Right;
    }
}

bool IsWide(Qt::DockWidgetArea area)
{
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

// Marks the boxes that report a failed serial read or write.
const char* const SerialErrorProperty = "quillonSerialError";
}  // namespace

CMainFrame::CMainFrame(CAppConfig& config, CCommLink& link, CFrameSerialOwner& owner, QWidget* parent)
    : QMainWindow(parent)
    , Config(config)
    , Link(link)
{
    // Reset before the session is given a reference to it.
    RxBuffer.Reset();
    // Made before the menus and the status bar: CreateMenus asks it whether a file is being sent,
    // and the line panes are constructed with it.
    Session = std::make_unique<CPortSession>(config, link, owner, RxBuffer, this);
    connect(Session.get(), &CPortSession::stateChanged, this, &CMainFrame::ShowPortState);
    connect(Session.get(), &CPortSession::noteChanged, this, &CMainFrame::ShowPortNote);
    connect(Session.get(), &CPortSession::reopened, this, &CMainFrame::ShowPortReopened);
    LivePlot = std::make_unique<CLivePlot>(config, this);
    connect(Session.get(), &CPortSession::received, LivePlot.get(), &CLivePlot::AppendReceived);
    CFileTransfer& transfer = Session->GetTransfer();
    connect(&transfer, &CFileTransfer::started, this, &CMainFrame::ShowTransferStarted);
    connect(&transfer, &CFileTransfer::progressed, this, &CMainFrame::ShowTransferProgress);
    connect(&transfer, &CFileTransfer::finished, this, &CMainFrame::ShowTransferFinished);
    CreateMenus();
    // Connected once CreateMenus has made the action, as GetAction would return null before.
    // setChecked does not emit triggered, so the tick following the plot does not come back as a
    // command.
    connect(LivePlot.get(), &CLivePlot::shownChanged, GetAction(ID_VIEW_PLOT), &QAction::setChecked);
    CreateToolBar();
    CreateStatusBar();
    // Needs the tools menu and the toolbar in place, and appends its items after those already
    // there.
    LineControls = new CLineControls(*Session, this, ToolsMenu, ToolBar);
    // Gives the actions their first prompts and tooltips, which AddCommand leaves out. It uses the
    // toolbar, the panes, LineControls and LineStatus without testing them, so it has to follow
    // their creation.
    RetranslateUi();
    setMinimumSize(MinTrackWidth, MinTrackHeight);
    new CRepaintPacer(*this);

    // Keys are looked at before the focused control sees them, as the
    // accelerators of the main window are.
    qApp->installEventFilter(this);

    // Posted and not called, so OnPortOpenClose(1) runs from the event loop, after this
    // constructor has returned.
    CUserMessageEvent::Post(this, WM_PORT_OPEN_CLOSE, 0, 1);
}

CMainFrame::~CMainFrame()
{
    // First, so that the serial worker's reports stop reaching the frame.
    Session.reset();
    // Its news would otherwise reach a frame already torn down to a widget.
    if (CommandDock)
        CommandDock->disconnect(this);
}

QAction* CMainFrame::AddCommand(QMenu* menu, const char* text, int command)
{
    // The frame, not the menu, is the parent: GetAction searches the frame's direct children and
    // would miss an action owned by a menu.
    auto* action = new QAction(this);
    action->setData(command);
    SetSourceText(action, text);
    // Just the icon is taken here; prompt and tip depend on the language and are left to
    // RetranslateUi.
    if (const CommandText* texts = FindCommandText(command)) {
        if (texts->Icon)
            action->setIcon(QIcon(QString::fromLatin1(texts->Icon)));
    }
    // Menu items show the text without an icon, as the menu resource does.
    action->setIconVisibleInMenu(false);
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    menu->addAction(action);
    return action;
}

void CMainFrame::SetSourceText(QAction* action, const char* text)
{
    // Without a source text the action carries no property, and RetranslateUi leaves its text as
    // it is. The language names rely on this.
    if (!text)
        return;
    // The untranslated text is kept because it is the key for the next translation; the text shown
    // cannot serve once it is in another language.
    action->setProperty(SourceTextProperty, QByteArray(text));
    action->setText(tr(text));
}

QMenu* CMainFrame::AddMenu(QWidget* parent, const char* title)
{
    auto* menu = new QMenu(parent);
    // A menu's title belongs to its menuAction, a child of the menu. RetranslateUi finds it by
    // searching at all depths, while GetAction does not mistake it for a command.
    SetSourceText(menu->menuAction(), title);
    // The parent must be a menu bar or a menu, as the cast in the other branch takes this for
    // granted.
    if (auto* bar = qobject_cast<QMenuBar*>(parent))
        bar->addMenu(menu);
    else
        static_cast<QMenu*>(parent)->addMenu(menu);
    return menu;
}

void CMainFrame::RetranslateUi()
{
    // Searches at all depths, unlike GetAction, to reach the titles of menus and submenus as well.
    for (QAction* action : findChildren<QAction*>()) {
        const QByteArray source = action->property(SourceTextProperty).toByteArray();
        if (!source.isEmpty())
            action->setText(tr(source.constData()));
        // Actions that open a menu carry no command number, so they are kept out of the table's
        // prompts and tips.
        if (const CommandText* texts = FindCommandText(action->data().toInt()); texts && !action->menu()) {
            if (texts->Prompt)
                action->setStatusTip(tr(texts->Prompt));
            if (texts->Tip)
                action->setToolTip(tr(texts->Tip));
        }
    }
    ToolBar->setWindowTitle(tr("工具栏"));
    // Why the port is closed is said again; other news stays as it was said.
    const bool showingPortNote = !IdleNote.isEmpty() && IdleNote == Session->GetPortNote();
    // The comparison above has to come first: once the session has translated its note, the old
    // text in IdleNote would no longer match it.
    Session->RetranslateNote();
    if (showingPortNote)
        IdleNote = Session->GetPortNote();
    // Called even for an empty note, which puts the ready text up again in the new language.
    SetIdleText(IdleNote);
    if (CommSettingDlg)
        CommSettingDlg->SetNoteText(Session->GetPortNote());
    // The notice is fetched from the settings again, since the pane holds just the finished text.
    if (!NoticePane->isHidden())
        SetStartNotice(Config.GetStartNotice());
    // Empty until the port's state is first known.
    if (!PortPane->text().isEmpty())
        ShowPortLine(Session->IsOpen());
    // There is no dock before SetCommandPanel, while the constructor already runs this method.
    if (CommandDock) {
        CommandDock->setWindowTitle(tr("命令列表"));
        CommandDock->setAccessibleName(tr("命令列表"));
        RetranslateDockButtons();
    }
    LineControls->Retranslate();
    LineStatus->Retranslate();
}

void CMainFrame::RetranslateDockButtons()
{
    // Qt names its dock's title buttons once, as it makes them; these are its
    // own texts, from its own translation.
    const char* const context = "QDockWidget";
    const struct
    {
        const char* Object;
        const char* Name;
        const char* Description;
    } buttons[] = {
        {"qt_dockwidget_floatbutton", "Float", "Undocks and re-attaches the dock widget"},
        {"qt_dockwidget_closebutton", "Close", "Closes the dock widget"},
    };
    for (const auto& button : buttons) {
        // The buttons are found by the object names Qt gives them; one that is not there is passed
        // over.
        if (auto* widget = CommandDock->findChild<QWidget*>(QString::fromLatin1(button.Object))) {
            widget->setAccessibleName(QCoreApplication::translate(context, button.Name));
            widget->setAccessibleDescription(QCoreApplication::translate(context, button.Description));
        }
    }
}

void CMainFrame::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed, so the new texts need no call
    // from whoever changed the language.
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QMainWindow::changeEvent(event);
}

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();

    QMenu* file = AddMenu(bar, QT_TR_NOOP("文件(&F)"));
    // The two save commands stand in this menu but are enabled by UpdateEditCommands along with
    // copy and select all, hence the second connection besides UpdateFileCommands.
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::UpdateEditCommands);
    // What follows the tab is shown in the shortcut column but sets no shortcut; the keys are
    // recognised by PreTranslateKey. Changing one means changing the text here and the test there.
    AddCommand(file, QT_TR_NOOP("配置串口\tCtrl+P"), ID_COMM_SETTING);
    file->addSeparator();
    AddCommand(file, QT_TR_NOOP("保存接收区...\tCtrl+S"), ID_SAVE_RECEIVE);
    AddCommand(file, QT_TR_NOOP("保存选中内容..."), ID_SAVE_SELECTION);
    file->addSeparator();
    AddCommand(file, QT_TR_NOOP("发送文件..."), ID_FILE_SEND_RAW);
    AddCommand(file, QT_TR_NOOP("XMODEM 发送..."), ID_FILE_SEND_XMODEM);
    AddCommand(file, QT_TR_NOOP("XMODEM-1K 发送..."), ID_FILE_SEND_XMODEM_1K);
    AddCommand(file, QT_TR_NOOP("YMODEM 发送..."), ID_FILE_SEND_YMODEM);
    AddCommand(file, QT_TR_NOOP("取消文件发送"), ID_FILE_SEND_CANCEL);
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::UpdateFileCommands);
    file->addSeparator();
    AddCommand(file, QT_TR_NOOP("退出(&X)"), ID_APP_EXIT);

    EditMenu = AddMenu(bar, QT_TR_NOOP("编辑(&E)"));
    AddCommand(EditMenu, QT_TR_NOOP("复制(&C)\tCtrl+C"), ID_EDIT_COPY);
    AddCommand(EditMenu, QT_TR_NOOP("全选"), ID_EDIT_SELECT_ALL);
    AddCommand(EditMenu, QT_TR_NOOP("清空接收"), ID_CLEAR_RECEIVE);
    EditMenu->addSeparator();
    AddCommand(EditMenu, QT_TR_NOOP("清空发送"), ID_CLEAR_SEND);
    EditMenu->addSeparator();
    AddCommand(EditMenu, QT_TR_NOOP("查找...\tCtrl+F"), ID_EDIT_FIND);
    AddCommand(EditMenu, QT_TR_NOOP("查找下一个\tF3"), ID_EDIT_REPEAT);
    AddCommand(EditMenu, QT_TR_NOOP("查找上一个\tShift+F3"), ID_EDIT_FIND_PREVIOUS);
    connect(EditMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateEditCommands);

    ViewMenu = AddMenu(bar, QT_TR_NOOP("视图(&V)"));
    AddCommand(ViewMenu, QT_TR_NOOP("工具栏(&T)"), ID_VIEW_TOOLBAR)->setCheckable(true);
    AddCommand(ViewMenu, QT_TR_NOOP("状态栏(&S)"), ID_VIEW_STATUS_BAR)->setCheckable(true);
    QAction* commandList = AddCommand(ViewMenu, QT_TR_NOOP("命令列表"), ID_VIEW_COMMAND_LIST);
    commandList->setCheckable(true);
    // Stays grey until SetCommandPanel supplies a panel to show.
    commandList->setEnabled(false);
    ViewMenu->addSeparator();
    AddCommand(ViewMenu, QT_TR_NOOP("十六进制显示"), ID_VIEW_HEX_DISPLAY)->setCheckable(true);
    AddCommand(ViewMenu, QT_TR_NOOP("显示时间戳"), ID_VIEW_TIMESTAMPS)->setCheckable(true);
    AddCommand(ViewMenu, QT_TR_NOOP("显示发送数据"), ID_VIEW_SHOW_SENT)->setCheckable(true);
    QMenu* encodings = AddMenu(ViewMenu, QT_TR_NOOP("字符编码"));
    auto* encodingGroup = new QActionGroup(this);
    // In an exclusive group ticking one action unticks the others, so code that selects an
    // encoding has to tick just the new one.
    encodingGroup->setExclusive(true);
    const struct
    {
        const char* Text;
        int Command;
        TextEncoding Encoding;
    } encodingItems[] = {
        {QT_TR_NOOP("字节 (Latin-1)"), ID_ENCODING_LATIN1, TextEncoding::Latin1},
        {"UTF-8", ID_ENCODING_UTF8, TextEncoding::Utf8},
        {"GB18030", ID_ENCODING_GB18030, TextEncoding::Gb18030},
    };
    for (const auto& item : encodingItems) {
        // GB18030 only where Qt can convert it (Qt built with ICU).
        if (!IsEncodingAvailable(item.Encoding))
            continue;
        QAction* action = AddCommand(encodings, item.Text, item.Command);
        action->setCheckable(true);
        encodingGroup->addAction(action);
    }
    // Latin-1 has to be available: its action is used without a test here, and it is what
    // ApplyDisplayOptions falls back to.
    GetAction(ID_ENCODING_LATIN1)->setChecked(true);
    QMenu* ansi = AddMenu(ViewMenu, QT_TR_NOOP("ANSI 控制序列"));
    auto* ansiGroup = new QActionGroup(this);
    ansiGroup->setExclusive(true);
    for (const auto& [text, command] :
         {std::pair{QT_TR_NOOP("原样显示"), ID_ANSI_RAW}, std::pair{QT_TR_NOOP("显示颜色"), ID_ANSI_COLOUR},
          std::pair{QT_TR_NOOP("去除"), ID_ANSI_STRIP}}) {
        QAction* action = AddCommand(ansi, text, command);
        action->setCheckable(true);
        ansiGroup->addAction(action);
    }
    // A first tick, made before the settings are applied; SetView later replaces it through
    // ApplyDisplayOptions.
    GetAction(ID_ANSI_RAW)->setChecked(true);
    ViewMenu->addSeparator();
    AddCommand(ViewMenu, QT_TR_NOOP("放大\tCtrl++"), ID_VIEW_ZOOM_IN);
    AddCommand(ViewMenu, QT_TR_NOOP("缩小\tCtrl+-"), ID_VIEW_ZOOM_OUT);
    AddCommand(ViewMenu, QT_TR_NOOP("恢复默认大小\tCtrl+0"), ID_VIEW_ZOOM_RESET);
    ViewMenu->addSeparator();
    AddCommand(ViewMenu, QT_TR_NOOP("实时曲线"), ID_VIEW_PLOT)->setCheckable(true);
    ViewMenu->addSeparator();
    // The same in either language, so that a user who reads only one of
    // them finds it.
    QMenu* languages = ViewMenu->addMenu(QStringLiteral("界面语言 / Language"));
    auto* languageGroup = new QActionGroup(this);
    languageGroup->setExclusive(true);
    for (const auto& [text, command] :
         {std::pair{"简体中文", ID_VIEW_LANGUAGE_CHINESE}, std::pair{"English", ID_VIEW_LANGUAGE_ENGLISH}}) {
        // No source text is given, so each language keeps its own name whatever language is
        // installed; the prompt is still translated.
        QAction* action = AddCommand(languages, nullptr, command);
        action->setText(QString::fromUtf8(text));
        action->setCheckable(true);
        languageGroup->addAction(action);
    }
    GetAction(Config.GetLanguage() == UiLanguage::English ? ID_VIEW_LANGUAGE_ENGLISH : ID_VIEW_LANGUAGE_CHINESE)
        ->setChecked(true);
    connect(ViewMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateViewCommands);

    ToolsMenu = AddMenu(bar, QT_TR_NOOP("工具(&T)"));
    AddCommand(ToolsMenu, QT_TR_NOOP("选项(&O)"), ID_OPTIONS);
    AddCommand(ToolsMenu, QT_TR_NOOP("十六进制发送"), ID_TOOLS_HEX_SEND)->setCheckable(true);

    QMenu* help = AddMenu(bar, QT_TR_NOOP("帮助(&H)"));
    AddCommand(help, QT_TR_NOOP("关于 Quillon(&A)..."), ID_APP_ABOUT);

    // There is no view yet, so this greys the edit commands from the start instead of leaving them
    // enabled until a menu is first opened.
    UpdateEditCommands();
    UpdateFileCommands();
}

void CMainFrame::CreateToolBar()
{
    ToolBar = new QToolBar(tr("工具栏"), this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(16, 15));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->setMovable(true);
    ToolBar->setFloatable(true);
    ToolBar->setAllowedAreas(Qt::AllToolBarAreas);

    // 0 stands for a separator.
    const int positions[] = {ID_COMM_SETTING, 0, ID_EDIT_SELECT_ALL, ID_EDIT_COPY, ID_CLEAR_RECEIVE, 0,
                             ID_OPTIONS,      0, ID_APP_ABOUT};
    for (int command : positions) {
        if (command == 0) {
            ToolBar->addSeparator();
            continue;
        }
        // The menu's own action is put on the toolbar, so its enabled state is shared. CreateMenus
        // must therefore have run before.
        QAction* action = GetAction(command);
        ToolBar->addAction(action);
        const CommandText* texts = FindCommandText(command);
        // Clear receive and options end up here: both have an icon in the table but no tip.
        if (!texts || !texts->Tip) {
            if (QWidget* button = ToolBar->widgetForAction(action)) {
                button->setProperty(NoTipProperty, true);
                button->installEventFilter(this);
            }
        }
    }
    addToolBar(Qt::TopToolBarArea, ToolBar);
    // The toolbar can also be hidden without ID_VIEW_TOOLBAR, for instance from the context menu
    // Qt offers; the signal keeps the tick right in that case.
    connect(ToolBar, &QToolBar::visibilityChanged, this, &CMainFrame::UpdateViewCommands);
}

void CMainFrame::CreateStatusBar()
{
    // The first call creates the bar. Until then the member is null, which UpdateViewCommands
    // tests for.
    StatusBar = statusBar();
    IdlePane = new QLabel(tr("就绪"), StatusBar);
    // A long note is cut at the pane's end (its whole text is the tooltip)
    // rather than pushing the port line out of sight.
    IdlePane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The notice pane has the same stretch, so while it shows, the two share the free width
    // equally.
    StatusBar->addWidget(IdlePane, 1);
    NoticePane = new QLabel(StatusBar);
    NoticePane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    NoticePane->setStyleSheet(QStringLiteral("color: #a00000"));
    NoticePane->hide();
    StatusBar->addWidget(NoticePane, 1);
    // The line's panes stand before the port line.
    LineStatus = new CLineStatus(*Session, this, StatusBar, EditMenu);
    // Left of the port line, shown while a file is being sent.
    TransferBar = new CTransferBar(StatusBar);
    TransferBar->hide();
    StatusBar->addPermanentWidget(TransferBar);
    // The transfer is asked for at the click; the bar keeps no reference to it.
    connect(TransferBar, &CTransferBar::cancelRequested, this, [this] { Session->GetTransfer().Cancel(); });
    // The port line may be longer than the pane's 200 pixels (device paths);
    // the pane then grows rather than cutting it.
    PortPane = new QLabel(StatusBar);
    PortPane->setMinimumWidth(PortPaneWidth);
    PortPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PortPane->setContentsMargins(3, 0, 3, 0);
    StatusBar->addPermanentWidget(PortPane);
    // Sets the ticks for both bars now that they exist.
    UpdateViewCommands();
}

void CMainFrame::SetView(CQuillonView* view)
{
    View = view;
    // The main window takes ownership of the view and disposes of the central widget it had
    // before.
    setCentralWidget(view);
    if (view) {
        connect(view, &CQuillonView::editStateChanged, this, &CMainFrame::UpdateEditCommands);
        connect(Session.get(), &CPortSession::stateChanged, view, &CQuillonView::OnPortStateChanged);
        // The view steps while bytes are shown or strings sent.
        connect(view, &CQuillonView::receiveStepDue, LineStatus, &CLineStatus::WakeCounts);
    }
    Session->SetView(view);
    // The commands were greyed for want of a view, so their states are worked out again now that
    // there may be one.
    UpdateEditCommands();
    UpdateViewCommands();
    // Comes last because it pushes the stored options into the view just set.
    ApplyDisplayOptions();
}

void CMainFrame::ApplyDisplayOptions()
{
    // setChecked does not emit triggered, so OnDisplayOptionChanged does not run and nothing is
    // written back to the settings while they are being applied.
    GetAction(ID_VIEW_HEX_DISPLAY)->setChecked(Config.GetHexDisplay());
    GetAction(ID_VIEW_TIMESTAMPS)->setChecked(Config.GetTimestamps());
    GetAction(ID_TOOLS_HEX_SEND)->setChecked(Config.GetHexSend());
    GetAction(ID_VIEW_SHOW_SENT)->setChecked(Config.GetShowSent());
    TextEncoding encoding = EncodingFromName(Config.GetEncoding());
    // A stored encoding this Qt cannot convert has no menu item, so its action would be null
    // below. The settings are not changed here.
    if (!IsEncodingAvailable(encoding))
        encoding = TextEncoding::Latin1;
    const int encodingCommand = encoding == TextEncoding::Utf8      ? ID_ENCODING_UTF8
                                : encoding == TextEncoding::Gb18030 ? ID_ENCODING_GB18030
                                                                    : ID_ENCODING_LATIN1;
    GetAction(encodingCommand)->setChecked(true);
    const AnsiMode ansi = AnsiModeFromName(Config.GetAnsiSequences());
    GetAction(ansi == AnsiMode::Colour  ? ID_ANSI_COLOUR
              : ansi == AnsiMode::Strip ? ID_ANSI_STRIP
                                        : ID_ANSI_RAW)
        ->setChecked(true);
    // Without a view the ticks alone are set; SetView calls this method again when one arrives.
    if (View) {
        View->SetDisplayMode({Config.GetHexDisplay(), Config.GetTimestamps(), encoding, ansi});
        View->SetHexSend(Config.GetHexSend());
        View->SetShowSent(Config.GetShowSent());
    }
}

void CMainFrame::OnDisplayOptionChanged()
{
    // The whole mode is read from the ticks, whichever option was clicked, as the display option
    // commands all lead here without saying what changed.
    ReceiveDisplayMode mode;
    mode.Hex = GetAction(ID_VIEW_HEX_DISPLAY)->isChecked();
    mode.Timestamps = GetAction(ID_VIEW_TIMESTAMPS)->isChecked();
    // Either action may be missing where Qt cannot convert the encoding. With neither ticked the
    // mode keeps the encoding it was constructed with.
    QAction* utf8 = GetAction(ID_ENCODING_UTF8);
    QAction* gb18030 = GetAction(ID_ENCODING_GB18030);
    if (utf8 && utf8->isChecked())
        mode.Encoding = TextEncoding::Utf8;
    else if (gb18030 && gb18030->isChecked())
        mode.Encoding = TextEncoding::Gb18030;
    if (GetAction(ID_ANSI_COLOUR)->isChecked())
        mode.Ansi = AnsiMode::Colour;
    else if (GetAction(ID_ANSI_STRIP)->isChecked())
        mode.Ansi = AnsiMode::Strip;
    const bool hexSend = GetAction(ID_TOOLS_HEX_SEND)->isChecked();
    const bool showSent = GetAction(ID_VIEW_SHOW_SENT)->isChecked();
    if (View) {
        View->SetDisplayMode(mode);
        View->SetHexSend(hexSend);
        View->SetShowSent(showSent);
    }
    Config.SetShowSent(showSent);
    Config.SetHexDisplay(mode.Hex);
    Config.SetTimestamps(mode.Timestamps);
    Config.SetEncoding(EncodingName(mode.Encoding));
    // A name read that this program does not know stays until another is
    // chosen.
    if (AnsiModeFromName(Config.GetAnsiSequences()) != mode.Ansi)
        Config.SetAnsiSequences(AnsiModeName(mode.Ansi));
    Config.SetHexSend(hexSend);
}

void CMainFrame::SetCommandPanel(CCommandPanel* panel)
{
    CommandDock = new QDockWidget(tr("命令列表"), this);
    CommandDock->setObjectName(QStringLiteral("CommandDock"));
    CommandDock->setAccessibleName(tr("命令列表"));
    // Beside or below the pane, never a window of its own that could end up
    // off screen.
    CommandDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    CommandDock->setAllowedAreas(Qt::AllDockWidgetAreas);
    // The dock becomes the panel's parent and destroys it along with itself.
    CommandDock->setWidget(panel);
    const CCommandList& list = Config.GetCommandList();
    const Qt::DockWidgetArea area = AreaOf(list.Side);
    addDockWidget(area, CommandDock);
    // Told directly, because dockLocationChanged is connected further down and this first
    // placement is not reported to the panel.
    panel->SetWide(IsWide(area));
    CommandDock->setVisible(list.PanelShown);
    connect(CommandDock, &QDockWidget::dockLocationChanged, panel,
            [panel](Qt::DockWidgetArea where) { panel->SetWide(IsWide(where)); });
    connect(CommandDock, &QDockWidget::visibilityChanged, this, &CMainFrame::UpdateViewCommands);
    connect(Session.get(), &CPortSession::stateChanged, panel, &CCommandPanel::OnPortStateChanged);
    GetAction(ID_VIEW_COMMAND_LIST)->setEnabled(true);

    // Window-wide keys, whether the panel shows or not.
    for (int i = 0; i <= ID_SEND_COMMAND_9 - ID_SEND_COMMAND_1; ++i) {
        // The command numbers have to be consecutive, as Qt's digit keys are: i = 2 gives
        // ID_SEND_COMMAND_1 + 2, the key Ctrl+3 and SendCommandAt(2).
        auto* action = new QAction(this);
        action->setData(ID_SEND_COMMAND_1 + i);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
        action->setShortcutContext(Qt::WindowShortcut);
        // Goes straight to the panel and not through OnCommand, which has no case for these
        // numbers.
        connect(action, &QAction::triggered, panel, [panel, i] { panel->SendCommandAt(i); });
        // The action stands in no menu, so it must be added to the frame for its shortcut to work
        // at all.
        addAction(action);
    }
    UpdateViewCommands();
    // A frame already on screen has had its showEvent, which would otherwise restore the size.
    if (isVisible())
        RestoreCommandDockSize();
}

void CMainFrame::ToggleCommandList()
{
    if (!CommandDock)
        return;
    // isHidden asks about the dock itself; isVisible would also be false while the frame is not on
    // screen.
    if (!CommandDock->isHidden()) {
        CommandDock->hide();
    } else {
        CommandDock->show();
        CommandDock->raise();
        // Has an effect the first time the dock is seen, for a dock that was hidden when the
        // window opened.
        RestoreCommandDockSize();
        if (auto* panel = qobject_cast<CCommandPanel*>(CommandDock->widget()))
            panel->GetTable()->setFocus();
    }
    UpdateViewCommands();
}

void CMainFrame::RestoreCommandDockSize()
{
    // A hidden dock leaves the flag unset, so the stored size waits until the dock is first shown.
    // After that the user's own resizing is not overridden.
    if (!CommandDock || CommandDockSized || CommandDock->isHidden())
        return;
    // Set before the size is looked at, so the attempt counts as made even when no size is stored.
    CommandDockSized = true;
    const int size = Config.GetCommandList().PanelSize;
    if (size <= 0)
        return;
    // After the layout has given the dock its first place.
    QTimer::singleShot(0, this, [this, size] {
        // The side is looked up when the timer fires. A stored size of 220 becomes the height of a
        // dock at the top or bottom and the width of one at the left or right.
        const Qt::Orientation orientation = IsWide(dockWidgetArea(CommandDock)) ? Qt::Vertical : Qt::Horizontal;
        resizeDocks({CommandDock}, {size}, orientation);
    });
}

void CMainFrame::StoreCommandDockState()
{
    if (!CommandDock)
        return;
    CCommandList& list = Config.GetCommandList();
    // Written for a hidden dock too, together with its side, so that it comes back hidden but in
    // its place.
    list.PanelShown = !CommandDock->isHidden();
    const Qt::DockWidgetArea area = dockWidgetArea(CommandDock);
    list.Side = SideOf(area);
    // The size of a hidden dock is not what it showed.
    if (list.PanelShown && isVisible())
        list.PanelSize = IsWide(area) ? CommandDock->height() : CommandDock->width();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Runs on each show; CommandDockSized makes the later calls return at once.
    RestoreCommandDockSize();
}

CQuillonView* CMainFrame::GetView() const
{
    return View;
}

CDlgCommSetting* CMainFrame::GetCommSettingDlg() const
{
    return CommSettingDlg;
}

void CMainFrame::SetStatusText(const QString& text)
{
    // This is the port pane at the right; passing notes go to the idle pane through SetIdleText.
    PortPane->setText(text);
    PortPane->update();
}

QString CMainFrame::GetStatusText() const
{
    return PortPane->text();
}

QString CMainFrame::GetPromptText() const
{
    // The status bar's temporary message is the prompt of the command under the pointer. While it
    // is empty, the idle text is what can be read there.
    const QString message = StatusBar->currentMessage();
    return message.isEmpty() ? IdlePane->text() : message;
}

QString CMainFrame::GetIdleText() const
{
    return IdlePane->text();
}

void CMainFrame::SetIdleText(const QString& text)
{
    // The text is kept as given, empty included, so that RetranslateUi can tell a note from the
    // ready text that stands in for an empty one.
    IdleNote = text;
    IdlePane->setText(text.isEmpty() ? tr("就绪") : text);
    IdlePane->setToolTip(text);
}

void CMainFrame::SetStartNotice(const QString& text)
{
    NoticePane->setText(text);
    NoticePane->setToolTip(text);
    NoticePane->setAccessibleName(text);
    // An empty notice hides the pane and gives its width back to the idle pane.
    NoticePane->setVisible(!text.isEmpty());
}

QString CMainFrame::GetStartNotice() const
{
    return NoticePane->text();
}

void CMainFrame::ShowPortNote(const QString& note)
{
    SetIdleText(note);
    // The dialog shows the same note while it is open; the pointer is null at other times.
    if (CommSettingDlg)
        CommSettingDlg->SetNoteText(note);
}

QAction* CMainFrame::GetAction(int command) const
{
    // Direct children are enough because AddCommand and the line panels make their actions
    // children of the frame. The result is null when no such action exists, as for an encoding
    // left out of the menu, so a caller has to know that it was created.
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        if (!action->isSeparator() && action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

void CMainFrame::UpdateEditCommands()
{
    // CanCopy decides for copying and for saving the selection, CanSelectAll for selecting
    // everything and for saving the whole pane, so each pair is enabled together.
    GetAction(ID_EDIT_COPY)->setEnabled(View && View->CanCopy());
    GetAction(ID_EDIT_SELECT_ALL)->setEnabled(View && View->CanSelectAll());
    const bool hasView = View != nullptr;
    GetAction(ID_CLEAR_RECEIVE)->setEnabled(hasView);
    GetAction(ID_CLEAR_SEND)->setEnabled(hasView);
    for (int command : {ID_EDIT_FIND, ID_EDIT_REPEAT, ID_EDIT_FIND_PREVIOUS})
        GetAction(command)->setEnabled(hasView);
    GetAction(ID_SAVE_RECEIVE)->setEnabled(View && View->CanSelectAll());
    GetAction(ID_SAVE_SELECTION)->setEnabled(View && View->CanCopy());
}

void CMainFrame::UpdateFileCommands()
{
    const bool sending = Session->GetTransfer().IsRunning();
    // Sending needs an open port and no transfer under way, while cancelling below depends on the
    // transfer alone.
    const bool canSend = Session->IsOpen() && !sending;
    for (const FileSendCommand& entry : FileSendCommands)
        GetAction(entry.Command)->setEnabled(canSend);
    GetAction(ID_FILE_SEND_CANCEL)->setEnabled(sending);
}

void CMainFrame::ChooseAndSendFile(CFileTransfer::Kind kind)
{
    const QString kindName = CFileTransfer::KindName(kind);
    // A kind without a name gets the plain caption, as the placeholder would otherwise be filled
    // with nothing.
    const QString caption = kindName.isEmpty() ? tr("发送文件") : tr("%1 发送").arg(kindName);
    const QString path = QFileDialog::getOpenFileName(this, caption, FileFolder);
    // The file dialog returns an empty path when it is cancelled.
    if (path.isEmpty())
        return;
    // Remembered before the send is tried, so the next dialog opens in this folder even if the
    // transfer does not start.
    FileFolder = QFileInfo(path).absolutePath();
    SendFile(kind, path);
}

bool CMainFrame::SendFile(CFileTransfer::Kind kind, const QString& path)
{
    QString error;
    // On failure the session leaves the reason in error, which the box shows as it is.
    if (Session->StartFileSend(kind, path, error))
        return true;
    QMessageBox::warning(this, tr("无法发送文件"), error);
    return false;
}

void CMainFrame::ShowTransferStarted()
{
    // Filled in before it is shown, so the bar does not appear with the figures of an earlier
    // transfer.
    TransferBar->ShowProgress(Session->GetTransfer());
    TransferBar->show();
    // Greys the send commands and enables cancelling at once, without waiting for the menu to
    // open.
    UpdateFileCommands();
}

void CMainFrame::ShowTransferProgress()
{
    TransferBar->ShowProgress(Session->GetTransfer());
}

void CMainFrame::ShowTransferFinished(bool delivered, const QString& message)
{
    // The cancel button goes away; the focus must not go with it.
    if (TransferBar->isAncestorOf(QApplication::focusWidget()) && View)
        View->GetSendEdit()->setFocus();
    TransferBar->hide();
    UpdateFileCommands();
    // The outcome is put in the status bar in each case; the box below is for a transfer that
    // neither arrived nor was cancelled.
    SetIdleText(message);
    if (delivered || Session->GetTransfer().WasCancelled())
        return;
    // Shown once the code that ended the transfer has returned.
    QMetaObject::invokeMethod(
        this, [this, message] { QMessageBox::warning(this, tr("文件发送中止"), message); }, Qt::QueuedConnection);
}

void CMainFrame::UpdateViewCommands()
{
    // The bars are tested because this method is also driven by signals and must cope with being
    // called before they are made.
    if (ToolBar)
        GetAction(ID_VIEW_TOOLBAR)->setChecked(!ToolBar->isHidden());
    if (StatusBar)
        GetAction(ID_VIEW_STATUS_BAR)->setChecked(!StatusBar->isHidden());
    const CPaneZoom* zoom = View ? View->GetZoom() : nullptr;
    // One test serves for the three zoom actions, as CreateMenus makes them together.
    if (QAction* in = GetAction(ID_VIEW_ZOOM_IN)) {
        in->setEnabled(zoom && zoom->CanZoomIn());
        GetAction(ID_VIEW_ZOOM_OUT)->setEnabled(zoom && zoom->CanZoomOut());
        // Resetting is offered just while the size differs from the default. Without a view zoom
        // is null and the three are greyed.
        GetAction(ID_VIEW_ZOOM_RESET)->setEnabled(zoom && zoom->PointSize() != CPaneZoom::DefaultSize);
    }
    if (CommandDock)
        GetAction(ID_VIEW_COMMAND_LIST)->setChecked(!CommandDock->isHidden());
}

void CMainFrame::OnCommand(int command)
{
    switch (command) {
    case ID_COMM_SETTING:
        // Posted, so the modal dialog opens from the event loop and not from within the menu's or
        // button's signal.
        CUserMessageEvent::Post(this, WM_SHOW_COMM_SETTING);
        break;
    case ID_APP_EXIT:
        close();
        break;
    case ID_EDIT_COPY:
        if (View)
            View->OnEditCopy();
        break;
    case ID_EDIT_SELECT_ALL:
        if (View)
            View->OnEditSelectAll();
        break;
    case ID_CLEAR_RECEIVE:
        if (View)
            View->OnClearReceive();
        break;
    case ID_CLEAR_SEND:
        if (View)
            View->OnClearSend();
        break;
    case ID_EDIT_FIND:
        if (View)
            View->OnEditFind();
        break;
    case ID_VIEW_ZOOM_IN:
        if (View)
            View->GetZoom()->ZoomIn();
        // Zooming may have reached the largest size, so the commands are refreshed now and not
        // left until the menu is next opened.
        UpdateViewCommands();
        break;
    case ID_VIEW_ZOOM_OUT:
        if (View)
            View->GetZoom()->ZoomOut();
        UpdateViewCommands();
        break;
    case ID_VIEW_ZOOM_RESET:
        if (View)
            View->GetZoom()->Reset();
        UpdateViewCommands();
        break;
    case ID_VIEW_PLOT:
        // A checkable action has already changed its tick when triggered arrives, so the tick is
        // the state asked for.
        LivePlot->SetShown(GetAction(ID_VIEW_PLOT)->isChecked());
        break;
    case ID_SAVE_RECEIVE:
        // The key Ctrl+S comes here without passing the action, so its being greyed does not stop
        // the call; the test is repeated for that reason.
        if (View && View->CanSelectAll())
            View->OnSaveReceive();
        break;
    case ID_SAVE_SELECTION:
        if (View)
            View->OnSaveSelection();
        break;
    case ID_EDIT_REPEAT:
        if (View)
            View->OnFindNext();
        break;
    case ID_EDIT_FIND_PREVIOUS:
        if (View)
            View->OnFindPrevious();
        break;
    case ID_VIEW_TOOLBAR:
        // Decided by the bar itself and not by the tick; UpdateViewCommands then sets the tick to
        // what came of it.
        ToolBar->setVisible(ToolBar->isHidden());
        UpdateViewCommands();
        break;
    case ID_VIEW_STATUS_BAR:
        StatusBar->setVisible(StatusBar->isHidden());
        UpdateViewCommands();
        break;
    case ID_OPTIONS:
        OnOptions();
        break;
    case ID_VIEW_COMMAND_LIST:
        ToggleCommandList();
        break;
    // These share one handler, which reads the ticks anew instead of using the command number.
    case ID_VIEW_HEX_DISPLAY:
    case ID_VIEW_TIMESTAMPS:
    case ID_ENCODING_LATIN1:
    case ID_ENCODING_UTF8:
    case ID_ENCODING_GB18030:
    case ID_ANSI_RAW:
    case ID_ANSI_COLOUR:
    case ID_ANSI_STRIP:
    case ID_TOOLS_HEX_SEND:
    case ID_VIEW_SHOW_SENT:
        OnDisplayOptionChanged();
        break;
    case ID_APP_ABOUT:
        OnAbout();
        break;
    case ID_VIEW_LANGUAGE_CHINESE:
    case ID_VIEW_LANGUAGE_ENGLISH:
        OnLanguage(command == ID_VIEW_LANGUAGE_ENGLISH ? UiLanguage::English : UiLanguage::Chinese);
        break;
    case ID_FILE_SEND_CANCEL:
        Session->GetTransfer().Cancel();
        break;
    default:
        // The sending commands are looked up in their table; a number found nowhere has no effect.
        for (const FileSendCommand& entry : FileSendCommands) {
            if (entry.Command == command)
                ChooseAndSendFile(entry.Kind);
        }
        break;
    }
}

bool CMainFrame::event(QEvent* event)
{
    // The message numbers lie outside the named values of QEvent::Type, hence the cast to int.
    // Other events go to QMainWindow before the costlier dynamic_cast is tried.
    switch (int(event->type())) {
    case WM_SHOW_COMM_SETTING:
    case WM_PORT_OPEN_CLOSE:
    case WM_PORT_STATE_CHANGED:
    case WM_RX_CHAR:
    case WM_SERIAL_ERROR:
    case WM_LINES_CHANGED:
        break;
    default:
        return QMainWindow::event(event);
    }
    const auto* message = dynamic_cast<const CUserMessageEvent*>(event);
    // The type number alone does not prove the class, so an event of another class with the same
    // number is left to the base.
    if (!message)
        return QMainWindow::event(event);
    switch (message->Message()) {
    case WM_SHOW_COMM_SETTING:
        OnShowCommSetting();
        break;
    case WM_PORT_OPEN_CLOSE:
        // LParam carries the argument; the constructor posts 1.
        Session->OnPortOpenClose(message->LParam());
        break;
    case WM_PORT_STATE_CHANGED:
        Session->OnPortStateChanged();
        break;
    case WM_RX_CHAR:
        Session->OnRxChar();
        break;
    case WM_SERIAL_ERROR:
        // The failing operation travels as text and the system's error code in LParam, as
        // CFrameSerialOwner::PostError packs them.
        OnSerialError(message->Text(), static_cast<long>(message->LParam()));
        break;
    case WM_LINES_CHANGED:
        Session->OnLinesChanged();
        break;
    default:
        break;
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Done before the base handles the close, while the window is still visible; the dock's size
    // is not recorded for a hidden window.
    StoreCommandDockState();
    QMainWindow::closeEvent(event);
    // A refused close leaves the session and its port as they are.
    if (!event->isAccepted())
        return;
    // Returns how many strings were still unsent; with none there is nothing to report.
    const std::size_t dropped = Session->CloseForExit();
    if (dropped == 0)
        return;
    // The window goes with the status bar; a terminal it was started from
    // keeps the line.
    const QString text = tr("程序退出，%1 条未发送完的字符串已丢弃").arg(dropped);
    SetIdleText(text);
    // Converted to the local 8-bit encoding, which is what a terminal expects, and not to UTF-8 in
    // general.
    std::fprintf(stderr, "quillon: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Returning true ends the event before Qt can show the fallback. The property is unset on
        // other objects, which reads as false.
        if (watched->property(NoTipProperty).toBool())
            return true;
        break;
    case QEvent::KeyPress:
        if (PreTranslateKey(watched, event))
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::PreTranslateKey(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sits on the application and sees keys meant for dialogs and the plot window as
    // well; those are left alone. Qt also delivers a key to the native window object first, which
    // is no QWidget, so the key is not handled twice.
    if (!widget || widget->window() != this)
        return false;
    // The caller has checked that the event is a key press, which makes the cast valid.
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Tested ahead of the rest and without asking for a view, so the port can be set up even when
    // there is none.
    if (IsCommSettingKey(key)) {
        CUserMessageEvent::Post(this, WM_SHOW_COMM_SETTING);
        return true;
    }
    // Ctrl+C copies from the receive pane wherever the focus is, as long as
    // the pane has a selection; otherwise the focused control keeps its copy.
    if (IsCopyKey(key) && View && View->CanCopy()) {
        View->OnEditCopy();
        return true;
    }
    // Calls OnCommand directly, past the action and its enabled state, so the cases reached from
    // here must hold up when their command is greyed.
    if (const int command = CommandOfKey(key); command != 0 && View) {
        OnCommand(command);
        return true;
    }
    // Esc closes the find bar wherever the focus is; otherwise it goes on
    // to the focused control.
    if (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier && View && View->CloseFindBar())
        return true;
    return false;
}

void CMainFrame::OnShowCommSetting()
{
    // One settings dialog at a time: a second request while it shows (a
    // repeated Ctrl+P, say) only brings it forward.
    if (CommSettingDlg) {
        CommSettingDlg->raise();
        CommSettingDlg->activateWindow();
        return;
    }
    // exec runs an event loop of its own. Should the dialog be destroyed meanwhile, the guarded
    // pointer turns null and the delete at the end does nothing.
    QPointer<CDlgCommSetting> dialog = new CDlgCommSetting(Config, Link, this, this);
    dialog->SetNoteText(Session->GetPortNote());
    // Set before exec, because port news handled inside its loop reaches the dialog through this
    // member, and a second request finds it there.
    CommSettingDlg = dialog;
    dialog->exec();
    // Cleared ahead of the delete, so that nothing is posted to a dialog on its way out.
    CommSettingDlg = nullptr;
    delete dialog;
}

void CMainFrame::ShowPortState(bool open)
{
    UpdateFileCommands();
    ShowPortLine(open);

    // An open dialog is told the new state, 1 for open and 0 for closed. Without one, a port that
    // is closed brings the dialog up, and the post lets the session finish its signal first.
    if (CommSettingDlg)
        CUserMessageEvent::Post(CommSettingDlg, WM_PORT_STATE_CHANGED, 0, open ? 1 : 0);
    else if (!open)
        CUserMessageEvent::Post(this, WM_SHOW_COMM_SETTING);
}

void CMainFrame::ShowPortLine(bool open)
{
    const QString state = open ? SharedText::Connected() : SharedText::NotConnected();
    // The settings' summary of the port, two spaces and the state; it is built anew for each
    // change of state or language.
    SetStatusText(QStringLiteral("%1  %2").arg(Config.GetPortSummary(), state));
}

void CMainFrame::ShowPortReopened(const QString& port)
{
    // The report of the failed read that came with the loss is old news.
    for (QMessageBox* box : findChildren<QMessageBox*>()) {
        // done ends the exec loop in OnSerialError as if OK had been pressed. The mark spares
        // other boxes, such as the one about an aborted file transfer.
        if (box->property(SerialErrorProperty).toBool())
            box->done(QMessageBox::Ok);
    }
    SetIdleText(tr("%1 的设备已重新接入，串口已自动打开").arg(port));
}

void CMainFrame::OnSerialError(const QString& operation, long systemCode)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), SerialErrorText(operation, systemCode),
                    QMessageBox::Ok, this);
    // Marked before exec, since ShowPortReopened may look for the box while it is showing. It
    // finds it because the frame is the parent.
    box.setProperty(SerialErrorProperty, true);
    box.exec();
}

void CMainFrame::OnOptions()
{
    CDlgOptions dialog(Config, this);
    dialog.exec();
}

void CMainFrame::OnLanguage(UiLanguage language)
{
    GetAction(language == UiLanguage::English ? ID_VIEW_LANGUAGE_ENGLISH : ID_VIEW_LANGUAGE_CHINESE)->setChecked(true);
    // Choosing the language already in use ends here, without a signal or a write to the settings.
    if (language == Config.GetLanguage())
        return;
    // Stored before the signal, so a receiver that reads the settings finds the new language. The
    // texts themselves change later, through the LanguageChange event in changeEvent.
    Config.SetLanguage(language);
    emit languageChosen(language);
}

void CMainFrame::OnAbout()
{
    CDlgAbout dialog(this);
    dialog.exec();
}
