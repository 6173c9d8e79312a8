#include "view/CReceivedTextConverter.h"

#include "view/Utf8Decoder.h"

#include <QDateTime>

#include <array>
#include <cstring>

namespace
{

// Decoding is done on whole characters only (see CompleteLength), so each
// call stands alone: Qt's stateful UTF-8 decoder loses the byte after a
// sequence cut short at the end of one call. A byte-order mark is shown, as
// any other character. UTF-8 goes through Utf8::Decode, which reads it as
// this decoder would, faster.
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

// Each byte as two hex digits and a blank, in the first three of four.
constexpr std::array<std::array<char16_t, 4>, 256> MakeHexCells()
{
    constexpr char16_t Digits[] = u"0123456789ABCDEF";
    std::array<std::array<char16_t, 4>, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = {Digits[b >> 4], Digits[b & 0xF], u' ', u' '};
    return table;
}

constexpr std::array<std::array<char16_t, 4>, 256> HexCells = MakeHexCells();

constexpr qint64 MsecsPerDay = 24 * 3600 * 1000;
// Local time moves against UTC only at whole quarter hours.
constexpr qint64 OffsetWindowMsecs = 15 * 60 * 1000;

qint64 FloorDiv(qint64 a, qint64 b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

void PutTwo(char16_t* at, int value)
{
    at[0] = char16_t(u'0' + value / 10);
    at[1] = char16_t(u'0' + value % 10);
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
    Text.SetStamps(DisplayMode.Timestamps);
    Reset();
}

void CReceivedTextConverter::Reset(LineEndState state, bool keepStyle)
{
    Text.Reset(state);
    Pending.clear();
    const AnsiStyle style = Ansi.Style();
    Ansi.Reset();
    if (keepStyle)
        Ansi.SetStyle(style);
    HexState = HexLineEnd::None;
    RestartLine();
}

void CReceivedTextConverter::Skip(const uchar* bytes, qsizetype size, qint64 firstByte)
{
    if (DisplayMode.Hex || DisplayMode.Ansi != AnsiMode::Colour)
        return;
    AnsiPieces.clear();
    Ansi.Parse(bytes, size, firstByte, AnsiPieces);
}

void CReceivedTextConverter::RestartLine()
{
    Text.RestartLine();
    // The pane's text before has gone with its style marks.
    ShownStyle = {};
    RowBytes = 0;
    RowExtraCells = 0;
    AtRowStart = DisplayMode.Timestamps;
}

LineEndState CReceivedTextConverter::State() const
{
    return DisplayMode.Hex ? LineEndState::None : Text.State();
}

int CReceivedTextConverter::LineCells() const
{
    return DisplayMode.Hex ? RowBytes * 3 + RowExtraCells : Text.LineCells();
}

QString CReceivedTextConverter::Timestamp(const QTime& time)
{
    return time.toString(QStringLiteral("[hh:mm:ss.zzz] "));
}

const char16_t* CReceivedTextConverter::StampFor(qint64 arrival)
{
    if (arrival == StampTime)
        return StampText;
    StampTime = arrival;
    const qint64 window = FloorDiv(arrival, OffsetWindowMsecs);
    if (window != OffsetWindow) {
        OffsetWindow = window;
        UtcOffset = qint64(QDateTime::fromMSecsSinceEpoch(arrival).offsetFromUtc()) * 1000;
    }
    const qint64 local = arrival + UtcOffset;
    const auto ms = int(local - FloorDiv(local, MsecsPerDay) * MsecsPerDay);
    char16_t* t = StampText;
    t[0] = u'[';
    PutTwo(t + 1, ms / 3600000);
    t[3] = u':';
    PutTwo(t + 4, ms / 60000 % 60);
    t[6] = u':';
    PutTwo(t + 7, ms / 1000 % 60);
    t[9] = u'.';
    t[10] = char16_t(u'0' + ms % 1000 / 100);
    PutTwo(t + 11, ms % 100);
    t[13] = u']';
    t[14] = u' ';
    return StampText;
}

void CReceivedTextConverter::Convert(const uchar* bytes, qsizetype size, qint64 firstByte, qint64 arrival,
                                     ShownOutput& out)
{
    const char16_t* stamp = DisplayMode.Timestamps ? StampFor(arrival) : nullptr;
    if (DisplayMode.Hex) {
        ConvertHex(bytes, size, firstByte, stamp, out);
        return;
    }
    if (DisplayMode.Ansi == AnsiMode::Raw) {
        ConvertText(bytes, size, firstByte, stamp, out);
        return;
    }
    AnsiPieces.clear();
    Ansi.Parse(bytes, size, firstByte, AnsiPieces);
    for (const CAnsiSequenceParser::Piece& piece : AnsiPieces) {
        if (DisplayMode.Ansi == AnsiMode::Colour && piece.Style != ShownStyle) {
            ShownStyle = piece.Style;
            out.Styles.push_back({out.Text.size(), piece.Style});
        }
        ConvertText(piece.Data, piece.Size, piece.FirstByte, stamp, out);
    }
}

void CReceivedTextConverter::ConvertText(const uchar* bytes, qsizetype size, qint64 firstByte, const char16_t* stamp,
                                         ShownOutput& out)
{
    if (DisplayMode.Encoding == TextEncoding::Latin1)
        Text.Convert(bytes, size, {firstByte, firstByte + size, true, stamp}, out);
    else
        Decode(bytes, size, firstByte, stamp, out);
}

void CReceivedTextConverter::ConvertHex(const uchar* bytes, qsizetype size, qint64 firstByte, const char16_t* stamp,
                                        ShownOutput& out)
{
    // A byte is at most a row's end, a stamp and its three characters (and
    // one more, copied and then written over).
    const qsizetype before = out.Text.size();
    out.Text.resize(before + size * (4 + CShownTextConverter::StampLength) + 1);
    char16_t* const base = reinterpret_cast<char16_t*>(out.Text.data());
    char16_t* o = base + before;
    int row = RowBytes;
    int extra = RowExtraCells;
    bool atStart = AtRowStart;
    HexLineEnd state = HexState;

    // Every row starts afresh: the reading of line ends restarts there as
    // inside a line.
    auto endRow = [&](qsizetype next) {
        out.Lines.push_back({o - base, row * 3 + extra, firstByte + next, LineEndState::None});
        *o++ = u'\n';
        row = 0;
        extra = 0;
        atStart = DisplayMode.Timestamps;
    };
    auto put = [&](unsigned b, qsizetype i) {
        if (row == HexRowBytes)
            endRow(i);
        if (atStart) {
            atStart = false;
            if (stamp) {
                std::memcpy(o, stamp, CShownTextConverter::StampLength * sizeof(char16_t));
                o += CShownTextConverter::StampLength;
                extra = CShownTextConverter::StampLength;
            }
        }
        std::memcpy(o, HexCells[b].data(), sizeof HexCells[b]);
        o += 3;
        ++row;
    };

    // Rows end where the text display ends a line (CR LF, CR CR LF, a lone
    // CR, a lone LF), after the line-end bytes, and after 16 bytes.
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned b = bytes[i];
        switch (state) {
        case HexLineEnd::None:
            put(b, i);
            if (b == '\r')
                state = HexLineEnd::Cr;
            else if (b == '\n')
                endRow(i + 1);
            break;
        case HexLineEnd::Cr:
        case HexLineEnd::CrCr:
            if (b == '\n') {
                put(b, i);
                endRow(i + 1);
                state = HexLineEnd::None;
            } else if (b == '\r' && state == HexLineEnd::Cr) {
                put(b, i);
                state = HexLineEnd::CrCr;
            } else {
                endRow(i);
                put(b, i);
                state = b == '\r' ? HexLineEnd::Cr : HexLineEnd::None;
            }
            break;
        }
    }

    RowBytes = row;
    RowExtraCells = extra;
    AtRowStart = atStart;
    HexState = state;
    out.LastLineCells = row * 3 + extra;
    out.Text.resize(o - base);
}

void CReceivedTextConverter::Decode(const uchar* bytes, qsizetype size, qint64 firstByte, const char16_t* stamp,
                                    ShownOutput& out)
{
    // Decoded a line at a time: CR and LF are whole characters in either
    // encoding, so each line end is known exactly in the bytes.
    qsizetype at = 0;
    while (at < size) {
        qsizetype end = at;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end < size)
            ++end;
        DecodePiece(bytes + at, end - at, firstByte + at, stamp, out);
        at = end;
    }
}

void CReceivedTextConverter::DecodePiece(const uchar* bytes, qsizetype size, qint64 firstByte, const char16_t* stamp,
                                         ShownOutput& out)
{
    const uchar* data = bytes;
    qsizetype length = size;
    qint64 first = firstByte;
    if (!Pending.isEmpty()) {
        Bytes = Pending;
        Bytes.append(reinterpret_cast<const char*>(bytes), size);
        data = reinterpret_cast<const uchar*>(Bytes.constData());
        length = Bytes.size();
        first = PendingFirstByte;
    }
    const qsizetype complete = CompleteLength(data, length);
    if (complete < length) {
        Pending = QByteArray(reinterpret_cast<const char*>(data) + complete, length - complete);
        PendingFirstByte = first + complete;
    } else {
        Pending.clear();
    }
    if (complete == 0)
        return;

    qsizetype decoded = 0;
    if (DisplayMode.Encoding == TextEncoding::Utf8) {
        Decoded.resize(complete);
        auto* const text = reinterpret_cast<char16_t*>(Decoded.data());
        decoded = Utf8::Decode(data, complete, text) - text;
    } else {
        Decoded.resize(Decoder.requiredSpace(complete));
        decoded = Decoder.appendToBuffer(Decoded.data(), QByteArrayView(data, complete)) - Decoded.constData();
    }
    Text.Convert(reinterpret_cast<const char16_t*>(Decoded.constData()), decoded,
                 {first, first + complete, false, stamp}, out);
}

qsizetype CReceivedTextConverter::CompleteLength(const uchar* data, qsizetype n) const
{
    if (DisplayMode.Encoding == TextEncoding::Utf8)
        return Utf8::CompleteLength(data, n);

    // GB18030: a trail byte may look like a lead or an ASCII byte, so the
    // characters are walked from the start, which is always a boundary.
    qsizetype i = 0;
    while (i < n) {
        const uchar c = data[i];
        if (c < 0x81 || c == 0xFF) {
            ++i;
            continue;
        }
        if (i + 1 == n)
            return i;
        const uchar c2 = data[i + 1];
        if (c2 >= 0x30 && c2 <= 0x39) {
            if (i + 2 == n)
                return i;
            const uchar c3 = data[i + 2];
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
