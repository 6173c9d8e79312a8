#include "view/CShownTextConverter.h"

#include <array>

namespace {

enum Kind : unsigned char
{
    Plain,      // shown as itself
    Caret,      // ^@ .. ^_, ^?
    Hex,        // <80> .. <9F>
    Cr,
    Lf,
};

constexpr std::array<unsigned char, 256> MakeKinds()
{
    std::array<unsigned char, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        if (c == '\r')
            kinds[c] = Cr;
        else if (c == '\n')
            kinds[c] = Lf;
        else if (c == '\t')
            kinds[c] = Plain;
        else if (c < 0x20 || c == 0x7F)
            kinds[c] = Caret;
        else if (c >= 0x80 && c <= 0x9F)
            kinds[c] = Hex;
        else
            kinds[c] = Plain;
    }
    return kinds;
}

constexpr std::array<unsigned char, 256> Kinds = MakeKinds();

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
        const unsigned kind = c < 256 ? unsigned(Kinds[c]) : unsigned(Plain);

        // Most characters: printable, inside a line.
        if (kind == Plain && state == LineEnd::None) {
            if (lineLength == MaxLineLength)
                endLine();
            *o++ = c;
            ++lineLength;
            continue;
        }

        if (kind == Cr) {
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
            continue;
        }
        if (kind == Lf) {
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
            continue;
        }
        if (state == LineEnd::CrCr)
            endLine();
        state = LineEnd::None;

        // A caret pair or a hex code is never split between two lines.
        const int width = kind == Plain ? 1 : kind == Caret ? 2 : 4;
        if (lineLength + width > MaxLineLength)
            endLine();
        lineLength += width;
        if (kind == Plain) {
            *o++ = c;
        } else if (kind == Caret) {
            *o++ = u'^';
            *o++ = c == 0x7F ? u'?' : char16_t(c + 0x40);
        } else {
            static constexpr char16_t Digits[] = u"0123456789ABCDEF";
            *o++ = u'<';
            *o++ = Digits[c >> 4];
            *o++ = Digits[c & 0xF];
            *o++ = u'>';
        }
    }

    LineLength = lineLength;
    State = state;
    out.resize(before + (o - begin));
}
