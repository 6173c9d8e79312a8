#include "view/CShownTextConverter.h"

#include <QChar>

#include <array>
#include <cstring>

namespace
{

// How a character below 256 shows outside a line end: up to four shown
// characters, as many as Width says; Width 0 for CR and LF.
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
        if (c == '\r' || c == '\n') {
            e = {{}, 0};
        } else if (c == '\t' || (c > 0x1F && c < 0x7F) || c > 0x9F) {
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

}  // namespace

void CShownTextConverter::Reset()
{
    State = LineEnd::None;
    LineLength = 0;
}

void CShownTextConverter::Convert(QStringView text, QString& out)
{
    const qsizetype before = out.size();
    out.resize(before + text.size() * MaxGrowth);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data()) + before;
    char16_t* o = begin;
    int lineLength = LineLength;
    LineEnd state = State;

    auto endLine = [&] {
        *o++ = u'\n';
        lineLength = 0;
    };

    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    for (; p != end; ++p) {
        const char16_t c = *p;
        if (c > 0xFF) {
            // Not a byte: shown as it is.
            if (state == LineEnd::CrCr)
                endLine();
            state = LineEnd::None;
            // The two halves of a surrogate pair stay on one line.
            if (!QChar::isLowSurrogate(c) && lineLength + (QChar::isHighSurrogate(c) ? 2 : 1) > MaxLineLength)
                endLine();
            *o++ = c;
            ++lineLength;
            continue;
        }
        const Expansion& shown = Expansions[c];

        if (shown.Width > 0) {
            if (state == LineEnd::CrCr)
                endLine();
            state = LineEnd::None;
            // A caret pair or a hex code is never split between two lines.
            if (lineLength + int(shown.Width) > MaxLineLength)
                endLine();
            // Four characters are always copied, to keep this free of
            // branches the data decides; the output has room for them.
            std::memcpy(o, shown.Chars, sizeof shown.Chars);
            o += shown.Width;
            lineLength += int(shown.Width);
            continue;
        }

        if (c == u'\r') {
            switch (state) {
            case LineEnd::None:
            case LineEnd::CrCrLf:
                endLine();
                state = LineEnd::Cr;
                break;
            case LineEnd::Cr:
                state = LineEnd::CrCr;
                break;
            case LineEnd::CrCr:
                // The waiting CR had no LF after it: a line of its own.
                endLine();
                break;
            }
        } else {
            switch (state) {
            case LineEnd::None:
                endLine();
                break;
            case LineEnd::Cr:
            case LineEnd::CrCrLf:
                state = LineEnd::None;
                break;
            case LineEnd::CrCr:
                state = LineEnd::CrCrLf;
                break;
            }
        }
    }

    LineLength = lineLength;
    State = state;
    out.resize(before + (o - begin));
}
