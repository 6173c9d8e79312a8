/*
 * Keeps the stored name, shown label and bytes of each line ending in one table. The conversions
 * search that table, so a new ending needs a row there.
 */
#include "config/LineEnding.h"

#include "config/TextCompare.h"

#include <QCoreApplication>

#include <array>

namespace
{
struct EndingNames
{
    LineEnding Ending;
    const char* Stored;
    const char* Shown;
    const char* Bytes;
};

constexpr std::array<EndingNames, 4> Endings{{
    {LineEnding::None, "None", QT_TRANSLATE_NOOP("LineEnding", "无"), ""},
    {LineEnding::Cr, "CR", "CR", "\r"},
    {LineEnding::Lf, "LF", "LF", "\n"},
    {LineEnding::CrLf, "CRLF", "CR+LF", "\r\n"},
}};

const EndingNames& NamesOf(LineEnding ending)
{
    for (const EndingNames& names : Endings) {
        if (names.Ending == ending)
            return names;
    }
    // A value without a row is treated as None.
    return Endings[0];
}
}  // namespace

QByteArray LineEndingBytes(LineEnding ending)
{
    // The bytes are read up to the terminating zero, so None gives an empty array.
    return QByteArray(NamesOf(ending).Bytes);
}

QString LineEndingName(LineEnding ending)
{
    return QString::fromLatin1(NamesOf(ending).Stored);
}

std::optional<LineEnding> LineEndingFromName(const QString& name)
{
    for (const EndingNames& names : Endings) {
        if (IsSameText(name, QString::fromLatin1(names.Stored)))
            return names.Ending;
    }
    return std::nullopt;
}

QString LineEndingLabel(LineEnding ending)
{
    // The table only marks its text for translation; the lookup happens here, at each call.
    return QCoreApplication::translate("LineEnding", NamesOf(ending).Shown);
}
