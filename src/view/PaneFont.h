#pragma once

#include <QFont>
#include <QStringList>

// The receive pane's font. Its cells are as wide as an M, so a proportional
// face, which a missing family falls back to (a serif under Wine), spreads a
// line out letter by letter; the family is therefore chosen from those that
// are there and draw every letter the same width.

// Whether the font the system gives for this one has letters of one width.
bool IsEvenlySpaced(const QFont& font);

// The first of the preferred families whose font is evenly spaced, else the
// first such family the system has, else the system's fixed font as it is.
QFont ChooseFixedPitchFont(const QStringList& preferred, int pointSize);

// The pane's font at this size from the families the platform prefers.
QFont MakePaneFont(int pointSize);
