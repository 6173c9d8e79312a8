// The serial engine and its Win32 back end against a pty under Wine.
//   wine_serial_test <case> <port>
// Each case needs the Linux side (pty_peer) in a matching part; scripts/test-wine
// pairs them:
//   configure  stat         every listed rate with one and two stop bits
//   receive    stream N     N bytes from the Linux side, in order
//   send       echo         many texts handed over at once come back whole, in order
//   missing    stat         a missing port fails as no such device; the port then opens with
//                           one worker
//   hangup     hangup N     the far end closes mid-stream: the worker ends, once, and
//                           reports the failed read with the system's code
//   writefail  stat         a write the driver refuses (the shim fails it) is reported with
//                           the system's code; the port stays open
//   closeflush stat         closing drops unsent output first (the shim logs flushes)
#include "CRecordingOwner.h"
#include "WineCheck.h"

#include "serial/CCommLink.h"
#include "serial/CSerialComm.h"
#include "serial/CSerialDevice.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// The bytes pty_peer sends in its stream parts.
unsigned char Pattern(long i)
{
    return static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
}

CommParams Params(const std::u16string& port, std::uint32_t baud = 115200, std::uint8_t stopBits = 0)
{
    CommParams params;
    params.Port = port;
    params.BaudRate = baud;
    params.DataBits = 8;
    params.Parity = 0;
    params.StopBits = stopBits;
    return params;
}

bool HasLine(const std::string& bytes)
{
    return bytes.find('\n') != std::string::npos;
}

// Asks the peer in its stat part how the pty is set: "<rate> <stop bits>".
std::string AskLineSettings(CSerialComm& engine, CRecordingOwner& owner)
{
    owner.ClearReceived();
    engine.QueueWrite("?");
    if (!owner.WaitForBytes(HasLine))
        return "(no answer)";
    const std::string answer = owner.Received();
    return answer.substr(0, answer.find('\n'));
}

bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

void Configure(const std::u16string& port)
{
    struct Rate
    {
        std::uint32_t Value;
        // Wine 8 sets a rate without a termios constant through a serial
        // driver's custom divisor, which a pty lacks: it ends up at 38400.
        bool KeptByWine;
    };
    const Rate rates[] = {{110, true},    {300, true},   {600, true},    {1200, true},    {2400, true},
                          {4800, true},   {9600, true},  {14400, false}, {19200, true},   {38400, true},
                          {56000, false}, {57600, true}, {115200, true}, {128000, false}, {256000, false}};
    const bool wine = UnderWine();
    for (const Rate& entry : rates) {
        const std::uint32_t rate = entry.Value;
        const bool checkRate = entry.KeptByWine || !wine;
        for (std::uint8_t stopBits : {std::uint8_t{0}, std::uint8_t{2}}) {
            const std::string stopText = stopBits ? "2" : "1";
            const std::string row = std::to_string(rate) + ' ' + stopText;

            // The device control block as the port reports it after configuration.
            CSerialDevice device;
            CHECK(device.Open(port));
            CHECK(device.SetTimeouts(CSerialComm::PortTimeouts));
            CHECK(device.SetEventMask(EventRxChar));
            SerialLineState state;
            CHECK(device.GetLineState(state));
            state.BaudRate = rate;
            state.ByteSize = 8;
            state.Parity = 0;
            state.StopBits = stopBits;
            state.RtsControl = RtsControlEnable;
            if (!device.SetLineState(state)) {
                CHECK(!"SetCommState refused");
                std::cerr << "  row " << row << '\n';
                continue;
            }
            SerialLineState back;
            CHECK(device.GetLineState(back));
            if (checkRate)
                CHECK_EQ(back.BaudRate, rate);
            CHECK_EQ(back.ByteSize, 8);
            CHECK_EQ(back.Parity, 0);
            CHECK_EQ(back.StopBits, stopBits);
            CHECK_EQ(back.RtsControl, RtsControlEnable);
            std::uint32_t mask = 0;
            CHECK(device.GetEventMask(mask));
            CHECK_EQ(mask, EventRxChar);
            device.Close();

            // What the other side of the line sees after the engine's Open.
            CRecordingOwner owner;
            CSerialComm engine;
            CHECK(engine.Open(Params(port, rate, stopBits), &owner));
            engine.StartWorker();
            const std::string seen = AskLineSettings(engine, owner);
            const std::string seenRate = seen.substr(0, seen.find(' '));
            const std::string seenStop = seen.substr(seen.find(' ') + 1);
            if ((checkRate && seenRate != std::to_string(rate)) || seenStop != stopText) {
                CHECK(!"the pty's settings differ");
                std::cerr << "  pty reports \"" << seen << "\", expected \"" << row << "\"\n";
            }
            engine.Close();
            CHECK(owner.ErrorsReported().empty());
        }
    }
}

void Receive(const std::u16string& port, long count)
{
    CRecordingOwner owner;
    CSerialComm engine;
    CHECK(engine.Open(Params(port), &owner));
    engine.StartWorker();
    engine.QueueWrite("g");  // the peer starts sending on its first byte
    CHECK(owner.WaitForBytes([count](const std::string& bytes) { return static_cast<long>(bytes.size()) >= count; }));
    const std::string bytes = owner.Received();
    CHECK_EQ(static_cast<long>(bytes.size()), count);
    long firstWrong = -1;
    for (long i = 0; i < static_cast<long>(bytes.size()) && firstWrong < 0; ++i) {
        if (static_cast<unsigned char>(bytes[static_cast<size_t>(i)]) != Pattern(i))
            firstWrong = i;
    }
    CHECK_EQ(firstWrong, -1);
    // Each read is handed over whole, not byte by byte.
    CHECK(owner.RunsReported() < count / 16);
    CHECK(owner.ErrorsReported().empty());
    engine.Close();
    CHECK(!engine.IsWorkerRunning());
}

void Send(const std::u16string& port)
{
    // Texts of every length up to well past 256 units, with units above 0xFF
    // (sent as their low byte) and units whose low byte is zero.
    std::vector<std::u16string> texts;
    std::string expected;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int t = 0; t < 300; ++t) {
        std::u16string text;
        const std::uint32_t length = t == 0 ? 0 : next() % 700;
        for (std::uint32_t i = 0; i < length; ++i) {
            char16_t unit = static_cast<char16_t>(next());
            if (i % 97 == 5)
                unit = u'\u0100';
            else if (i % 89 == 7)
                unit = u'\u4E2D';
            text.push_back(unit);
            expected.push_back(static_cast<char>(unit & 0xFF));
        }
        texts.push_back(std::move(text));
    }

    CRecordingOwner owner;
    CCommLink link;
    CHECK(link.Open(Params(port), &owner));
    CHECK(link.IsOpen());
    for (const std::u16string& text : texts)
        link.Send(text);
    const size_t size = expected.size();
    CHECK(owner.WaitForBytes([size](const std::string& bytes) { return bytes.size() >= size; }));
    const std::string echoed = owner.Received();
    CHECK_EQ(echoed.size(), size);
    if (echoed != expected) {
        const auto mismatch = std::mismatch(echoed.begin(), echoed.end(), expected.begin(), expected.end());
        CHECK(!"echo differs from the texts sent");
        std::cerr << "  first difference at byte " << (mismatch.first - echoed.begin()) << '\n';
    }
    CHECK(owner.ErrorsReported().empty());
    link.Close();
    CHECK(!link.IsOpen());
}

void Missing(const std::u16string& port)
{
    CRecordingOwner owner;
    CSerialComm engine;
    CHECK(!engine.Open(Params(u"COM77"), &owner));
    CHECK(!engine.IsOpen());
    CHECK(engine.GetOpenFailure().Error == SerialOpenError::NoSuchDevice);
    CHECK(!CSerialDevice::Exists(u"COM77"));
    CHECK(CSerialDevice::Exists(port));
    engine.StartWorker();
    CHECK(WaitFor([&] { return !engine.IsWorkerRunning(); }));

    // The same engine opens a port that exists, and a second StartWorker
    // leaves the one worker alone.
    CHECK(engine.Open(Params(port, 9600), &owner));
    CHECK(engine.IsOpen());
    engine.StartWorker();
    engine.StartWorker();
    CHECK(engine.IsWorkerRunning());
    CHECK(engine.GetOpenFailure().Error == SerialOpenError::None);
    CHECK_EQ(AskLineSettings(engine, owner), std::string("9600 1"));
    // Wine lets a process open a port twice, so a busy port cannot be made
    // here; the codes Windows gives for one, and for the other failures, are
    // checked against the mapping instead.
    const std::pair<DWORD, SerialOpenError> codes[] = {
        {ERROR_FILE_NOT_FOUND, SerialOpenError::NoSuchDevice},
        {ERROR_PATH_NOT_FOUND, SerialOpenError::NoSuchDevice},
        {ERROR_ACCESS_DENIED, SerialOpenError::Busy},
        {ERROR_SHARING_VIOLATION, SerialOpenError::Busy},
        {ERROR_INVALID_FUNCTION, SerialOpenError::NotSerialPort},
        {ERROR_GEN_FAILURE, SerialOpenError::Other},
    };
    for (const auto& [code, reason] : codes)
        CHECK(OpenErrorFromSystemCode(static_cast<long>(code)) == reason);
    engine.Close();
    CHECK(!engine.IsOpen());
    CHECK(!engine.IsWorkerRunning());
    CHECK(owner.ErrorsReported().empty());
    CHECK_EQ(owner.StateChangesReported(), 0);
}

// A failed read or write comes with a code that the system has words for.
void CheckSystemCode(const ReportedError& error)
{
    std::cerr << "  reported: " << error << '\n';
    CHECK(error.SystemCode != 0);
    const std::string message = std::system_category().message(static_cast<int>(error.SystemCode));
    CHECK(!message.empty());
    std::cerr << "  the system's words: " << message << '\n';
}

double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

void Hangup(const std::u16string& port, long count)
{
    CRecordingOwner owner;
    CSerialComm engine;
    CHECK(engine.Open(Params(port), &owner));
    engine.StartWorker();
    engine.QueueWrite("g");
    CHECK(owner.WaitForBytes([](const std::string& bytes) { return !bytes.empty(); }));

    // The peer closes after its stream; the worker must notice, close the
    // port, report once and end, rather than wait or spin for ever.
    CHECK(owner.WaitForStateChange());
    CHECK(WaitFor([&] { return !engine.IsWorkerRunning(); }));
    CHECK(!engine.IsOpen());
    CHECK_EQ(owner.StateChangesReported(), 1);
    const std::vector<ReportedError> errors = owner.ErrorsReported();
    CHECK_EQ(errors.size(), 1u);
    if (!errors.empty()) {
        CHECK(errors[0].Operation == "ReadFile()" || errors[0].Operation == "GetOverlappedResults() in ReadFile()");
        CheckSystemCode(errors[0]);
    }

    // Nothing keeps working afterwards: a generous bound, far below a spin.
    const double before = ProcessCpuSeconds();
    Sleep(1000);
    CHECK(ProcessCpuSeconds() - before < 0.5);

    // What did arrive is a prefix of the stream, in order.
    const std::string bytes = owner.Received();
    CHECK(static_cast<long>(bytes.size()) <= count);
    long firstWrong = -1;
    for (long i = 0; i < static_cast<long>(bytes.size()) && firstWrong < 0; ++i) {
        if (static_cast<unsigned char>(bytes[static_cast<size_t>(i)]) != Pattern(i))
            firstWrong = i;
    }
    CHECK_EQ(firstWrong, -1);
    engine.Close();
    CHECK_EQ(owner.StateChangesReported(), 1);
}

void WriteFail(const std::u16string& port)
{
    CRecordingOwner owner;
    CSerialComm engine;
    CHECK(engine.Open(Params(port), &owner));
    engine.StartWorker();
    engine.QueueWrite("refused");
    CHECK(owner.WaitForError());
    const std::vector<ReportedError> errors = owner.ErrorsReported();
    CHECK_EQ(errors.size(), 1u);
    if (!errors.empty()) {
        CHECK(errors[0].Operation == "WriteFile()" || errors[0].Operation == "GetOverlappedResults() in WriteFile()");
        CheckSystemCode(errors[0]);
    }
    // The port is still there.
    CHECK(engine.IsOpen());
    CHECK(engine.IsWorkerRunning());
    CHECK_EQ(owner.StateChangesReported(), 0);
    engine.Close();
}

// The output flushes the shim has logged so far.
int OutputFlushes(const std::string& log)
{
    std::ifstream file("Z:" + log);
    int count = 0;
    for (std::string line; std::getline(file, line);)
        count += line == "out" || line == "both" ? 1 : 0;
    return count;
}

void CloseFlush(const std::u16string& port)
{
    const char* log = std::getenv("QUILLON_SHIM_FLUSH_LOG");
    CHECK(log && *log);
    if (!log)
        return;
    CSerialDevice device;
    CHECK(device.Open(port));
    const int before = OutputFlushes(log);
    device.Close();
    CHECK(!device.IsOpen());
    CHECK(OutputFlushes(log) > before);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: wine_serial_test configure|receive N|send|missing|hangup N|writefail|closeflush <port>\n");
        return 2;
    }
    const std::string name = argv[1];
    const std::string portText = argv[argc - 1];
    const std::u16string port(portText.begin(), portText.end());
    const long count = argc > 3 ? std::atol(argv[2]) : 0;

    if (name == "configure")
        Configure(port);
    else if (name == "receive")
        Receive(port, count);
    else if (name == "send")
        Send(port);
    else if (name == "missing")
        Missing(port);
    else if (name == "hangup")
        Hangup(port, count);
    else if (name == "writefail")
        WriteFail(port);
    else if (name == "closeflush")
        CloseFlush(port);
    else {
        std::fprintf(stderr, "unknown case %s\n", name.c_str());
        return 2;
    }
    return CheckFailures == 0 ? 0 : 1;
}
