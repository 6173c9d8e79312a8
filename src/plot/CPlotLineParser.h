#pragma once

#include <string_view>
#include <vector>

// One number found in a received line.
struct PlotField
{
    // The label before ':' or '='; empty for a number without one.
    std::string_view Label;
    // For a number without a label, its place among such numbers in the
    // line, from 1; 0 for a labelled one.
    int Position = 0;
    double Value = 0.0;
};

// Reads the numbers of one received line, in the form serial plotters
// share: fields separated by commas, blanks or tabs, each either
// "label:value" or "label=value" (also with blanks after the separator,
// and quoted as in a flat JSON object) or a bare number. Anything else in
// the line (words, units, garbage) is passed over, so a garbled or cut line
// gives what numbers it still holds, never more than its bytes allow.
class CPlotLineParser
{
public:
    // Labels longer than this, or holding control characters or bytes that
    // are not UTF-8, are taken for garbage: their field is passed over.
    static constexpr std::size_t MaxLabelLength = 64;

    // Replaces fields with the numbers of line (without its line end), in
    // line order; true when there is at least one.
    static bool Parse(std::string_view line, std::vector<PlotField>& fields);

    // A whole token as a C or JSON floating-point number (optional sign,
    // digits with an optional fraction, optional exponent). False for
    // anything else, for nan and inf spelled out, and for a value beyond
    // the range of double; one too small for it reads as zero.
    static bool ParseNumber(std::string_view token, double& value);

    static bool IsGoodLabel(std::string_view label);
};
