#pragma once

#include "app/RxArrival.h"
#include "app/SentEcho.h"
#include "config/LineEnding.h"
#include "view/CSendEdit.h"
#include "view/CSendQueue.h"
#include "view/TextEncoding.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class CAppConfig;
class CCommLink;
class CEditEx;
class CFindBar;
class CPaneSaver;
class CPaneZoom;
class CPeriodicSend;
class CReceiveCapture;
class CRxRingBuffer;
class CSendLineHistory;
class CSplitterControl;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QTimer;

// The terminal view: the receive pane above, the input area below (prompt,
// send edit, send button, send history and the send-queue panel) and a
// splitter bar between. A 20 ms timer drives it: every third tick it shows
// what the serial port delivered and hands the next queued string to the
// connection. The send history lives in the settings.
class CQuillonView : public QWidget
{
    Q_OBJECT

public:
    enum ControlId : int
    {
        IdReceivePane = 1000,
        IdInputGroup = 1001,
        IdSendEdit = 1002,
        IdHistoryList = 1003,
        IdSendButton = 1021,
        IdPrompt = 1022,
        IdQueuePanel = 1024,
        IdSpareFrame = 1030,
        IdSplitter = 1033,
        // The periodic send, under the send button.
        IdPeriodicCheck = 1040,
        IdPeriodicPeriod = 1041,
        IdPeriodicSkipped = 1042,
    };

    static constexpr int TickPeriod = 20;  // ms, the timer's period
    static constexpr int StepPeriod = 60;  // ms counted in ticks between steps
    // The receive pane keeps this many of the newest lines, fewer when they
    // hold more characters than its budget.
    static constexpr int PaneLines = 100000;

    // Where every control goes, in the view's coordinates.
    struct Layout
    {
        QRect ReceivePane;
        QRect Splitter;
        int MinPos = 0;
        int MaxPos = 0;
        QRect GroupBox;
        QRect QueuePanel;
        QRect SendButton;
        QRect Prompt;
        QRect SendEdit;
        QRect HistoryList;
        QRect PeriodicCheck;
        QRect PeriodicPeriod;
        // Shown only where it fits above the group box's bottom.
        QRect PeriodicSkipped;
        bool PeriodicSkippedFits = false;
    };

    // A rectangle given by its edges, right and bottom exclusive.
    static QRect Ltrb(int left, int top, int right, int bottom);
    // window: the view's window rectangle in its own coordinates (one pixel
    // outside the client area on every side, for the thin edge); offset
    // moves the bottom of the receive pane.
    static Layout ComputeLayout(const QRect& window, int offset);

    // rxBuffer holds the received bytes waiting to be shown; each receive
    // step's bytes also go to capture.
    CQuillonView(CRxRingBuffer& rxBuffer, CAppConfig& config, CCommLink& link, CReceiveCapture& capture,
                 QWidget* parent = nullptr);
    ~CQuillonView() override;

    void OnInitialUpdate();
    void LayoutControls(int offset);

    // One timer event: posts WM_VIEW_TICK to the view unless one waits.
    void OnTimer();
    // The timer sleeps while nothing waits to be shown or sent, so that an
    // idle window costs nothing; bytes put in the receive buffer and texts
    // queued wake it. Harmless while it runs.
    void WakeTimer();
    bool IsTimerRunning() const;
    void ReceiveStep();
    // Appends drained text (one character per byte) to the pane, which
    // reads CR, LF, CR LF and CR CR LF as line ends; partialLine is left
    // true when text ends in a part line, false when it ends with CR.
    void ShowReceivedText(const QString& text, bool& partialLine);
    void AppendToReceivePane(const QString& text);
    // Hands the front string to the connection; while the port is not open
    // (closed, or its device away) the strings wait.
    void SendStep();
    // While held (a file is being sent), queued strings wait in the queue;
    // releasing the hold lets them go on at the usual pace.
    void SetSendHeld(bool held);
    bool IsSendHeld() const { return SendHeld; }
    // Drops the strings waiting to be sent (the port was closed by the user,
    // or the program ends); returns how many there were.
    std::size_t DropSendQueue();

    // How received bytes show: the pane shows all it holds again in the new
    // mode. The encoding also turns the send line into bytes.
    void SetDisplayMode(const ReceiveDisplayMode& mode);
    ReceiveDisplayMode GetDisplayMode() const;
    // Whether what is written to the port from now on (the send line, the
    // queue, the command list, the periodic send; not files) is shown in the
    // receive pane among the received lines once written.
    void SetShowSent(bool on);
    bool GetShowSent() const;
    // Whether the send line is read as hex digits, one pair per byte; the
    // prompt says so while it is.
    void SetHexSend(bool on);
    bool GetHexSend() const { return HexSend; }

    // The ending sent after the send line: the hex ending while hex send is on.
    LineEnding GetSendLineEnding() const;
    // The bytes the send line's text sends: hex digits or text in the
    // receive pane's encoding, then the send line's ending.
    bool EncodeSendLine(const QString& text, QByteArray& bytes, QString& error) const;

    void OnSend();
    // The port opened or closed: the periodic send is offered only while
    // it is open, and ends when it closes.
    void OnPortStateChanged(bool open);
    CPeriodicSend& GetPeriodicSend() { return *PeriodicSend; }
    // Puts bytes at the back of the send queue, listed in its panel as shown.
    void QueueBytes(const QString& shown, QByteArray bytes);
    void AddToHistoryList(const QString& text);
    // The most characters of an entry the history list shows; a longer one
    // is cut for display (laying out a pasted megabyte at every paint would
    // keep the window busy), the entry keeping its whole text.
    static constexpr qsizetype HistoryShownLength = 1000;
    void OnHistorySelChange();

    // The view's own context menu.
    void FillContextMenu(QMenu& menu);

    bool CanCopy() const;
    bool CanSelectAll() const;

    QWidget* GetDlgItem(int id) const;
    CEditEx* GetReceivePane() const { return ReceivePane; }
    // Hidden until 查找 opens it, above the receive pane.
    CFindBar* GetFindBar() const { return FindBar; }
    // The receive pane's font size, kept in the settings.
    CPaneZoom* GetZoom() const { return Zoom; }
    CSendEdit* GetSendEdit() const { return SendEdit; }
    // The whole text of a history entry (the list shows long ones cut).
    QString GetHistoryText(int row) const;
    QListWidget* GetHistoryList() const { return HistoryList; }
    CSplitterControl* GetSplitter() const { return Splitter; }
    CSendQueue& GetSendQueue() { return SendQueue; }
    bool IsInitialized() const { return Initialized; }
    bool GetPartialLine() const { return PartialLine; }
    // Received bytes shown so far, counted by the receive steps.
    qint64 GetReceivedCount() const { return ReceivedCount; }
    int GetSplitterOffset() const { return SplitterOffset; }
    QRect GetQueuePanelRect() const { return QueuePanelRect; }

public slots:
    void OnEditCopy();
    void OnEditSelectAll();
    void OnClearReceive();
    void OnClearSend();
    void OnEditFind();
    void OnFindNext();
    void OnFindPrevious();
    // Closes the find bar; false when it was not open.
    bool CloseFindBar();
    // Save the pane's text, or its selection, to a file the user chooses.
    void OnSaveReceive();
    void OnSaveSelection();

signals:
    // Copy or select all may have become available or unavailable.
    void editStateChanged();
    // A tick's receive step is about to drain the receive buffer.
    void receiveStepDue();
    // The timer has stopped; receiveStepDue comes no more until it wakes.
    void timerStopped();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Shows the texts anew in the language installed.
    void changeEvent(QEvent* event) override;

private:
    void RetranslateUi();
    void OnViewTick();
    void AppendHistoryEntry(const QString& text);
    void OnSplitterMoved(int delta);
    void OnPaneTextChanged();
    void OnPeriodicToggled(bool on);
    void OnPeriodicStopped(const QString& error);
    void ShowPeriodicSkipped(qint64 skipped);

    CRxRingBuffer& RxBuffer;
    CAppConfig& Config;
    CCommLink& Link;
    CReceiveCapture& Capture;
    // Kept between receive steps so that their storage is reused.
    QString ReceivedText;
    std::vector<RxArrival> ReceivedArrivals;
    QString DrainedChunk;
    std::vector<RxArrival> DrainedArrivals;
    std::vector<SentEcho> ReceivedSent;
    std::vector<SentEcho> DrainedSent;
    qint64 ReceivedCount = 0;
    bool LastStepShowedNothing = false;

    bool Initialized = false;
    bool TickPending = false;
    // Stops the timer and says so.
    void StopTimer();
    int SendClock = 0;
    int ReceiveClock = 0;
    QListWidget* HistoryList = nullptr;
    CEditEx* ReceivePane = nullptr;
    CFindBar* FindBar = nullptr;
    std::unique_ptr<CPaneSaver> Saver;
    CPaneZoom* Zoom = nullptr;
    CSendQueue SendQueue;
    QRect QueuePanelRect;
    bool PartialLine = false;
    bool HexSend = false;
    bool SendHeld = false;
    int SplitterOffset = 0;
    CSplitterControl* Splitter = nullptr;

    QGroupBox* InputGroup = nullptr;
    CSendEdit* SendEdit = nullptr;
    QPushButton* SendButton = nullptr;
    QLabel* Prompt = nullptr;
    QWidget* QueuePanel = nullptr;
    QFrame* SpareFrame = nullptr;
    CSendLineHistory* LineHistory = nullptr;
    QCheckBox* PeriodicCheck = nullptr;
    QSpinBox* PeriodicPeriod = nullptr;
    QLabel* PeriodicSkipped = nullptr;
    CPeriodicSend* PeriodicSend = nullptr;
    QTimer* Timer = nullptr;
    bool PaneHadText = false;
};
