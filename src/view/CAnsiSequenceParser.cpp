/*
 * Splits received bytes into plain pieces, each with the style in force, and drops the escape
 * sequences between them. Parse copies a sequence into Held byte by byte while Step judges whether
 * it goes on, ends or breaks; a finished SGR sequence goes to ApplySgr, which changes Current for
 * the pieces that follow. State, Held and Current outlive a call, so a sequence may be continued
 * by the next one, provided firstByte carries on the numbering. Pieces point into the caller's
 * bytes or into GivenUp, so they have to be used before either changes.
 */
#include "view/CAnsiSequenceParser.h"

#include <algorithm>

namespace
{

constexpr uchar Esc = 0x1B;
constexpr uchar Bel = 0x07;

bool IsFinal(uchar b)
{
    return b >= 0x40 && b <= 0x7E;
}
bool IsIntermediate(uchar b)
{
    return b >= 0x20 && b <= 0x2F;
}
bool IsParameter(uchar b)
{
    return b >= 0x30 && b <= 0x3F;
}

}  // namespace

quint32 AnsiStyle::Rgb(const Colour& colour)
{
    static constexpr std::array<quint32, 16> Standard = {
        0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
        0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    if (colour.Type == Colour::Rgb)
        return colour.Value & 0xFFFFFF;
    // A Default colour with its Value of 0 would come out as black here, so callers have to settle
    // Default themselves.
    const quint32 index = colour.Value;
    if (index < 16)
        return Standard[index];
    if (index < 232) {
        const auto level = [](quint32 n) { return n == 0 ? 0u : 55 + 40 * n; };
        const quint32 cube = index - 16;
        // Indexes 16 to 231 form a 6 by 6 by 6 cube: 208 is 192 into it, which splits into 5, 2
        // and 0 and gives 0xFF8700.
        return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
    }
    // The grey ramp runs from 8 at index 232 to 238 at 255; larger indexes are held at 255.
    const quint32 grey = 8 + 10 * (std::min<quint32>(index, 255) - 232);
    return grey << 16 | grey << 8 | grey;
}

void CAnsiSequenceParser::Reset()
{
    // Bytes of an unfinished sequence are dropped, not handed out as plain. GivenUp is left alone,
    // so pieces from the last Parse keep their data.
    Now = State::Ground;
    HeldSize = 0;
    Current = {};
}

void CAnsiSequenceParser::Parse(const uchar* data, qsizetype size, qint64 firstByte, std::vector<Piece>& out)
{
    GivenUp.clear();
    qsizetype plainFrom = 0;
    auto emitPlain = [&](qsizetype to) {
        if (to > plainFrom)
            out.push_back({data + plainFrom, to - plainFrom, firstByte + plainFrom, Current});
    };
    // The bytes of a sequence given up are plain after all: those of this
    // call join the next plain piece, those of earlier calls come from the
    // copy.
    auto giveUp = [&] {
        // Negative when the sequence began in an earlier call. If three bytes came before and a
        // line end breaks it now, this is -3: those three go out from the copy, and the line end
        // joins the plain bytes from 0.
        const qint64 startInData = HeldFirstByte - firstByte;
        if (startInData >= 0) {
            plainFrom = startInData;
        } else {
            // Held itself cannot back the piece, as the next sequence in this same call would
            // overwrite it.
            GivenUp.push_back(Held);
            out.push_back({GivenUp.back().data(), -startInData, HeldFirstByte, Current});
            plainFrom = 0;
        }
        Now = State::Ground;
        HeldSize = 0;
    };

    for (qsizetype i = 0; i < size; ++i) {
        const uchar b = data[i];
        if (Now == State::Ground) {
            if (b != Esc)
                continue;
            // Emitted before the sequence is read, so the text ahead of it keeps the old style.
            emitPlain(i);
            Now = State::Escape;
            Held[0] = b;
            HeldSize = 1;
            HeldFirstByte = firstByte + i;
            CsiHasIntermediate = false;
            continue;
        }
        // A full Held breaks the sequence before Step is asked, which also keeps the write below
        // inside the array.
        const Took took = HeldSize < MaxSequence ? Step(b) : Took::Broken;
        if (took == Took::Broken) {
            giveUp();
            // The byte starts afresh: it may begin a sequence of its own.
            --i;
            continue;
        }
        Held[size_t(HeldSize++)] = b;
        if (took == Took::Done) {
            // An intermediate byte makes a final 'm' a different function, so only the pure form
            // counts as SGR.
            if (Held[1] == '[' && b == 'm' && !CsiHasIntermediate)
                ApplySgr();
            Now = State::Ground;
            HeldSize = 0;
            plainFrom = i + 1;
        }
    }
    // In any other state the text before ESC is already out, and the rest waits in Held for the
    // next call.
    if (Now == State::Ground)
        emitPlain(size);
}

CAnsiSequenceParser::Took CAnsiSequenceParser::Step(uchar b)
{
    switch (Now) {
    case State::Ground:
        break;
    case State::Escape:
        if (b == '[') {
            Now = State::Csi;
            return Took::More;
        }
        if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
            Now = State::String;
            return Took::More;
        }
        if (IsIntermediate(b)) {
            Now = State::EscapeInter;
            return Took::More;
        }
        // Reached only once the bytes that open longer forms are ruled out, so what is left in
        // this range completes a two-byte sequence.
        return b >= 0x30 && b <= 0x7E ? Took::Done : Took::Broken;
    case State::EscapeInter:
        if (IsIntermediate(b))
            return Took::More;
        return b >= 0x30 && b <= 0x7E ? Took::Done : Took::Broken;
    case State::Csi:
        // Parameters must come before intermediates, so one that follows an intermediate breaks
        // the sequence.
        if (IsParameter(b))
            return CsiHasIntermediate ? Took::Broken : Took::More;
        if (IsIntermediate(b)) {
            CsiHasIntermediate = true;
            return Took::More;
        }
        return IsFinal(b) ? Took::Done : Took::Broken;
    case State::String:
        if (b == Bel)
            return Took::Done;
        if (b == Esc) {
            Now = State::StringEscape;
            return Took::More;
        }
        // Text, tabs and the bytes of UTF-8 characters; no line ends.
        return b >= 0x20 || b == '\t' ? Took::More : Took::Broken;
    case State::StringEscape:
        // Only the backslash may follow ESC in a string; anything else gives up the whole string,
        // not just the ESC.
        return b == '\\' ? Took::Done : Took::Broken;
    }
    return Took::Broken;
}

void CAnsiSequenceParser::ApplySgr()
{
    // ESC [ ... m: parameters split by ';', each with ':' sub-parameters.
    // Private forms (ESC [ ? ... m) set nothing here.
    const uchar* p = Held.data() + 2;
    // Leaves out the final 'm'. For ESC [ m nothing lies between, and the loop below still stores
    // one 0, which resets the style.
    const uchar* const end = Held.data() + HeldSize - 1;
    if (p < end && *p >= '<')
        return;

    // At most MaxSequence parameters fit in a sequence.
    std::array<int, MaxSequence> values{};
    std::array<bool, MaxSequence> joined{};  // a ':' sub-parameter of the one before
    int count = 0;
    int value = 0;
    bool subParameter = false;
    for (;; ++p) {
        if (p == end || *p == ';' || *p == ':') {
            values[size_t(count)] = value;
            joined[size_t(count)] = subParameter;
            ++count;
            if (p == end)
                break;
            subParameter = *p == ':';
            value = 0;
        } else if (*p >= '0' && *p <= '9') {
            // The cap keeps a long run of digits from overflowing int and is still far above any
            // valid code or colour value.
            value = std::min(value * 10 + (*p - '0'), 99999);
        }
    }

    auto colourAt = [&](int& i, AnsiStyle::Colour& colour) {
        // 38;5;n and 38;2;r;g;b, or with ':' as 38:5:n, 38:2:r:g:b and
        // 38:2:space:r:g:b.
        const bool colon = i + 1 < count && joined[size_t(i) + 1];
        int last = i + 1;
        if (colon)
            while (last + 1 < count && joined[size_t(last) + 1])
                ++last;
        else
            last = count - 1;
        if (i + 1 > last)
            return;
        const int kind = values[size_t(i) + 1];
        if (kind == 5 && i + 2 <= last) {
            if (values[size_t(i) + 2] <= 255)
                colour = {AnsiStyle::Colour::Indexed, quint32(values[size_t(i) + 2])};
            i = colon ? last : i + 2;
        } else if (kind == 2) {
            int first = i + 2;
            // With the colour space present, as in 38:2::255:128:0, the three values are the last
            // ones, so first moves from 2 to 3.
            if (colon && last - i >= 5)
                first = last - 2;
            if (first + 2 <= last) {
                const int r = values[size_t(first)];
                const int g = values[size_t(first) + 1];
                const int bl = values[size_t(first) + 2];
                if (r <= 255 && g <= 255 && bl <= 255)
                    colour = {AnsiStyle::Colour::Rgb, quint32(r << 16 | g << 8 | bl)};
            }
            // Parameters are skipped even if no colour was set: in a cut-off 38;2;1;2 the 1 must
            // not be taken for bold.
            i = colon ? last : std::min(first + 2, count - 1);
        } else {
            i = colon ? last : i + 1;
        }
    };

    for (int i = 0; i < count; ++i) {
        const int code = values[size_t(i)];
        // Sub-parameters are not codes in their own right: the 1 in 4:1 must not turn on bold.
        if (joined[size_t(i)])
            continue;
        if (code == 0) {
            Current = {};
        } else if (code == 1) {
            Current.Bold = true;
        } else if (code == 22) {
            Current.Bold = false;
        } else if (code == 7) {
            Current.Reverse = true;
        } else if (code == 27) {
            Current.Reverse = false;
        } else if (code >= 30 && code <= 37) {
            Current.Foreground = {AnsiStyle::Colour::Indexed, quint32(code - 30)};
        } else if (code >= 90 && code <= 97) {
            // The bright colours follow the eight standard ones in the palette, so 94 becomes
            // index 12.
            Current.Foreground = {AnsiStyle::Colour::Indexed, quint32(code - 90 + 8)};
        } else if (code == 39) {
            Current.Foreground = {};
        } else if (code >= 40 && code <= 47) {
            Current.Background = {AnsiStyle::Colour::Indexed, quint32(code - 40)};
        } else if (code >= 100 && code <= 107) {
            Current.Background = {AnsiStyle::Colour::Indexed, quint32(code - 100 + 8)};
        } else if (code == 49) {
            Current.Background = {};
        } else if (code == 38) {
            colourAt(i, Current.Foreground);
        } else if (code == 48) {
            colourAt(i, Current.Background);
        }
    }
}
