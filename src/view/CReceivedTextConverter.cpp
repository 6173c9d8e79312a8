#include "view/CReceivedTextConverter.h"

namespace
{

constexpr char16_t HexDigits[] = u"0123456789ABCDEF";

// Decoding is done on whole characters only (see CompleteLength), so each
// call stands alone: Qt's stateful UTF-8 decoder loses the byte after a
// sequence cut short at the end of one call. A byte-order mark is shown, as
// any other character.
constexpr QStringConverter::Flags DecoderFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

QStringDecoder MakeDecoder(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringDecoder(QStringConverter::Utf8, DecoderFlags);
    case TextEncoding::Gb18030:
        return QStringDecoder("GB18030", DecoderFlags);
    case TextEncoding::Latin1:
        break;
    }
    return QStringDecoder(QStringConverter::Latin1, DecoderFlags);
}

}  // namespace

CReceivedTextConverter::CReceivedTextConverter(const ReceiveDisplayMode& mode)
{
    SetMode(mode);
}

void CReceivedTextConverter::SetMode(const ReceiveDisplayMode& mode)
{
    DisplayMode = mode;
    if (!IsEncodingAvailable(mode.Encoding))
        DisplayMode.Encoding = TextEncoding::Latin1;
    Decoder = MakeDecoder(DisplayMode.Encoding);
    Reset();
}

void CReceivedTextConverter::Reset()
{
    Text.Reset();
    Pending.clear();
    HexState = HexLineEnd::None;
    RowBytes = 0;
    AtLineStart = true;
}

QString CReceivedTextConverter::Timestamp(const QTime& time)
{
    return time.toString(QStringLiteral("[hh:mm:ss.zzz] "));
}

void CReceivedTextConverter::Convert(QStringView bytes, const QTime& arrival, QString& out)
{
    if (!DisplayMode.Timestamps) {
        ConvertBody(bytes, out);
        return;
    }
    Body.resize(0);
    ConvertBody(bytes, Body);
    Stamp(Body, arrival, out);
}

void CReceivedTextConverter::ConvertBody(QStringView bytes, QString& out)
{
    if (DisplayMode.Hex)
        ConvertHex(bytes, out);
    else if (DisplayMode.Encoding == TextEncoding::Latin1)
        Text.Convert(bytes, out);
    else
        Decode(bytes, out);
}

void CReceivedTextConverter::ConvertHex(QStringView bytes, QString& out)
{
    // A byte is at most a full row's end, its three characters and a line
    // end after them.
    const qsizetype before = out.size();
    out.resize(before + bytes.size() * 5);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data()) + before;
    char16_t* o = begin;
    int row = RowBytes;
    HexLineEnd state = HexState;

    auto endRow = [&] {
        *o++ = u'\n';
        row = 0;
    };
    auto put = [&](unsigned b) {
        if (row == HexRowBytes)
            endRow();
        o[0] = HexDigits[b >> 4];
        o[1] = HexDigits[b & 0xF];
        o[2] = u' ';
        o += 3;
        ++row;
    };

    // Rows end where the text display ends a line (CR LF, CR CR LF, a lone
    // CR, a lone LF), after the line-end bytes, and after 16 bytes.
    for (const QChar ch : bytes) {
        const unsigned b = ch.unicode() & 0xFF;
        switch (state) {
        case HexLineEnd::None:
            put(b);
            if (b == '\r')
                state = HexLineEnd::Cr;
            else if (b == '\n')
                endRow();
            break;
        case HexLineEnd::Cr:
        case HexLineEnd::CrCr:
            if (b == '\n') {
                put(b);
                endRow();
                state = HexLineEnd::None;
            } else if (b == '\r' && state == HexLineEnd::Cr) {
                put(b);
                state = HexLineEnd::CrCr;
            } else {
                endRow();
                put(b);
                state = b == '\r' ? HexLineEnd::Cr : HexLineEnd::None;
            }
            break;
        }
    }

    RowBytes = row;
    HexState = state;
    out.resize(before + (o - begin));
}

void CReceivedTextConverter::Decode(QStringView bytes, QString& out)
{
    Bytes = Pending;
    const qsizetype start = Bytes.size();
    Bytes.resize(start + bytes.size());
    char* b = Bytes.data() + start;
    for (const QChar ch : bytes)
        *b++ = char(ch.unicode());

    const qsizetype complete = CompleteLength();
    const QByteArrayView whole(Bytes.constData(), complete);
    Decoded.resize(Decoder.requiredSpace(complete));
    const QChar* end = Decoder.appendToBuffer(Decoded.data(), whole);
    Decoded.resize(end - Decoded.constData());
    Pending = Bytes.mid(complete);
    Text.Convert(Decoded, out);
}

qsizetype CReceivedTextConverter::CompleteLength() const
{
    const auto* data = reinterpret_cast<const unsigned char*>(Bytes.constData());
    const qsizetype n = Bytes.size();

    if (DisplayMode.Encoding == TextEncoding::Utf8) {
        // Looks back over continuation bytes for the lead byte of the last
        // character.
        for (qsizetype k = 1; k <= std::min<qsizetype>(3, n); ++k) {
            const unsigned char c = data[n - k];
            if ((c & 0xC0) == 0x80)
                continue;
            const qsizetype length = c >= 0xF8 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return length > k ? n - k : n;
        }
        return n;
    }

    // GB18030: a trail byte may look like a lead or an ASCII byte, so the
    // characters are walked from the start, which is always a boundary.
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = data[i];
        if (c < 0x81 || c == 0xFF) {
            ++i;
            continue;
        }
        if (i + 1 == n)
            return i;
        const unsigned char c2 = data[i + 1];
        if (c2 >= 0x30 && c2 <= 0x39) {
            if (i + 2 == n)
                return i;
            const unsigned char c3 = data[i + 2];
            if (c3 < 0x81 || c3 == 0xFF) {
                ++i;  // not a character; the decoder shows it as such
                continue;
            }
            if (i + 3 == n)
                return i;
            i += 4;
        } else if ((c2 >= 0x40 && c2 <= 0x7E) || (c2 >= 0x80 && c2 <= 0xFE)) {
            i += 2;
        } else {
            ++i;
        }
    }
    return n;
}

void CReceivedTextConverter::Stamp(QStringView shown, const QTime& arrival, QString& out)
{
    const QString stamp = Timestamp(arrival);
    qsizetype from = 0;
    while (from < shown.size()) {
        if (AtLineStart) {
            out += stamp;
            AtLineStart = false;
        }
        const qsizetype lineEnd = shown.indexOf(u'\n', from);
        if (lineEnd < 0) {
            out += shown.mid(from);
            break;
        }
        out += shown.mid(from, lineEnd + 1 - from);
        from = lineEnd + 1;
        AtLineStart = true;
    }
}
