#pragma once

#include "view/CShownTextConverter.h"
#include "view/TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <QTime>

// Turns received bytes into the text the receive pane shows in the display
// modes other than the default: bytes as hex rows, text decoded from UTF-8 or
// GB18030, and a time stamp at the start of every shown line. Works on the
// bytes as received (one character below 256 per byte) and carries its state
// from one call to the next, so bytes may be split anywhere between calls: a
// character split between two calls decodes whole, a CR LF split between two
// calls still ends one line.
class CReceivedTextConverter
{
public:
    static constexpr int HexRowBytes = 16;

    explicit CReceivedTextConverter(const ReceiveDisplayMode& mode = {});

    // Starts afresh in another mode.
    void SetMode(const ReceiveDisplayMode& mode);
    const ReceiveDisplayMode& Mode() const { return DisplayMode; }

    // Appends the shown form of bytes to out; lines that start in it are
    // stamped with arrival.
    void Convert(QStringView bytes, const QTime& arrival, QString& out);
    // Forgets what was converted before, as for an empty pane; bytes of a
    // character not complete yet are dropped.
    void Reset();

    // The time stamp put before a line.
    static QString Timestamp(const QTime& time);

private:
    enum class HexLineEnd
    {
        None,  // inside a row
        Cr,    // the row ends with CR; an LF after it joins the row
        CrCr,  // the row ends with CR CR; an LF after it joins the row
    };

    void ConvertBody(QStringView bytes, QString& out);
    void ConvertHex(QStringView bytes, QString& out);
    void Decode(QStringView bytes, QString& out);
    // How many of Bytes form whole characters; the rest waits for more.
    qsizetype CompleteLength() const;
    void Stamp(QStringView shown, const QTime& arrival, QString& out);

    ReceiveDisplayMode DisplayMode;
    CShownTextConverter Text;
    QStringDecoder Decoder;
    // The bytes of the character the last call ended inside of.
    QByteArray Pending;
    HexLineEnd HexState = HexLineEnd::None;
    int RowBytes = 0;
    bool AtLineStart = true;

    // Reused between calls.
    QByteArray Bytes;
    QString Decoded;
    QString Body;
};
