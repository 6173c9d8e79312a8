#pragma once

#include <QString>

// A text as a list or a line shows it where the whole would cost too much to
// lay out (a pasted megabyte): a text of at most length characters as it is;
// a longer one cut to its first length characters, with line breaks and other
// control characters as blanks so that it stays one line, and "…" after them.
QString TextPreview(const QString& text, qsizetype length);

// A count as the UI writes it, with its thousands grouped (1,048,576)
// whatever the system's locale.
QString CountText(qsizetype count);
