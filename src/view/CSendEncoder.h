#pragma once

#include "config/LineEnding.h"
#include "view/TextEncoding.h"

#include <QByteArray>
#include <QString>

// Turns the text of the send line into the bytes that go to the port: in the
// chosen encoding, or, for hex sending, as the bytes its hex digits spell.
class CSendEncoder
{
public:
    // Bytes of text in encoding. Fails, with a message naming the first
    // character that has no byte, only in Latin-1 (a character above U+00FF).
    static bool Encode(const QString& text, TextEncoding encoding, QByteArray& bytes, QString& error);
    // Bytes written as pairs of hex digits ("01 03 0a", "0103"); blanks, tabs
    // and commas may stand between pairs. Fails, with a message saying where,
    // on any other character and on a digit without its pair.
    static bool ParseHex(const QString& text, QByteArray& bytes, QString& error);
    // The bytes one line sends: its text read as hex digits (hex) or in
    // encoding, then the ending's bytes. Every line that goes out (the send
    // line, the periodic send, saved commands) is made here.
    static bool EncodeLine(const QString& text, bool hex, TextEncoding encoding, LineEnding ending, QByteArray& bytes,
                           QString& error);
};
