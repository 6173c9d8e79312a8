/*
 * Keeps, for one text to find, a list of the stored lines that hold it, in order of line start and
 * with a count for each. Setting a pattern or resuming searches everything stored; after that,
 * Update has to follow changes of the stored text before the list is asked again, so that dropped
 * lines leave its front and new ones join its back. Queries find a line by binary search in the
 * list, then search that line's text again for the exact places.
 */
#include "view/CPaneSearch.h"

#include "view/CPaneText.h"

#include <algorithm>

namespace
{
// The pane shows these in caret notation or as <80> to <9F>, so a text that
// holds one could never be found.
bool IsControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F);
}

// Lines are copied out of the store this many characters at a time.
constexpr qint64 BlockSize = 64 * 1024;

// Simple case folding, one code point for one, as Qt compares without
// regard to case; ASCII without a table lookup. Searching folded text
// matching case costs a fraction of searching without regard to case,
// which folds every character it compares, over and over for short texts.
void FoldCase(QStringView text, QString& folded)
{
    // Each unit of text gives exactly one unit of folded, so a place found in the folded text is
    // the same place in the stored text. A character whose folded form would need another number
    // of units is copied as it is.
    const qsizetype n = text.size();
    folded.resize(n);
    const char16_t* in = text.utf16();
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, in[i + 1]));
            const bool pair = QChar::requiresSurrogates(f);
            out[i] = pair ? QChar::highSurrogate(f) : c;
            out[i + 1] = pair ? QChar::lowSurrogate(f) : in[i + 1];
            ++i;
        } else {
            const char32_t f = QChar::toCaseFolded(char32_t(c));
            out[i] = f <= 0xFFFF ? char16_t(f) : c;
        }
    }
}
}  // namespace

CPaneSearch::CPaneSearch(const CPaneText& text)
    : Text(text)
{}

void CPaneSearch::SetPattern(const QString& text, Qt::CaseSensitivity sensitivity)
{
    Needle = text;
    CaseSensitivity = sensitivity;
    QString searched;
    // The pattern is folded just as the lines are: without regard to case, "Ab" is looked for as
    // "ab" in folded text.
    Matcher.setPattern(Searched(text, searched).toString());
    Matcher.setCaseSensitivity(Qt::CaseSensitive);
    if (text.isEmpty())
        State = Status::Off;
    else if (std::any_of(text.begin(), text.end(), IsControlCharacter))
        State = Status::ControlCharacter;
    else
        State = Status::Searching;
    // State has to be set by now, since Update returns at once unless it is Searching. For an
    // empty or refused pattern this only empties the list.
    SearchAll();
}

void CPaneSearch::Suspend()
{
    State = Status::Off;
    Lines.clear();
    Lines.shrink_to_fit();
    Total = 0;
}

void CPaneSearch::Resume()
{
    SetPattern(Needle, CaseSensitivity);
}

void CPaneSearch::SearchAll()
{
    Lines.clear();
    Total = 0;
    // Taking the oldest stored line for the open one makes Update search everything.
    OpenLineStart = Text.First();
    Update();
}

void CPaneSearch::Update()
{
    if (!IsActive())
        return;
    const qint64 first = Text.First();
    while (!Lines.empty() && Lines.front().LineStart < first) {
        Total -= Lines.front().Count;
        Lines.pop_front();
    }
    // The line that was in progress may have grown: it is searched again.
    const qint64 from = std::max(OpenLineStart, first);
    // Its old count goes before the line is counted anew: when "ab" grows to "abab", 1 is taken
    // off and 2 come back.
    if (!Lines.empty() && Lines.back().LineStart >= from) {
        Total -= Lines.back().Count;
        Lines.pop_back();
    }
    SearchLines(Text.LineOf(from), Text.LineCount());
    OpenLineStart = Text.LineStart(Text.LineCount() - 1);
}

QStringView CPaneSearch::Searched(QStringView text, QString& buffer) const
{
    if (CaseSensitivity == Qt::CaseSensitive)
        return text;
    FoldCase(text, buffer);
    return buffer;
}

void CPaneSearch::SearchLines(qsizetype from, qsizetype to)
{
    QString block;
    QString folded;
    for (qsizetype line = from; line < to;) {
        const qint64 blockStart = Text.LineStart(line);
        qsizetype last = line;
        // The first line is taken whatever its length, so a line longer than BlockSize makes a
        // block of its own and is still searched in one piece.
        while (last + 1 < to && Text.LineEnd(last + 1) - blockStart <= BlockSize)
            ++last;
        block = Text.Text(blockStart, Text.LineEnd(last));
        const QStringView view = Searched(block, folded);
        for (; line <= last; ++line) {
            const qint64 start = Text.LineStart(line);
            const int count = CountIn(view.mid(start - blockStart, Text.LineEnd(line) - start));
            if (count > 0) {
                Lines.push_back({start, count});
                Total += count;
            }
        }
    }
}

int CPaneSearch::CountIn(QStringView line) const
{
    const qsizetype n = Needle.size();
    if (line.size() < n)
        return 0;
    int count = 0;
    // Going on n characters further keeps matches apart: "aa" in "aaaaa" counts at 0 and 2. An
    // empty pattern is never Searching, so n is not 0 here; with 0 the loop would not move on.
    // MatchesIn has to step the same way, or places and counts would disagree.
    for (qsizetype at = Matcher.indexIn(line, 0); at >= 0; at = Matcher.indexIn(line, at + n))
        ++count;
    return count;
}

void CPaneSearch::MatchesIn(QStringView text, std::vector<qsizetype>& starts) const
{
    starts.clear();
    const qsizetype n = Needle.size();
    if (!IsActive() || text.size() < n)
        return;
    QString folded;
    const QStringView line = Searched(text, folded);
    for (qsizetype at = Matcher.indexIn(line, 0); at >= 0; at = Matcher.indexIn(line, at + n))
        starts.push_back(at);
}

void CPaneSearch::MatchesOfLine(qint64 lineStart, std::vector<qsizetype>& starts) const
{
    MatchesIn(Text.LineText(Text.LineOf(lineStart)), starts);
}

qint64 CPaneSearch::Next(qint64 offset) const
{
    // This is the first listed line that starts after offset, so the one before it is the only
    // listed line that can hold offset.
    auto after = std::upper_bound(Lines.begin(), Lines.end(), offset,
                                  [](qint64 at, const LineMatches& line) { return at < line.LineStart; });
    std::vector<qsizetype> starts;
    if (after != Lines.begin()) {
        const qint64 lineStart = std::prev(after)->LineStart;
        MatchesOfLine(lineStart, starts);
        for (qsizetype start : starts) {
            if (lineStart + start > offset)
                return lineStart + start;
        }
    }
    if (after == Lines.end())
        return -1;
    MatchesOfLine(after->LineStart, starts);
    return starts.empty() ? -1 : after->LineStart + starts.front();
}

qint64 CPaneSearch::Previous(qint64 offset) const
{
    auto after = std::upper_bound(Lines.begin(), Lines.end(), offset,
                                  [](qint64 at, const LineMatches& line) { return at < line.LineStart; });
    std::vector<qsizetype> starts;
    // Two lines are enough: the one around offset may have matches only from offset on, but the
    // listed line before it ends before offset.
    for (int tries = 0; tries < 2 && after != Lines.begin(); ++tries) {
        --after;
        MatchesOfLine(after->LineStart, starts);
        for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
            if (after->LineStart + *start < offset)
                return after->LineStart + *start;
        }
    }
    return -1;
}

qint64 CPaneSearch::IndexOf(qint64 offset) const
{
    auto after = std::upper_bound(Lines.begin(), Lines.end(), offset,
                                  [](qint64 at, const LineMatches& line) { return at < line.LineStart; });
    if (after == Lines.begin())
        return -1;
    const auto line = std::prev(after);
    std::vector<qsizetype> starts;
    MatchesOfLine(line->LineStart, starts);
    // Only the exact start of a match is found; an offset inside one gives -1.
    const auto match = std::find(starts.begin(), starts.end(), offset - line->LineStart);
    if (match == starts.end())
        return -1;
    // Adds up the lines before: after lines with 2 and 3 matches, the second match of this line
    // stands at 5 + 1 = 6.
    qint64 before = 0;
    for (auto it = Lines.begin(); it != line; ++it)
        before += it->Count;
    return before + (match - starts.begin());
}
