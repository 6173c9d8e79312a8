#pragma once

#include <QtGlobal>

#include <array>
#include <deque>
#include <vector>

// How a run of received text is coloured by the SGR sequences before it.
struct AnsiStyle
{
    // A colour: Default, an index into the 256-colour palette (the first 16
    // being the standard and bright colours), or 24-bit red, green, blue.
    struct Colour
    {
        enum Kind : quint8
        {
            Default,
            Indexed,
            Rgb,
        };
        Kind Type = Default;
        quint32 Value = 0;  // the index, or 0xRRGGBB

        bool operator==(const Colour&) const = default;
    };

    Colour Foreground;
    Colour Background;
    bool Bold = false;
    bool Reverse = false;
    // Not an SGR attribute: the pane's mark for text that was sent, not
    // received, shown in a colour of its own.
    bool Sent = false;

    bool IsDefault() const { return *this == AnsiStyle(); }
    bool operator==(const AnsiStyle&) const = default;

    // The colour of a palette index or of a 24-bit colour, as 0xRRGGBB
    // (xterm's palette).
    static quint32 Rgb(const Colour& colour);
};

// Finds the ANSI (ECMA-48) escape and control sequences in received bytes
// and takes them out, keeping the style their SGR sequences set. Sequences
// may be split anywhere between calls. A sequence that is not finished after
// MaxSequence bytes, or that a byte no sequence may hold breaks (a line end,
// say), is given up: its bytes come out as plain bytes, as if it were none.
//
// Works on bytes: ESC and the bytes of a sequence are ASCII, which neither
// UTF-8 nor GB18030 uses inside a character.
class CAnsiSequenceParser
{
public:
    static constexpr int MaxSequence = 64;

    // Plain bytes, in the style that holds for them. Data points into the
    // bytes handed in, or into the parser's copy of a sequence given up
    // (valid until the next call).
    struct Piece
    {
        const uchar* Data = nullptr;
        qsizetype Size = 0;
        qint64 FirstByte = 0;
        AnsiStyle Style;
    };

    // Appends to out the plain pieces of size bytes, the first of them
    // numbered firstByte among all received bytes.
    void Parse(const uchar* data, qsizetype size, qint64 firstByte, std::vector<Piece>& out);
    // Forgets a sequence begun and the style.
    void Reset();
    const AnsiStyle& Style() const { return Current; }
    void SetStyle(const AnsiStyle& style) { Current = style; }

private:
    enum class State : quint8
    {
        Ground,
        Escape,        // after ESC
        EscapeInter,   // ESC and intermediate bytes
        Csi,           // ESC [ and parameter or intermediate bytes
        String,        // OSC, DCS, SOS, PM, APC: up to BEL or ESC '\'
        StringEscape,  // ESC inside a string
    };

    // Takes in one byte of a sequence; false if it cannot be part of one.
    // Takes in one byte of a sequence: whether the sequence goes on, is
    // complete, or cannot hold the byte.
    enum class Took : quint8
    {
        More,
        Done,
        Broken,
    };
    Took Step(uchar b);
    void ApplySgr();

    State Now = State::Ground;
    AnsiStyle Current;
    // The sequence so far (its first MaxSequence bytes) and where it began.
    std::array<uchar, MaxSequence> Held{};
    int HeldSize = 0;
    qint64 HeldFirstByte = 0;
    bool CsiHasIntermediate = false;
    // A given-up sequence, copied out so that pieces may point at it.
    std::deque<std::array<uchar, MaxSequence>> GivenUp;
};
