/*
 * Opens a pty pair, sets the near end raw and names it in Path, then exchanges bytes through the
 * non-blocking master, waiting by poll when writing and by the Qt event loop when reading.
 */
#include "CPtyPeer.h"

#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

CPtyPeer::CPtyPeer()
{
    char name[256] = {};
    if (::openpty(&Master, &Slave, name, nullptr, nullptr) != 0) {
        // Leaves the state that IsOpen reports as closed and that the destructor skips.
        Master = Slave = -1;
        return;
    }
    // Our slave descriptor stays open so that the pty survives the program
    // closing and reopening the port; we never read from it.
    termios settings{};
    ::tcgetattr(Slave, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(Slave, TCSANOW, &settings);
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    Path = QString::fromLocal8Bit(name);
}

CPtyPeer::~CPtyPeer()
{
    if (Slave >= 0)
        ::close(Slave);
    CloseMaster();
}

void CPtyPeer::Write(const QByteArray& bytes) const
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(Master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else {
            // With the pty's buffer full, sleeps until there is room or 100 ms have passed, then
            // goes on from done.
            pollfd wait{Master, POLLOUT, 0};
            ::poll(&wait, 1, 100);
        }
    }
}

qsizetype CPtyPeer::TryWrite(const QByteArray& bytes) const
{
    const ssize_t n = ::write(Master, bytes.constData(), size_t(bytes.size()));
    return n > 0 ? qsizetype(n) : 0;
}

QByteArray CPtyPeer::ReadAvailable() const
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    // An empty non-blocking master gives -1 rather than waiting, which ends the loop.
    while ((n = ::read(Master, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

QByteArray CPtyPeer::Read(qsizetype count) const
{
    QByteArray bytes;
    const bool arrived = QTest::qWaitFor(
        [&] {
            // Takes everything there is, so the result can be longer than count.
            bytes += ReadAvailable();
            return bytes.size() >= count;
        },
        20000);
    if (!arrived)
        qWarning("the far end got %d of %d bytes", int(bytes.size()), int(count));
    return bytes;
}

void CPtyPeer::CloseMaster()
{
    if (Master >= 0)
        ::close(Master);
    // Keeps the destructor from closing the same descriptor number again after a test has called
    // this.
    Master = -1;
}
