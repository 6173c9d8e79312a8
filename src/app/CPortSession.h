#pragma once

#include "app/RxArrival.h"
#include "app/SentEcho.h"
#include "config/CommSetting.h"
#include "serial/CCommLink.h"
#include "serial/SerialLines.h"
#include "transfer/CFileTransfer.h"

#include <QByteArrayView>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CAppConfig;
class CFrameSerialOwner;
class CQuillonView;
class CRxRingBuffer;
class QTimer;

// The port's life: opening and closing it on request, noticing that its
// device went away and opening it again when the device returns, and moving
// the bytes the serial worker received into the receive buffer for the view.
// It also drives the sending of a file: while one goes out, the view's
// queued strings wait, and while a protocol (XMODEM, YMODEM) runs, received
// bytes are its receiver's answers and go to it instead of the view. Closing
// the port or losing its device stops the file.
//
// The window the session is made for receives the port's messages (it is the
// serial worker's target) and hands WM_PORT_OPEN_CLOSE, WM_PORT_STATE_CHANGED,
// WM_RX_CHAR and WM_LINES_CHANGED to the On... operations here, on the UI
// thread. What the user is to be shown comes out as signals; the window only
// shows it.
class CPortSession : public QObject
{
    Q_OBJECT

public:
    // The most received bytes one WM_RX_CHAR turn moves on, and about the
    // longest it takes, before it lets timers and painting run and goes on
    // in a turn of its own. Timed by the clock, so that a turn on a busy
    // machine, where the thread waits for a processor, does less.
    static constexpr std::size_t RxTurnBytes = 256 * 1024;
    static constexpr int RxTurnMsecs = 5;
    // How often a port whose device went away looks for it again.
    static constexpr int ReopenPollPeriod = 250;

    // window receives the port's messages and outlives the session; rxBuffer
    // is where received bytes wait for the view.
    CPortSession(CAppConfig& config, CCommLink& link, CFrameSerialOwner& owner, CRxRingBuffer& rxBuffer,
                 QObject* window);
    // From here on the serial worker's reports have nowhere to go.
    ~CPortSession() override;

    // The view that shows what is received: it drains the receive buffer on
    // its own steps, and is asked to step early when the buffer fills.
    void SetView(CQuillonView* view);

    // WM_PORT_OPEN_CLOSE: lParam 1 opens the port with the stored settings,
    // any other value closes it; then WM_PORT_STATE_CHANGED goes to the
    // window. An open request while the port is open changes nothing. A
    // close drops the strings not yet sent whole, and the note says how many.
    void OnPortOpenClose(qintptr lParam);
    // The program ends: closes the port without news to the window; returns
    // how many strings not yet sent whole were dropped.
    std::size_t CloseForExit();
    // WM_PORT_STATE_CHANGED, after a request or when the worker found the
    // port closed by itself: tells stateChanged, after noticing a lost device.
    void OnPortStateChanged();
    // WM_RX_CHAR: moves what the worker received into the receive buffer.
    void OnRxChar();
    // WM_LINES_CHANGED: tells inputLinesChanged and outputLinesChanged what
    // changed.
    void OnLinesChanged();

    // The line operations on the open port, carried out in order with what
    // is sent before and after them, without keeping the caller waiting.
    // False when the port is not open. Their effect comes back through
    // outputLinesChanged (where the device can tell).
    bool SetDtr(bool raise);
    bool SetRts(bool raise);
    bool SendBreak(std::chrono::milliseconds duration = CCommLink::DefaultBreakTime);
    // DTR and RTS dropped for lowTime, then raised again.
    bool PulseReset(std::chrono::milliseconds lowTime = CCommLink::DefaultResetPulseTime);
    // The modem lines as last reported; every line Unknown while the port is
    // closed or where the device cannot tell.
    const SerialLines& GetLines() const { return Lines; }
    // Bytes received from the port and sent to it since it was last opened
    // (they stay after it closes, until the next open).
    SerialByteCounts GetByteCounts() const;
    // The rate the open port runs at as it reported it (a driver may round
    // the one asked for a little); 0 while it is closed.
    std::uint32_t GetBaudRate() const;

    bool IsOpen() const;

    // Starts sending the file at path to the open port; false, with nothing
    // sent and error saying why for the user, when it cannot.
    bool StartFileSend(CFileTransfer::Kind kind, const QString& path, QString& error);
    CFileTransfer& GetTransfer() { return *Transfer; }
    // Whether the session is waiting for the device of a port that went away.
    bool IsWaitingForDevice() const;
    // Why the port is closed when the user did not close it; empty otherwise.
    const QString& GetPortNote() const { return PortNote; }
    // Says the note again in the language installed; noteChanged is not
    // emitted, as its text is the same news.
    void RetranslateNote();

signals:
    // The port's state, as the window shows it.
    void stateChanged(bool open);
    // GetPortNote has changed.
    void noteChanged(const QString& note);
    // The port opened on request, or closed on request.
    void opened();
    void closed();
    // The port's device went away; the session waits for it to come back.
    void lost(const QString& port);
    // The device came back and the port was opened again with the settings
    // it had.
    void reopened(const QString& port);
    // Bytes taken from the port into the receive buffer, in order.
    void received(QByteArrayView bytes);
    // CTS, DSR, DCD or RI changed; all Unknown once the port has closed.
    void inputLinesChanged(const SerialInputLines& lines);
    // DTR, RTS or the break changed; all Unknown once the port has closed.
    void outputLinesChanged(const SerialOutputLines& lines);

private:
    // Opens the port with the stored settings unless it is open; true when
    // it opened now.
    bool OpenPort();
    // The port is open again: strings waiting for it go out.
    void ResumeSending();
    // The note as made by text, which makes it again in another language.
    using NoteText = std::function<QString()>;
    void SetPortNote(NoteText text);
    // Emits the line signals for what differs from the lines shown so far.
    void ShowLines(const SerialLines& lines);
    void StartReopen();
    void StopReopen();
    void OnReopenTimer();
    void OnTransferFinished();
    // Moves what waits for the window into the receive buffer: on a
    // WM_RX_CHAR, and at the view's receive steps on its own schedule.
    void ReceiveTurn();
    // A protocol's share of the received bytes.
    void PassToTransfer();
    void UpdatePull();

    CAppConfig& Config;
    CCommLink& Link;
    CFrameSerialOwner& Owner;
    CRxRingBuffer& RxBuffer;
    QObject* const Window;
    QPointer<CQuillonView> View;

    // Bytes taken from the serial owner and not yet in RxBuffer, from
    // RxIncomingPos on.
    std::vector<std::uint8_t> RxIncoming;
    std::size_t RxIncomingPos = 0;
    // When the bytes of RxIncoming arrived, offsets counted in it.
    std::vector<RxArrival> RxArrivals;
    // Writes to be shown among the bytes of RxIncoming, offsets counted in it.
    std::vector<SentEcho> RxSent;

    QString PortNote;
    NoteText PortNoteText;
    // Why the last OpenPort did not hand the settings to the port; empty
    // when it did.
    NoteText OpenRefusal;
    SerialLines Lines;
    // The port was opened on request and not closed by the user since: when
    // it turns up closed, its device went away.
    bool ExpectOpen = false;
    // While waiting for the device: the settings it was open with.
    QTimer* ReopenTimer = nullptr;
    CommSetting ReopenSetting;

    std::unique_ptr<CFileTransfer> Transfer;
    std::vector<std::uint8_t> TransferIncoming;
    std::vector<RxArrival> TransferArrivals;
    std::vector<SentEcho> TransferSent;
};

Q_DECLARE_METATYPE(SerialInputLines)
Q_DECLARE_METATYPE(SerialOutputLines)
