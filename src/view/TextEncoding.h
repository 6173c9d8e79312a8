#pragma once

#include <QString>

// How received bytes are read as text and typed text is turned into bytes.
enum class TextEncoding
{
    Latin1,  // one byte, one character of the same value
    Utf8,
    Gb18030,
};

// The name stored in config.xml and handed to QStringDecoder / QStringEncoder.
QString EncodingName(TextEncoding encoding);
// Latin1 for a name that is none of the three (any letter case).
TextEncoding EncodingFromName(const QString& name);
// Whether this build of Qt can convert it; GB18030 needs Qt with ICU.
bool IsEncodingAvailable(TextEncoding encoding);

// What the receive pane shows received bytes as. The default shows each byte
// as the character of its value.
// What the pane does with ANSI escape and control sequences in text (hex
// shows every byte): shows them as the control characters they are, shows
// the colours SGR sets and removes the rest, or removes them all.
enum class AnsiMode : quint8
{
    Raw,
    Colour,
    Strip,
};

struct ReceiveDisplayMode
{
    bool Hex = false;
    bool Timestamps = false;
    TextEncoding Encoding = TextEncoding::Latin1;
    AnsiMode Ansi = AnsiMode::Raw;

    bool IsDefault() const { return !Hex && !Timestamps && Encoding == TextEncoding::Latin1 && Ansi == AnsiMode::Raw; }
    bool operator==(const ReceiveDisplayMode&) const = default;
};

// The names the settings file keeps: "Raw", "Colour", "Strip"; anything
// else reads as Raw.
QString AnsiModeName(AnsiMode mode);
AnsiMode AnsiModeFromName(const QString& name);
