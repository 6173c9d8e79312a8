#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What is sent after a line of text: the send line's ending, a hex line's
// ending and each saved command's ending share these choices.
enum class LineEnding
{
    None,
    Cr,
    Lf,
    CrLf,
};

// The bytes appended after the line.
QByteArray LineEndingBytes(LineEnding ending);
// The name kept in config.xml: "None", "CR", "LF" or "CRLF".
QString LineEndingName(LineEnding ending);
// The ending a stored name stands for, compared without regard to case and
// surrounding blanks; nothing for an unknown name.
std::optional<LineEnding> LineEndingFromName(const QString& name);
// The shown name of a choice: "无", "CR", "LF" or "CR+LF".
QString LineEndingLabel(LineEnding ending);
