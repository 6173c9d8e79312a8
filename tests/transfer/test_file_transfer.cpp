// Files sent through the serial engine on a pty, to Debian's lrzsz receivers
// (rx, rb) at the far end for XMODEM and YMODEM, and read back as they are
// for a file sent as it is.
#include "CLrzszReceiver.h"

#include "serial/CSerialComm.h"
#include "serial/ISerialOwner.h"
#include "transfer/CFileTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <mutex>

using namespace std::chrono_literals;
using Kind = CFileTransfer::Kind;

namespace
{
// Hands what the worker received to the transfer on the test's thread, as
// the program's session does; what the transfer does not take is kept.
class CForwardingOwner : public QObject, public ISerialOwner
{
public:
    // Null until init sets it; bytes delivered before that go to Untaken.
    CFileTransfer* Transfer = nullptr;
    QByteArray Untaken;

    // Runs on the engine's worker thread, so it just queues the bytes under the lock. Calls that
    // come before Deliver has run share one delivery: three calls of 10 bytes give one Deliver
    // with 30.
    void PostRxBytes(const std::uint8_t* data, std::size_t size) override
    {
        std::lock_guard guard(Lock);
        Waiting.append(reinterpret_cast<const char*>(data), qsizetype(size));
        if (!Posted) {
            Posted = true;
            // Queued with this object as its context, so Deliver runs on the thread the owner
            // lives in, and a call still pending when the owner dies is dropped with it.
            QMetaObject::invokeMethod(this, &CForwardingOwner::Deliver, Qt::QueuedConnection);
        }
    }
    void PostPortStateChanged() override {}
    void PostError(const char* operation, long) override { qWarning("serial error: %s", operation); }

private:
    void Deliver()
    {
        QByteArray bytes;
        {
            // The bytes are taken and Posted is cleared under one lock. Were Posted cleared later,
            // bytes arriving in between would wait with no delivery posted for them. The transfer
            // is called after the lock is gone, so the worker is not held up meanwhile.
            std::lock_guard guard(Lock);
            bytes.swap(Waiting);
            Posted = false;
        }
        // Asked at delivery, not at arrival: bytes that came during a transfer but are delivered
        // after its end go to Untaken.
        if (Transfer && Transfer->TakesReceivedBytes())
            Transfer->OnReceived(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
        else
            Untaken += bytes;
    }

    // Guards Waiting and Posted, the two fields both threads touch. Transfer and Untaken belong to
    // the test's thread.
    std::mutex Lock;
    QByteArray Waiting;
    bool Posted = false;
};

// A pseudo terminal whose slave path the engine opens as its serial port, while the test or an
// lrzsz program plays the far end on the master. Slave stays open here too, because on Linux a
// master read fails with EIO once no slave descriptor is left.
struct CPortPty
{
    int Master = -1;
    int Slave = -1;
    QString Path;

    CPortPty()
    {
        char name[256] = {};
        // On failure Path stays empty, which init checks before it goes on.
        if (openpty(&Master, &Slave, name, nullptr, nullptr) != 0)
            return;
        termios raw{};
        tcgetattr(Slave, &raw);
        // Without raw mode the line discipline would echo input, translate line ends and act on
        // control bytes, and binary blocks would arrive changed. The settings belong to the
        // terminal, not to this descriptor, so they also hold for whoever opens Path.
        cfmakeraw(&raw);
        tcsetattr(Slave, TCSANOW, &raw);
        // ReadAvailable counts on this: with nothing to read, a blocking master would stop the
        // test's thread and its event loop.
        fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
        Path = QString::fromLocal8Bit(name);
    }
    ~CPortPty()
    {
        close(Master);
        close(Slave);
    }
    // Reads what has come, without waiting.
    QByteArray ReadAvailable() const
    {
        QByteArray bytes;
        char buffer[65536];
        ssize_t n;
        // Ends on EAGAIN when the master is drained. Any other error or an end of file ends it the
        // same way, so an empty result does not tell these apart.
        while ((n = read(Master, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, n);
        return bytes;
    }
};

// The same size and seed give the same bytes on each run, so a failing transfer can be repeated.
// Each byte is the low eight bits of one draw.
QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(random.generate() & 0xFF);
    return bytes;
}

// A short write counts as failure. The file is closed when this returns, so the transfer can open
// it right after.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, like a file of 0 bytes. Where that matters the
// caller has to check that the file exists, as the YMODEM branch does.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// While alive, this thread reads past file permissions no more, even as root.
class CNoReadOverride
{
public:
    CNoReadOverride()
    {
        // Without root the permission bits already apply, and the destructor then has nothing to
        // restore.
        if (geteuid() != 0)
            return;
        // Version 3 describes the capabilities in two 32-bit halves, hence the arrays of two. The
        // pid left at 0 means the calling thread.
        Header.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &Header, Saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {Saved[0], Saved[1]};
        // Both capabilities let root read a file whatever its mode, so both have to go. Only the
        // effective set is lowered; they stay in the permitted set, and that is what allows the
        // destructor to raise them again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // Stays false if capset refused, so the destructor restores only what was really changed.
        Lowered = syscall(SYS_capset, &Header, lowered) == 0;
    }
    ~CNoReadOverride()
    {
        if (Lowered)
            syscall(SYS_capset, &Header, Saved);
    }

private:
    __user_cap_header_struct Header{};
    __user_cap_data_struct Saved[2]{};
    bool Lowered = false;
};
}  // namespace

class TestFileTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void protocolFilesArriveByteForByte_data();
    void protocolFilesArriveByteForByte();
    void receiverThatCancelsLeavesTheEngineReady();
    void rawFileArrivesWholeWithLittleInFlight();
    void rawCancelDropsWhatWaits();
    void fileCutShortWhileSendingStops();
    void unsendableFilesSendNothing_data();
    void unsendableFilesSendNothing();

private:
    // Runs one transfer to completion; the message it ended with.
    QString RunTransfer(Kind kind, const QString& path, const std::vector<std::string>& receiver, bool& delivered,
                        const QString& receiverFolder);

    // Built anew by init for each test function and each data row, so no port, queue or file
    // carries over from one to the next.
    std::unique_ptr<CPortPty> Pty;
    std::unique_ptr<CForwardingOwner> Owner;
    std::unique_ptr<CSerialComm> Engine;
    std::unique_ptr<CFileTransfer> Transfer;
    std::unique_ptr<QTemporaryDir> Folder;
};

// Each step needs the one before: the engine opens the pty's path and reports to the owner, and
// the transfer works on the open engine.
void TestFileTransfer::init()
{
    Pty = std::make_unique<CPortPty>();
    // A failed QVERIFY returns from init at once, so a missing pty is reported here and not as a
    // failed open.
    QVERIFY(!Pty->Path.isEmpty());
    Owner = std::make_unique<CForwardingOwner>();
    Engine = std::make_unique<CSerialComm>();
    CommParams params;
    params.Port = Pty->Path.toStdU16String();
    params.BaudRate = 115200;
    QVERIFY(Engine->Open(params, Owner.get()));
    Engine->StartWorker();
    Transfer = std::make_unique<CFileTransfer>(*Engine);
    // From here on received bytes can reach the transfer.
    Owner->Transfer = Transfer.get();
    Folder = std::make_unique<QTemporaryDir>();
}

// Users go before what they use: the transfer was given the engine, the engine holds the owner's
// pointer and has the pty's slave open. Resetting the folder deletes the files in it.
void TestFileTransfer::cleanup()
{
    Transfer.reset();
    Engine.reset();
    Owner.reset();
    Pty.reset();
    Folder.reset();
}

// Returns an empty message and leaves delivered as it was when the transfer does not start or does
// not end in time, so callers set delivered to false first.
QString TestFileTransfer::RunTransfer(Kind kind, const QString& path, const std::vector<std::string>& receiver,
                                      bool& delivered, const QString& receiverFolder)
{
    // Set up before Start, so that a finish signalled early is recorded too.
    QSignalSpy finished(Transfer.get(), &CFileTransfer::finished);
    QString error;
    if (!Transfer->Start(kind, path, 115200, error)) {
        qWarning() << error;
        return {};
    }
    // Started after the sender, so that its first request reaches the transfer.
    CLrzszReceiver far(Pty->Master, receiver, receiverFolder.toStdString());
    // The wait runs the event loop, which the owner's queued Deliver needs; without it no answer
    // from the receiver would reach the transfer.
    if (!finished.wait(180000))
        qWarning("the transfer did not end; receiver says: %s", far.Log().c_str());
    // A bad status is only logged. Whether the transfer passed is judged by the signal and by the
    // files the caller compares.
    const int status = far.Wait(30s);
    if (status != 0)
        qWarning("receiver status %d: %s", status, far.Log().c_str());
    if (finished.isEmpty())
        return {};
    // The signal's first argument says whether the file was delivered, its second is the message
    // for the user.
    delivered = finished.first().at(0).toBool();
    return finished.first().at(1).toString();
}

// Five protocols with five sizes each give 25 rows, and two YMODEM rows follow for an awkward name
// and a bad line.
void TestFileTransfer::protocolFilesArriveByteForByte_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("receiver");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("name");

    struct Protocol
    {
        const char* Name;
        Kind Type;
        QStringList Receiver;
        // Not sent anywhere: it only places the size rows at the edges of the protocol's block.
        qsizetype Block;
    };
    const Protocol protocols[] = {
        {"XMODEM, CRC-16", Kind::Xmodem, {"rx", "-b", "-c"}, 128},
        {"XMODEM, checksum", Kind::Xmodem, {"rx", "-b"}, 128},
        {"XMODEM-1K", Kind::Xmodem1K, {"rx", "-b", "-c"}, 1024},
        {"XMODEM-1K asked for the checksum", Kind::Xmodem1K, {"rx", "-b"}, 1024},
        {"YMODEM", Kind::Ymodem, {"rb", "-b"}, 1024},
    };
    for (const Protocol& protocol : protocols) {
        // The sizes are the edges of the block logic: no data block at all, a nearly empty one,
        // one exactly full, one byte over, and a long run. 1 MB is 8192 blocks of 128 bytes, so
        // the one-byte block number wraps many times.
        const struct
        {
            const char* Name;
            qsizetype Size;
        } sizes[] = {
            {"0 bytes", 0},
            {"1 byte", 1},
            {"one block", protocol.Block},
            {"one block and a byte", protocol.Block + 1},
            {"1 MB", 1 << 20},
        };
        for (const auto& size : sizes) {
            QTest::addRow("%s, %s", protocol.Name, size.Name)
                << int(protocol.Type) << protocol.Receiver << size.Size << QStringLiteral("data-%1.bin").arg(size.Size);
        }
    }
    // 3000 is no multiple of 128, so the last block carries padding and the receiver has to cut
    // the file by the size in the header.
    QTest::newRow("YMODEM, a name with spaces and Chinese")
        << int(Kind::Ymodem) << QStringList{"rb", "-b"} << qsizetype(3000) << QStringLiteral("固件 v2.bin");
    // The receiver finds a CRC error every 5000 bytes and asks again.
    QTest::newRow("YMODEM, errors on the line") << int(Kind::Ymodem) << QStringList{"rb", "-b", "--errors", "5000"}
                                                << qsizetype(100000) << QStringLiteral("errors.bin");
}

void TestFileTransfer::protocolFilesArriveByteForByte()
{
    QFETCH(int, kind);
    QFETCH(QStringList, receiver);
    QFETCH(qsizetype, size);
    QFETCH(QString, name);

    const QString source = Folder->filePath(name);
    // The size serves as seed, so rows of equal size send the same content under every protocol.
    const QByteArray bytes = RandomBytes(size, quint32(size));
    QVERIFY(WriteFile(source, bytes));
    QDir(Folder->path()).mkdir(QStringLiteral("far"));
    const QString far = Folder->filePath(QStringLiteral("far"));

    const bool ymodem = Kind(kind) == Kind::Ymodem;
    std::vector<std::string> command;
    for (const QString& arg : receiver)
        command.push_back(arg.toStdString());
    // XMODEM carries no file name, so rx has to be told where to save. rb takes the name from the
    // header block.
    if (!ymodem)
        command.push_back("received.bin");
    bool delivered = false;
    const QString message = RunTransfer(Kind(kind), source, command, delivered, far);
    QVERIFY2(delivered, qPrintable(message));
    QVERIFY(message.contains(name));
    // Progress counts the file's own bytes; the padding of the last block is not in it.
    QCOMPARE(Transfer->GetDone(), std::uint64_t(size));

    if (ymodem) {
        // Under its own name, cut to its size.
        const QString arrived = QDir(far).filePath(name);
        // Checked before the content, since a missing file would read as empty and match the 0
        // byte row. On failure the folder's listing shows what did arrive.
        QVERIFY2(QFileInfo::exists(arrived), qPrintable(QDir(far).entryList().join(u',')));
        QCOMPARE(QFileInfo(arrived).size(), qint64(size));
        QVERIFY(ReadFile(arrived) == bytes);
    } else {
        // XMODEM knows no size: the last block is filled up with 0x1A.
        QByteArray padded = bytes;
        // 129 bytes leave 1 over, so 127 are added to make 256; a full or empty file gets none.
        // Rounding to 128 suits XMODEM-1K as well: 1025 bytes become 1152, a 1K block and a short
        // one.
        if (padded.size() % 128)
            padded.append(128 - padded.size() % 128, '\x1A');
        const QByteArray arrived = ReadFile(QDir(far).filePath(QStringLiteral("received.bin")));
        QCOMPARE(arrived.size(), padded.size());
        QVERIFY(arrived == padded);
    }
    // The queue may still be emptying when the transfer reports its end, so this is polled rather
    // than checked once.
    QTRY_COMPARE(Engine->GetPendingWriteBytes(), std::size_t(0));
}

// Breaks off a transfer from the far end, then runs a second one on the same engine and transfer
// object to show that nothing of the first is left in the way.
void TestFileTransfer::receiverThatCancelsLeavesTheEngineReady()
{
    const QString source = Folder->filePath(QStringLiteral("big.bin"));
    // 8 MiB is far more than the 300,000 bytes waited for below, so the interrupt falls in the
    // middle of the file.
    QVERIFY(WriteFile(source, RandomBytes(8 << 20, 7)));
    QDir(Folder->path()).mkdir(QStringLiteral("far"));
    const QString far = Folder->filePath(QStringLiteral("far"));

    QSignalSpy finished(Transfer.get(), &CFileTransfer::finished);
    QString error;
    QVERIFY(Transfer->Start(Kind::Ymodem, source, 115200, error));
    {
        // The block ends this receiver's life before RunTransfer puts a second one on the same
        // master.
        CLrzszReceiver receiver(Pty->Master, {"rb", "-b"}, far.toStdString());
        QTRY_VERIFY_WITH_TIMEOUT(receiver.Relayed() > 300'000, 60000);
        receiver.Interrupt();
        QVERIFY(finished.wait(30000));
        receiver.Wait(10s);
    }
    QCOMPARE(finished.first().at(0).toBool(), false);
    const QString message = finished.first().at(1).toString();
    // The message has to name the receiver's cancel, which tells this end apart from a timeout or
    // a read error.
    QVERIFY2(message.contains(QStringLiteral("接收方取消了传输")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("big.bin")));
    QVERIFY(!Transfer->IsRunning());
    QVERIFY(!Transfer->TakesReceivedBytes());

    // The next transfer goes through.
    const QString next = Folder->filePath(QStringLiteral("next.bin"));
    const QByteArray bytes = RandomBytes(5000, 8);
    QVERIFY(WriteFile(next, bytes));
    // Clears away whatever the interrupted rb left, so that next.bin can only come from the second
    // transfer.
    QDir(far).removeRecursively();
    QDir(Folder->path()).mkdir(QStringLiteral("far"));
    // Drops what the first transfer still had in the pty; the new receiver would otherwise read
    // stale block data before its header.
    Pty->ReadAvailable();
    bool delivered = false;
    const QString again = RunTransfer(Kind::Ymodem, next, {"rb", "-b"}, delivered, far);
    QVERIFY2(delivered, qPrintable(again));
    QVERIFY(ReadFile(QDir(far).filePath(QStringLiteral("next.bin"))) == bytes);
}

void TestFileTransfer::rawFileArrivesWholeWithLittleInFlight()
{
    const QString source = Folder->filePath(QStringLiteral("raw.bin"));
    const QByteArray bytes = RandomBytes(16 << 20, 3);
    QVERIFY(WriteFile(source, bytes));
    QSignalSpy finished(Transfer.get(), &CFileTransfer::finished);
    QString error;
    QVERIFY(Transfer->Start(Kind::Raw, source, 115200, error));
    QByteArray arrived;
    std::size_t mostInFlight = 0;
    // The master has to be read inside the condition: a pty buffers little, and with nobody
    // reading the sender would stall. The queue is sampled before each read, while it is at its
    // fullest.
    QVERIFY(QTest::qWaitFor(
        [&] {
            mostInFlight = std::max(mostInFlight, Engine->GetPendingWriteBytes());
            arrived += Pty->ReadAvailable();
            // Both are needed, as the last bytes may still be in the pty when the transfer
            // finishes, or be read before its signal comes.
            return arrived.size() >= bytes.size() && !finished.isEmpty();
        },
        120000));
    QCOMPARE(arrived.size(), bytes.size());
    QVERIFY(arrived == bytes);
    QCOMPARE(finished.first().at(0).toBool(), true);
    QVERIFY(finished.first().at(1).toString().contains(QStringLiteral("16,777,216 字节")));
    // The file is read as it goes, never all at once.
    QVERIFY(mostInFlight <= CSendPacer::MaxChunk * CSendPacer::ChunksInFlight);
    // Nothing is written to the master in this test, so no received bytes may turn up.
    QVERIFY(Owner->Untaken.isEmpty());
}

void TestFileTransfer::rawCancelDropsWhatWaits()
{
    const QString source = Folder->filePath(QStringLiteral("raw.bin"));
    const QByteArray bytes = RandomBytes(64 << 20, 4);
    QVERIFY(WriteFile(source, bytes));
    QSignalSpy finished(Transfer.get(), &CFileTransfer::finished);
    QString error;
    QVERIFY(Transfer->Start(Kind::Raw, source, 115200, error));
    QByteArray arrived;
    QVERIFY(QTest::qWaitFor(
        [&] {
            arrived += Pty->ReadAvailable();
            return arrived.size() > (1 << 20);
        },
        60000));
    Transfer->Cancel();
    // No event loop runs between Cancel and this check, so the signal has to come from within
    // Cancel, and just once.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    // Taken right after the cancel as the lower bound for what must arrive. The chunk under way
    // can add at most MaxChunk to it.
    const std::uint64_t done = Transfer->GetDone();
    // What waited is gone; only the chunk under way may still go out.
    QVERIFY(Engine->GetPendingWriteBytes() <= CSendPacer::MaxChunk);
    // The far end keeps reading, or the chunk under way could never finish.
    QVERIFY(QTest::qWaitFor(
        [&] {
            arrived += Pty->ReadAvailable();
            return Engine->GetPendingWriteBytes() == 0;
        },
        20000));
    // An empty queue says the engine has written everything, not that the test has read it; this
    // gives the last bytes time to show up.
    QTest::qWait(100);
    arrived += Pty->ReadAvailable();
    QVERIFY(std::uint64_t(arrived.size()) >= done);
    QVERIFY(std::uint64_t(arrived.size()) <= done + CSendPacer::MaxChunk);
    // What arrived must be an unbroken start of the file, with no gap where waiting chunks were
    // dropped.
    QVERIFY(arrived == bytes.left(arrived.size()));
    const QString message = finished.first().at(1).toString();
    QVERIFY2(message.startsWith(QStringLiteral("文件发送已取消。")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral(" / 67,108,864 字节")));
}

void TestFileTransfer::fileCutShortWhileSendingStops()
{
    const QString source = Folder->filePath(QStringLiteral("shrinks.bin"));
    QVERIFY(WriteFile(source, RandomBytes(64 << 20, 5)));
    QSignalSpy finished(Transfer.get(), &CFileTransfer::finished);
    QString error;
    QVERIFY(Transfer->Start(Kind::Raw, source, 115200, error));
    qsizetype arrived = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            arrived += Pty->ReadAvailable().size();
            return arrived > (1 << 20);
        },
        60000));
    // Cuts the 64 MiB file to 2 MiB once more than 1 MiB has arrived, so a later read finds less
    // than the size taken at the start.
    QVERIFY(QFile::resize(source, 2 << 20));
    QVERIFY(QTest::qWaitFor(
        [&] {
            arrived += Pty->ReadAvailable().size();
            return !finished.isEmpty();
        },
        60000));
    QCOMPARE(finished.first().at(0).toBool(), false);
    const QString message = finished.first().at(1).toString();
    QVERIFY2(message.contains(QStringLiteral("读取文件")), qPrintable(message));
    // Chunks read before the failure may still wait; the far end keeps reading until the engine is
    // idle.
    QVERIFY(QTest::qWaitFor(
        [&] {
            arrived += Pty->ReadAvailable().size();
            return Engine->GetPendingWriteBytes() == 0;
        },
        60000));
}

void TestFileTransfer::unsendableFilesSendNothing_data()
{
    // Names the case and also serves as the file name in the temporary folder; the other column is
    // a phrase the error has to contain.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << "missing"
                             << "不存在";
    QTest::newRow("gone before the start") << "gone"
                                           << "不存在";
    QTest::newRow("a folder") << "folder"
                              << "是文件夹，不是文件";
    QTest::newRow("unreadable") << "unreadable"
                                << "没有读取它的权限";
    QTest::newRow("a pipe") << "pipe"
                            << "不是普通文件";
}

void TestFileTransfer::unsendableFilesSendNothing()
{
    QFETCH(QString, what);
    QFETCH(QString, said);
    const QString path = Folder->filePath(what);
    // The "missing" row matches no branch: its path is simply never created.
    if (what == QLatin1String("gone")) {
        QVERIFY(WriteFile(path, "soon gone"));
        QVERIFY(QFile::remove(path));
    } else if (what == QLatin1String("folder")) {
        QVERIFY(QDir(Folder->path()).mkdir(what));
    } else if (what == QLatin1String("unreadable")) {
        QVERIFY(WriteFile(path, "secret"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    } else if (what == QLatin1String("pipe")) {
        // A pipe without a writer would block a plain open for reading, so a Start that tried one
        // would hang here instead of returning an error.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    }
    // Comes after the files are set up and lives through the loop. Without it a run as root could
    // read the write-only file, and the "unreadable" row would fail.
    CNoReadOverride asUser;
    for (Kind kind : {Kind::Raw, Kind::Xmodem, Kind::Ymodem}) {
        QSignalSpy started(Transfer.get(), &CFileTransfer::started);
        QString error;
        QVERIFY(!Transfer->Start(kind, path, 115200, error));
        QVERIFY2(error.contains(said), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("没有发送任何内容")), qPrintable(error));
        QVERIFY(!Transfer->IsRunning());
        QCOMPARE(started.count(), 0);
    }
    // Gives a wrongly queued byte time to reach the pty before the master is checked.
    QTest::qWait(100);
    QVERIFY(Pty->ReadAvailable().isEmpty());
    QCOMPARE(Engine->GetPendingWriteBytes(), std::size_t(0));
}

// A main with a QCoreApplication: queued calls and signal waits need an event loop, but no
// display.
QTEST_GUILESS_MAIN(TestFileTransfer)
#include "test_file_transfer.moc"
