#pragma once

#include "app/RxArrival.h"

#include <QStringView>
#include <QtGlobal>

#include <deque>
#include <memory>
#include <span>

// The bytes behind the receive pane's text, with when each arrived and
// whether it was received or sent, so that the pane can show them again in
// another display mode. Bytes are numbered from the first ever appended;
// numbers keep counting when the oldest are dropped.
class CPaneBytes
{
public:
    // From Offset on, up to the next mark, bytes arrived at Time.
    struct Mark
    {
        qint64 Offset = 0;
        qint64 Time = 0;
        bool Sent = false;
    };

    // Bytes next to each other in memory that share one mark.
    struct Span
    {
        const uchar* Data = nullptr;
        qsizetype Size = 0;
        qint64 Time = 0;
        bool Sent = false;
        // The span reaches the end of its mark: the end of one sent string.
        bool MarkEnds = false;
    };

    CPaneBytes();
    ~CPaneBytes();
    CPaneBytes(const CPaneBytes&) = delete;
    CPaneBytes& operator=(const CPaneBytes&) = delete;

    // Appends bytes given one UTF-16 unit each (its low 8 bits). The
    // arrivals' offsets count from the first of them; bytes before the first
    // arrival arrived at time.
    void Append(QStringView bytes, std::span<const RxArrival> arrivals, qint64 time, bool sent);
    // Sent bytes each get a mark of their own, so that two strings sent one
    // after the other stay two.
    void Append(const uchar* data, qsizetype size, qint64 time, bool sent);
    // Whether any stored byte was sent.
    bool AnySent() const;

    qint64 First() const { return FirstOffset; }
    qint64 End() const { return EndOffset; }
    qint64 Size() const { return EndOffset - FirstOffset; }
    // Memory the bytes and their marks take, in bytes.
    qint64 Cost() const { return Size() + qint64(Marks.size()) * qint64(sizeof(Mark)); }

    // The byte at offset, or -1 where none is stored.
    int At(qint64 offset) const;

    // Where a line starts: just after a line end (an LF, a CR LF or a lone
    // CR), the line end being a CR when AfterCr.
    struct LineStart
    {
        qint64 Offset = 0;
        bool AfterCr = false;
    };
    // The start of the newest count lines before offset before (the last
    // of them being the one that holds it): just after the count-th line
    // end before it, looked for no further back than reach bytes; without
    // as many, as far back as was looked.
    LineStart StartOfLines(qint64 before, qint64 count, qint64 reach) const;
    // The bytes from offset on (clamped to what is stored) that lie in one
    // piece of memory and share a mark, at most maxSize of them.
    Span SpanAt(qint64 offset, qsizetype maxSize) const;

    // Drops the bytes before offset.
    void DropBefore(qint64 offset);
    // Drops every byte; what comes next is numbered on from End().
    void Clear();

private:
    static constexpr int ChunkShift = 16;
    static constexpr qint64 ChunkSize = qint64(1) << ChunkShift;

    void AddMark(qint64 offset, qint64 time, bool sent);
    void AddSentMark(qint64 offset, qint64 time);
    void Store(const char16_t* units, qsizetype size);
    uchar* ChunkFor(qint64 offset);

    std::deque<std::unique_ptr<uchar[]>> Chunks;
    std::unique_ptr<uchar[]> SpareChunk;
    qint64 FirstChunk = 0;  // global chunk number of Chunks.front()
    qint64 FirstOffset = 0;
    qint64 EndOffset = 0;
    // In offset order; the first covers First() while any byte is stored.
    std::deque<Mark> Marks;
};
