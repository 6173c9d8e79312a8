// The POSIX serial device against real ptys and files: which paths it opens
// at all, what it does to unsent output when it closes, and what it reports
// when reads and writes fail. The program's calls to ioctl, tcflush and
// write are seen through this executable's own definitions of them, which
// forward to the system's.
#include "CNextSymbol.h"
#include "CRecordingOwner.h"
#include "CTestPty.h"
#include "Termios2Hook.h"

#include "serial/CDeviceEvent.h"
#include "serial/CSerialComm.h"
#include "serial/CSerialDevice.h"
#include "serial/SerialLinePosix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace
{
struct FlushCall
{
    int Fd;
    int Queue;
    bool FdWasOpen;
};

std::mutex CallsLock;
std::vector<FlushCall> FlushCalls;
// The descriptor whose output queue is reported as holding QueuedBytes.
std::atomic<int> QueuedFd{-1};
std::atomic<int> QueuedBytes{0};
// Writes to the tty with this device number fail with WriteErrno.
std::atomic<dev_t> FailingWritesTo{0};
std::atomic<int> WriteErrno{0};

constinit const CNextSymbol<int(int, unsigned long, ...)> RealIoctl("ioctl");
constinit const CNextSymbol<int(int, int)> RealTcflush("tcflush");
constinit const CNextSymbol<ssize_t(int, const void*, size_t)> RealWrite("write");
}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    // A pty never holds output back; the device is told that this one does,
    // as a slow serial port would.
    if (request == TIOCOUTQ && fd == QueuedFd.load() && fd >= 0) {
        *static_cast<int*>(arg) = QueuedBytes.load();
        return 0;
    }
    if (HookTermios2Before(fd, request, arg) != 0)
        return -1;
    const int result = RealIoctl(fd, request, arg);
    if (result == 0)
        HookTermios2After(fd, request, arg);
    return result;
}

extern "C" int tcflush(int fd, int queue)
{
    {
        std::lock_guard lock(CallsLock);
        FlushCalls.push_back({fd, queue, fcntl(fd, F_GETFD) != -1});
    }
    return RealTcflush(fd, queue);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    const dev_t failing = FailingWritesTo.load();
    struct stat status
    {};
    if (failing != 0 && fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == failing) {
        errno = WriteErrno.load();
        return -1;
    }
    return RealWrite(fd, data, size);
}

namespace
{

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The descriptors open in this process that refer to path.
std::vector<int> DescriptorsOf(const std::string& path)
{
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == path)
            found.push_back(std::stoi(entry.path().filename().string()));
    }
    return found;
}

class SerialDevicePosixTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::lock_guard lock(CallsLock);
        FlushCalls.clear();
    }
    void TearDown() override
    {
        QueuedFd = -1;
        FailingWritesTo = 0;
        TermiosHook.Device = 0;
        TermiosHook.RefusedRate = 0;
        TermiosHook.AskedRate = 0;
        TermiosHook.TakenRate = 0;
        TermiosHook.NoHardwareFlow = false;
    }

    std::vector<FlushCall> Flushes()
    {
        std::lock_guard lock(CallsLock);
        return FlushCalls;
    }

    std::filesystem::path Folder()
    {
        if (FolderPath.empty()) {
            char name[] = "/tmp/quillon-device.XXXXXX";
            FolderPath = mkdtemp(name);
        }
        return FolderPath;
    }

    ~SerialDevicePosixTest() override
    {
        if (!FolderPath.empty())
            std::filesystem::remove_all(FolderPath);
    }

    std::filesystem::path FolderPath;
};

TEST_F(SerialDevicePosixTest, PathsThatAreNoTtyAreRefusedWithoutBeingOpened)
{
    const std::filesystem::path folder = Folder();
    struct Case
    {
        const char* What;
        std::function<bool(const std::string&)> Make;  // false: cannot be made here
    };
    const Case cases[] = {
        {"regular file", [](const std::string& path) { return creat(path.c_str(), 0600) >= 0; }},
        {"fifo", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
        {"directory", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }},
        // The null device under another name: a character device outside the tty subsystem.
        {"memory device",
         [](const std::string& path) { return mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = (folder / c.What).string();
        if (!c.Make(path)) {
            // Making device nodes needs privileges that not every test run has.
            continue;
        }
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);

        dev_t device = 0;
        EXPECT_FALSE(IsTtyDevice(path, device));
        CSerialDevice serial;
        EXPECT_FALSE(serial.Open(Wide(path)));
        EXPECT_FALSE(serial.IsOpen());

        char events[4096];
        EXPECT_LT(read(watch, events, sizeof events), 0) << "the path was opened";
        close(watch);
    }

    dev_t device = 0;
    EXPECT_FALSE(IsTtyDevice((folder / "missing").string(), device));
    EXPECT_FALSE(IsTtyDevice("/dev/null", device));
}

TEST_F(SerialDevicePosixTest, PtysAndLinksToThemAreTtys)
{
    CTestPty pty;
    dev_t device = 0;
    ASSERT_TRUE(IsTtyDevice(pty.Path, device));
    struct stat status
    {};
    ASSERT_EQ(stat(pty.Path.c_str(), &status), 0);
    EXPECT_EQ(device, status.st_rdev);

    // Serial adapters are usually reached through links (/dev/serial/by-id).
    const std::string link = (Folder() / "by-id").string();
    ASSERT_EQ(symlink(pty.Path.c_str(), link.c_str()), 0);
    CSerialDevice serial;
    EXPECT_TRUE(serial.Open(Wide(link)));
    serial.Close();
    EXPECT_TRUE(serial.Open(pty.Port()));
}

TEST_F(SerialDevicePosixTest, CloseDropsUnsentOutputBeforeClosing)
{
    CTestPty pty;
    CSerialDevice serial;
    ASSERT_TRUE(serial.Open(pty.Port()));
    const std::vector<int> opened = DescriptorsOf(pty.Path);
    // The test's own slave descriptor, and the device's.
    ASSERT_EQ(opened.size(), 2u);
    const int fd = opened[0] == pty.Slave ? opened[1] : opened[0];

    QueuedFd = fd;
    QueuedBytes = 300;
    serial.Close();

    const std::vector<FlushCall> flushes = Flushes();
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(flushes[0].Fd, fd);
    EXPECT_EQ(flushes[0].Queue, TCOFLUSH);
    EXPECT_TRUE(flushes[0].FdWasOpen);
    EXPECT_EQ(DescriptorsOf(pty.Path), std::vector<int>{pty.Slave});
}

TEST_F(SerialDevicePosixTest, CloseLeavesWhatAPtyHandedOverToTheFarSide)
{
    CTestPty pty;
    CSerialDevice serial;
    ASSERT_TRUE(serial.Open(pty.Port()));
    CDeviceEvent cancel;
    std::size_t written = 0;
    const std::string text = "written before closing\r";
    ASSERT_EQ(serial.Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), written, cancel),
              SerialIoResult::Done);
    serial.Close();

    // An output flush on a pty would reach into the far side's unread input.
    EXPECT_TRUE(Flushes().empty());
    std::string received;
    char buffer[256];
    while (received.size() < text.size()) {
        pollfd entry{pty.Master, POLLIN, 0};
        if (poll(&entry, 1, 5000) <= 0)
            break;
        const ssize_t n = read(pty.Master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(received, text);
}

// A tty whose far end has gone (a pty's master closed, an adapter pulled):
// the calls fail with the code the system gives for a hung-up tty.
TEST_F(SerialDevicePosixTest, HungUpPortFailsWithTheSystemsCode)
{
    CTestPty pty;
    CSerialDevice serial;
    ASSERT_TRUE(serial.Open(pty.Port()));
    pty.Write("never read");
    pty.CloseMaster();

    SerialStatus status;
    EXPECT_FALSE(serial.GetStatus(status));
    EXPECT_EQ(serial.GetLastSystemCode(), EIO);
    std::uint8_t buffer[16];
    std::size_t read = 0;
    EXPECT_EQ(serial.Read(buffer, sizeof buffer, read), SerialIoResult::EndOfFile);
    EXPECT_EQ(serial.GetLastSystemCode(), EIO);
    CDeviceEvent cancel;
    std::size_t written = 0;
    const std::uint8_t byte = 'x';
    EXPECT_EQ(serial.Write(&byte, 1, written, cancel), SerialIoResult::Failed);
    EXPECT_EQ(serial.GetLastSystemCode(), EIO);
}

// A write the driver refuses while the port stays (a USB adapter's transfer
// error): the engine reports it with the system's code, the port stays open
// and the next text goes out.
TEST_F(SerialDevicePosixTest, RefusedWriteIsReportedWithTheSystemsCode)
{
    CTestPty pty;
    struct stat device
    {};
    ASSERT_EQ(stat(pty.Path.c_str(), &device), 0);
    CRecordingOwner owner;
    CSerialComm engine;
    CommParams params;
    params.Port = pty.Port();
    params.BaudRate = 115200;
    ASSERT_TRUE(engine.Open(params, &owner));
    engine.StartWorker();

    WriteErrno = EPROTO;
    FailingWritesTo = device.st_rdev;
    engine.QueueWrite("refused");
    ASSERT_TRUE(owner.WaitForError());
    FailingWritesTo = 0;
    EXPECT_EQ(owner.ErrorsReported(), (std::vector<ReportedError>{{"WriteFile()", EPROTO}}));
    EXPECT_TRUE(engine.IsOpen());

    engine.QueueWrite("next");
    EXPECT_EQ(pty.Read(4), "next");
    EXPECT_EQ(owner.StateChangesReported(), 0);
    engine.Close();
}
// Drivers that refuse a rate, set another one than asked, or lack hardware
// flow control: the open fails and says which setting it was, unless the
// rate taken is within a few per cent of the one asked for.
TEST_F(SerialDevicePosixTest, SettingsThePortDoesNotTakeAreOpenFailures)
{
    struct Case
    {
        const char* What;
        std::uint32_t Rate;
        FlowControl Flow;
        std::uint32_t RefusedRate;
        std::uint32_t TakenRate;  // reported for Rate; 0: as asked
        bool NoHardwareFlow;
        SerialOpenError Error;
        std::uint32_t DeviceRate;  // GetBaudRate after a good open, or the failure's
    };
    const Case cases[] = {
        {"rate refused", 3000000, FlowControl::Untouched, 3000000, 0, false, SerialOpenError::BaudRateRejected, 0},
        {"rate set far off", 250000, FlowControl::Untouched, 0, 115200, false, SerialOpenError::BaudRateRejected,
         115200},
        {"rate rounded a little", 250000, FlowControl::Untouched, 0, 249600, false, SerialOpenError::None, 249600},
        {"rate rounded up 3 %", 100000, FlowControl::Untouched, 0, 103000, false, SerialOpenError::None, 103000},
        {"rate rounded up over 3 %", 100000, FlowControl::Untouched, 0, 103100, false,
         SerialOpenError::BaudRateRejected, 103100},
        {"no hardware flow control", 115200, FlowControl::RtsCts, 0, 0, true, SerialOpenError::FlowRejected, 0},
        {"no hardware flow control, none asked", 115200, FlowControl::None, 0, 0, true, SerialOpenError::None, 115200},
    };
    CTestPty pty;
    struct stat device
    {};
    ASSERT_EQ(stat(pty.Path.c_str(), &device), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TermiosHook.Device = device.st_rdev;
        TermiosHook.RefusedRate = c.RefusedRate;
        TermiosHook.AskedRate = c.TakenRate ? c.Rate : 0;
        TermiosHook.TakenRate = c.TakenRate;
        TermiosHook.NoHardwareFlow = c.NoHardwareFlow;

        CRecordingOwner owner;
        CSerialComm engine;
        CommParams params;
        params.Port = pty.Port();
        params.BaudRate = c.Rate;
        params.Flow = c.Flow;
        const bool opened = engine.Open(params, &owner);
        const SerialOpenFailure failure = engine.GetOpenFailure();
        EXPECT_EQ(failure.Error, c.Error);
        EXPECT_EQ(opened, c.Error == SerialOpenError::None);
        EXPECT_EQ(engine.IsOpen(), opened);
        if (opened) {
            EXPECT_EQ(engine.GetBaudRate(), c.DeviceRate);
        } else {
            EXPECT_EQ(engine.GetBaudRate(), 0u);
            if (c.Error == SerialOpenError::BaudRateRejected) {
                EXPECT_EQ(failure.RequestedBaudRate, c.Rate);
                EXPECT_EQ(failure.DeviceBaudRate, c.DeviceRate);
            }
        }
        engine.Close();
    }
}
}  // namespace
