/*
 * Takes a received line apart in one pass from left to right. Parse cuts it at separators, splits
 * a token at its first ':' or '=', and passes the pieces through IsGoodLabel and ParseNumber; a
 * token that fails is skipped and the pass goes on. Between tokens it carries a label still
 * waiting for its value and the place reached among the bare numbers. Labels in the result are
 * views into the caller's line, so they hold just as long as its bytes do.
 */
#include "plot/CPlotLineParser.h"

#include <charconv>
#include <system_error>

namespace
{
bool IsSeparator(char ch)
{
    return ch == ',' || ch == ' ' || ch == '\t';
}

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Length of the UTF-8 sequence starting at text[i], 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    // Leads 0xC0 and 0xC1 could begin nothing but overlong forms, and those above 0xF4 lie beyond
    // Unicode, so they end in the return of 0 along with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        // C2 B0, the degree sign, starts as 0x02 and becomes 0x02 << 6 | 0x30 = 0xB0, which is
        // past both min and the C1 controls.
        code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates, beyond Unicode, and the C1 controls.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF || (code >= 0x80 && code <= 0x9F))
        return 0;
    return length;
}
}  // namespace

bool CPlotLineParser::IsGoodLabel(std::string_view label)
{
    if (label.empty() || label.size() > MaxLabelLength)
        return false;
    for (std::size_t i = 0; i < label.size();) {
        const auto ch = static_cast<unsigned char>(label[i]);
        if (ch < 0x80) {
            if (ch < 0x20 || ch == 0x7F)
                return false;
            ++i;
            continue;
        }
        const std::size_t length = Utf8Length(label, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool CPlotLineParser::ParseNumber(std::string_view token, double& value)
{
    // The grammar is checked here: from_chars alone would also take "inf",
    // "nan" and, on some libraries, hex forms.
    std::size_t i = 0;
    const std::size_t n = token.size();
    bool negative = false;
    if (i < n && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    // from_chars takes no leading '+', so it is given the text after the sign, and the sign is put
    // back at the end.
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    while (i < n && IsDigit(token[i])) {
        ++i;
        ++digits;
    }
    if (i < n && token[i] == '.') {
        ++i;
        while (i < n && IsDigit(token[i])) {
            ++i;
            ++digits;
        }
    }
    // "5." and ".5" pass, "." and "-" do not.
    if (digits == 0)
        return false;
    bool negativeExponent = false;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-')) {
            negativeExponent = token[i] == '-';
            ++i;
        }
        if (i == n || !IsDigit(token[i]))
            return false;
        while (i < n && IsDigit(token[i]))
            ++i;
    }
    if (i != n)
        return false;

    double magnitude = 0.0;
    const auto [end, error] = std::from_chars(token.data() + mantissa, token.data() + n, magnitude);
    // from_chars reports too large and too small alike, so the sign of the exponent decides:
    // "1e999" is refused, "1e-999" gives 0.
    if (error == std::errc::result_out_of_range) {
        if (!negativeExponent)
            return false;
        magnitude = 0.0;
    } else if (error != std::errc() || end != token.data() + n) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

namespace
{
// A field of a JSON object on one line, {"t":1,"v":2}, reads as t:1 and v:2.
std::string_view BareLabel(std::string_view label)
{
    while (!label.empty() && (label.front() == '{' || label.front() == '['))
        label.remove_prefix(1);
    // Without the size test a lone quote would count as both ends.
    if (label.size() >= 2 && label.front() == '"' && label.back() == '"')
        label = label.substr(1, label.size() - 2);
    return label;
}

std::string_view BareValue(std::string_view value)
{
    while (!value.empty() && (value.back() == '}' || value.back() == ']'))
        value.remove_suffix(1);
    return value;
}
}  // namespace

bool CPlotLineParser::Parse(std::string_view line, std::vector<PlotField>& fields)
{
    fields.clear();
    int position = 0;
    // A label whose value follows after blanks ("T: 21.5", as a sketch's
    // print("T: ") then println(t) gives).
    std::string_view pending;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && IsSeparator(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < n && !IsSeparator(line[i]))
            ++i;
        if (i == start)
            break;
        const std::string_view token = line.substr(start, i - start);
        // The waiting label serves the very next token, number or not: in "T: abc 5" it is used up
        // by abc, and 5 becomes bare number 1.
        const std::string_view label = pending;
        pending = {};
        const std::size_t split = token.find_first_of(":=");
        PlotField field;
        if (split == std::string_view::npos) {
            // Closing brackets are cut only after a label, so {"t": 5} gives t:5 while a bare "5}"
            // is passed over.
            if (!ParseNumber(label.empty() ? token : BareValue(token), field.Value))
                continue;
            field.Label = label;
            // Counted after the number has parsed, so words between do not shift the places: "1 x
            // 2" gives places 1 and 2.
            if (label.empty())
                field.Position = ++position;
        } else if (split + 1 == token.size()) {
            // A label refused here leaves pending empty, and the number after it is read as a bare
            // one.
            if (IsGoodLabel(BareLabel(token.substr(0, split))))
                pending = BareLabel(token.substr(0, split));
            continue;
        } else {
            field.Label = BareLabel(token.substr(0, split));
            if (!IsGoodLabel(field.Label) || !ParseNumber(BareValue(token.substr(split + 1)), field.Value))
                continue;
        }
        fields.push_back(field);
    }
    return !fields.empty();
}
