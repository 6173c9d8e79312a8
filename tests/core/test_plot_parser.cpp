/*
 * Feeds single lines of text to CPlotLineParser and checks which numeric fields come out, with
 * what label or place and what value. The table of ParseCase entries drives one parameterized
 * test, which turns the parsed fields into a string through Describe and compares it with the
 * expected one. Two separate tests cover what the table cannot show well: the sign of a zero and a
 * line with a million numbers.
 */
#include "plot/CPlotLineParser.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace
{
struct ParseCase
{
    const char* Name;
    // A std::string rather than a C string, so that a line can hold a NUL byte; such cases must
    // pass their length, or the text would end at the NUL.
    std::string Line;
    // The fields found, as "label=value" or "#place=value", blank-separated;
    // values in their shortest exact form.
    std::string Expected;
};

// A field without a label is written by its place, so an empty label with Position 1 and value 123
// gives "#1=123".
std::string Describe(const std::vector<PlotField>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ' ';
        if (fields[i].Label.empty())
            out += '#' + std::to_string(fields[i].Position);
        else
            out += fields[i].Label;
        // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters,
        // so 32 are enough. to_chars writes no terminating zero, hence the append by pointer
        // range.
        char value[32];
        out += '=';
        out.append(value, std::to_chars(value, value + sizeof value, fields[i].Value).ptr);
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.Name;
}

class PlotLineParse : public testing::TestWithParam<ParseCase>
{};
}  // namespace

TEST_P(PlotLineParse, FindsTheFields)
{
    const ParseCase& c = GetParam();
    // Starts with a leftover field: if Parse added to the vector instead of replacing it,
    // "stale=9" would show up in every case.
    std::vector<PlotField> fields{{"stale", 9, 9.0}};
    const bool found = CPlotLineParser::Parse(c.Line, fields);
    EXPECT_EQ(Describe(fields), c.Expected);
    // Parse returns true exactly when it found at least one field.
    EXPECT_EQ(found, !c.Expected.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, PlotLineParse, testing::Values(
    // The Arduino forms, and the separators between fields.
    ParseCase{"BareNumbers", "1 2 3", "#1=1 #2=2 #3=3"},
    ParseCase{"LabelledWithColon", "a:1,b:2", "a=1 b=2"},
    ParseCase{"MixedSeparators", "a:1\tb:2 c:3,,d:4", "a=1 b=2 c=3 d=4"},
    ParseCase{"EqualsAsLabelSeparator", "T=22.5, H=45", "T=22.5 H=45"},
    ParseCase{"BlanksAfterTheColon", "T: 21.5  H:\t40", "T=21.5 H=40"},
    ParseCase{"LabelAndBareMixed", "a:1 2 b:3 4", "a=1 #1=2 b=3 #2=4"},
    ParseCase{"TelemetryRecord", "$TLM,000123,1.23,T=22.50,H=45.0", "#1=123 #2=1.23 T=22.5 H=45"},
    ParseCase{"WordsAndUnitsPassedOver", "Temp: 21.5 C, ok", "Temp=21.5"},
    ParseCase{"UnicodeLabel", "温度:25.5", "温度=25.5"},
    ParseCase{"LeadingAndTrailingSeparators", " ,\t7, ", "#1=7"},
    // Numbers as C and JSON write them.
    ParseCase{"Exponents", "1e3 -2.5E-2 +4 .5 5.", "#1=1000 #2=-0.025 #3=4 #4=0.5 #5=5"},
    ParseCase{"LargestDouble", "1e308 -1.7976931348623157e308", "#1=1e+308 #2=-1.7976931348623157e+308"},
    ParseCase{"BeyondDoubleSkipped", "1e309 x:-1e400 2", "#1=2"},
    ParseCase{"TooSmallIsZero", "1e-400", "#1=0"},
    ParseCase{"NegativeZero", "-0", "#1=-0"},
    ParseCase{"DecimalCommaIsTwoNumbers", "1,5", "#1=1 #2=5"},
    ParseCase{"NanAndInfSkipped", "nan inf -inf NaN Infinity x:nan y:1", "y=1"},
    ParseCase{"NotNumbers", "1e e5 . + - 1.2.3 1e+ --1 0x10 12abc 1_000 .e1", ""},
    // Lines without numbers, and garbage.
    ParseCase{"Empty", "", ""},
    ParseCase{"OnlySeparators", ",,, , \t", ""},
    ParseCase{"Words", "hello world", ""},
    ParseCase{"LabelWithoutValue", "T: x", ""},
    ParseCase{"DanglingLabelAtTheEnd", "a:1 T:", "a=1"},
    ParseCase{"SecondSeparatorInValue", "a:1:2 b=3=4", ""},
    ParseCase{"EmptyLabel", ":5 =6", ""},
    ParseCase{"ControlCharacterInLabel", std::string("a\x01:5 b:6"), "b=6"},
    ParseCase{"NulInLabel", std::string("a\0b:5 7", 7), "#1=7"},
    ParseCase{"InvalidUtf8Label", "\xff\xfe:5 \xc3\x28:6 \xe2\x82:7 ok:8", "ok=8"},
    ParseCase{"C1ControlInLabel", "\xc2\x85x:5", ""},
    ParseCase{"LongestLabel", std::string(64, 'L') + ":1", std::string(64, 'L') + "=1"},
    ParseCase{"LabelTooLong", std::string(65, 'L') + ":1 2", "#1=2"},
    ParseCase{"FlatJsonObject", "{\"t\":1,\"v\": -2.5e-3}", "t=1 v=-0.0025"},
    ParseCase{"NestedJsonPassedOver", "{\"a\":{\"b\":1}}", ""},
    ParseCase{"NulBetweenNumbers", std::string("1\0 2", 4), "#1=2"}
));
// clang-format on

TEST(PlotLineParser, NegativeZeroKeepsItsSign)
{
    double value = 1.0;
    ASSERT_TRUE(CPlotLineParser::ParseNumber("-0", value));
    // -0.0 == 0.0 holds, so the comparison below cannot tell the sign.
    EXPECT_TRUE(std::signbit(value));
    EXPECT_EQ(value, 0.0);
}

TEST(PlotLineParser, MillionNumbersOnOneLine)
{
    std::string line;
    for (int i = 0; i < 1000000; ++i)
        line += std::to_string(i % 10) + ",";
    std::vector<PlotField> fields;
    // Has to stop the test on failure, as back() on an empty vector is undefined.
    ASSERT_TRUE(CPlotLineParser::Parse(line, fields));
    ASSERT_EQ(fields.size(), 1000000u);
    // Places count from 1, and the comma after the last number adds no field.
    EXPECT_EQ(fields.back().Position, 1000000);
    EXPECT_EQ(fields.back().Value, 9.0);
}
