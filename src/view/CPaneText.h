#pragma once

#include "view/CPaneBytes.h"
#include "view/CShownTextConverter.h"

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <memory>

// The text of the receive pane: shown characters in UTF-16, '\n' ending each
// line, kept in fixed-size chunks so that appending and dropping the oldest
// lines cost the same however much is stored.
//
// Every character has a global offset that never changes while it is stored;
// offsets keep counting across trims and clears, so positions held elsewhere
// (a selection, a caret) stay valid or can be clamped to First().
//
// Beside the text it keeps the received bytes it was converted from (see
// CPaneBytes), and for each line where it starts in those bytes, so that the
// text can be made again in another way. The bytes of lines dropped for
// their number are kept, up to half the character limit's count and as
// long as the memory limit allows, so that a way of showing them in fewer
// lines (text after hex rows) finds them again; the memory limit drops
// those first, then lines with their bytes.
class CPaneText
{
public:
    static constexpr int TabWidth = 8;

    struct Trimmed
    {
        qint64 Characters = 0;
        qsizetype Lines = 0;
    };

    // Keeps the newest maxLines complete lines plus the line in progress,
    // and drops whole lines from the front while the text and its bytes
    // take more memory than maxCharacters characters would (a byte counting
    // half a character).
    CPaneText(qsizetype maxLines, qint64 maxCharacters);
    ~CPaneText();

    CPaneText(const CPaneText&) = delete;
    CPaneText& operator=(const CPaneText&) = delete;

    // Changes the limits; older lines over them are dropped at once.
    Trimmed SetLimits(qsizetype maxLines, qint64 maxCharacters);
    qsizetype MaxLines() const { return LineLimit; }
    qint64 MaxCharacters() const { return CharacterLimit; }

    // Appends shown text ('\n' ends a line), then trims to the limits. The
    // lines it starts begin at the end of the bytes.
    Trimmed Append(const char16_t* text, qsizetype size);
    // Appends converted text, its lines as the converter found them, then
    // trims to the limits.
    Trimmed Append(const ShownOutput& shown);
    // Drops all text and bytes; the line in progress goes on from the next
    // byte with the reading of line ends at state.
    void Clear(LineEndState state = LineEndState::None);
    // Drops all text, to convert the bytes again from firstByte on with the
    // reading of line ends at state; the bytes are kept.
    void ClearText(qint64 firstByte, LineEndState state);

    // The bytes behind the text; appending to them appends no text.
    CPaneBytes& Bytes() { return ByteStore; }
    const CPaneBytes& Bytes() const { return ByteStore; }
    // Where a line starts in the bytes, and the reading of line ends there.
    qint64 LineFirstByte(qsizetype line) const { return LineBytes[size_t(line)] >> 2; }
    LineEndState LineRestartState(qsizetype line) const { return LineEndState(LineBytes[size_t(line)] & 3); }
    // The first byte of a line that shows in it: its first byte, past the
    // LF or CR LF that still belonged to the line end before it.
    qint64 LineShownByte(qsizetype line) const;
    // The line that holds byte offset: the last one starting at or before it.
    qsizetype LineOfByte(qint64 offset) const;

    // Global offsets of the first stored character and just past the last.
    qint64 First() const { return LineStarts.front(); }
    qint64 End() const { return EndOffset; }
    qint64 Size() const { return EndOffset - LineStarts.front(); }
    bool IsEmpty() const { return Size() == 0; }

    // Lines are counted from the first stored one; the last is the line in
    // progress (empty after a line end), so there is always at least one.
    qsizetype LineCount() const { return qsizetype(LineStarts.size()); }
    qint64 LineStart(qsizetype line) const { return LineStarts[size_t(line)]; }
    // Just past the line's last character, before its '\n'.
    qint64 LineEnd(qsizetype line) const;
    // The line holding offset, which is clamped to [First(), End()].
    qsizetype LineOf(qint64 offset) const;

    // Where a style starts in the text (ANSI colours): it holds up to the
    // next mark. Text before the first mark, or with no marks, is plain.
    struct StyleMark
    {
        qint64 Offset = 0;
        AnsiStyle Style;
    };
    bool HasStyles() const { return !Styles.empty(); }
    // The marks for [from, to): first the one that holds at from, with its
    // offset raised to from, then those that start inside.
    void StylesIn(qint64 from, qint64 to, std::vector<StyleMark>& out) const;
    // The style at offset and [*from, *to), the text it holds for.
    AnsiStyle StyleAt(qint64 offset, qint64* from, qint64* to) const;

    // Width of the widest stored line in character cells, a tab reaching
    // to the next multiple of TabWidth.
    int LongestLine() const;

    char16_t At(qint64 offset) const;
    // Characters in [from, to), both clamped to what is stored.
    QString Text(qint64 from, qint64 to) const;
    // The text of a line without its '\n'.
    QString LineText(qsizetype line) const { return Text(LineStart(line), LineEnd(line)); }

    // Cells a character takes at a column: a tab reaches the next tab stop,
    // a wide (East Asian) character and a surrogate pair take two cells,
    // the pair's high half carrying both.
    static int Advance(int column, char16_t c)
    {
        if (c < 0x1100)
            return c == u'\t' ? TabWidth - column % TabWidth : 1;
        return IsWide(c) ? 2 : QChar::isLowSurrogate(c) ? 0 : 1;
    }
    static constexpr bool IsWide(char16_t c)
    {
        return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0xA4CF)
               || (c >= 0xAC00 && c <= 0xD7A3) || QChar::isHighSurrogate(c) || (c >= 0xF900 && c <= 0xFAFF)
               || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
    }

private:
    static constexpr int ChunkShift = 16;
    static constexpr qint64 ChunkSize = qint64(1) << ChunkShift;

    struct LineWidth
    {
        qint64 Number;  // global line number
        int Cells;
    };

    Trimmed Trim();
    void DropFirstLine();
    qint64 Cost() const { return 2 * Size() + ByteStore.Cost() + qint64(Styles.size() * sizeof(StyleMark)); }
    void DropStylesBefore(qint64 offset);
    void AddLine(qint64 start, int cells, qint64 firstByte, LineEndState state);
    void StoreText(const char16_t* text, qsizetype size);
    void FreeChunksBefore(qint64 offset);
    char16_t* ChunkFor(qint64 offset);
    const char16_t* ChunkAt(qint64 offset) const;

    qsizetype LineLimit;
    qint64 CharacterLimit;

    std::deque<std::unique_ptr<char16_t[]>> Chunks;
    std::unique_ptr<char16_t[]> SpareChunk;
    qint64 FirstChunk = 0;  // global chunk number of Chunks.front()
    qint64 EndOffset = 0;

    std::deque<qint64> LineStarts{0};
    // For each line, its first byte shifted left by two, and its
    // LineEndState.
    std::deque<qint64> LineBytes{0};
    qint64 FirstLineNumber = 0;
    CPaneBytes ByteStore;
    // Complete lines whose width no later line reaches, widest first: the
    // front is the widest stored line.
    std::deque<LineWidth> Widest;
    std::deque<StyleMark> Styles;
    int LastLineCells = 0;
};
