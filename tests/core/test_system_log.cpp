/*
 * Checks the priority, tag and text of a line that WriteSystemLog sends. A forked child sets up
 * the listening socket, writes the line, receives it and passes it back through a pipe. The parent
 * reads the pipe to its end, collects the exit code and only then judges the line.
 */
#include "log/SystemLog.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

// The line reaches whatever listens on /dev/log: here a socket of the test's
// own, on a /dev of a child's private mount namespace, so that the machine's
// log sees nothing. Needs the right to mount.
TEST(SystemLog, LineReachesSyslogAsAWarningTaggedWithTheProgram)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        // Leaves by _exit, so that the child runs neither the rest of the tests nor the exit
        // handlers copied from the parent.
        const auto finish = [&](const QByteArray& text, int code) {
            (void)!write(report[1], text.constData(), size_t(text.size()));
            _exit(code);
        };
        // The mounts are made private before /dev is covered, or the new mount could spread to the
        // machine's own namespace. Code 77 makes the parent skip the test.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", "/dev", "tmpfs", 0, "size=64k") != 0)
            finish("cannot mount a /dev of its own here (" + QByteArray(std::strerror(errno)) + ")", 77);
        const int listener = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "/dev/log");
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            finish("cannot listen on /dev/log", 1);
        WriteSystemLog(u"无法保存设置到 /home/u/config.xml：No space left on device"_s);
        char line[1024];
        // Does not wait, so a line that never came is reported instead of hanging the child.
        const ssize_t n = recv(listener, line, sizeof line, MSG_DONTWAIT);
        finish(n > 0 ? QByteArray(line, n) : QByteArray("nothing arrived"), 0);
    }
    // While the parent held this end open, its read loop would never see the end of the pipe.
    close(report[1]);
    QByteArray line;
    char buffer[1024];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, n);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << line.toStdString();
    ASSERT_EQ(WEXITSTATUS(status), 0) << line.toStdString();
    // <12> is the user facility (8) at warning level (4).
    EXPECT_TRUE(line.startsWith("<12>")) << line.toStdString();
    // The child wrote the line, so the tag carries its process id, not the parent's.
    const QByteArray tagged = "quillon[" + QByteArray::number(child)
                              + "]: " + u"无法保存设置到 /home/u/config.xml：No space left on device"_s.toUtf8();
    EXPECT_TRUE(line.endsWith(tagged)) << line.toStdString();
}

}  // namespace
