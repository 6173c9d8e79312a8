#pragma once

#include <chrono>
#include <cstdio>
#include <string>

// A simulated serial device on a pty pair: the program under test opens the
// pty's near end through a link at a fixed path, and the device answers on
// the far end. It answers AT commands the way a modem does, with CR LF
// replies, echoes any other line, and on request streams telemetry lines at
// a chosen rate, or lines of numbers for a plotter. It can also be unplugged for a while: the pty goes away with
// its link and comes back as a new one under the same link.
//
// Commands (one per line, ended by CR or LF; case does not matter):
//   AT                 OK
//   ATI                identification, then OK
//   AT+CSQ             signal quality, e.g. "+CSQ: 21,99", then OK
//   AT+CSQ=?           the ranges, then OK
//   AT+CGMI/CGMM/CGSN  maker, model, serial number, then OK
//   AT+STREAM=N        OK, then N telemetry lines a second (0 stops)
//   AT+PLOT=N          OK, then N lines a second of eight labelled numbers
//                      (a control loop's step response and a few sensors,
//                      see PlotLine; 0 stops)
//   AT+STOP            stops the stream, OK
//   AT+UNPLUG=S        OK; a moment later the device is gone for S seconds
//   AT<anything else>  ERROR
//   any other line     the line itself, then CR LF
class CSimDevice
{
public:
    // link: where the pty's near end is published; transcript, when not
    // null, gets every byte the device sends.
    CSimDevice(std::string link, std::FILE* transcript);
    ~CSimDevice();

    CSimDevice(const CSimDevice&) = delete;
    CSimDevice& operator=(const CSimDevice&) = delete;

    // Makes the pty and its link. False with a message on standard error.
    bool Plug();
    // Closes the pty and removes the link.
    void Unplug();
    // Serves until stop becomes true (checked at least every 100 ms).
    void Run(const volatile bool& stop);

    enum class StreamKind
    {
        Telemetry,
        Plot,
    };
    void SetStreamRate(unsigned linesPerSecond, StreamKind kind = StreamKind::Telemetry);
    const std::string& GetNearEnd() const { return NearEnd; }

    // The reply to one command line (without its line end); public for tests.
    std::string Answer(const std::string& line);

    // The plot stream's line n, seconds into the stream, with CR LF:
    // "setpoint:20.0,pv:19.87,output:21.3,error:0.13,adc:31.42,temp:35.12,
    // current:13.52,ripple:0.412". The set point steps between 20 and 60
    // every 4 s and the process value answers as a damped loop does.
    static std::string PlotLine(double seconds, unsigned long n);

private:
    using Clock = std::chrono::steady_clock;

    void Send(const std::string& bytes);
    // Before going away: answers what the program wrote and waits (briefly)
    // until it has read the answers. What is in flight when a real cable is
    // pulled is lost whatever a program does; the tests look at what the
    // program does.
    void Settle();
    void OnInput(const char* data, std::size_t size);
    std::string TelemetryLine();

    std::string Link;
    std::FILE* Transcript;
    std::string NearEnd;
    int Master = -1;
    // Kept open so that the far end never reads end-of-file while the
    // program under test has the port closed.
    int Slave = -1;
    std::string Line;
    bool LastWasCr = false;

    unsigned StreamRate = 0;
    StreamKind Kind = StreamKind::Telemetry;
    unsigned long PlotSequence = 0;
    Clock::time_point PlotStarted = Clock::now();
    unsigned long Sequence = 0;
    Clock::time_point NextLine;
    Clock::time_point Started = Clock::now();
    // Set by AT+UNPLUG: when the device goes (once its OK has had time to be
    // read) and when it comes back.
    bool UnplugDue = false;
    bool Unplugged = false;
    Clock::time_point UnplugAt;
    Clock::time_point PlugBackAt;
    unsigned long CsqReadings = 0;
};
