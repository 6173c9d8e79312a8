#pragma once

#include "app/CRxRingBuffer.h"
#include "app/CommandIds.h"
#include "config/CommSetting.h"

#include <QMainWindow>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <vector>

class CDlgCommSetting;
class CQuillonView;
class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

// The program's only top-level window: menus, toolbar and status bar around
// the view, the receive buffer, and the hub through which the serial worker,
// the view and the settings dialog talk by posted user messages.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // The command numbers, also as CMainFrame::ID_...
    using enum CommandId;

    static constexpr int MinTrackWidth = 800;
    static constexpr int MinTrackHeight = 550;
    static constexpr int PortPaneWidth = 200;
    // The most received bytes one WM_RX_CHAR turn moves on before it lets
    // timers and painting run and goes on in a turn of its own.
    static constexpr std::size_t RxTurnBytes = 256 * 1024;
    // How often a port whose device went away looks for it again.
    static constexpr int ReopenPollPeriod = 250;

    // Posts itself the open request, carried out once the event loop runs.
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    CRxRingBuffer& GetRxBuffer() { return RxBuffer; }

    // Makes the view the central widget and routes the Edit commands to it.
    void SetView(CQuillonView* view);
    CQuillonView* GetView() const;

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
    // Why the port is closed when the user did not close it; empty otherwise.
    const QString& GetPortNote() const { return PortNote; }
    // Whether the frame is waiting for the device of a port that went away.
    bool IsWaitingForDevice() const;

    QAction* GetAction(int command) const;
    QToolBar* GetToolBar() const { return ToolBar; }
    // The settings dialog while it is showing.
    CDlgCommSetting* GetCommSettingDlg() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddCommand(QMenu* menu, const QString& text, int command);
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void UpdateEditCommands();
    void UpdateViewCommands();
    // Gives the view the display and send options of the settings and ticks
    // their menu items.
    void ApplyDisplayOptions();
    // Takes the display and send options from the ticked menu items into
    // the settings and the view.
    void OnDisplayOptionChanged();
    bool PreTranslateKey(QObject* watched, QEvent* event);

    void OnCommand(int command);
    void OnShowCommSetting();
    void OnPortOpenClose(quintptr wParam, qintptr lParam);
    void OnPortStateChanged();
    void OnRxChar();
    void OnSerialError(const QString& operation);
    void OnOptions();
    // Pane 0 and the showing settings dialog tell why the port is closed.
    void SetPortNote(const QString& note);
    void StartReopen();
    void StopReopen();
    void OnReopenTimer();

    CRxRingBuffer RxBuffer;
    // Bytes taken from the serial adapter and not yet in RxBuffer, from
    // RxIncomingPos on.
    std::vector<std::uint8_t> RxIncoming;
    std::size_t RxIncomingPos = 0;
    QPointer<CDlgCommSetting> CommSettingDlg;
    QPointer<CQuillonView> View;
    QToolBar* ToolBar = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* IdlePane = nullptr;
    QLabel* PortPane = nullptr;
    QMenu* EditMenu = nullptr;
    QMenu* ViewMenu = nullptr;

    QString PortNote;
    // The port was opened on request and not closed by the user since: when
    // it turns up closed, its device went away.
    bool ExpectOpen = false;
    // While waiting for the device: the settings it was open with.
    QTimer* ReopenTimer = nullptr;
    CommSetting ReopenSetting;
};
