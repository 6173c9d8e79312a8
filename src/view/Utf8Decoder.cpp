#include "view/Utf8Decoder.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUILLON_UTF8_SSE2 1
#endif

namespace
{

// What a byte starts, so that a sequence decodes without branches that
// the data decides (random bytes would mispredict nearly every one):
// Length, the bytes it takes when valid; Low and Span, the range of its
// second byte, which rules out overlong forms, surrogates and anything past
// U+10FFFF; Need, which of the checks on bytes two to four (bit 0: second
// byte in range, bits 1 and 2: third and fourth are continuation bytes)
// must hold, 8 for a byte that starts no sequence; Mask, its payload bits;
// Shift, how far the four bytes' payload moves down.
struct Lead
{
    quint8 Length;
    quint8 Low;
    quint8 Span;
    quint8 Need;
    quint8 Mask;
    quint8 Shift;
};

constexpr std::array<Lead, 256> MakeLeads()
{
    std::array<Lead, 256> table{};
    for (int b = 0; b < 256; ++b) {
        Lead& lead = table[b];
        if (b < 0x80)
            lead = {1, 0, 0, 0, 0x7F, 18};
        else if (b < 0xC2 || b > 0xF4)
            lead = {1, 0, 0, 8, 0, 18};
        else if (b < 0xE0)
            lead = {2, 0x80, 0x3F, 1, 0x1F, 12};
        else if (b < 0xF0)
            lead = {3, quint8(b == 0xE0 ? 0xA0 : 0x80), quint8(b == 0xE0 || b == 0xED ? 0x1F : 0x3F), 3, 0x0F, 6};
        else
            lead = {4, quint8(b == 0xF0 ? 0x90 : 0x80), quint8(b == 0xF0 ? 0x2F : b == 0xF4 ? 0x0F : 0x3F), 7, 0x07, 0};
    }
    return table;
}

constexpr std::array<Lead, 256> Leads = MakeLeads();

constexpr bool IsContinuation(uchar b)
{
    return (b & 0xC0) == 0x80;
}

// Decodes the sequence at in, reading four bytes whatever its length, and
// writes one or two units, and two units' room at out. Returns the bytes it
// took; out moves past what it wrote.
inline int DecodeOne(const uchar* in, char16_t*& out)
{
    const unsigned b0 = in[0];
    const unsigned b1 = in[1];
    const unsigned b2 = in[2];
    const unsigned b3 = in[3];
    const Lead lead = Leads[b0];
    const unsigned ok = unsigned(b1 - lead.Low <= lead.Span) | unsigned(IsContinuation(uchar(b2))) << 1
                        | unsigned(IsContinuation(uchar(b3))) << 2;
    const bool valid = (ok & lead.Need) == lead.Need;
    const char32_t payload =
        char32_t(b0 & lead.Mask) << 18 | char32_t(b1 & 0x3F) << 12 | char32_t(b2 & 0x3F) << 6 | char32_t(b3 & 0x3F);
    const char32_t c = valid ? payload >> lead.Shift : char32_t(QChar::ReplacementCharacter);
    const bool pair = c >= 0x10000;
    out[0] = pair ? QChar::highSurrogate(c) : char16_t(c);
    out[1] = QChar::lowSurrogate(c);
    out += 1 + int(pair);
    return valid ? lead.Length : 1;
}

}  // namespace

char16_t* Utf8::Decode(const uchar* bytes, qsizetype size, char16_t* out)
{
    const uchar* in = bytes;
    const uchar* const end = bytes + size;
#ifdef QUILLON_UTF8_SSE2
    // Sixteen bytes at a time: all of them when they are ASCII, else the
    // ASCII ones before the first other byte and the sequence it starts.
    // Everything read and written stays inside the caller's bytes and room.
    while (end - in >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const int high = _mm_movemask_epi8(chunk);
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chunk, zero));
        if (high == 0) {
            in += 16;
            out += 16;
            continue;
        }
        const int ascii = std::countr_zero(unsigned(high));
        in += ascii;
        out += ascii;
        if (end - in < 4)
            break;
        in += DecodeOne(in, out);
    }
#else
    while (end - in >= 4)
        in += DecodeOne(in, out);
#endif
    // The last bytes: ASCII as it is (a line's end, mostly), the rest
    // through a padded copy, whose zeros are no continuation bytes, so that
    // a sequence cut short there shows as U+FFFD a byte, as Qt shows it.
    while (in < end && *in < 0x80)
        *out++ = *in++;
    uchar tail[16 + 3] = {};
    char16_t shown[16 + 1];
    const auto left = int(end - in);
    std::memcpy(tail, in, std::size_t(left));
    char16_t* o = shown;
    for (int at = 0; at < left;)
        at += DecodeOne(tail + at, o);
    std::memcpy(out, shown, std::size_t(o - shown) * sizeof(char16_t));
    return out + (o - shown);
}

qsizetype Utf8::CompleteLength(const uchar* bytes, qsizetype size)
{
    // Looks back over continuation bytes for the lead byte of the last
    // sequence; only a start that more bytes could still make whole waits.
    for (qsizetype k = 1; k <= std::min<qsizetype>(3, size); ++k) {
        const uchar c = bytes[size - k];
        if (IsContinuation(c))
            continue;
        const Lead lead = Leads[c];
        if (lead.Need == 8 || lead.Length <= k)
            return size;
        if (k >= 2 && unsigned(bytes[size - k + 1] - lead.Low) > lead.Span)
            return size;
        return size - k;
    }
    return size;
}
