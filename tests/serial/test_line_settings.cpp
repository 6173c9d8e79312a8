/*
 * Checks how serial settings in Windows' terms become Linux termios flags and back, and how port
 * names become device paths. The parameterised test feeds each table row to BuildLineSettings over
 * TerminalDefaults, then passes the result through ReadLineSettings and expects the original
 * fields. The base settings deliberately conflict with what is asked, so a bit that is not cleared
 * shows up as a wrong flag.
 */
#include "serial/SerialLinePosix.h"

#include <gtest/gtest.h>

#include <termios.h>

namespace
{
// One row of the table; the last three fields are not looked at when Accepted is false.
struct LineCase
{
    std::uint8_t DataBits;
    std::uint8_t Parity;
    std::uint8_t StopBits;
    bool Accepted;
    std::uint32_t Size;
    std::uint32_t ParityFlags;  // of PARENB | PARODD | CMSPAR
    bool TwoStopBits;           // CSTOPB
};

class LineSettingsTest : public testing::TestWithParam<LineCase>
{};

// A tty as a fresh terminal reports it: cooked, echoing, XON/XOFF on, with
// hardware flow control and the opposite of every line field we set.
KernelTermios TerminalDefaults()
{
    KernelTermios settings;
    settings.IFlag = ICRNL | IXON | IXOFF | INPCK;
    settings.OFlag = OPOST | ONLCR;
    settings.LFlag = ECHO | ICANON | ISIG | IEXTEN;
    // Leftover bits would show: CS6 merely or-ed into CS7 gives CS8.
    settings.CFlag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
    settings.InSpeed = settings.OutSpeed = 38400;
    return settings;
}
}  // namespace

TEST_P(LineSettingsTest, DataBitsParityAndStopBits)
{
    const LineCase& c = GetParam();
    SerialLineState state;
    // Linux has no B constant for 14400, so the speed has to travel as a plain number.
    state.BaudRate = 14400;
    state.ByteSize = c.DataBits;
    state.Parity = c.Parity;
    state.StopBits = c.StopBits;

    KernelTermios out;
    ASSERT_EQ(BuildLineSettings(TerminalDefaults(), state, out), c.Accepted);
    if (!c.Accepted)
        return;
    EXPECT_EQ(out.CFlag & CSIZE, c.Size);
    EXPECT_EQ(out.CFlag & (PARENB | PARODD | CMSPAR), c.ParityFlags);
    EXPECT_EQ((out.CFlag & CSTOPB) != 0, c.TwoStopBits);
    EXPECT_EQ(out.InSpeed, 14400u);
    EXPECT_EQ(out.OutSpeed, 14400u);

    // CSTOPB alone is ambiguous: with 5 data bits it must read back as 1 (1.5 stop bits), with 6
    // as 2.
    const SerialLineState back = ReadLineSettings(out);
    EXPECT_EQ(back.ByteSize, c.DataBits);
    EXPECT_EQ(back.Parity, c.Parity);
    EXPECT_EQ(back.StopBits, c.StopBits);
}

// Parity runs from 0 to 4: none, odd, even, mark, space. CMSPAR makes the parity bit constant,
// with PARODD for mark and without it for space.
INSTANTIATE_TEST_SUITE_P(Table, LineSettingsTest,
                         testing::Values(LineCase{8, 0, 0, true, CS8, 0, false},
                                         LineCase{7, 1, 0, true, CS7, PARENB | PARODD, false},
                                         LineCase{6, 2, 2, true, CS6, PARENB, true},
                                         LineCase{8, 3, 2, true, CS8, PARENB | PARODD | CMSPAR, true},
                                         LineCase{7, 4, 0, true, CS7, PARENB | CMSPAR, false},
                                         LineCase{5, 0, 1, true, CS5, 0, true},
                                         LineCase{5, 2, 0, true, CS5, PARENB, false},
                                         // Windows' stop-bit rule: 1.5 only with 5 data bits, 2 never with 5.
                                         LineCase{8, 0, 1, false, 0, 0, false}, LineCase{6, 0, 1, false, 0, 0, false},
                                         LineCase{5, 0, 2, false, 0, 0, false}, LineCase{4, 0, 0, false, 0, 0, false},
                                         LineCase{9, 0, 0, false, 0, 0, false}, LineCase{8, 5, 0, false, 0, 0, false},
                                         LineCase{8, 0, 3, false, 0, 0, false}));

TEST(LineSettings, RawBytesWithFlowControlAndRateAsSet)
{
    SerialLineState state;
    state.BaudRate = 256000;
    KernelTermios out;
    ASSERT_TRUE(BuildLineSettings(TerminalDefaults(), state, out));

    // No translation, echo or line editing, and XON/XOFF would swallow bytes.
    EXPECT_EQ(out.IFlag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(out.OFlag & OPOST, 0u);
    EXPECT_EQ(out.LFlag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    // The base settings lack both flags, so they must be added: CREAD enables the receiver, CLOCAL
    // ignores the modem status lines.
    EXPECT_EQ(out.CFlag & (CREAD | CLOCAL), static_cast<std::uint32_t>(CREAD | CLOCAL));
    // Hardware flow control, hang-up on close and parity checking stay as reported.
    EXPECT_EQ(out.CFlag & (CRTSCTS | HUPCL), static_cast<std::uint32_t>(CRTSCTS | HUPCL));
    EXPECT_EQ(out.IFlag & INPCK, static_cast<std::uint32_t>(INPCK));

    // All else is as in the accepted call, so the zero rate alone causes the refusal.
    state.BaudRate = 0;
    EXPECT_FALSE(BuildLineSettings(TerminalDefaults(), state, out));
}

TEST(PortDevicePath, Names)
{
    // COM ports count from 1 and ttyS from 0, so COM10 becomes ttyS9, in any letter case. COM0 and
    // COMX are no such ports and get the plain /dev/ prefix; a full path stays as it is, and other
    // characters become UTF-8.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"COM1", "/dev/ttyS0"},      {u"com3", "/dev/ttyS2"},
        {u"Com10", "/dev/ttyS9"},     {u"/dev/pts/7", "/dev/pts/7"},
        {u"ttyUSB0", "/dev/ttyUSB0"}, {u"COM0", "/dev/COM0"},
        {u"COMX", "/dev/COMX"},       {u"串口", "/dev/\xE4\xB8\xB2\xE5\x8F\xA3"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(PortDevicePath(name), path);
}
