#pragma once

#include <QString>

// Texts are equal after trimming white space at both ends, with the ASCII
// letters compared without regard to case; other letters are not folded.
bool IsSameText(const QString& a, const QString& b);

// "True" or "Enable" under IsSameText; anything else is false.
bool StrToBool(const QString& text);
