/*
 * Carries signals from handler to event loop through a pipe. Install creates the pipe and sets the
 * handlers, OnExitSignal writes the signal number as one byte, and ReadSignals, woken by the
 * notifier, emits exitRequested for each byte. The pipe and the former handlers are shared by the
 * whole process.
 */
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

// The pipe's ends; the handlers write to the second.
int PipeFds[2] = {-1, -1};
std::atomic<int> SignalPipe{-1};
struct sigaction Former[std::size(Handled)];
bool Installed[std::size(Handled)] = {};

extern "C" void OnExitSignal(int signalNumber)
{
    // The handler can interrupt code that is about to read errno, and write may change it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = write(SignalPipe.load(), &byte, 1);
    errno = savedErrno;
}
}  // namespace

void CExitSignals::Install()
{
    if (PipeFds[0] >= 0)
        return;
    if (pipe2(PipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        PipeFds[0] = PipeFds[1] = -1;
        return;
    }
    SignalPipe = PipeFds[1];
    for (std::size_t i = 0; i < std::size(Handled); ++i) {
        struct sigaction current
        {};
        if (sigaction(Handled[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {};
        action.sa_handler = OnExitSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND restores the default action after the first signal, so a second one of that
        // kind ends the process.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        Installed[i] = sigaction(Handled[i], &action, &Former[i]) == 0;
    }
}

CExitSignals::CExitSignals(QObject* parent)
    : QObject(parent)
{
    Install();
    if (PipeFds[0] < 0)
        return;
    // A byte written before now makes the notifier fire at once.
    Notifier = new QSocketNotifier(PipeFds[0], QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &CExitSignals::ReadSignals);
}

CExitSignals::~CExitSignals()
{
    // Handlers go back before the pipe closes, so none writes to a descriptor number that has been
    // reused.
    for (std::size_t i = 0; i < std::size(Handled); ++i) {
        if (Installed[i])
            sigaction(Handled[i], &Former[i], nullptr);
        Installed[i] = false;
    }
    SignalPipe = -1;
    delete Notifier;
    for (int& fd : PipeFds) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void CExitSignals::ReadSignals()
{
    unsigned char bytes[16];
    for (;;) {
        // Relies on O_NONBLOCK: once the pipe is empty, read fails instead of blocking the event
        // loop.
        const ssize_t count = read(PipeFds[0], bytes, sizeof bytes);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit exitRequested(bytes[i]);
    }
}
