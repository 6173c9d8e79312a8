/*
 * Sends one file at a time, driven by a timer that calls OnStep. A raw file goes through RawStep,
 * which keeps a limited number of bytes queued in the engine and works out how many have left; a
 * protocol transfer feeds time and received bytes to Machine and passes its output on to the
 * engine. However a transfer ends, it goes through Finish, which stops the timer and closes the
 * file before it emits finished. Start resets the state of the transfer, and until then the
 * figures of the last one stay readable.
 */
#include "transfer/CFileTransfer.h"

#include "serial/CSerialComm.h"
#include "transfer/TransferText.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
QString ShownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Calling tr through CFileTransfer puts these texts in that class's translation context. None
// gives an empty string.
QString FailureReason(CXmodemSender::Failure failure)
{
    switch (failure) {
    case CXmodemSender::Failure::ReceiverCancelled:
        return CFileTransfer::tr("接收方取消了传输");
    case CXmodemSender::Failure::NoReceiver:
        return CFileTransfer::tr("接收方在 %1 秒内没有请求数据")
            .arg(std::chrono::seconds(CXmodemSender::StartTimeout).count());
    case CXmodemSender::Failure::TooManyRetries:
        return CFileTransfer::tr("同一数据块重发 %1 次仍未被接收方确认").arg(CXmodemSender::RetryLimit);
    case CXmodemSender::Failure::ReadFailed:
        return CFileTransfer::tr("读取文件失败");
    case CXmodemSender::Failure::Cancelled:
        return CFileTransfer::tr("已取消");
    case CXmodemSender::Failure::None:
        break;
    }
    return {};
}

// Opens file for reading; denied tells a refusal for want of permission
// from other failures, whose reason errorString gives.
bool OpenFile(QFile& file, bool& denied)
{
#ifdef Q_OS_UNIX
    // Opened here so that the system's reason is at hand.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is read before the second open, which may overwrite it.
        denied = errno == EACCES || errno == EPERM;
        file.open(QIODevice::ReadOnly);  // for errorString
        return false;
    }
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
#else
    if (file.open(QIODevice::ReadOnly))
        return true;
    denied = !QFileInfo(file.fileName()).isReadable();
    return false;
#endif
}

CXmodemSender::Protocol ProtocolOf(CFileTransfer::Kind kind)
{
    switch (kind) {
    case CFileTransfer::Kind::Xmodem1K:
        return CXmodemSender::Protocol::Xmodem1K;
    case CFileTransfer::Kind::Ymodem:
        return CXmodemSender::Protocol::Ymodem;
    default:
        return CXmodemSender::Protocol::Xmodem;
    }
}
}  // namespace

CFileTransfer::CFileTransfer(CSerialComm& engine, QObject* parent)
    : QObject(parent)
    , Engine(engine)
{
    Timer = new QTimer(this);
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, &CFileTransfer::OnStep);
}

CFileTransfer::~CFileTransfer() = default;

QString CFileTransfer::KindName(Kind kind)
{
    switch (kind) {
    case Kind::Xmodem:
        return QStringLiteral("XMODEM");
    case Kind::Xmodem1K:
        return QStringLiteral("XMODEM-1K");
    case Kind::Ymodem:
        return QStringLiteral("YMODEM");
    case Kind::Raw:
        break;
    }
    return {};
}

QString CFileTransfer::Action() const
{
    return Current == Kind::Raw ? tr("文件发送") : tr("%1 发送").arg(KindName(Current));
}

QString CFileTransfer::GetFileName() const
{
    return QFileInfo(Path).fileName();
}

bool CFileTransfer::Start(Kind kind, const QString& path, std::uint32_t baudRate, QString& error)
{
    error.clear();
    if (Running) {
        error = tr("正在发送文件“%1”，请等它完成或取消后再发送。").arg(GetFileName());
        return false;
    }
    const QFileInfo info(path);
    const QString shown = ShownPath(info.absoluteFilePath());
    if (path.isEmpty() || !info.exists()) {
        error = tr("文件“%1”不存在，没有发送任何内容。").arg(shown);
        return false;
    }
    if (info.isDir()) {
        error = tr("“%1”是文件夹，不是文件，没有发送任何内容。").arg(shown);
        return false;
    }
    // Pipes and devices stop here: they have no fixed size to report, and opening a pipe can block
    // the UI thread.
    if (!info.isFile()) {
        error = tr("“%1”不是普通文件，没有发送任何内容。").arg(shown);
        return false;
    }
    File.close();
    File.setFileName(info.absoluteFilePath());
    bool denied = false;
    if (!OpenFile(File, denied)) {
        const QString why = denied ? tr("没有读取它的权限") : File.errorString();
        error = tr("无法读取文件“%1”：%2。没有发送任何内容。").arg(shown, why);
        return false;
    }

    // From here on the last transfer's figures are overwritten. A refused Start has returned by
    // now, so the getters still describe that transfer.
    Current = kind;
    Cancelled = false;
    Path = info.absoluteFilePath();
    Total = static_cast<std::uint64_t>(std::max<qint64>(0, File.size()));
    Queued = 0;
    Written = 0;
    Began = false;
    OutputOut = false;
    Pacer.reset();
    Machine.reset();
    StartTime = Clock::now();
    LastProgress = StartTime;
    Rate.Start(StartTime);
    Running = true;

    if (kind == Kind::Raw) {
        Pacer.emplace(baudRate);
        Timer->start(RawStepPeriod);
    } else {
        CXmodemSender::FileInfo file;
        file.Name = info.fileName().toStdString();
        file.Size = Total;
        file.ModifiedTime = info.lastModified().toSecsSinceEpoch();
        // Reads by absolute offset, so a block can be asked for again. It returns the count read,
        // or -1 on failure, and needs File to stay open for as long as Machine is driven.
        Machine = std::make_unique<CXmodemSender>(
            ProtocolOf(kind), file, [this](std::uint64_t offset, std::uint8_t* into, std::size_t size) -> std::int64_t {
                if (!File.seek(static_cast<qint64>(offset)))
                    return -1;
                return File.read(reinterpret_cast<char*>(into), static_cast<qint64>(size));
            });
        Machine->Start(StartTime);
        WasWaiting = true;
        Timer->start(ProtocolStepPeriod);
    }
    emit started();
    emit progressed();
    return true;
}

std::uint64_t CFileTransfer::GetDone() const
{
    // Machine is kept after its transfer ends, so this answers for a finished one too; the next
    // Start drops it.
    return Machine ? Machine->GetAcknowledgedBytes() : Written;
}

std::optional<std::chrono::seconds> CFileTransfer::GetTimeLeft() const
{
    // The min keeps the unsigned subtraction from wrapping should the count pass Total.
    return Rate.GetTimeLeft(Total - std::min(Total, GetDone()));
}

bool CFileTransfer::IsWaitingForReceiver() const
{
    return Running && Machine && Machine->IsWaitingForReceiver();
}

void CFileTransfer::OnStep()
{
    if (!Running)
        return;
    const Clock::time_point now = Clock::now();
    if (Machine)
        ProtocolStep(now);
    else
        RawStep(now);
}

void CFileTransfer::RawStep(Clock::time_point now)
{
    const std::size_t pending = Engine.GetPendingWriteBytes();
    if (!Began) {
        // What was handed over before (a typed string) goes out first.
        if (pending > 0)
            return;
        Began = true;
        // Time spent behind earlier writes is left out of the rate and the duration.
        StartTime = now;
        Rate.Start(now);
    }
    // What is pending is taken to be the file's, capped at Queued so that Written cannot wrap.
    // With 5000 queued and 1840 pending, 3160 have been written.
    const std::size_t ours = static_cast<std::size_t>(std::min<std::uint64_t>(pending, Queued));
    Written = Queued - ours;
    Pacer->Observe(now, ours, Written);

    std::size_t inFlight = ours;
    // Tops up in chunks: at 115200 baud a chunk starts at 460 bytes and the limit at 1840, so an
    // idle port gets four. The last chunk shrinks to what is left of Total.
    while (Queued < Total && inFlight + Pacer->GetChunkSize() <= Pacer->GetInFlightLimit()) {
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(Pacer->GetChunkSize(), Total - Queued));
        std::string chunk(size, '\0');
        if (File.read(chunk.data(), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
            // The failed chunk was not yet counted in Queued. Taking off the dropped bytes and
            // then those still under way leaves what went out, for HowFar to report.
            Queued -= Engine.DiscardPendingWrites();
            Written = Queued - std::min<std::uint64_t>(Engine.GetPendingWriteBytes(), Queued);
            Finish(false, tr("%1中止：读取文件“%2”失败（文件在发送中被改动或无法再读取）。%3")
                              .arg(Action(), ShownPath(Path), HowFar()));
            return;
        }
        Engine.QueueWrite(std::move(chunk));
        Queued += size;
        inFlight += size;
    }
    if (Written >= Total) {
        NoteProgress(now, true);
        const double seconds = std::chrono::duration<double>(now - StartTime).count();
        Finish(true,
               tr("%1完成：%2，%3 字节，用时 %4。")
                   .arg(Action(), GetFileName(), TransferText::ByteCount(Total), TransferText::Duration(seconds)));
        return;
    }
    NoteProgress(now, false);
}

void CFileTransfer::ProtocolStep(Clock::time_point now)
{
    // The machine hears that its output left only once the engine is empty, and before OnTime
    // looks at the clock. Output queued in the meantime is covered by the same report.
    if (OutputOut && Engine.GetPendingWriteBytes() == 0) {
        OutputOut = false;
        Machine->OnOutputSent(now);
    }
    Machine->OnTime(now);
    // Output is handed over before the outcome is looked at: Finish stops the timer, and a last
    // message from the machine would otherwise stay behind.
    FlushOutput();
    CheckOutcome();
    if (Running)
        NoteProgress(now, false);
}

void CFileTransfer::OnReceived(const std::uint8_t* data, std::size_t size)
{
    if (!TakesReceivedBytes() || size == 0)
        return;
    const Clock::time_point now = Clock::now();
    Machine->OnReceived(data, size, now);
    FlushOutput();
    CheckOutcome();
    if (Running)
        NoteProgress(now, false);
}

void CFileTransfer::FlushOutput()
{
    if (!Machine || !Machine->HasOutput())
        return;
    Engine.QueueWrite(Machine->TakeOutput());
    OutputOut = true;
}

void CFileTransfer::CheckOutcome()
{
    if (!Machine || !Running)
        return;
    // WasWaiting makes this happen once per transfer; the wait counts neither towards the rate nor
    // the duration.
    if (WasWaiting && !Machine->IsWaitingForReceiver()) {
        // The clock starts when the receiver asks.
        WasWaiting = false;
        StartTime = Clock::now();
        Rate.Start(StartTime);
    }
    switch (Machine->GetOutcome()) {
    case CXmodemSender::Outcome::Running:
        return;
    case CXmodemSender::Outcome::Delivered: {
        const Clock::time_point now = Clock::now();
        NoteProgress(now, true);
        const double seconds = std::chrono::duration<double>(now - StartTime).count();
        Finish(true,
               tr("%1完成：%2，%3 字节，用时 %4。")
                   .arg(Action(), GetFileName(), TransferText::ByteCount(Total), TransferText::Duration(seconds)));
        return;
    }
    case CXmodemSender::Outcome::Failed:
        Finish(false, tr("%1中止：%2。%3").arg(Action(), FailureReason(Machine->GetFailure()), HowFar()));
        return;
    }
}

void CFileTransfer::Cancel()
{
    if (!Running)
        return;
    // Set before Finish, so that a slot on finished can ask WasCancelled.
    Cancelled = true;
    // Discarded before the machine cancels; the other way round, its cancel message could be
    // dropped as well.
    const std::size_t dropped = Engine.DiscardPendingWrites();
    if (Machine) {
        Machine->Cancel();
        FlushOutput();
    } else {
        // dropped can exceed Queued, as when a typed string still waits and none of the file is
        // queued; the min keeps the count from wrapping. With 5000 queued, 1380 dropped and 460
        // under way, Queued becomes 3620 and Written 3160.
        Queued -= std::min<std::uint64_t>(dropped, Queued);
        Written = Queued - std::min<std::uint64_t>(Engine.GetPendingWriteBytes(), Queued);
    }
    Finish(false, tr("%1已取消。%2").arg(Action(), HowFar()));
}

void CFileTransfer::Abort(const QString& reason)
{
    if (!Running)
        return;
    // Nothing more reaches the port; what waits for it is moot.
    const std::size_t dropped = Engine.DiscardPendingWrites();
    // A protocol's figure comes from the machine's acknowledged bytes, so only a raw file needs
    // its counters put right.
    if (!Machine) {
        Queued -= std::min<std::uint64_t>(dropped, Queued);
        Written = Queued - std::min<std::uint64_t>(Engine.GetPendingWriteBytes(), Queued);
    }
    Finish(false, tr("%1中止：%2。%3").arg(Action(), reason, HowFar()));
}

QString CFileTransfer::HowFar() const
{
    const QString done = TransferText::ByteCount(GetDone());
    const QString total = TransferText::ByteCount(Total);
    const QString name = GetFileName();
    if (Machine)
        return tr("“%1”已被接收方确认 %2 / %3 字节。").arg(name, done, total);
    return tr("“%1”已发送 %2 / %3 字节。").arg(name, done, total);
}

void CFileTransfer::NoteProgress(Clock::time_point now, bool force)
{
    // Each call feeds the rate; only the signal is held back, so a raw file stepping every 5 ms
    // signals about every 100. force lets the final figure out whatever the time.
    Rate.Add(now, GetDone());
    if (!force && now - LastProgress < std::chrono::milliseconds(ProgressPeriod))
        return;
    LastProgress = now;
    emit progressed();
}

// The signal comes last, with Running false and the file closed, so that a slot may call Start at
// once. Machine stays, since GetDone still reads it.
void CFileTransfer::Finish(bool delivered, const QString& message)
{
    Running = false;
    Timer->stop();
    File.close();
    emit finished(delivered, message);
}
