#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// One of lrzsz's receivers (rx, rb) at the far end of the program's port: a
// thread relays between the port's far end (portMaster, the master side of
// the pty the program opened) and the receiver's standard input and output.
//
// Those are pipes, as over a remote shell, not a terminal of its own:
// lrzsz clears its terminal's input right after each answer and flushes its
// output as it exits, expecting a serial line on which the next block takes
// a while to come and on which its last ACK has left once drained. On a pty
// the next block comes in microseconds and the ACK waits to be read, so
// either can be thrown away; on a pipe those calls do nothing.
class CLrzszReceiver
{
public:
    // program and its arguments, e.g. {"rb", "-b"}; it runs in folder, and
    // its messages go to lrzsz.log there.
    CLrzszReceiver(int portMaster, const std::vector<std::string>& command, const std::string& folder);
    ~CLrzszReceiver();

    CLrzszReceiver(const CLrzszReceiver&) = delete;
    CLrzszReceiver& operator=(const CLrzszReceiver&) = delete;

    bool IsRunning() const { return Pid > 0 && !Exited; }
    // Waits for the receiver to end; its exit status (as waitpid gives it),
    // or -1 when it was still running at the deadline.
    int Wait(std::chrono::milliseconds timeout);
    // As Ctrl+C at its terminal: lrzsz cancels the transfer with CAN.
    void Interrupt();
    // What it wrote to its standard error.
    std::string Log() const;
    // Bytes relayed from the port to the receiver so far.
    std::size_t Relayed() const { return ToReceiver.load(); }

private:
    void Relay();

    pid_t Pid = -1;
    bool Exited = false;
    int Status = -1;
    int PortMaster = -1;
    // The receiver's standard input and output.
    int Input = -1;
    int Output = -1;
    std::string LogPath;
    std::atomic<bool> Stop{false};
    std::atomic<std::size_t> ToReceiver{0};
    std::thread Relayer;
};
