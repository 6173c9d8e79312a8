/*
 * Feeds bytes with escape sequences to CAnsiSequenceParser and compares a readable form of the
 * pieces it returns with the expected text. Parse runs one parser over the input in chunks, while
 * StyleName and ColourName write each change of style into the result, so that one string shows
 * both the bytes kept and their look. Each row of the table must give the same string however its
 * input is cut. A last test checks the colour values behind palette numbers.
 */
#include "view/CAnsiSequenceParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::string ColourName(const AnsiStyle::Colour& colour)
{
    if (colour.Type == AnsiStyle::Colour::Indexed)
        return std::to_string(colour.Value);
    char rgb[8];
    // The # and six digits of a 24-bit value take seven characters, which with the closing zero
    // just fill the buffer.
    std::snprintf(rgb, sizeof rgb, "#%06X", colour.Value);
    return rgb;
}

// "{fg2,bg#102030,b,r}" for a style, "{}" for the default one.
std::string StyleName(const AnsiStyle& style)
{
    std::string parts;
    auto add = [&](const std::string& part) { parts += (parts.empty() ? "" : ",") + part; };
    if (style.Foreground.Type != AnsiStyle::Colour::Default)
        add("fg" + ColourName(style.Foreground));
    if (style.Background.Type != AnsiStyle::Colour::Default)
        add("bg" + ColourName(style.Background));
    if (style.Bold)
        add("b");
    if (style.Reverse)
        add("r");
    return "{" + parts + "}";
}

// The plain bytes, with the style named wherever it changes; every piece
// checked against the bytes it says it stands for.
std::string Parse(const std::string& input, const std::vector<size_t>& cuts)
{
    // One parser serves all the chunks, since a sequence begun in one has to be finished in the
    // next.
    CAnsiSequenceParser parser;
    std::string shown;
    AnsiStyle style;
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    // The cuts must ascend and lie within the input; with none, this end alone makes a single
    // chunk.
    ends.push_back(input.size());
    for (size_t to : ends) {
        std::vector<CAnsiSequenceParser::Piece> pieces;
        parser.Parse(reinterpret_cast<const uchar*>(input.data()) + from, qsizetype(to - from), qint64(from), pieces);
        for (const CAnsiSequenceParser::Piece& piece : pieces) {
            const std::string bytes(reinterpret_cast<const char*>(piece.Data), size_t(piece.Size));
            // Bytes held back as a possible sequence can come out in a later call, so FirstByte is
            // looked up in the whole input and not in the current chunk.
            EXPECT_EQ(bytes, input.substr(size_t(piece.FirstByte), bytes.size()));
            if (piece.Style != style)
                shown += StyleName(piece.Style);
            style = piece.Style;
            shown += bytes;
        }
        from = to;
    }
    return shown;
}

struct Case
{
    const char* Name;
    std::string Input;
    std::string Shown;
};

// Seventy digits are more than the parser waits for, so the sequence comes out as text, its final
// m included.
const std::string Endless = "\x1b[" + std::string(70, '1') + "mX";
const std::string ManyParameters = "\x1b[" + [] {
    std::string p;
    for (int i = 0; i < 1000; ++i)
        p += "1;";
    return p;
}() + "31mX";

const Case Cases[] = {
    {"plain", "boot: ok\r\n", "boot: ok\r\n"},
    {"ESP-IDF log line", "\x1b[0;32mI (312) cpu_start: ok\x1b[0m\r\n", "{fg2}I (312) cpu_start: ok{}\r\n"},
    {"bright colours", "\x1b[91mE\x1b[39mx\x1b[103mW", "{fg9}E{}x{bg11}W"},
    {"bold, reverse and their ends", "\x1b[1;7;44mX\x1b[22;27mY\x1b[49mZ", "{bg4,b,r}X{bg4}Y{}Z"},
    {"256 colours", "\x1b[38;5;208mA\x1b[48;5;17mB", "{fg208}A{fg208,bg17}B"},
    {"24-bit colours", "\x1b[38;2;16;32;48mA\x1b[48;2;1;2;3;1mB", "{fg#102030}A{fg#102030,bg#010203,b}B"},
    {"colon forms", "\x1b[38:2::16:32:48mA\x1b[48:5:1;4mB\x1b[38:2:1:2:3mC",
     "{fg#102030}A{fg#102030,bg1}B{fg#010203,bg1}C"},
    {"colours out of range are ignored", "\x1b[38;2;300;0;0mA\x1b[38;5;256mB\x1b[38mC", "ABC"},
    {"empty parameters reset", "\x1b[31mA\x1b[mB\x1b[31;mC", "{fg1}A{}BC"},
    {"other control sequences removed", "\x1b[2J\x1b[1;1HTop\x1b[K\x1b[?25l\x1b[0 q.", "Top."},
    {"private SGR sets nothing", "\x1b[>4;2mX", "X"},
    {"OSC ended by BEL or ST removed",
     "\x1b]0;title\x07"
     "A\x1b]8;;http://x\x1b\\B",
     "AB"},
    {"other escapes removed",
     "\x1b(BA\x1b"
     "7B\x1b#8C",
     "ABC"},
    {"a line end breaks a sequence", "\x1b[31\r\nA", "\x1b[31\r\nA"},
    {"an OSC without end gives up at its line end", "\x1b]0;t\r\nA", "\x1b]0;t\r\nA"},
    {"ESC ESC", "\x1b\x1b[31mA", "\x1b{fg1}A"},
    {"endless sequence shown as it is", Endless, Endless},
    {"a thousand parameters shown as they are", ManyParameters, ManyParameters},
    {"unfinished at the end waits", "A\x1b[3", "A"},
};

class AnsiSequenceParser : public testing::TestWithParam<Case>
{};

// Whole, a byte at a time, and cut in two at every place: the same.
TEST_P(AnsiSequenceParser, FindsSequencesWhereverTheyAreCut)
{
    const Case& c = GetParam();
    EXPECT_EQ(Parse(c.Input, {}), c.Shown);
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < c.Input.size(); ++i)
        everyByte.push_back(i);
    EXPECT_EQ(Parse(c.Input, everyByte), c.Shown) << "a byte at a time";
    for (size_t cut = 1; cut < c.Input.size(); ++cut)
        EXPECT_EQ(Parse(c.Input, {cut}), c.Shown) << "cut at " << cut;
}

// gtest takes only letters, digits and underscores here, so "ESC ESC" becomes ESC_ESC; two names
// that differ only in other characters would clash.
INSTANTIATE_TEST_SUITE_P(, AnsiSequenceParser, testing::ValuesIn(Cases), [](const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        name += std::isalnum(uchar(*p)) ? *p : '_';
    return name;
});

TEST(AnsiStyle, Palette)
{
    using Colour = AnsiStyle::Colour;
    EXPECT_EQ(AnsiStyle::Rgb({Colour::Indexed, 2}), 0x00CD00u);
    EXPECT_EQ(AnsiStyle::Rgb({Colour::Indexed, 9}), 0xFF0000u);
    EXPECT_EQ(AnsiStyle::Rgb({Colour::Indexed, 16}), 0x000000u);
    // Above 16 comes a cube of six steps a channel: 208 - 16 = 192 = 5 * 36 + 2 * 6 + 0, so steps
    // 5, 2 and 0, which are FF, 87 and 00.
    EXPECT_EQ(AnsiStyle::Rgb({Colour::Indexed, 208}), 0xFF8700u);
    EXPECT_EQ(AnsiStyle::Rgb({Colour::Indexed, 231}), 0xFFFFFFu);
    EXPECT_EQ(AnsiStyle::Rgb({Colour::Indexed, 232}), 0x080808u);
    // The greys run from 8 in steps of 10: 232 gives 8, and 255 gives 8 + 23 * 10 = 238, which is
    // EE.
    EXPECT_EQ(AnsiStyle::Rgb({Colour::Indexed, 255}), 0xEEEEEEu);
    EXPECT_EQ(AnsiStyle::Rgb({Colour::Rgb, 0x123456}), 0x123456u);
}

}  // namespace
