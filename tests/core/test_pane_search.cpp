/*
 * Checks an incremental search over the text of a pane that grows at its end and loses its oldest
 * lines. Text goes into the pane first, then Update brings the matches up to date, and the counts,
 * positions and order are compared with a plain search of the stored lines or with fixed numbers.
 * Positions are character offsets that go on counting when lines are dropped. Further tests cover
 * refused patterns and a search that is suspended and resumed.
 */
#include "view/CPaneSearch.h"
#include "view/CPaneText.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

void Append(CPaneText& text, const QString& shown)
{
    // QString::utf16 gives ushort pointers, hence the cast; the length counts UTF-16 units, so a
    // surrogate pair adds two.
    text.Append(reinterpret_cast<const char16_t*>(shown.utf16()), shown.size());
}

// Every match the slow way: each stored line searched from its start, a
// match going on after the one before.
std::vector<qint64> NaiveMatches(const CPaneText& text, const QString& needle, Qt::CaseSensitivity sensitivity)
{
    // Matches do not overlap, as the search goes on needle.size() further: "aa" in "aaa" is found
    // at 0 only. Searching line by line also rules out a match across a line end.
    std::vector<qint64> matches;
    for (qsizetype line = 0; line < text.LineCount(); ++line) {
        const QString shown = text.LineText(line);
        for (qsizetype at = shown.indexOf(needle, 0, sensitivity); at >= 0;
             at = shown.indexOf(needle, at + needle.size(), sensitivity))
            matches.push_back(text.LineStart(line) + at);
    }
    return matches;
}

std::vector<qint64> Forward(const CPaneSearch& search, const CPaneText& text)
{
    // Next looks strictly after the given offset, so the walk starts one before the first stored
    // character, or a match right there would be missed. A negative result ends it.
    std::vector<qint64> matches;
    for (qint64 at = search.Next(text.First() - 1); at >= 0; at = search.Next(at))
        matches.push_back(at);
    return matches;
}

std::vector<qint64> Backward(const CPaneSearch& search, const CPaneText& text)
{
    // Previous looks strictly before the given offset. Each match found goes to the front, so the
    // list ends up ascending and can be compared directly with the forward one.
    std::vector<qint64> matches;
    for (qint64 at = search.Previous(text.End() + 1); at >= 0; at = search.Previous(at))
        matches.insert(matches.begin(), at);
    return matches;
}

}  // namespace

struct SearchCase
{
    const char* Needle;
    Qt::CaseSensitivity Sensitivity;
};

// Googletest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of SearchCase.
void PrintTo(const SearchCase& search, std::ostream* out)
{
    *out << '"' << search.Needle << (search.Sensitivity == Qt::CaseSensitive ? "\" case" : "\" any case");
}

class PaneSearchAgrees : public testing::TestWithParam<SearchCase>
{};

// Text streams in, in pieces that cut lines and matches anywhere, while the
// oldest lines are dropped by count and by characters: after every update
// the matches are those a search of the whole stored text finds, in order,
// each numbered by its place.
TEST_P(PaneSearchAgrees, WithASearchOfTheWholeText)
{
    const QString needle = QString::fromUtf8(GetParam().Needle);
    const Qt::CaseSensitivity sensitivity = GetParam().Sensitivity;
    CPaneText text(40, 900);
    CPaneSearch search(text);
    search.SetPattern(needle, sensitivity);
    ASSERT_TRUE(search.IsActive());

    std::mt19937 random(7);
    // The line end stands twice among eight characters, so about a quarter of the text is line
    // ends and the limit of 40 lines is soon reached.
    const QString alphabet = QStringLiteral("abAB\t\n\n");
    for (int round = 0; round < 400; ++round) {
        QString piece;
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i)
            piece += alphabet[qsizetype(random() % alphabet.size())];
        Append(text, piece);
        // Clears in rounds 96, 193, 290 and 387, after the append and before Update, so the search
        // meets new text and its removal in one step.
        if (round % 97 == 96)
            text.Clear();
        search.Update();

        const std::vector<qint64> expected = NaiveMatches(text, needle, sensitivity);
        ASSERT_EQ(search.Count(), qint64(expected.size())) << "round " << round;
        ASSERT_EQ(Forward(search, text), expected) << "round " << round;
        ASSERT_EQ(Backward(search, text), expected) << "round " << round;
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(search.IndexOf(expected[i]), qint64(i));
        // Tries the first offset that starts no match and stops there; one such check a round is
        // enough.
        for (qint64 at = text.First(); at < text.End(); ++at) {
            if (std::find(expected.begin(), expected.end(), at) == expected.end()) {
                ASSERT_EQ(search.IndexOf(at), -1);
                break;
            }
        }
    }
}

// "aa" and "abab" can overlap themselves, so a search resumed at the wrong place would pair the
// characters differently from the plain one.
INSTANTIATE_TEST_SUITE_P(Patterns, PaneSearchAgrees,
                         testing::Values(SearchCase{"ab", Qt::CaseSensitive}, SearchCase{"ab", Qt::CaseInsensitive},
                                         SearchCase{"aa", Qt::CaseSensitive}, SearchCase{"A", Qt::CaseInsensitive},
                                         SearchCase{"b\ta", Qt::CaseInsensitive},
                                         SearchCase{"abab", Qt::CaseSensitive}));

TEST(PaneSearch, AMatchCutBetweenAppendsIsFoundOnce)
{
    CPaneText text(100, 10000);
    CPaneSearch search(text);
    search.SetPattern(QStringLiteral("OK"), Qt::CaseSensitive);
    // Offsets: A 0, T 1, line end 2, O 3. The K at 4 completes the first match, and the O of the
    // later " OK" is at 6.
    Append(text, QStringLiteral("AT\nO"));
    search.Update();
    EXPECT_EQ(search.Count(), 0);
    Append(text, QStringLiteral("K"));
    search.Update();
    // An Update without new text must not count the match again.
    search.Update();
    EXPECT_EQ(search.Count(), 1);
    Append(text, QStringLiteral(" OK\n"));
    search.Update();
    EXPECT_EQ(search.Count(), 2);
    EXPECT_EQ(search.Next(-1), 3);
    EXPECT_EQ(search.Next(3), 6);
    EXPECT_EQ(search.Next(6), -1);
    EXPECT_EQ(search.Previous(3), -1);
}

// Matches of lines that are dropped are gone, the others stay found; a
// cleared pane has none until text comes again.
TEST(PaneSearch, MatchesOfDroppedLinesGo)
{
    CPaneText text(3, 10000);
    CPaneSearch search(text);
    search.SetPattern(QStringLiteral("hit"), Qt::CaseInsensitive);
    for (int i = 0; i < 10; ++i)
        Append(text, QStringLiteral("%1 hit HIT\n").arg(i));
    search.Update();
    EXPECT_EQ(search.Count(), 6);
    EXPECT_EQ(text.LineText(0), QStringLiteral("7 hit HIT"));
    EXPECT_EQ(search.Next(-1), text.First() + 2);
    EXPECT_EQ(search.IndexOf(text.First() + 6), 1);

    text.Clear();
    search.Update();
    EXPECT_EQ(search.Count(), 0);
    EXPECT_EQ(search.Next(-1), -1);
    // The pattern outlives the clearing, so new text is searched without setting it again.
    Append(text, QStringLiteral("hit"));
    search.Update();
    EXPECT_EQ(search.Count(), 1);
    EXPECT_EQ(search.Next(-1), text.First());
}

// Count is what SetPattern finds by itself, before more text is appended.
struct PatternCase
{
    QString Needle;
    CPaneSearch::Status Status;
    qint64 Count;
};

class PaneSearchPatterns : public testing::TestWithParam<PatternCase>
{};

// Empty and unusual texts: nothing to find, refused, or found as shown.
TEST_P(PaneSearchPatterns, AreFoundOrRefused)
{
    CPaneText text(100, 100000);
    // The text is there before the search, so SetPattern has to go through it without an Update.
    // The 2000 letters stand on a line without an end.
    Append(text, QString::fromUtf16(u"a\tb ^[ \u00c4rger \u00e4 \U0001F600 x\n") + QString(2000, u'y'));
    CPaneSearch search(text);
    search.SetPattern(GetParam().Needle, Qt::CaseInsensitive);
    EXPECT_EQ(search.GetStatus(), GetParam().Status);
    EXPECT_EQ(search.Count(), GetParam().Count);
    Append(text, QStringLiteral("more \t text\n"));
    search.Update();
    // A refused or empty pattern must stay without matches when text comes later.
    if (GetParam().Status != CPaneSearch::Status::Searching) {
        EXPECT_EQ(search.Count(), 0);
    }
}

// A tab is searched for, while other control characters are refused. Ignoring case, the umlaut is
// found in both its forms. 1000 letters fit twice into the run of 2000 without overlapping, and
// 10000 do not fit at all.
INSTANTIATE_TEST_SUITE_P(
    Texts, PaneSearchPatterns,
    testing::Values(PatternCase{QString(), CPaneSearch::Status::Off, 0},
                    PatternCase{QStringLiteral("\t"), CPaneSearch::Status::Searching, 1},
                    PatternCase{QStringLiteral("^["), CPaneSearch::Status::Searching, 1},
                    PatternCase{QStringLiteral("\x1b"), CPaneSearch::Status::ControlCharacter, 0},
                    PatternCase{QStringLiteral("a\nb"), CPaneSearch::Status::ControlCharacter, 0},
                    PatternCase{QString::fromUtf16(u"\u0085"), CPaneSearch::Status::ControlCharacter, 0},
                    PatternCase{QString::fromUtf16(u"\u00e4"), CPaneSearch::Status::Searching, 2},
                    PatternCase{QString::fromUtf16(u"\U0001F600"), CPaneSearch::Status::Searching, 1},
                    PatternCase{QString(10000, u'y'), CPaneSearch::Status::Searching, 0},
                    PatternCase{QString(1000, u'y'), CPaneSearch::Status::Searching, 2}));

TEST(PaneSearch, SuspendedSearchCostsNothingAndResumes)
{
    CPaneText text(100, 10000);
    CPaneSearch search(text);
    search.SetPattern(QStringLiteral("x"), Qt::CaseSensitive);
    search.Suspend();
    Append(text, QStringLiteral("x x x\n"));
    // While suspended, Update passes the new text by and the count stays 0.
    search.Update();
    EXPECT_FALSE(search.IsActive());
    EXPECT_EQ(search.Count(), 0);
    // Resume itself catches up on the text that came meanwhile; no Update follows before the three
    // matches are expected.
    search.Resume();
    EXPECT_EQ(search.Pattern(), QStringLiteral("x"));
    EXPECT_EQ(search.Count(), 3);
}
