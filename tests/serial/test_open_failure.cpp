// Why a port would not open: the reason the device layer and the engine
// report, found against real files, ptys and processes.
#include "CRecordingOwner.h"
#include "CTestPty.h"

#include "serial/CSerialComm.h"
#include "serial/CSerialDevice.h"
#include "serial/SerialOpenError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
std::u16string Port(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}

CommParams ParamsFor(const std::string& path)
{
    CommParams params;
    params.Port = Port(path);
    params.BaudRate = 115200;
    return params;
}

std::string ProcessName()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

class OpenFailureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quillon-open-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    std::string Folder;
    CRecordingOwner Owner;
};
}  // namespace

TEST(OpenErrorCodes, SystemErrorsMapToTheReasonsUsersAreTold)
{
    const std::pair<int, SerialOpenError> cases[] = {
        {0, SerialOpenError::None},
        {ENOENT, SerialOpenError::NoSuchDevice},
        {ENODEV, SerialOpenError::NoSuchDevice},
        {ENXIO, SerialOpenError::NoSuchDevice},
        {EACCES, SerialOpenError::AccessDenied},
        {EPERM, SerialOpenError::AccessDenied},
        {EBUSY, SerialOpenError::Busy},
        {EWOULDBLOCK, SerialOpenError::Busy},
        {ENOTTY, SerialOpenError::NotSerialPort},
        {EISDIR, SerialOpenError::NotSerialPort},
        {EIO, SerialOpenError::Other},
    };
    for (const auto& [code, reason] : cases)
        EXPECT_EQ(OpenErrorFromSystemCode(code), reason) << "errno " << code;
}

TEST_F(OpenFailureTest, EachKindOfWrongPortGivesItsReason)
{
    CTestPty pty;
    const std::string file = Folder + "/plain-file";
    std::ofstream(file) << "not a port";
    const std::string dangling = Folder + "/ttyUSB-unplugged";
    ASSERT_EQ(symlink((Folder + "/gone").c_str(), dangling.c_str()), 0);

    struct Case
    {
        const char* What;
        CommParams Params;
        SerialOpenError Reason;
    };
    CommParams rejected = ParamsFor(pty.Path);
    rejected.StopBits = 1;  // 1.5 stop bits need 5 data bits
    const Case cases[] = {
        {"missing path", ParamsFor(Folder + "/ttyS99"), SerialOpenError::NoSuchDevice},
        {"missing name under /dev", {u"quillon-no-such-port", 9600, 8, 0, 0}, SerialOpenError::NoSuchDevice},
        {"link whose device went away", ParamsFor(dangling), SerialOpenError::NoSuchDevice},
        {"regular file", ParamsFor(file), SerialOpenError::NotSerialPort},
        {"folder", ParamsFor(Folder), SerialOpenError::NotSerialPort},
        {"character device that is no tty", ParamsFor("/dev/null"), SerialOpenError::NotSerialPort},
        {"line settings the port refuses", rejected, SerialOpenError::SettingsRejected},
        {"a working port", ParamsFor(pty.Path), SerialOpenError::None},
    };
    CSerialComm engine;
    for (const Case& c : cases) {
        engine.Open(c.Params, &Owner);
        EXPECT_EQ(engine.IsOpen(), c.Reason == SerialOpenError::None) << c.What;
        EXPECT_EQ(engine.GetOpenFailure().Error, c.Reason) << c.What;
        engine.Close();
    }
}

TEST_F(OpenFailureTest, PortHeldByThisProgramIsBusyAndNamesIt)
{
    CTestPty pty;
    CSerialComm first;
    ASSERT_TRUE(first.Open(ParamsFor(pty.Path), &Owner));

    CSerialComm second;
    EXPECT_FALSE(second.Open(ParamsFor(pty.Path), &Owner));
    const SerialOpenFailure failure = second.GetOpenFailure();
    EXPECT_EQ(failure.Error, SerialOpenError::Busy);
    EXPECT_EQ(failure.HolderPid, static_cast<long>(getpid()));
    EXPECT_EQ(failure.HolderName, ProcessName());

    // Freed, it opens, and the reason is gone.
    first.Close();
    EXPECT_TRUE(second.Open(ParamsFor(pty.Path), &Owner));
    EXPECT_EQ(second.GetOpenFailure().Error, SerialOpenError::None);
}

TEST_F(OpenFailureTest, PortLockedByAnotherProcessIsBusyAndNamesThatProcess)
{
    CTestPty pty;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The other program: holds the port locked under a name of its own.
        prctl(PR_SET_NAME, "port-holder");
        const int fd = open(pty.Path.c_str(), O_RDWR | O_NOCTTY);
        const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y');

    CSerialComm engine;
    EXPECT_FALSE(engine.Open(ParamsFor(pty.Path), &Owner));
    const SerialOpenFailure failure = engine.GetOpenFailure();
    EXPECT_EQ(failure.Error, SerialOpenError::Busy);
    EXPECT_EQ(failure.HolderPid, static_cast<long>(holder));
    EXPECT_EQ(failure.HolderName, "port-holder");

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(engine.Open(ParamsFor(pty.Path), &Owner));
}

TEST_F(OpenFailureTest, PortTheUserMayNotOpenNamesTheGroupThatMay)
{
    CTestPty pty;
    struct stat device
    {};
    ASSERT_EQ(stat(pty.Path.c_str(), &device), 0);
    // A pty belongs to the tty group (or, without it, the user's own).
    const std::string group = [&] {
        const struct group* owner = getgrgid(device.st_gid);
        return std::string(owner ? owner->gr_name : "");
    }();
    ASSERT_FALSE(group.empty());

    if (geteuid() != 0) {
        ASSERT_EQ(chmod(pty.Path.c_str(), 0), 0);
        CSerialDevice port;
        EXPECT_FALSE(port.Open(Port(pty.Path)));
        EXPECT_EQ(port.GetOpenFailure().Error, SerialOpenError::AccessDenied);
        EXPECT_EQ(port.GetOpenFailure().DeviceGroup, group);
        return;
    }
    // Root may open anything: an unprivileged process of our own tries.
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(answer[0]);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        CSerialDevice port;
        const bool opened = port.Open(Port(pty.Path));
        const SerialOpenFailure& failure = port.GetOpenFailure();
        const std::string report = std::string(opened ? "open" : "closed") + " "
                                   + std::to_string(static_cast<int>(failure.Error)) + " " + failure.DeviceGroup;
        const bool written = write(answer[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        _exit(written ? 0 : 1);
    }
    close(answer[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "could not drop privileges";
    EXPECT_EQ(report, "closed " + std::to_string(static_cast<int>(SerialOpenError::AccessDenied)) + " " + group);
}

TEST_F(OpenFailureTest, PresenceOfADeviceIsToldWithoutOpeningIt)
{
    CTestPty pty;
    const std::string link = Folder + "/ttyACM0";
    EXPECT_FALSE(CSerialDevice::Exists(Port(link)));
    ASSERT_EQ(symlink(pty.Path.c_str(), link.c_str()), 0);
    EXPECT_TRUE(CSerialDevice::Exists(Port(link)));
    EXPECT_TRUE(CSerialDevice::Exists(Port(pty.Path)));
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink((Folder + "/nowhere").c_str(), link.c_str()), 0);
    EXPECT_FALSE(CSerialDevice::Exists(Port(link)));
}
