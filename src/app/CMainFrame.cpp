#include "app/CMainFrame.h"

#include "app/CLineControls.h"
#include "app/CLineStatus.h"
#include "app/CPortSession.h"
#include "app/CUserMessageEvent.h"
#include "app/SerialErrorText.h"
#include "config/CAppConfig.h"
#include "config/SharedText.h"
#include "dialogs/CDlgAbout.h"
#include "dialogs/CDlgCommSetting.h"
#include "dialogs/CDlgOptions.h"
#include "view/CQuillonView.h"
#include "view/TextEncoding.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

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

const CommandText CommandTexts[] = {
    {CMainFrame::ID_COMM_SETTING, "配置串口", "配置串口", ":/icons/comm_setting.png"},
    {CMainFrame::ID_EDIT_COPY, "复制选定内容并将其放到剪贴板上", "复制", ":/icons/copy.png"},
    {CMainFrame::ID_EDIT_SELECT_ALL, "选定整个文档", "全选", ":/icons/select_all.png"},
    {CMainFrame::ID_APP_ABOUT, "显示程序信息、版本号和版权", "关于", ":/icons/about.png"},
    {CMainFrame::ID_APP_EXIT, "退出应用程序；提示保存文档", "退出", nullptr},
    {CMainFrame::ID_VIEW_TOOLBAR, "显示或隐藏工具栏", "切换工具栏", nullptr},
    {CMainFrame::ID_VIEW_STATUS_BAR, "显示或隐藏状态栏", "切换状态栏", nullptr},
    {CMainFrame::ID_CLEAR_RECEIVE, nullptr, nullptr, ":/icons/clear_receive.png"},
    {CMainFrame::ID_OPTIONS, nullptr, nullptr, ":/icons/options.png"},
};

const CommandText* FindCommandText(int command)
{
    for (const CommandText& entry : CommandTexts) {
        if (entry.Command == command)
            return &entry;
    }
    return nullptr;
}

// Marks a toolbar button whose command has no tooltip of its own, so that
// Qt's fallback (the action's text) is not shown either.
const char* const NoTipProperty = "quillonNoTip";

bool IsCopyKey(const QKeyEvent& key)
{
    const bool ctrlOnly = (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    return ctrlOnly && (key.key() == Qt::Key_C || key.key() == Qt::Key_Insert);
}

bool IsCommSettingKey(const QKeyEvent& key)
{
    return (key.modifiers() & Qt::ControlModifier) && key.key() == Qt::Key_P;
}

const QString IdleText = QStringLiteral("就绪");

// Marks the boxes that report a failed serial read or write.
const char* const SerialErrorProperty = "quillonSerialError";
}  // namespace

CMainFrame::CMainFrame(CAppConfig& config, CCommLink& link, CFrameSerialOwner& owner, QWidget* parent)
    : QMainWindow(parent)
    , Config(config)
    , Link(link)
{
    RxBuffer.Reset();
    Session = std::make_unique<CPortSession>(config, link, owner, RxBuffer, this);
    connect(Session.get(), &CPortSession::stateChanged, this, &CMainFrame::ShowPortState);
    connect(Session.get(), &CPortSession::noteChanged, this, &CMainFrame::ShowPortNote);
    connect(Session.get(), &CPortSession::reopened, this, &CMainFrame::ShowPortReopened);
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    LineControls = new CLineControls(*Session, this, ToolsMenu, ToolBar);
    setMinimumSize(MinTrackWidth, MinTrackHeight);

    // Keys are looked at before the focused control sees them, as the
    // accelerators of the main window are.
    qApp->installEventFilter(this);

    CUserMessageEvent::Post(this, WM_PORT_OPEN_CLOSE, 0, 1);
}

CMainFrame::~CMainFrame()
{
    // First, so that the serial worker's reports stop reaching the frame.
    Session.reset();
}

QAction* CMainFrame::AddCommand(QMenu* menu, const QString& text, int command)
{
    auto* action = new QAction(text, this);
    action->setData(command);
    if (const CommandText* texts = FindCommandText(command)) {
        if (texts->Prompt)
            action->setStatusTip(QString::fromUtf8(texts->Prompt));
        if (texts->Tip)
            action->setToolTip(QString::fromUtf8(texts->Tip));
        if (texts->Icon)
            action->setIcon(QIcon(QString::fromLatin1(texts->Icon)));
    }
    // Menu items show the text without an icon, as the menu resource does.
    action->setIconVisibleInMenu(false);
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    menu->addAction(action);
    return action;
}

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    AddCommand(file, QStringLiteral("配置串口\tCtrl+P"), ID_COMM_SETTING);
    file->addSeparator();
    AddCommand(file, QStringLiteral("退出(&X)"), ID_APP_EXIT);

    EditMenu = bar->addMenu(QStringLiteral("编辑(&E)"));
    AddCommand(EditMenu, QStringLiteral("复制(&C)\tCtrl+C"), ID_EDIT_COPY);
    AddCommand(EditMenu, QStringLiteral("全选"), ID_EDIT_SELECT_ALL);
    AddCommand(EditMenu, QStringLiteral("清空接收"), ID_CLEAR_RECEIVE);
    EditMenu->addSeparator();
    AddCommand(EditMenu, QStringLiteral("清空发送"), ID_CLEAR_SEND);
    connect(EditMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateEditCommands);

    ViewMenu = bar->addMenu(QStringLiteral("视图(&V)"));
    AddCommand(ViewMenu, QStringLiteral("工具栏(&T)"), ID_VIEW_TOOLBAR)->setCheckable(true);
    AddCommand(ViewMenu, QStringLiteral("状态栏(&S)"), ID_VIEW_STATUS_BAR)->setCheckable(true);
    ViewMenu->addSeparator();
    AddCommand(ViewMenu, QStringLiteral("十六进制显示"), ID_VIEW_HEX_DISPLAY)->setCheckable(true);
    AddCommand(ViewMenu, QStringLiteral("显示时间戳"), ID_VIEW_TIMESTAMPS)->setCheckable(true);
    QMenu* encodings = ViewMenu->addMenu(QStringLiteral("字符编码"));
    auto* encodingGroup = new QActionGroup(this);
    encodingGroup->setExclusive(true);
    const struct
    {
        const char* Text;
        int Command;
        TextEncoding Encoding;
    } encodingItems[] = {
        {"字节 (Latin-1)", ID_ENCODING_LATIN1, TextEncoding::Latin1},
        {"UTF-8", ID_ENCODING_UTF8, TextEncoding::Utf8},
        {"GB18030", ID_ENCODING_GB18030, TextEncoding::Gb18030},
    };
    for (const auto& item : encodingItems) {
        // GB18030 only where Qt can convert it (Qt built with ICU).
        if (!IsEncodingAvailable(item.Encoding))
            continue;
        QAction* action = AddCommand(encodings, QString::fromUtf8(item.Text), item.Command);
        action->setCheckable(true);
        encodingGroup->addAction(action);
    }
    GetAction(ID_ENCODING_LATIN1)->setChecked(true);
    connect(ViewMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateViewCommands);

    ToolsMenu = bar->addMenu(QStringLiteral("工具(&T)"));
    AddCommand(ToolsMenu, QStringLiteral("选项(&O)"), ID_OPTIONS);
    AddCommand(ToolsMenu, QStringLiteral("十六进制发送"), ID_TOOLS_HEX_SEND)->setCheckable(true);

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    AddCommand(help, QStringLiteral("关于 Quillon(&A)..."), ID_APP_ABOUT);

    UpdateEditCommands();
}

void CMainFrame::CreateToolBar()
{
    ToolBar = new QToolBar(QStringLiteral("工具栏"), this);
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
        QAction* action = GetAction(command);
        ToolBar->addAction(action);
        const CommandText* texts = FindCommandText(command);
        if (!texts || !texts->Tip) {
            if (QWidget* button = ToolBar->widgetForAction(action)) {
                button->setProperty(NoTipProperty, true);
                button->installEventFilter(this);
            }
        }
    }
    addToolBar(Qt::TopToolBarArea, ToolBar);
    connect(ToolBar, &QToolBar::visibilityChanged, this, &CMainFrame::UpdateViewCommands);
}

void CMainFrame::CreateStatusBar()
{
    StatusBar = statusBar();
    IdlePane = new QLabel(IdleText, StatusBar);
    // A long note is cut at the pane's end (its whole text is the tooltip)
    // rather than pushing the port line out of sight.
    IdlePane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar->addWidget(IdlePane, 1);
    // The line's panes stand before the port line.
    LineStatus = new CLineStatus(*Session, this, StatusBar, EditMenu);
    // The port line may be longer than the pane's 200 pixels (device paths);
    // the pane then grows rather than cutting it.
    PortPane = new QLabel(StatusBar);
    PortPane->setMinimumWidth(PortPaneWidth);
    PortPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PortPane->setContentsMargins(3, 0, 3, 0);
    StatusBar->addPermanentWidget(PortPane);
    UpdateViewCommands();
}

void CMainFrame::SetView(CQuillonView* view)
{
    View = view;
    setCentralWidget(view);
    if (view)
        connect(view, &CQuillonView::editStateChanged, this, &CMainFrame::UpdateEditCommands);
    Session->SetView(view);
    UpdateEditCommands();
    ApplyDisplayOptions();
}

void CMainFrame::ApplyDisplayOptions()
{
    GetAction(ID_VIEW_HEX_DISPLAY)->setChecked(Config.GetHexDisplay());
    GetAction(ID_VIEW_TIMESTAMPS)->setChecked(Config.GetTimestamps());
    GetAction(ID_TOOLS_HEX_SEND)->setChecked(Config.GetHexSend());
    TextEncoding encoding = EncodingFromName(Config.GetEncoding());
    if (!IsEncodingAvailable(encoding))
        encoding = TextEncoding::Latin1;
    const int encodingCommand = encoding == TextEncoding::Utf8      ? ID_ENCODING_UTF8
                                : encoding == TextEncoding::Gb18030 ? ID_ENCODING_GB18030
                                                                    : ID_ENCODING_LATIN1;
    GetAction(encodingCommand)->setChecked(true);
    if (View) {
        View->SetDisplayMode({Config.GetHexDisplay(), Config.GetTimestamps(), encoding});
        View->SetHexSend(Config.GetHexSend());
    }
}

void CMainFrame::OnDisplayOptionChanged()
{
    ReceiveDisplayMode mode;
    mode.Hex = GetAction(ID_VIEW_HEX_DISPLAY)->isChecked();
    mode.Timestamps = GetAction(ID_VIEW_TIMESTAMPS)->isChecked();
    QAction* utf8 = GetAction(ID_ENCODING_UTF8);
    QAction* gb18030 = GetAction(ID_ENCODING_GB18030);
    if (utf8 && utf8->isChecked())
        mode.Encoding = TextEncoding::Utf8;
    else if (gb18030 && gb18030->isChecked())
        mode.Encoding = TextEncoding::Gb18030;
    const bool hexSend = GetAction(ID_TOOLS_HEX_SEND)->isChecked();
    if (View) {
        View->SetDisplayMode(mode);
        View->SetHexSend(hexSend);
    }
    Config.SetHexDisplay(mode.Hex);
    Config.SetTimestamps(mode.Timestamps);
    Config.SetEncoding(EncodingName(mode.Encoding));
    Config.SetHexSend(hexSend);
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
    PortPane->setText(text);
    PortPane->update();
}

QString CMainFrame::GetStatusText() const
{
    return PortPane->text();
}

QString CMainFrame::GetPromptText() const
{
    const QString message = StatusBar->currentMessage();
    return message.isEmpty() ? IdlePane->text() : message;
}

QString CMainFrame::GetIdleText() const
{
    return IdlePane->text();
}

void CMainFrame::SetIdleText(const QString& text)
{
    IdlePane->setText(text.isEmpty() ? IdleText : text);
    IdlePane->setToolTip(text);
}

void CMainFrame::ShowPortNote(const QString& note)
{
    SetIdleText(note);
    if (CommSettingDlg)
        CommSettingDlg->SetNoteText(note);
}

QAction* CMainFrame::GetAction(int command) const
{
    for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        if (!action->isSeparator() && action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

void CMainFrame::UpdateEditCommands()
{
    GetAction(ID_EDIT_COPY)->setEnabled(View && View->CanCopy());
    GetAction(ID_EDIT_SELECT_ALL)->setEnabled(View && View->CanSelectAll());
    const bool hasView = View != nullptr;
    GetAction(ID_CLEAR_RECEIVE)->setEnabled(hasView);
    GetAction(ID_CLEAR_SEND)->setEnabled(hasView);
}

void CMainFrame::UpdateViewCommands()
{
    if (ToolBar)
        GetAction(ID_VIEW_TOOLBAR)->setChecked(!ToolBar->isHidden());
    if (StatusBar)
        GetAction(ID_VIEW_STATUS_BAR)->setChecked(!StatusBar->isHidden());
}

void CMainFrame::OnCommand(int command)
{
    switch (command) {
    case ID_COMM_SETTING:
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
    case ID_VIEW_TOOLBAR:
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
    case ID_VIEW_HEX_DISPLAY:
    case ID_VIEW_TIMESTAMPS:
    case ID_ENCODING_LATIN1:
    case ID_ENCODING_UTF8:
    case ID_ENCODING_GB18030:
    case ID_TOOLS_HEX_SEND:
        OnDisplayOptionChanged();
        break;
    case ID_APP_ABOUT:
        OnAbout();
        break;
    default:
        break;
    }
}

bool CMainFrame::event(QEvent* event)
{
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
    if (!message)
        return QMainWindow::event(event);
    switch (message->Message()) {
    case WM_SHOW_COMM_SETTING:
        OnShowCommSetting();
        break;
    case WM_PORT_OPEN_CLOSE:
        Session->OnPortOpenClose(message->LParam());
        break;
    case WM_PORT_STATE_CHANGED:
        Session->OnPortStateChanged();
        break;
    case WM_RX_CHAR:
        Session->OnRxChar();
        break;
    case WM_SERIAL_ERROR:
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

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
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
    if (!widget || widget->window() != this)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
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
    QPointer<CDlgCommSetting> dialog = new CDlgCommSetting(Config, Link, this, this);
    dialog->SetNoteText(Session->GetPortNote());
    CommSettingDlg = dialog;
    dialog->exec();
    CommSettingDlg = nullptr;
    delete dialog;
}

void CMainFrame::ShowPortState(bool open)
{
    const QString& state = open ? SharedText::Connected : SharedText::NotConnected;
    SetStatusText(QStringLiteral("%1  %2").arg(Config.GetPortSummary(), state));

    if (CommSettingDlg)
        CUserMessageEvent::Post(CommSettingDlg, WM_PORT_STATE_CHANGED, 0, open ? 1 : 0);
    else if (!open)
        CUserMessageEvent::Post(this, WM_SHOW_COMM_SETTING);
}

void CMainFrame::ShowPortReopened(const QString& port)
{
    // The report of the failed read that came with the loss is old news.
    for (QMessageBox* box : findChildren<QMessageBox*>()) {
        if (box->property(SerialErrorProperty).toBool())
            box->done(QMessageBox::Ok);
    }
    SetIdleText(QStringLiteral("%1 的设备已重新接入，串口已自动打开").arg(port));
}

void CMainFrame::OnSerialError(const QString& operation, long systemCode)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), SerialErrorText(operation, systemCode),
                    QMessageBox::Ok, this);
    box.setProperty(SerialErrorProperty, true);
    box.exec();
}

void CMainFrame::OnOptions()
{
    CDlgOptions dialog(Config, this);
    dialog.exec();
}

void CMainFrame::OnAbout()
{
    CDlgAbout dialog(this);
    dialog.exec();
}
