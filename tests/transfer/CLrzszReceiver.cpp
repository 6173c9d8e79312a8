/*
 * Starts a child process with pipes as its standard input and output, and copies bytes between
 * them and the port on a second thread. Relay alone uses the pipes until the destructor has joined
 * it. Stop and ToReceiver are atomic because both threads touch them; Pid, Exited and Status are
 * not, so Wait, Interrupt and IsRunning belong on one thread.
 */
#include "CLrzszReceiver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

CLrzszReceiver::CLrzszReceiver(int portMaster, const std::vector<std::string>& command, const std::string& folder)
    : PortMaster(portMaster)
    , LogPath(folder + "/lrzsz.log")
{
    // A receiver that has ended makes the relay's writes fail, not end the test.
    signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        return;
    Pid = fork();
    if (Pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        // Opened before chdir, because LogPath may be relative to the directory the parent runs
        // in.
        const int log = open(LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0)
            dup2(log, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        for (const std::string& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // A write end left open here would keep Output from reaching end of file when the receiver
    // ends.
    close(toChild[0]);
    close(fromChild[1]);
    Input = toChild[1];
    Output = fromChild[0];
    if (Pid < 0)
        return;
    fcntl(Input, F_SETFL, fcntl(Input, F_GETFL) | O_NONBLOCK);
    fcntl(Output, F_SETFL, fcntl(Output, F_GETFL) | O_NONBLOCK);
    Relayer = std::thread(&CLrzszReceiver::Relay, this);
}

CLrzszReceiver::~CLrzszReceiver()
{
    if (IsRunning()) {
        kill(Pid, SIGKILL);
        Wait(std::chrono::seconds(10));
    }
    // Relay has to be joined before the pipes are closed, or it could go on using descriptor
    // numbers that no longer belong to it.
    Stop = true;
    if (Relayer.joinable())
        Relayer.join();
    close(Input);
    close(Output);
}

int CLrzszReceiver::Wait(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (IsRunning()) {
        // Only this call notices the end: a receiver that has exited counts as running until Wait
        // reaps it. Later calls return the stored Status.
        if (waitpid(Pid, &Status, WNOHANG) == Pid) {
            Exited = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Exited ? Status : -1;
}

void CLrzszReceiver::Interrupt()
{
    if (IsRunning())
        kill(Pid, SIGINT);
}

std::string CLrzszReceiver::Log() const
{
    std::ifstream file(LogPath);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void CLrzszReceiver::Relay()
{
    // Each direction keeps what the other side would not take yet.
    std::string toReceiver;
    std::string toPort;
    bool receiverOpen = true;
    char buffer[65536];
    while (!Stop) {
        // The port is read only while fewer than 65536 bytes are pending, so the backlog stays
        // below 131072. poll skips entries whose descriptor is -1.
        pollfd entries[3] = {
            {PortMaster, short((toReceiver.size() < sizeof buffer ? POLLIN : 0) | (toPort.empty() ? 0 : POLLOUT)), 0},
            {receiverOpen ? Output : -1, POLLIN, 0},
            {receiverOpen && !toReceiver.empty() ? Input : -1, POLLOUT, 0},
        };
        if (poll(entries, 3, 20) < 0 && errno != EINTR)
            break;
        if (entries[0].revents & POLLIN) {
            const ssize_t n = read(PortMaster, buffer, sizeof buffer);
            if (n > 0)
                toReceiver.append(buffer, std::size_t(n));
        }
        if (entries[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = read(Output, buffer, sizeof buffer);
            if (n > 0)
                toPort.append(buffer, std::size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                receiverOpen = false;  // it has ended
        }
        if (receiverOpen && !toReceiver.empty()) {
            const ssize_t n = write(Input, toReceiver.data(), toReceiver.size());
            if (n > 0) {
                toReceiver.erase(0, std::size_t(n));
                ToReceiver += std::size_t(n);
            } else if (n < 0 && errno == EPIPE) {
                receiverOpen = false;
            }
        }
        // With the receiver gone, the port is still read and its bytes dropped, while answers left
        // in toPort still go out.
        if (!receiverOpen)
            toReceiver.clear();
        if (!toPort.empty()) {
            const ssize_t n = write(PortMaster, toPort.data(), toPort.size());
            if (n > 0)
                toPort.erase(0, std::size_t(n));
        }
    }
}
