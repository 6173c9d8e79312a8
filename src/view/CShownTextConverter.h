#pragma once

#include "view/CAnsiSequenceParser.h"

#include <QString>
#include <QtGlobal>

#include <vector>

// How the reading of line ends stands where a shown line starts, so that
// converting again from that line's first byte reads it as the first time.
enum class LineEndState : quint8
{
    None,    // inside a line
    Cr,      // a CR ended the line; an LF right after joins it
    CrCr,    // a second CR waits: with an LF it is CR CR LF, else its own line end
    CrCrLf,  // CR CR LF ended the line; one LF right after joins it
};

// A line end in converted text and what the converter knew of it.
struct ShownLine
{
    qsizetype End = 0;  // index of its '\n' in the output's text
    int Cells = 0;      // width of the line in character cells
    // Where the line after it starts in the received bytes, and the reading
    // of line ends to start with there.
    qint64 NextByte = 0;
    LineEndState NextState = LineEndState::None;
};

// Where a style starts in converted text.
struct ShownStyle
{
    qsizetype At = 0;  // index in the output's text
    AnsiStyle Style;
};

// Converted text: appended to by one or more conversions, then handed to
// the pane's store, which takes the line ends from Lines instead of looking
// for them.
struct ShownOutput
{
    QString Text;
    std::vector<ShownLine> Lines;  // one for every '\n' in Text, in order
    // Style changes, in order; none in plain text.
    std::vector<ShownStyle> Styles;
    // Cells of the line in progress, from its start (which may lie in an
    // earlier output).
    int LastLineCells = 0;

    void Clear()
    {
        Text.resize(0);
        Lines.clear();
        Styles.clear();
    }
};

// Turns received text (a byte, or a decoded character, each) into the text
// the receive pane shows: line ends become '\n', control characters are
// written in caret notation, a line longer than MaxLineLength shown
// characters continues on the next line, and each line may start with a
// time stamp. The reading of CR and LF carries over from one call to the
// next, so text may be split anywhere between calls.
class CShownTextConverter
{
public:
    static constexpr int MaxLineLength = 1024;
    static constexpr int StampLength = 15;  // "[hh:mm:ss.zzz] "
    // The most shown characters one received character can become: <9F>,
    // a line end before it (forced by the length limit or by a waiting CR)
    // and a time stamp before each of the two lines.
    static constexpr int MaxGrowth = 5 + 2 * StampLength;

    // Where the text comes from, for the line ends' records.
    struct Source
    {
        // The received bytes of the text; with OneBytePerCharacter the text
        // is those bytes, else a decoding of them of which only the end of
        // the last character is known exactly (a line end cut inside the
        // text is put at FirstByte, the nearest earlier place known).
        qint64 FirstByte = 0;
        qint64 EndByte = 0;
        bool OneBytePerCharacter = true;
        // StampLength characters put before each line that starts in this
        // text, or none.
        const char16_t* Stamp = nullptr;
    };

    void Convert(const uchar* text, qsizetype size, const Source& source, ShownOutput& out);
    void Convert(const char16_t* text, qsizetype size, const Source& source, ShownOutput& out);
    // Forgets what was converted before, as for an empty pane; the reading
    // of line ends starts as state says.
    void Reset(LineEndState state = LineEndState::None);
    // Starts the count of the line's length and cells again, and its time
    // stamp, as for a pane emptied inside a line.
    void RestartLine();
    // Whether each line starts with a time stamp; takes effect at the next
    // line start.
    void SetStamps(bool on);
    LineEndState State() const { return LineEnd; }
    int LineCells() const { return LineLength + ExtraCells; }

private:
    template <typename Char>
    void ConvertText(const Char* text, qsizetype size, const Source& source, ShownOutput& out);

    LineEndState LineEnd = LineEndState::None;
    // Shown characters in the line being converted, without its stamp.
    int LineLength = 0;
    // Cells of the line beyond one a character: the stamp, tabs, wide
    // characters.
    int ExtraCells = 0;
    bool Stamps = false;
    // No character of the line shown yet, nor its stamp.
    bool AtLineStart = false;
};
