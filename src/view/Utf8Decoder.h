#pragma once

#include <QtGlobal>

// Decodes UTF-8 into UTF-16 as Qt's stateless UTF-8 decoder does
// (QStringDecoder with Flag::Stateless | Flag::ConvertInitialBom): each
// well-formed sequence becomes its character (a byte-order mark and
// noncharacters included), every other byte one U+FFFD on its own, so that
// a bad byte never takes the bytes after it along. A sequence cut short at
// the end of the input shows as one U+FFFD a byte; the caller holds such a
// tail back until the rest comes.
//
// Our own rather than Qt's for the receive pane: on random bytes, where
// most sequences are invalid, Qt 6.4's decoder manages 97 MB/s against this
// one's 376 MB/s (bench/bench_utf8_decode); on valid text mixing ASCII with
// Chinese and emoji 523 against 661 MB/s; on ASCII lines both decode over
// 20 GB/s. Qt's branches on each byte's kind,
// which random bytes mispredict at nearly every byte; this one decodes a
// sequence without branches on the data. A flood of binary data shown as
// UTF-8 spent close to half of its long receive steps in Qt's decoder.
namespace Utf8
{

// Writes the UTF-16 of size bytes to out, which has room for size units
// (no byte yields more than one), and returns the end of what it wrote.
char16_t* Decode(const uchar* bytes, qsizetype size, char16_t* out);

// How many of the bytes end before a sequence that is cut short at their
// end and may go on in the bytes after them.
qsizetype CompleteLength(const uchar* bytes, qsizetype size);

}  // namespace Utf8
