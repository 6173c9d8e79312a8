#pragma once

#include "transfer/CSendPacer.h"
#include "transfer/CTransferRate.h"
#include "transfer/CXmodemSender.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class CSerialComm;
class QTimer;

// Sends one file to the port, as it is or by XMODEM, XMODEM-1K or YMODEM,
// on the UI thread: timers pace it and its driver hands it the receiver's
// bytes, so the window stays responsive throughout. The file is read a
// piece at a time, so a large file costs no more memory than a small one.
//
// A file sent as it is goes out as fast as the port takes it, with a
// bounded amount handed to the engine (CSendPacer). A protocol transfer
// takes every received byte while it runs (TakesReceivedBytes); those bytes
// are the receiver's answers and are not shown.
class CFileTransfer : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    enum class Kind
    {
        Raw,
        Xmodem,
        Xmodem1K,
        Ymodem,
    };

    // How often a file sent as it is tops up what the port has to write.
    static constexpr int RawStepPeriod = 5;
    // How often a protocol transfer looks at its deadlines.
    static constexpr int ProtocolStepPeriod = 20;
    // progressed comes at most this often (ms).
    static constexpr int ProgressPeriod = 100;

    explicit CFileTransfer(CSerialComm& engine, QObject* parent = nullptr);
    ~CFileTransfer() override;

    // "XMODEM", "XMODEM-1K", "YMODEM"; empty for a file sent as it is.
    static QString KindName(Kind kind);

    // Checks the file and starts sending it to the open port. False, with
    // nothing sent and error saying why for the user, when it cannot be
    // read, is not a file, or a transfer runs already. baudRate paces a file
    // sent as it is.
    bool Start(Kind kind, const QString& path, std::uint32_t baudRate, QString& error);
    bool IsRunning() const { return Running; }
    // Whether received bytes are the transfer's (a protocol runs).
    bool TakesReceivedBytes() const { return Running && Machine != nullptr; }
    void OnReceived(const std::uint8_t* data, std::size_t size);
    // The user's cancel: what waits to be written is dropped and a
    // protocol's receiver is told with CAN.
    void Cancel();
    // The port is gone (closed, or its device unplugged); reason says which.
    void Abort(const QString& reason);

    Kind GetKind() const { return Current; }
    const QString& GetPath() const { return Path; }
    QString GetFileName() const;
    // Bytes of the file that went out (written to the port; for a protocol,
    // acknowledged by the receiver).
    std::uint64_t GetDone() const;
    std::uint64_t GetTotal() const { return Total; }
    std::optional<double> GetRate() const { return Rate.GetRate(); }
    std::optional<std::chrono::seconds> GetTimeLeft() const;
    // A protocol transfer whose receiver has not asked for the file yet.
    bool IsWaitingForReceiver() const;
    // The last transfer ended by Cancel.
    bool WasCancelled() const { return Cancelled; }

signals:
    void started();
    void progressed();
    // The transfer is over; delivered when the whole file went out (or was
    // acknowledged). message tells the user how it ended and how far it got.
    void finished(bool delivered, const QString& message);

private:
    void OnStep();
    void RawStep(Clock::time_point now);
    void ProtocolStep(Clock::time_point now);
    void FlushOutput();
    void CheckOutcome();
    void NoteProgress(Clock::time_point now, bool force);
    void Finish(bool delivered, const QString& message);
    // "文件发送" or "YMODEM 发送", and so on.
    QString Action() const;
    // How far it got, as a sentence.
    QString HowFar() const;

    CSerialComm& Engine;
    QTimer* Timer = nullptr;
    QFile File;
    Kind Current = Kind::Raw;
    QString Path;
    bool Running = false;
    bool Cancelled = false;
    std::uint64_t Total = 0;
    Clock::time_point StartTime;
    Clock::time_point LastProgress;
    CTransferRate Rate;

    // A file sent as it is.
    std::optional<CSendPacer> Pacer;
    // Writes handed over before the file went first.
    bool Began = false;
    std::uint64_t Queued = 0;
    std::uint64_t Written = 0;

    // A protocol transfer.
    std::unique_ptr<CXmodemSender> Machine;
    // Its output was handed over and it has not yet heard that it left.
    bool OutputOut = false;
    bool WasWaiting = false;
};
