#include "view/CShownTextConverter.h"

#include "view/CPaneText.h"

#include <QChar>

#include <array>
#include <cstring>

namespace
{

// How a character below 256 shows inside a line: up to four shown
// characters, as many as Width says, each one cell wide. Width 0 for the
// characters read on their own: CR, LF and tab.
struct Expansion
{
    char16_t Chars[4];
    unsigned Width;
};

constexpr std::array<Expansion, 256> MakeExpansions()
{
    std::array<Expansion, 256> table{};
    constexpr char16_t Digits[] = u"0123456789ABCDEF";
    for (int c = 0; c < 256; ++c) {
        Expansion& e = table[c];
        if (c == '\r' || c == '\n' || c == '\t') {
            e = {{}, 0};
        } else if ((c > 0x1F && c < 0x7F) || c > 0x9F) {
            e = {{char16_t(c)}, 1};
        } else if (c < 0x20 || c == 0x7F) {
            e = {{u'^', c == 0x7F ? u'?' : char16_t(c + 0x40)}, 2};
        } else {
            e = {{u'<', Digits[c >> 4], Digits[c & 0xF], u'>'}, 4};
        }
    }
    return table;
}

constexpr std::array<Expansion, 256> Expansions = MakeExpansions();

// The characters above U+00FF that do not show as one character in one
// cell: wide characters and surrogate halves, a bit each.
constexpr std::array<quint64, 1024> MakeOtherWidths()
{
    std::array<quint64, 1024> bits{};
    for (int c = 0x100; c < 0x10000; ++c) {
        if (CPaneText::IsWide(char16_t(c)) || QChar::isSurrogate(char32_t(c)))
            bits[c >> 6] |= quint64(1) << (c & 63);
    }
    return bits;
}

constexpr std::array<quint64, 1024> OtherWidths = MakeOtherWidths();

}  // namespace

void CShownTextConverter::Reset(LineEndState state)
{
    LineEnd = state;
    RestartLine();
}

void CShownTextConverter::RestartLine()
{
    LineLength = 0;
    ExtraCells = 0;
    AtLineStart = Stamps;
}

void CShownTextConverter::SetStamps(bool on)
{
    Stamps = on;
    AtLineStart = on && LineLength == 0 && ExtraCells == 0;
}

void CShownTextConverter::Convert(const uchar* text, qsizetype size, const Source& source, ShownOutput& out)
{
    ConvertText(text, size, source, out);
}

void CShownTextConverter::Convert(const char16_t* text, qsizetype size, const Source& source, ShownOutput& out)
{
    ConvertText(text, size, source, out);
}

template <typename Char>
void CShownTextConverter::ConvertText(const Char* text, qsizetype size, const Source& source, ShownOutput& out)
{
    const qsizetype before = out.Text.size();
    out.Text.resize(before + size * (Stamps ? MaxGrowth : MaxGrowth - 2 * StampLength));
    char16_t* const base = reinterpret_cast<char16_t*>(out.Text.data());
    char16_t* o = base + before;
    int length = LineLength;
    int extra = ExtraCells;
    LineEndState state = LineEnd;
    bool atStart = AtLineStart;
    const char16_t* const stamp = source.Stamp;

    auto byteAt = [&](qsizetype i) -> qint64 {
        if (source.OneBytePerCharacter)
            return source.FirstByte + i;
        return i >= size ? source.EndByte : source.FirstByte;
    };
    // The line's first shown character or line end comes: its stamp first.
    auto startLine = [&] {
        atStart = false;
        if (stamp) {
            std::memcpy(o, stamp, StampLength * sizeof(char16_t));
            o += StampLength;
            extra += StampLength;
        }
    };
    // The next line starts at character next, the reading of line ends there
    // being nextState.
    auto endLine = [&](qsizetype next, LineEndState nextState) {
        if (atStart)
            startLine();
        out.Lines.push_back({o - base, length + extra, byteAt(next), nextState});
        *o++ = u'\n';
        length = 0;
        extra = 0;
        atStart = Stamps;
    };
    // A character that shows: a waiting CR ends its own line first.
    auto leaveLineEnd = [&](qsizetype i) {
        if (state == LineEndState::CrCr)
            endLine(i, LineEndState::None);
        state = LineEndState::None;
    };

    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<char16_t>(text[i]);
        // A character that shows as itself in one cell, above U+00FF, goes
        // the way of one below it, chosen without a branch: decoded random
        // bytes mix the two at random.
        const Expansion& byte = Expansions[c & 0xFF];
        quint64 chars;
        std::memcpy(&chars, byte.Chars, sizeof chars);
        unsigned width = byte.Width;
        // All ones above U+00FF: masks, as the compiler turns a choice
        // between two values back into a branch.
        const quint64 above = quint64(0) - quint64(c > 0xFF);
        const unsigned aboveWidth = unsigned(~OtherWidths[c >> 6] >> (c & 63)) & 1;
        quint64 own = 0;
        std::memcpy(&own, &c, sizeof c);
        chars = (chars & ~above) | (own & above);
        width = (width & ~unsigned(above)) | (aboveWidth & unsigned(above));
        if (width > 0) {
            if (state != LineEndState::None)
                leaveLineEnd(i);
            // A caret pair or a hex code is never split between two lines.
            if (length + int(width) > MaxLineLength)
                endLine(i, LineEndState::None);
            if (atStart)
                startLine();
            // Four characters are always copied, to keep this free of
            // branches the data decides; the output has room for them.
            std::memcpy(o, &chars, sizeof chars);
            o += width;
            length += int(width);
            continue;
        }

        if (c == u'\r') {
            switch (state) {
            case LineEndState::None:
            case LineEndState::CrCrLf:
                endLine(i + 1, LineEndState::Cr);
                state = LineEndState::Cr;
                break;
            case LineEndState::Cr:
                state = LineEndState::CrCr;
                break;
            case LineEndState::CrCr:
                // The waiting CR had no LF after it: a line of its own; this
                // CR now waits as that one did.
                endLine(i, LineEndState::Cr);
                break;
            }
            continue;
        }
        if (c == u'\n') {
            switch (state) {
            case LineEndState::None:
                endLine(i + 1, LineEndState::None);
                break;
            case LineEndState::Cr:
            case LineEndState::CrCrLf:
                state = LineEndState::None;
                break;
            case LineEndState::CrCr:
                state = LineEndState::CrCrLf;
                break;
            }
            continue;
        }

        // A tab, or a character that is not a byte: shown as it is.
        leaveLineEnd(i);
        // The two halves of a surrogate pair stay on one line.
        if (!QChar::isLowSurrogate(c) && length + (QChar::isHighSurrogate(c) ? 2 : 1) > MaxLineLength)
            endLine(i, LineEndState::None);
        if (atStart)
            startLine();
        extra += CPaneText::Advance(length + extra, c) - 1;
        *o++ = c;
        ++length;
    }

    LineLength = length;
    ExtraCells = extra;
    LineEnd = state;
    AtLineStart = atStart;
    out.LastLineCells = length + extra;
    out.Text.resize(o - base);
}
