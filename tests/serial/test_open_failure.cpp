// Why a port would not open: the reason the device layer and the engine
// report, found against real files, ptys and processes.
#include "CRecordingOwner.h"
#include "CTestPty.h"

#include "serial/CSerialComm.h"
#include "serial/CSerialDevice.h"
#include "serial/DeviceAccessPosix.h"
#include "serial/SerialOpenError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <pwd.h>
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
// Widens each byte to one UTF-16 unit without decoding UTF-8. That is enough for ASCII paths such
// as the temporary folder and ptys used here; a multi-byte character would come out as several
// wrong units.
std::u16string Port(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}

// Sets only the port and the rate. Everything else keeps the defaults of CommParams, so a test
// that wants a refusal changes one field of a set that otherwise opens.
CommParams ParamsFor(const std::string& path)
{
    CommParams params;
    params.Port = Port(path);
    params.BaudRate = 115200;
    return params;
}

// Reads the name the kernel keeps for this process, which Linux cuts to 15 characters. Comparing
// with the program's path or full file name would fail for a longer executable name. getline drops
// the newline at the end.
std::string ProcessName()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Gives each test an empty folder of its own for files and links, removed with its contents
// afterwards, and one owner to hand to the engines it opens.
class OpenFailureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp replaces the X characters in place; Folder then takes
        // the finished name.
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
    // Several codes share one reason, and 0 has to give None rather than Other. EWOULDBLOCK is
    // what a non-blocking flock gives when the lock is held elsewhere. EIO stands for a code with
    // no reason of its own.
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
    // The link itself exists but its target is never created, so following it fails just as for a
    // missing file.
    const std::string dangling = Folder + "/ttyUSB-unplugged";
    ASSERT_EQ(symlink((Folder + "/gone").c_str(), dangling.c_str()), 0);

    struct Case
    {
        const char* What;
        CommParams Params;
        SerialOpenError Reason;
    };
    // Uses the same pty as the working case at the end of the table. The refusal can then come
    // only from the settings, and the later success shows that the refused open let the port go.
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
    // One engine serves all the cases, so each Open has to replace the reason left by the one
    // before. The last case expects None directly after SettingsRejected.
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
    // Both engines live in this process, so the holder to be named is the test program itself.
    EXPECT_EQ(failure.HolderPid, static_cast<long>(getpid()));
    EXPECT_EQ(failure.HolderName, ProcessName());

    // Freed, it opens, and the reason is gone.
    first.Close();
    EXPECT_TRUE(second.Open(ParamsFor(pty.Path), &Owner));
    EXPECT_EQ(second.GetOpenFailure().Error, SerialOpenError::None);
}

// The child takes the lock and then sleeps while the parent tries the port. The name set in the
// child differs from the parent's, which shows that the reported name belongs to the holder.
TEST_F(OpenFailureTest, PortLockedByAnotherProcessIsBusyAndNamesThatProcess)
{
    CTestPty pty;
    // The child sends one byte through this pipe after trying the lock. Without that handshake the
    // parent could open the port before it was locked.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    // The child leaves only through _exit or a signal. Returning from here would run the rest of
    // the test program a second time.
    if (holder == 0) {
        // The other program: holds the port locked under a name of its own.
        prctl(PR_SET_NAME, "port-holder");
        const int fd = open(pty.Path.c_str(), O_RDWR | O_NOCTTY);
        // flock is tried only if the open succeeded, and 'n' covers the failure of either.
        const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1)
            _exit(1);
        // The lock lasts only while the descriptor is open, so the child has to stay alive until
        // it is killed.
        pause();
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read below
    // return 0 instead of blocking.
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
    // kill only sends the signal. Waiting for the child ensures that its descriptors are closed
    // and the lock is gone before the next open.
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(engine.Open(ParamsFor(pty.Path), &Owner));
}

// Who may open a device, told to a user who may not: real files of each
// owner, group and mode, looked at for an unprivileged identity. Root alone
// can hand files to other owners.
TEST_F(OpenFailureTest, RefusedUserIsToldTheGroupToJoinOnlyWhereJoiningHelps)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "files of other owners need root";
    const group* dialoutEntry = getgrnam("dialout");
    if (!dialoutEntry)
        GTEST_SKIP() << "no dialout group";
    // Copied out at once, because the entry lies in static storage that the later getgrgid call
    // may overwrite. The same goes for pw_uid below.
    const gid_t dialout = dialoutEntry->gr_gid;
    const passwd* daemonEntry = getpwnam("daemon");
    ASSERT_NE(daemonEntry, nullptr);
    const uid_t daemon = daemonEntry->pw_uid;
    const uid_t nobody = 65534;
    // With no name to be found for this id, the advice gives an owner as the decimal number
    // "4242". As a group it cannot be advised at all, and the owner is named instead.
    const uid_t unnamed = 4242;  // no such user or group on the system
    ASSERT_EQ(getpwuid(unnamed), nullptr);
    ASSERT_EQ(getgrgid(unnamed), nullptr);

    DeviceAccessIdentity stranger;
    stranger.Uid = nobody;
    stranger.UserName = "nobody";
    stranger.PrimaryGroup = 65534;
    stranger.HeldGroups = {65534};
    DeviceAccessIdentity member = stranger;  // dialout held by this login
    member.HeldGroups.push_back(dialout);
    // PrimaryGroup carries the new membership while HeldGroups still lacks dialout. That
    // difference is what GroupJoinPending reports.
    DeviceAccessIdentity joined = stranger;  // in dialout by the database, not yet by this login
    joined.PrimaryGroup = dialout;

    struct Case
    {
        const char* What;
        uid_t Owner;
        gid_t Group;
        mode_t Mode;
        const DeviceAccessIdentity& Who;
        // The group name expected in the advice, as against Group, the id given to the file. Empty
        // means that no group is to be joined.
        const char* Group_;
        bool Pending;
        // The user expected in the advice, empty when a group is advised or when the bits already
        // let the identity in.
        const char* User;
    };
    // A group is advised only if its bits give both read and write: 0660 with dialout names the
    // group, while 0640 and 0620 give it half and name the owner, root. The root group is not
    // advised even with 0660. With 0000 the owner daemon has no access either, so root is named,
    // whom the bits do not stop.
    const Case cases[] = {
        {"crw-rw---- root dialout", 0, dialout, 0660, stranger, "dialout", false, ""},
        {"crw-rw---- root dialout, joined since login", 0, dialout, 0660, joined, "dialout", true, ""},
        {"crw------- root dialout", 0, dialout, 0600, stranger, "", false, "root"},
        {"crw-r----- root dialout", 0, dialout, 0640, stranger, "", false, "root"},
        {"crw--w---- root dialout", 0, dialout, 0620, stranger, "", false, "root"},
        {"crw-rw---- root root", 0, 0, 0660, stranger, "", false, "root"},
        {"crw------- root root", 0, 0, 0600, stranger, "", false, "root"},
        {"crw------- daemon daemon", daemon, daemon, 0600, stranger, "", false, "daemon"},
        {"c--------- daemon dialout", daemon, dialout, 0000, stranger, "", false, "root"},
        {"c---rw---- nobody dialout, the owner refused", nobody, dialout, 0060, stranger, "dialout", false, ""},
        {"crw------- of an unnamed owner", unnamed, 0, 0600, stranger, "", false, "4242"},
        {"crw-rw---- of an unnamed group", 0, unnamed, 0660, stranger, "", false, "root"},
        // The bits let this identity in: something else refused it.
        {"crw-rw-rw- root root", 0, 0, 0666, stranger, "", false, ""},
        {"crw-rw---- root dialout, group held", 0, dialout, 0660, member, "", false, ""},
        {"crw------- nobody nogroup, own device", nobody, 65534, 0600, stranger, "", false, ""},
    };
    for (const Case& c : cases) {
        // Each case creates this file anew and unlinks it at the end, so no owner or mode carries
        // over to the next.
        const std::string path = Folder + "/device";
        std::ofstream(path).put('x');
        ASSERT_EQ(chown(path.c_str(), c.Owner, c.Group), 0) << c.What;
        ASSERT_EQ(chmod(path.c_str(), c.Mode), 0) << c.What;
        const DeviceAccessAdvice advice = AdviseDeviceAccess(path, c.Who);
        EXPECT_EQ(advice.Group, c.Group_) << c.What;
        EXPECT_EQ(advice.GroupJoinPending, c.Pending) << c.What;
        EXPECT_EQ(advice.User, c.User) << c.What;
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
    EXPECT_EQ(AdviseDeviceAccess(Folder + "/missing", stranger).User, "");
    // Root is never refused by the bits.
    std::ofstream(Folder + "/device").put('x');
    ASSERT_EQ(chmod((Folder + "/device").c_str(), 0), 0);
    // Nothing is set here, so the case rests on the default identity being root's. With the same
    // mode 0, a stranger would be told "root".
    DeviceAccessIdentity root;
    EXPECT_EQ(AdviseDeviceAccess(Folder + "/device", root).User, "");
}

// A refused open through the device layer, with the advice for the user who
// tried: on a real pty, given each mode.
TEST_F(OpenFailureTest, PortTheUserMayNotOpenSaysWhoMay)
{
    CTestPty pty;
    // Without root the test can change the mode of its own pty but not its group, so only the case
    // where nobody but root gets in is tried.
    if (geteuid() != 0) {
        // A pty of our own that not even we may use: only root could.
        ASSERT_EQ(chmod(pty.Path.c_str(), 0), 0);
        CSerialDevice port;
        EXPECT_FALSE(port.Open(Port(pty.Path)));
        EXPECT_EQ(port.GetOpenFailure().Error, SerialOpenError::AccessDenied);
        EXPECT_EQ(port.GetOpenFailure().DeviceGroup, "");
        EXPECT_EQ(port.GetOpenFailure().DeviceUser, "root");
        return;
    }
    const group* dialout = getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no dialout group";
    struct Case
    {
        gid_t Group;
        mode_t Mode;
        std::string Expected;
    };
    // The child answers in text, so the reason is compared by its number. The expected lines must
    // keep the exact layout of the report built in the child.
    const std::string denied = std::to_string(static_cast<int>(SerialOpenError::AccessDenied));
    const Case cases[] = {
        {dialout->gr_gid, 0660, "closed " + denied + " group=dialout user="},
        {dialout->gr_gid, 0600, "closed " + denied + " group= user=root"},
        {0, 0660, "closed " + denied + " group= user=root"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chown(pty.Path.c_str(), 0, c.Group), 0);
        ASSERT_EQ(chmod(pty.Path.c_str(), c.Mode), 0);
        // Root may open anything: an unprivileged process of our own tries.
        int answer[2];
        ASSERT_EQ(pipe(answer), 0);
        // A failed expectation in the child would not count in the parent's results, so the child
        // only sends what it saw and the parent compares.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(answer[0]);
            // The user id has to go last, since changing groups needs the privileges that setuid
            // gives up. Emptying the supplementary groups matters too: a dialout membership
            // inherited from root's login would let the child in.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            CSerialDevice port;
            const bool opened = port.Open(Port(pty.Path));
            const SerialOpenFailure& failure = port.GetOpenFailure();
            const std::string report = std::string(opened ? "open" : "closed") + " "
                                       + std::to_string(static_cast<int>(failure.Error))
                                       + " group=" + failure.DeviceGroup + " user=" + failure.DeviceUser;
            const bool written = write(answer[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
            _exit(written ? 0 : 1);
        }
        // The loop below ends at end of file, which comes only once every write end is closed, the
        // parent's own included.
        close(answer[1]);
        std::string report;
        char buffer[256];
        for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;)
            report.append(buffer, static_cast<std::size_t>(n));
        close(answer[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // Exit code 2 means that the privileges could not be dropped, 1 that the report was not
        // written whole. Either way the text would prove nothing.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "could not drop privileges";
        // Prints the mode in octal, so that 0660 shows as 660 and not as 432.
        EXPECT_EQ(report, c.Expected) << std::oct << c.Mode;
    }
}

// Takes one name through three states: absent, linked to a live pty, and linked to nothing.
TEST_F(OpenFailureTest, PresenceOfADeviceIsToldWithoutOpeningIt)
{
    CTestPty pty;
    const std::string link = Folder + "/ttyACM0";
    EXPECT_FALSE(CSerialDevice::Exists(Port(link)));
    ASSERT_EQ(symlink(pty.Path.c_str(), link.c_str()), 0);
    EXPECT_TRUE(CSerialDevice::Exists(Port(link)));
    EXPECT_TRUE(CSerialDevice::Exists(Port(pty.Path)));
    // symlink does not replace an existing name, so the old link has to go first.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink((Folder + "/nowhere").c_str(), link.c_str()), 0);
    // The link is still in the folder, so the answer has to come from its target and not from the
    // name being there.
    EXPECT_FALSE(CSerialDevice::Exists(Port(link)));
}
