#include "app/CExitSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace
{
constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> SignalPipe{-1};
struct sigaction Former[std::size(Handled)];
bool Installed[std::size(Handled)] = {};

extern "C" void OnExitSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = write(SignalPipe.load(), &byte, 1);
    errno = savedErrno;
}
}  // namespace

CExitSignals::CExitSignals(QObject* parent)
    : QObject(parent)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    ReadFd = fds[0];
    WriteFd = fds[1];
    SignalPipe = WriteFd;
    Notifier = new QSocketNotifier(ReadFd, QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &CExitSignals::ReadSignals);

    for (std::size_t i = 0; i < std::size(Handled); ++i) {
        struct sigaction current
        {};
        if (sigaction(Handled[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {};
        action.sa_handler = OnExitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        Installed[i] = sigaction(Handled[i], &action, &Former[i]) == 0;
    }
}

CExitSignals::~CExitSignals()
{
    for (std::size_t i = 0; i < std::size(Handled); ++i) {
        if (Installed[i])
            sigaction(Handled[i], &Former[i], nullptr);
        Installed[i] = false;
    }
    SignalPipe = -1;
    delete Notifier;
    if (ReadFd >= 0)
        close(ReadFd);
    if (WriteFd >= 0)
        close(WriteFd);
}

void CExitSignals::ReadSignals()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t count = read(ReadFd, bytes, sizeof bytes);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit exitRequested(bytes[i]);
    }
}
