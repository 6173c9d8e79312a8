/*
 * Stores a sliding window of a byte stream in 64 KiB chunks, beside a queue of marks that tell
 * time and direction. Appending writes at EndOffset and DropBefore moves FirstOffset up. An
 * offset's upper bits, less FirstChunk, pick the chunk and its low 16 bits the place in it. Marks
 * stay in offset order with the first one at or before FirstOffset, which SpanAt relies on.
 */
#include "view/CPaneBytes.h"

#include <algorithm>
#include <cstring>

CPaneBytes::CPaneBytes() = default;
CPaneBytes::~CPaneBytes() = default;

uchar* CPaneBytes::ChunkFor(qint64 offset)
{
    // With no chunk left the numbering starts at the one holding offset: 200000 gives chunk 3,
    // stored at index 0. New memory is not cleared, so only bytes below EndOffset may be read.
    if (Chunks.empty())
        FirstChunk = offset >> ChunkShift;
    const qint64 index = (offset >> ChunkShift) - FirstChunk;
    while (qint64(Chunks.size()) <= index)
        Chunks.push_back(SpareChunk ? std::move(SpareChunk) : std::make_unique_for_overwrite<uchar[]>(ChunkSize));
    return Chunks[size_t(index)].get();
}

void CPaneBytes::AddMark(qint64 offset, qint64 time, bool sent)
{
    // Marks that tell nothing new are not kept: the stamps show
    // milliseconds.
    if (!Marks.empty() && Marks.back().Time == time && Marks.back().Sent == sent)
        return;
    if (!Marks.empty() && Marks.back().Offset == offset)
        Marks.back() = {offset, time, sent};
    else
        Marks.push_back({offset, time, sent});
}

void CPaneBytes::Store(const char16_t* units, qsizetype size)
{
    for (qsizetype done = 0; done < size;) {
        // Copies up to the chunk's edge at most. With EndOffset at 65530, ten units go as six into
        // chunk 0 and four into chunk 1.
        const qint64 at = EndOffset & (ChunkSize - 1);
        const qsizetype n = qsizetype(std::min<qint64>(size - done, ChunkSize - at));
        uchar* out = ChunkFor(EndOffset) + at;
        const char16_t* in = units + done;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = uchar(in[i]);
        EndOffset += n;
        done += n;
    }
}

void CPaneBytes::Append(QStringView bytes, std::span<const RxArrival> arrivals, qint64 time, bool sent)
{
    const auto* units = reinterpret_cast<const char16_t*>(bytes.utf16());
    const qsizetype size = bytes.size();
    qsizetype done = 0;
    // Each arrival's time holds for the bytes from its offset on, so the bytes before it are
    // stored under the previous time. For 10 bytes with arrivals at 0 and 4, bytes 0 to 3 get the
    // first time and 4 to 9 the second. The clamp keeps an offset that runs backwards or past the
    // end from storing a byte twice or reading outside.
    for (const RxArrival& arrival : arrivals) {
        const qsizetype at = qsizetype(std::clamp<qint64>(arrival.Offset, done, size));
        if (at > done) {
            AddMark(EndOffset, time, sent);
            Store(units + done, at - done);
            done = at;
        }
        time = arrival.Time;
    }
    if (done < size) {
        AddMark(EndOffset, time, sent);
        Store(units + done, size - done);
    }
}

void CPaneBytes::AddSentMark(qint64 offset, qint64 time)
{
    if (!Marks.empty() && Marks.back().Offset == offset)
        Marks.back() = {offset, time, true};
    else
        Marks.push_back({offset, time, true});
}

bool CPaneBytes::AnySent() const
{
    return std::any_of(Marks.begin(), Marks.end(), [](const Mark& mark) { return mark.Sent; });
}

void CPaneBytes::Append(const uchar* data, qsizetype size, qint64 time, bool sent)
{
    // Returns before a mark is made, so that no mark stands for an empty string.
    if (size <= 0)
        return;
    if (sent)
        AddSentMark(EndOffset, time);
    else
        AddMark(EndOffset, time, sent);
    for (qsizetype done = 0; done < size;) {
        const qint64 at = EndOffset & (ChunkSize - 1);
        const qsizetype n = qsizetype(std::min<qint64>(size - done, ChunkSize - at));
        std::memcpy(ChunkFor(EndOffset) + at, data + done, size_t(n));
        EndOffset += n;
        done += n;
    }
}

int CPaneBytes::At(qint64 offset) const
{
    if (offset < FirstOffset || offset >= EndOffset)
        return -1;
    return Chunks[size_t((offset >> ChunkShift) - FirstChunk)][size_t(offset & (ChunkSize - 1))];
}

CPaneBytes::LineStart CPaneBytes::StartOfLines(qint64 before, qint64 count, qint64 reach) const
{
    before = std::clamp(before, FirstOffset, EndOffset);
    const qint64 limit = std::max(FirstOffset, before - std::max<qint64>(0, reach));
    // Backwards a chunk at a time; a CR counts unless an LF follows it.
    int next = At(before);
    for (qint64 end = before; end > limit;) {
        const qint64 base = ((end - 1) >> ChunkShift) << ChunkShift;
        const qint64 start = std::max(limit, base);
        const uchar* chunk = Chunks[size_t((base >> ChunkShift) - FirstChunk)].get();
        for (qint64 at = end - 1; at >= start; --at) {
            const uchar b = chunk[at - base];
            // In "a\r\nb\nc" from offset 6 with count 2, the LF at 4 and the LF at 2 count, giving
            // a start of 3; the CR at 1 would be passed over.
            if ((b == '\n' || (b == '\r' && next != '\n')) && --count <= 0)
                return {at + 1, b == '\r'};
            next = b;
        }
        end = start;
    }
    return {limit, false};
}

CPaneBytes::Span CPaneBytes::SpanAt(qint64 offset, qsizetype maxSize) const
{
    offset = std::clamp(offset, FirstOffset, EndOffset);
    if (offset == EndOffset || maxSize <= 0)
        return {};
    // The last mark at or before offset.
    const auto after = std::upper_bound(Marks.begin(), Marks.end(), offset,
                                        [](qint64 at, const Mark& mark) { return at < mark.Offset; });
    const Mark& mark = *(after - 1);
    const qint64 markEnd = after != Marks.end() ? after->Offset : EndOffset;
    // Ends at the nearest of chunk edge, mark end and maxSize: from 65000 with maxSize 1000 it
    // stops at 65536 with 536 bytes, and the caller asks again from there. Data points into the
    // chunk, so it must not be used after those bytes are dropped.
    qint64 end = std::min(EndOffset, ((offset >> ChunkShift) + 1) << ChunkShift);
    end = std::min({end, markEnd, offset + maxSize});
    const uchar* chunk = Chunks[size_t((offset >> ChunkShift) - FirstChunk)].get();
    return {chunk + (offset & (ChunkSize - 1)), qsizetype(end - offset), mark.Time, mark.Sent, end == markEnd};
}

void CPaneBytes::DropBefore(qint64 offset)
{
    offset = std::clamp(offset, FirstOffset, EndOffset);
    if (offset == FirstOffset)
        return;
    FirstOffset = offset;
    // Marks whose bytes are all gone go too, and the one covering offset is moved up to it. With
    // marks at 0, 100 and 250, dropping before 120 leaves 120 and 250.
    while (Marks.size() > 1 && Marks[1].Offset <= offset)
        Marks.pop_front();
    if (offset == EndOffset)
        Marks.clear();
    else if (!Marks.empty())
        Marks.front().Offset = offset;
    // Only whole chunks are let go: dropping before 70000 frees chunk 0 and keeps chunk 1. One is
    // set aside for ChunkFor, so a steady stream need not allocate each time.
    while (!Chunks.empty() && (FirstChunk + 1) * ChunkSize <= offset) {
        if (!SpareChunk)
            SpareChunk = std::move(Chunks.front());
        Chunks.pop_front();
        ++FirstChunk;
    }
}

void CPaneBytes::Clear()
{
    DropBefore(EndOffset);
}
