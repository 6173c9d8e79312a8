/*
 * Turns the encoding and ANSI mode settings into the names the settings file keeps and back, and
 * tells whether Qt can convert an encoding. Each function that reads a name compares it with what
 * its counterpart writes, so a spelling stands in one place and both directions agree.
 */
#include "view/TextEncoding.h"

#include <QStringDecoder>

QString EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Gb18030:
        return QStringLiteral("GB18030");
    case TextEncoding::Latin1:
        break;
    }
    return QStringLiteral("Latin-1");
}

TextEncoding EncodingFromName(const QString& name)
{
    const QString trimmed = name.trimmed();
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Gb18030}) {
        if (trimmed.compare(EncodingName(encoding), Qt::CaseInsensitive) == 0)
            return encoding;
    }
    return TextEncoding::Latin1;
}

bool IsEncodingAvailable(TextEncoding encoding)
{
    if (encoding != TextEncoding::Gb18030)
        return true;
    // Asked of Qt once and kept for the rest of the run; a decoder for a name Qt does not know is
    // not valid.
    static const bool available = QStringDecoder("GB18030").isValid();
    return available;
}

QString AnsiModeName(AnsiMode mode)
{
    switch (mode) {
    case AnsiMode::Colour:
        return QStringLiteral("Colour");
    case AnsiMode::Strip:
        return QStringLiteral("Strip");
    case AnsiMode::Raw:
        break;
    }
    return QStringLiteral("Raw");
}

AnsiMode AnsiModeFromName(const QString& name)
{
    const QString trimmed = name.trimmed();
    for (AnsiMode mode : {AnsiMode::Colour, AnsiMode::Strip}) {
        if (trimmed.compare(AnsiModeName(mode), Qt::CaseInsensitive) == 0)
            return mode;
    }
    return AnsiMode::Raw;
}
