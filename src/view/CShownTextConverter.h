#pragma once

#include <QString>
#include <QStringView>

// Turns received text (one character per byte) into the text the receive
// pane shows: line ends become '\n', control characters are written in caret
// notation, and a line longer than MaxLineLength shown characters continues
// on the next line. The reading of CR and LF carries over from one call to
// the next, so text may be split anywhere between calls.
class CShownTextConverter
{
public:
    static constexpr int MaxLineLength = 1024;
    // The most shown characters one received character can become: a line
    // end forced by the length limit or by a waiting CR, and <9F>.
    static constexpr int MaxGrowth = 5;

    // Appends the shown form of text to out.
    void Convert(QStringView text, QString& out);
    // Forgets what was converted before, as for an empty pane.
    void Reset();

private:
    // Where the line-end reading stands after the text converted last.
    enum class LineEnd
    {
        None,    // inside a line
        Cr,      // a CR ended the line; an LF right after joins it
        CrCr,    // a second CR waits: with an LF it is CR CR LF, else its own line end
        CrCrLf,  // CR CR LF ended the line; one LF right after joins it
    };

    LineEnd State = LineEnd::None;
    // Shown characters in the line being converted.
    int LineLength = 0;
};
