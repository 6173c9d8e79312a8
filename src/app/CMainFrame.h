#pragma once

#include "app/CRxRingBuffer.h"
#include "app/CommandIds.h"
#include "config/UiLanguage.h"
#include "transfer/CFileTransfer.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class CAppConfig;
class CCommLink;
class CCommandPanel;
class CDlgCommSetting;
class CFrameSerialOwner;
class CLivePlot;
class CLineControls;
class CLineStatus;
class CPortSession;
class CQuillonView;
class CTransferBar;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;

// The program's only top-level window: menus, toolbar and status bar around
// the view, the receive buffer, and the hub through which the serial worker,
// the view and the settings dialog talk by posted user messages. The port's
// messages go on to its session, whose news the frame shows.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // The command numbers, also as CMainFrame::ID_...
    using enum CommandId;

    static constexpr int MinTrackWidth = 800;
    static constexpr int MinTrackHeight = 550;
    static constexpr int PortPaneWidth = 200;

    // Posts itself the open request, carried out once the event loop runs.
    // owner is how the serial worker reaches the frame.
    CMainFrame(CAppConfig& config, CCommLink& link, CFrameSerialOwner& owner, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CRxRingBuffer& GetRxBuffer() { return RxBuffer; }
    CPortSession& GetSession() { return *Session; }
    CLivePlot& GetLivePlot() { return *LivePlot; }

    // Makes the view the central widget and routes the Edit commands to it.
    void SetView(CQuillonView* view);
    CQuillonView* GetView() const;
    // Puts the command list's panel in a dock beside the view, where and as
    // large as the settings say, with its menu item and keys.
    void SetCommandPanel(CCommandPanel* panel);
    QDockWidget* GetCommandDock() const { return CommandDock; }

    // Status pane 1: the port line.
    void SetStatusText(const QString& text);
    QString GetStatusText() const;
    // Status pane 0: the prompt of the command under the pointer, else its
    // idle text: "就绪", or news of the port (why it would not open, that its
    // device went away or came back) until the port's state next changes.
    QString GetPromptText() const;
    QString GetIdleText() const;
    // Shown in pane 0 until the port's state next changes.
    void SetIdleText(const QString& text);
    // What the start has to say for the whole run (the settings file was
    // refused, or is read-only), beside pane 0 so that news of the port does
    // not hide it; empty shows nothing.
    void SetStartNotice(const QString& text);
    QString GetStartNotice() const;

    QAction* GetAction(int command) const;
    QToolBar* GetToolBar() const { return ToolBar; }
    CLineControls* GetLineControls() const { return LineControls; }
    CLineStatus* GetLineStatus() const { return LineStatus; }
    // The settings dialog while it is showing.
    CDlgCommSetting* GetCommSettingDlg() const;
    // The status bar's part for a file being sent.
    CTransferBar* GetTransferBar() const { return TransferBar; }

    // Sends the file at path to the port (what the File menu's send commands
    // do once a file is chosen); a file that cannot be sent gets a message.
    bool SendFile(CFileTransfer::Kind kind, const QString& path);

signals:
    // The user chose the language of the program's texts in the View menu;
    // the settings already hold it.
    void languageChosen(UiLanguage language);

protected:
    bool event(QEvent* event) override;
    // Shows the texts anew in the language installed.
    void changeEvent(QEvent* event) override;
    // The program ends with the window: the port closes, and strings not yet
    // sent whole are counted in pane 0 and on standard error.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // text is a source text, shown translated (null: the caller sets one).
    QAction* AddCommand(QMenu* menu, const char* text, int command);
    // A menu titled with a source text, added to a menu bar or a menu.
    QMenu* AddMenu(QWidget* parent, const char* title);
    void SetSourceText(QAction* action, const char* text);
    void RetranslateUi();
    void RetranslateDockButtons();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void UpdateEditCommands();
    void UpdateFileCommands();
    void ChooseAndSendFile(CFileTransfer::Kind kind);
    void ShowTransferStarted();
    void ShowTransferProgress();
    void ShowTransferFinished(bool delivered, const QString& message);
    void UpdateViewCommands();
    // Gives the view the display and send options of the settings and ticks
    // their menu items.
    void ApplyDisplayOptions();
    // Takes the display and send options from the ticked menu items into
    // the settings and the view.
    void OnDisplayOptionChanged();
    bool PreTranslateKey(QObject* watched, QEvent* event);
    void ToggleCommandList();
    // Gives the dock the size the settings hold, once it is laid out.
    void RestoreCommandDockSize();
    // Keeps where the dock is, how large and whether it shows, in the settings.
    void StoreCommandDockState();

    void OnCommand(int command);
    void OnShowCommSetting();
    void OnSerialError(const QString& operation, long systemCode);
    void OnOptions();
    void OnAbout();
    void OnLanguage(UiLanguage language);
    // The port line in pane 1; the settings dialog is told, or opened when
    // the port is closed and none is showing.
    void ShowPortState(bool open);
    // Pane 0 and the showing settings dialog tell why the port is closed.
    void ShowPortNote(const QString& note);
    void ShowPortReopened(const QString& port);
    // Pane 1: the port's settings and whether it is open.
    void ShowPortLine(bool open);

    CAppConfig& Config;
    CCommLink& Link;
    CRxRingBuffer RxBuffer;
    std::unique_ptr<CPortSession> Session;
    // Before the window's children go, so that the plot's place is kept.
    std::unique_ptr<CLivePlot> LivePlot;
    QPointer<CDlgCommSetting> CommSettingDlg;
    QPointer<CQuillonView> View;
    QToolBar* ToolBar = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* IdlePane = nullptr;
    // Pane 0's news; empty while it shows "就绪".
    QString IdleNote;
    QLabel* PortPane = nullptr;
    CTransferBar* TransferBar = nullptr;
    // Where the last file to send was chosen.
    QString FileFolder;
    QLabel* NoticePane = nullptr;
    QMenu* EditMenu = nullptr;
    QMenu* ViewMenu = nullptr;
    QDockWidget* CommandDock = nullptr;
    bool CommandDockSized = false;
    QMenu* ToolsMenu = nullptr;
    CLineControls* LineControls = nullptr;
    CLineStatus* LineStatus = nullptr;
};
