#pragma once

#include "view/CShownTextConverter.h"
#include "view/TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QTime>

// Turns received bytes into the text the receive pane shows, in every
// display mode: bytes as characters of their value (Latin-1), as hex rows,
// or text decoded from UTF-8 or GB18030, each line or row starting with a
// time stamp if asked. Carries its state from one call to the next, so
// bytes may be split anywhere between calls: a character split between two
// calls decodes whole, a CR LF split between two calls still ends one line.
//
// Every line end comes with where the next line starts in the received
// bytes (see ShownLine), so that the pane can convert its bytes again from
// any of its lines.
class CReceivedTextConverter
{
public:
    static constexpr int HexRowBytes = 16;

    explicit CReceivedTextConverter(const ReceiveDisplayMode& mode = {});

    // Starts afresh in another mode.
    void SetMode(const ReceiveDisplayMode& mode);
    const ReceiveDisplayMode& Mode() const { return DisplayMode; }

    // Appends the shown form of size bytes to out. firstByte numbers the
    // first of them among all received bytes; lines that start in them are
    // stamped with arrival, in milliseconds since the epoch, shown in local
    // time.
    void Convert(const uchar* bytes, qsizetype size, qint64 firstByte, qint64 arrival, ShownOutput& out);
    // Forgets what was converted before, as for an empty pane; bytes of a
    // character not complete yet are dropped. The reading of line ends
    // starts as state says, as a line's NextState gives it.
    // With keepStyle, the colours that ANSI sequences set hold on.
    void Reset(LineEndState state = LineEndState::None, bool keepStyle = false);
    // Passes over bytes that are not to be shown, keeping only the colours
    // their ANSI sequences set; Reset(..., true) follows.
    void Skip(const uchar* bytes, qsizetype size, qint64 firstByte);
    // A pane emptied inside a line: the line goes on, counted and stamped
    // as a new one.
    void RestartLine();
    // How to start converting again right after what was converted last.
    LineEndState State() const;
    int LineCells() const;

    // The time stamp put before a line.
    static QString Timestamp(const QTime& time);

private:
    enum class HexLineEnd
    {
        None,  // inside a row
        Cr,    // the row ends with CR; an LF after it joins the row
        CrCr,  // the row ends with CR CR; an LF after it joins the row
    };

    // The stamp for a time, formatted once for all the lines that share it.
    const char16_t* StampFor(qint64 arrival);
    void ConvertText(const uchar* bytes, qsizetype size, qint64 firstByte, const char16_t* stamp, ShownOutput& out);
    void ConvertHex(const uchar* bytes, qsizetype size, qint64 firstByte, const char16_t* stamp, ShownOutput& out);
    void Decode(const uchar* bytes, qsizetype size, qint64 firstByte, const char16_t* stamp, ShownOutput& out);
    void DecodePiece(const uchar* bytes, qsizetype size, qint64 firstByte, const char16_t* stamp, ShownOutput& out);
    // How many of the bytes form whole characters; the rest waits for more.
    qsizetype CompleteLength(const uchar* bytes, qsizetype size) const;

    ReceiveDisplayMode DisplayMode;
    CShownTextConverter Text;
    QStringDecoder Decoder;
    // The bytes of the character the last call ended inside of, and where
    // the first of them is among all received bytes.
    QByteArray Pending;
    qint64 PendingFirstByte = 0;
    CAnsiSequenceParser Ansi;
    std::vector<CAnsiSequenceParser::Piece> AnsiPieces;
    // The style of the text converted last.
    AnsiStyle ShownStyle;
    HexLineEnd HexState = HexLineEnd::None;
    int RowBytes = 0;
    int RowExtraCells = 0;  // the row's stamp
    bool AtRowStart = false;

    // The stamp of StampTime; the local time's offset from UTC holds for
    // the quarter hour OffsetWindow.
    qint64 StampTime = -1;
    qint64 OffsetWindow = -1;
    qint64 UtcOffset = 0;
    char16_t StampText[CShownTextConverter::StampLength] = {};

    // Reused between calls.
    QByteArray Bytes;
    QString Decoded;
};
