/*
 * Stores text as UTF-16 in chunks of equal size, addressed by offsets that go on rising and do not
 * start again when text is dropped or cleared. Line starts, the first byte of each line, style
 * marks and line widths are kept beside it and dropped together with it. Both ways of appending
 * store the characters first, then add a line for each line break, and end in Trim, which drops
 * from the front what exceeds the limits and tells the caller how much. Trimming and clearing
 * leave at least one line, the last being the one in progress.
 */
#include "view/CPaneText.h"

#include <algorithm>
#include <cstring>

CPaneText::CPaneText(qsizetype maxLines, qint64 maxCharacters)
    : LineLimit(std::max<qsizetype>(1, maxLines))
    , CharacterLimit(std::max<qint64>(1, maxCharacters))
{}

CPaneText::~CPaneText() = default;

CPaneText::Trimmed CPaneText::SetLimits(qsizetype maxLines, qint64 maxCharacters)
{
    LineLimit = std::max<qsizetype>(1, maxLines);
    CharacterLimit = std::max<qint64>(1, maxCharacters);
    return Trim();
}

char16_t* CPaneText::ChunkFor(qint64 offset)
{
    const qint64 index = (offset >> ChunkShift) - FirstChunk;
    // A chunk kept by FreeChunksBefore is used up first; moving it out leaves SpareChunk empty, so
    // a further chunk is allocated.
    while (qint64(Chunks.size()) <= index)
        Chunks.push_back(SpareChunk ? std::move(SpareChunk) : std::make_unique_for_overwrite<char16_t[]>(ChunkSize));
    return Chunks[size_t(index)].get();
}

const char16_t* CPaneText::ChunkAt(qint64 offset) const
{
    return Chunks[size_t((offset >> ChunkShift) - FirstChunk)].get();
}

void CPaneText::StoreText(const char16_t* text, qsizetype size)
{
    // Chunk indexes count from FirstChunk, so it has to be set to the end's chunk before ChunkFor
    // adds the first one.
    if (Chunks.empty())
        FirstChunk = EndOffset >> ChunkShift;
    for (qsizetype done = 0; done < size;) {
        const qint64 at = EndOffset & (ChunkSize - 1);
        const qsizetype n = qsizetype(std::min<qint64>(size - done, ChunkSize - at));
        std::memcpy(ChunkFor(EndOffset) + at, text + done, size_t(n) * sizeof(char16_t));
        EndOffset += n;
        done += n;
    }
}

void CPaneText::AddLine(qint64 start, int cells, qint64 firstByte, LineEndState state)
{
    // The line before the new one is complete, cells wide.
    const qint64 number = FirstLineNumber + LineCount() - 1;
    // Cells falls strictly from front to back, so the front is the widest complete line. With 9
    // and 3 kept, a line of 4 removes the 3, which can never be the widest again as it is dropped
    // sooner.
    while (!Widest.empty() && Widest.back().Cells <= cells)
        Widest.pop_back();
    Widest.push_back({number, cells});
    LineStarts.push_back(start);
    // The state takes the low two bits: byte 5 with state 1 is kept as 21, and 21 >> 2 gives 5
    // again.
    LineBytes.push_back(firstByte << 2 | qint64(state));
}

CPaneText::Trimmed CPaneText::Append(const char16_t* text, qsizetype size)
{
    const qint64 start = EndOffset;
    StoreText(text, size);
    int cells = LastLineCells;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            // The '\n' stays stored as the last character of its line, and the next line starts
            // after it.
            AddLine(start + i + 1, cells, ByteStore.End(), LineEndState::None);
            cells = 0;
        } else {
            cells += Advance(cells, c);
        }
    }
    LastLineCells = cells;
    return Trim();
}

CPaneText::Trimmed CPaneText::Append(const ShownOutput& shown)
{
    const qint64 start = EndOffset;
    StoreText(reinterpret_cast<const char16_t*>(shown.Text.constData()), shown.Text.size());
    for (const ShownLine& line : shown.Lines)
        AddLine(start + line.End + 1, line.Cells, line.NextByte, line.NextState);
    LastLineCells = shown.LastLineCells;
    for (const ShownStyle& style : shown.Styles) {
        const qint64 offset = start + style.At;
        // Of several marks at one offset the last wins. The check after it then compares with the
        // mark before, so a change that is undone at the same offset leaves no mark.
        if (!Styles.empty() && Styles.back().Offset == offset)
            Styles.pop_back();
        if (Styles.empty() ? !style.Style.IsDefault() : Styles.back().Style != style.Style)
            Styles.push_back({offset, style.Style});
    }
    return Trim();
}

void CPaneText::StylesIn(qint64 from, qint64 to, std::vector<StyleMark>& out) const
{
    auto at = std::upper_bound(Styles.begin(), Styles.end(), from,
                               [](qint64 offset, const StyleMark& mark) { return offset < mark.Offset; });
    // The mark that holds at from may lie before it, so it is handed out as if it began there.
    // Without one nothing is added, which stands for the default style.
    if (at != Styles.begin())
        out.push_back({from, std::prev(at)->Style});
    for (; at != Styles.end() && at->Offset < to; ++at)
        out.push_back(*at);
}

AnsiStyle CPaneText::StyleAt(qint64 offset, qint64* from, qint64* to) const
{
    const auto after = std::upper_bound(Styles.begin(), Styles.end(), offset,
                                        [](qint64 at, const StyleMark& mark) { return at < mark.Offset; });
    *from = after == Styles.begin() ? First() : std::max(First(), std::prev(after)->Offset);
    *to = after == Styles.end() ? End() : after->Offset;
    return after == Styles.begin() ? AnsiStyle() : std::prev(after)->Style;
}

void CPaneText::DropStylesBefore(qint64 offset)
{
    // The mark that holds at offset stays.
    while (Styles.size() >= 2 && Styles[1].Offset <= offset)
        Styles.pop_front();
    if (Styles.size() == 1 && Styles.front().Offset <= offset && Styles.front().Style.IsDefault())
        Styles.clear();
}

// After a line ended by CR, an LF or CR LF that follows still belongs to that line end. With first
// byte 7, an LF there gives 8, CR LF gives 9, and a CR alone stays at 7.
qint64 CPaneText::LineShownByte(qsizetype line) const
{
    const qint64 first = LineFirstByte(line);
    if (LineRestartState(line) != LineEndState::Cr)
        return first;
    const int next = ByteStore.At(first);
    if (next == '\n')
        return first + 1;
    if (next == '\r' && ByteStore.At(first + 1) == '\n')
        return first + 2;
    return first;
}

qsizetype CPaneText::LineOfByte(qint64 offset) const
{
    // Where several lines share a first byte, this finds the last of them.
    const auto after = std::upper_bound(LineBytes.begin(), LineBytes.end(), offset,
                                        [](qint64 at, qint64 packed) { return at < (packed >> 2); });
    return after == LineBytes.begin() ? 0 : qsizetype(after - LineBytes.begin()) - 1;
}

void CPaneText::DropFirstLine()
{
    LineStarts.pop_front();
    LineBytes.pop_front();
    ++FirstLineNumber;
    if (!Widest.empty() && Widest.front().Number < FirstLineNumber)
        Widest.pop_front();
    if (!Styles.empty())
        DropStylesBefore(First());
}

CPaneText::Trimmed CPaneText::Trim()
{
    Trimmed trimmed;
    const qint64 first = First();
    // The line in progress is not counted: a limit of 3 leaves three complete lines and the open
    // one.
    while (LineCount() > LineLimit + 1) {
        DropFirstLine();
        ++trimmed.Lines;
    }
    // Bytes of dropped lines: no more than half the character limit's count.
    const qint64 spareLimit = CharacterLimit / 2;
    if (LineFirstByte(0) - ByteStore.First() > spareLimit)
        ByteStore.DropBefore(LineFirstByte(0) - spareLimit);
    // Bytes of lines already dropped go before any shown line does. The last line is never
    // dropped, so a single long one may stay over the limit.
    for (qint64 excess = Cost() - 2 * CharacterLimit; excess > 0; excess = Cost() - 2 * CharacterLimit) {
        const qint64 spare = LineFirstByte(0) - ByteStore.First();
        if (spare > 0) {
            ByteStore.DropBefore(ByteStore.First() + std::min(spare, excess));
            continue;
        }
        if (LineCount() == 1)
            break;
        DropFirstLine();
        ++trimmed.Lines;
    }
    trimmed.Characters = First() - first;
    if (trimmed.Characters > 0)
        FreeChunksBefore(First());
    return trimmed;
}

void CPaneText::FreeChunksBefore(qint64 offset)
{
    // A chunk goes only when all of it lies before offset. One is kept as a spare, so that steady
    // appending and trimming need not allocate each time.
    while (!Chunks.empty() && (FirstChunk + 1) * ChunkSize <= offset) {
        if (!SpareChunk)
            SpareChunk = std::move(Chunks.front());
        Chunks.pop_front();
        ++FirstChunk;
    }
}

void CPaneText::Clear(LineEndState state)
{
    ByteStore.Clear();
    Styles.clear();
    // The open line keeps its number. This has to come before LineStarts is reset, as it needs the
    // old line count.
    FirstLineNumber += LineCount() - 1;
    LineStarts.assign(1, EndOffset);
    LineBytes.assign(1, ByteStore.End() << 2 | qint64(state));
    Widest.clear();
    LastLineCells = 0;
    FreeChunksBefore(EndOffset);
    // The chunk that holds the end, if any, is kept for what comes next.
}

void CPaneText::ClearText(qint64 firstByte, LineEndState state)
{
    Styles.clear();
    FirstLineNumber += LineCount() - 1;
    LineStarts.assign(1, EndOffset);
    // Unlike Clear, the bytes stay, so the new first line may begin at an earlier byte, kept
    // within those still stored.
    LineBytes.assign(1, std::clamp(firstByte, ByteStore.First(), ByteStore.End()) << 2 | qint64(state));
    Widest.clear();
    LastLineCells = 0;
    FreeChunksBefore(EndOffset);
}
qint64 CPaneText::LineEnd(qsizetype line) const
{
    return line + 1 < LineCount() ? LineStarts[size_t(line + 1)] - 1 : EndOffset;
}

qsizetype CPaneText::LineOf(qint64 offset) const
{
    const auto after = std::upper_bound(LineStarts.begin(), LineStarts.end(), offset);
    return after == LineStarts.begin() ? 0 : qsizetype(after - LineStarts.begin()) - 1;
}

int CPaneText::LongestLine() const
{
    return std::max(Widest.empty() ? 0 : Widest.front().Cells, LastLineCells);
}

char16_t CPaneText::At(qint64 offset) const
{
    return ChunkAt(offset)[offset & (ChunkSize - 1)];
}

QString CPaneText::Text(qint64 from, qint64 to) const
{
    // Dropped or future offsets are cut to what is stored, and a to before from gives an empty
    // text.
    from = std::clamp(from, First(), EndOffset);
    to = std::clamp(to, from, EndOffset);
    QString text;
    text.resize(qsizetype(to - from));
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    while (from < to) {
        const qint64 at = from & (ChunkSize - 1);
        const qint64 n = std::min(to - from, ChunkSize - at);
        std::memcpy(out, ChunkAt(from) + at, size_t(n) * sizeof(char16_t));
        out += n;
        from += n;
    }
    return text;
}
