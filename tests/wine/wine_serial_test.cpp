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
//   rates      stat         the fast rates of microcontroller boards reach the pty; a rate
//                           Wine cannot set is an open failure that names the rate it set
//   flow       stat         each flow control mode in the DCB and in the pty's termios
//   lines      echo         DTR, RTS, break and reset pulse in order with the writes, and
//                           CTS, DSR, DCD and RI changes reaching the owner, through the
//                           shim's emulated lines (the file QUILLON_SHIM_MODEM_STATE)
#include "CRecordingOwner.h"
#include "ModemShimState.h"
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
#include <memory>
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

CommParams Params(const std::u16string& port, std::uint32_t baud = 115200, std::uint8_t stopBits = 0,
                  FlowControl flow = FlowControl::Untouched)
{
    CommParams params;
    params.Port = port;
    params.BaudRate = baud;
    params.DataBits = 8;
    params.Parity = 0;
    params.StopBits = stopBits;
    params.Flow = flow;
    return params;
}

bool HasLine(const std::string& bytes)
{
    return bytes.find('\n') != std::string::npos;
}

// Asks the peer in its stat part how the pty is set: "<rate> <stop bits>"
// for '?', "<CRTSCTS> <IXON> <IXOFF>" for '!'.
std::string AskLineSettings(CSerialComm& engine, CRecordingOwner& owner, const char* question = "?")
{
    owner.ClearReceived();
    engine.QueueWrite(question);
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
            // A rate the port does not keep fails the open, naming the one
            // it set.
            CRecordingOwner owner;
            CSerialComm engine;
            if (!checkRate) {
                CHECK(!engine.Open(Params(port, rate, stopBits), &owner));
                CHECK(engine.GetOpenFailure().Error == SerialOpenError::BaudRateRejected);
                CHECK_EQ(engine.GetOpenFailure().DeviceBaudRate, 38400u);
                continue;
            }
            CHECK(engine.Open(Params(port, rate, stopBits), &owner));
            engine.StartWorker();
            const std::string seen = AskLineSettings(engine, owner);
            const std::string seenRate = seen.substr(0, seen.find(' '));
            const std::string seenStop = seen.substr(seen.find(' ') + 1);
            if (seenRate != std::to_string(rate) || seenStop != stopText) {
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

void Rates(const std::u16string& port)
{
    for (const std::uint32_t rate : {230400u, 460800u, 921600u, 1000000u, 2000000u, 3000000u}) {
        CRecordingOwner owner;
        CSerialComm engine;
        CHECK(engine.Open(Params(port, rate), &owner));
        engine.StartWorker();
        CHECK_EQ(engine.GetBaudRate(), rate);
        CHECK_EQ(AskLineSettings(engine, owner), std::to_string(rate) + " 1");
        engine.Close();
    }

    // A rate without a termios constant: Wine 8 sets it through a serial
    // driver's custom divisor, which a pty lacks, and reports what it set.
    // Either the port runs at the rate, or the open fails and says so;
    // never an open at another rate.
    const std::uint32_t odd = 1234567;
    CRecordingOwner owner;
    CSerialComm engine;
    const bool opened = engine.Open(Params(port, odd), &owner);
    const SerialOpenFailure failure = engine.GetOpenFailure();
    if (opened) {
        CHECK_EQ(engine.GetBaudRate(), odd);
        engine.StartWorker();
        CHECK_EQ(AskLineSettings(engine, owner), std::to_string(odd) + " 1");
    } else {
        CHECK(failure.Error == SerialOpenError::BaudRateRejected);
        CHECK_EQ(failure.RequestedBaudRate, odd);
        CHECK(failure.DeviceBaudRate != 0 && failure.DeviceBaudRate != odd);
        CHECK(!engine.IsOpen());
        std::cerr << "  " << odd << " refused: the port set " << failure.DeviceBaudRate << '\n';
    }
    engine.Close();

    CHECK(!engine.Open(Params(port, 0), &owner));
    CHECK(engine.GetOpenFailure().Error == SerialOpenError::BaudRateRejected);
}

void Flow(const std::u16string& port)
{
    struct Case
    {
        FlowControl Flow;
        bool OutxCtsFlow;
        DWORD RtsControl;
        bool XonXoff;  // fOutX and fInX
        const char* Pty;
    };
    // In this order: a flow control left alone keeps the RTS/CTS before it.
    const Case cases[] = {
        {FlowControl::None, false, RTS_CONTROL_ENABLE, false, "0 0 0"},
        {FlowControl::RtsCts, true, RTS_CONTROL_HANDSHAKE, false, "1 0 0"},
        {FlowControl::Untouched, true, RTS_CONTROL_ENABLE, false, "1 0 0"},
        {FlowControl::XonXoff, false, RTS_CONTROL_ENABLE, true, "0 1 1"},
        {FlowControl::None, false, RTS_CONTROL_ENABLE, false, "0 0 0"},
    };
    for (const Case& c : cases) {
        std::cerr << "  flow " << int(c.Flow) << '\n';
        CRecordingOwner owner;
        CSerialComm engine;
        CHECK(engine.Open(Params(port, 115200, 0, c.Flow), &owner));
        engine.StartWorker();
        CHECK_EQ(AskLineSettings(engine, owner, "!"), std::string(c.Pty));

        // The DCB as a second handle reads it (Wine lets a process open a
        // port twice).
        const std::wstring path = L"\\\\.\\" + std::wstring(port.begin(), port.end());
        const HANDLE handle =
            CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        CHECK(handle != INVALID_HANDLE_VALUE);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        CHECK(GetCommState(handle, &dcb));
        CloseHandle(handle);
        CHECK_EQ(dcb.fOutxCtsFlow != 0, c.OutxCtsFlow);
        // Wine reports the RTS handshake it set (CRTSCTS) as RTS enabled.
        if (c.RtsControl == RTS_CONTROL_HANDSHAKE && UnderWine())
            CHECK(dcb.fRtsControl == RTS_CONTROL_HANDSHAKE || dcb.fRtsControl == RTS_CONTROL_ENABLE);
        else
            CHECK_EQ(DWORD{dcb.fRtsControl}, c.RtsControl);
        CHECK_EQ(dcb.fOutX != 0, c.XonXoff);
        CHECK_EQ(dcb.fInX != 0, c.XonXoff);
        CHECK_EQ(dcb.fOutxDsrFlow != 0, false);
        if (c.XonXoff) {
            CHECK_EQ(int(dcb.XonChar), 0x11);
            CHECK_EQ(int(dcb.XoffChar), 0x13);
        }
        engine.Close();
        CHECK(owner.ErrorsReported().empty());
    }
}

// The shim's shared state, read and written through its file.
class CShimFile
{
public:
    CShimFile()
    {
        const char* path = std::getenv("QUILLON_SHIM_MODEM_STATE");
        CHECK(path && *path);
        if (!path)
            return;
        const std::string name = std::string("Z:") + path;
        Handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        CHECK(Handle != INVALID_HANDLE_VALUE);
    }
    ~CShimFile()
    {
        if (Handle != INVALID_HANDLE_VALUE)
            CloseHandle(Handle);
    }
    CShimFile(const CShimFile&) = delete;
    CShimFile& operator=(const CShimFile&) = delete;

    // The whole state: emulating, the given lines, no events.
    void Reset(std::uint32_t inputs, std::uint32_t outputs)
    {
        auto state = std::make_unique<ModemShim::State>();
        state->Magic = ModemShim::State::SetUp;
        state->Emulating = 1;
        state->Inputs = inputs;
        state->Outputs = outputs;
        Write(0, state.get(), sizeof *state);
    }
    void SetInputs(std::uint32_t inputs) { Write(ModemShim::InputsOffset, &inputs, sizeof inputs); }
    void ClearEvents()
    {
        std::vector<char> zeros(sizeof(ModemShim::Event) * ModemShim::State::Capacity);
        Write(offsetof(ModemShim::State, Events), zeros.data(), zeros.size());
        const std::uint32_t none = 0;
        Write(ModemShim::EventCountOffset, &none, sizeof none);
    }
    std::vector<ModemShim::Event> Events()
    {
        std::uint32_t count = 0;
        Read(ModemShim::EventCountOffset, &count, sizeof count);
        std::vector<ModemShim::Event> events(std::min(count, ModemShim::State::Capacity));
        if (!events.empty())
            Read(offsetof(ModemShim::State, Events), events.data(), events.size() * sizeof events[0]);
        const auto unready = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.Ready == 0; });
        events.erase(unready, events.end());
        return events;
    }

private:
    void Write(std::size_t offset, const void* data, std::size_t size)
    {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        DWORD done = 0;
        CHECK(WriteFile(Handle, data, static_cast<DWORD>(size), &done, &at) && done == size);
    }
    void Read(std::size_t offset, void* data, std::size_t size)
    {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        DWORD done = 0;
        CHECK(ReadFile(Handle, data, static_cast<DWORD>(size), &done, &at) && done == size);
    }

    HANDLE Handle = INVALID_HANDLE_VALUE;
};

// The kinds of the events, a run of writes counted as one (Wine may write a
// text in pieces).
std::string Sequence(const std::vector<ModemShim::Event>& events)
{
    std::string text;
    ModemShim::Request previous = ModemShim::Request::None;
    for (const ModemShim::Event& event : events) {
        if (event.What == ModemShim::Request::Write && previous == ModemShim::Request::Write)
            continue;
        previous = event.What;
        static const char* const names[] = {"none",    "DTR on",   "DTR off",   "RTS on",
                                            "RTS off", "break on", "break off", "write"};
        text += std::string(text.empty() ? "" : ", ") + names[static_cast<int>(event.What)];
    }
    return text;
}

std::vector<ModemShim::Event> WaitForSequence(CShimFile& shim, const std::string& wanted)
{
    std::vector<ModemShim::Event> events;
    WaitFor([&] {
        events = shim.Events();
        return Sequence(events) == wanted;
    });
    if (Sequence(events) != wanted)
        std::cerr << "  recorded: " << Sequence(events) << '\n';
    CHECK_EQ(Sequence(events), wanted);
    return events;
}

// Milliseconds between the first events of the two kinds.
long long MillisecondsBetween(const std::vector<ModemShim::Event>& events, ModemShim::Request first,
                              ModemShim::Request second)
{
    const auto find = [&](ModemShim::Request what) {
        return std::find_if(events.begin(), events.end(), [what](const auto& e) { return e.What == what; });
    };
    const auto a = find(first);
    const auto b = find(second);
    if (a == events.end() || b == events.end())
        return -1;
    return static_cast<long long>((b->Nanoseconds - a->Nanoseconds) / 1'000'000);
}

void Lines(const std::u16string& port)
{
    using namespace ModemShim;
    CShimFile shim;
    shim.Reset(0, 0);

    CRecordingOwner owner;
    CSerialComm engine;
    CHECK(engine.Open(Params(port), &owner));
    engine.StartWorker();
    // The open raises RTS and leaves DTR as the port had it.
    CHECK(owner.WaitForLines([](const SerialLines& lines) {
        return lines.Out.Rts == LineLevel::High && lines.Out.Dtr == LineLevel::Low && lines.In.Cts == LineLevel::Low;
    }));

    shim.ClearEvents();
    engine.QueueWrite("a");
    engine.QueueSetDtr(true);
    engine.QueueSetRts(false);
    engine.QueueWrite("bc");
    engine.QueueSetDtr(false);
    WaitForSequence(shim, "write, DTR on, RTS off, write, DTR off");
    CHECK(owner.WaitForLines(
        [](const SerialLines& lines) { return lines.Out.Dtr == LineLevel::Low && lines.Out.Rts == LineLevel::Low; }));

    shim.ClearEvents();
    engine.QueueWrite("d");
    engine.QueueBreak(std::chrono::milliseconds(300));
    engine.QueueWrite("e");
    std::vector<Event> events = WaitForSequence(shim, "write, break on, break off, write");
    const long long breakTime = MillisecondsBetween(events, Request::BreakOn, Request::BreakOff);
    std::cerr << "  break of 300 ms lasted " << breakTime << " ms\n";
    CHECK(breakTime >= 280 && breakTime < 10000);

    engine.QueueSetDtr(true);
    engine.QueueSetRts(true);
    CHECK(owner.WaitForLines(
        [](const SerialLines& lines) { return lines.Out.Dtr == LineLevel::High && lines.Out.Rts == LineLevel::High; }));
    shim.ClearEvents();
    engine.QueuePulseReset(std::chrono::milliseconds(100));
    events = WaitForSequence(shim, "DTR off, RTS off, DTR on, RTS on");
    const long long lowTime = MillisecondsBetween(events, Request::RtsOff, Request::DtrOn);
    std::cerr << "  reset pulse of 100 ms lasted " << lowTime << " ms\n";
    CHECK(lowTime >= 90 && lowTime < 10000);
    CHECK(owner.WaitForLines(
        [](const SerialLines& lines) { return lines.Out.Dtr == LineLevel::High && lines.Out.Rts == LineLevel::High; }));

    struct Input
    {
        const char* Name;
        std::uint32_t Bit;
        LineLevel SerialInputLines::*Line;
    };
    const Input inputs[] = {{"CTS", Cts, &SerialInputLines::Cts},
                            {"DSR", Dsr, &SerialInputLines::Dsr},
                            {"DCD", Dcd, &SerialInputLines::Dcd},
                            {"RI", Ri, &SerialInputLines::Ri}};
    for (const Input& input : inputs) {
        for (const bool up : {true, false}) {
            const LineLevel wanted = up ? LineLevel::High : LineLevel::Low;
            const auto changed = std::chrono::steady_clock::now();
            shim.SetInputs(up ? input.Bit : 0);
            const auto reported =
                owner.WaitForLines([&](const SerialLines& lines) { return lines.In.*input.Line == wanted; });
            CHECK(reported.has_value());
            if (reported)
                std::cerr << "  " << input.Name << (up ? " up" : " down") << " reported after "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(*reported - changed).count()
                          << " ms\n";
        }
    }
    // The port went on receiving throughout (the peer echoes).
    owner.ClearReceived();
    engine.QueueWrite("still");
    CHECK(owner.WaitForBytes(5));
    CHECK(owner.ErrorsReported().empty());
    engine.Close();
    CHECK(engine.GetLines() == SerialLines{});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(
            stderr, "usage: wine_serial_test configure|receive N|send|missing|hangup N|writefail|closeflush|rates|flow|"
                    "lines <port>\n");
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
    else if (name == "rates")
        Rates(port);
    else if (name == "flow")
        Flow(port);
    else if (name == "lines")
        Lines(port);
    else {
        std::fprintf(stderr, "unknown case %s\n", name.c_str());
        return 2;
    }
    return CheckFailures == 0 ? 0 : 1;
}
