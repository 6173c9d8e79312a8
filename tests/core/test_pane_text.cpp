#include "view/CPaneText.h"
#include "view/CReceivedTextConverter.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <random>

namespace
{

void Append(CPaneText& text, const QString& shown)
{
    text.Append(reinterpret_cast<const char16_t*>(shown.utf16()), shown.size());
}

// Received bytes stored and shown as the pane does.
void Receive(CPaneText& text, CReceivedTextConverter& converter, const QByteArray& bytes)
{
    const qint64 first = text.Bytes().End();
    text.Bytes().Append(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), 0, false);
    ShownOutput shown;
    converter.Convert(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), first, 0, shown);
    text.Append(shown);
}

QStringList Lines(const CPaneText& text)
{
    QStringList lines;
    for (qsizetype line = 0; line < text.LineCount(); ++line)
        lines << text.LineText(line);
    return lines;
}

// Cells of a line, a tab reaching the next multiple of eight.
int Cells(const QString& line)
{
    int cells = 0;
    for (const QChar c : line)
        cells += c == u'\t' ? 8 - cells % 8 : 1;
    return cells;
}

}  // namespace

TEST(PaneText, LinesAndOffsets)
{
    CPaneText text(100, 1000);
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_TRUE(text.IsEmpty());

    Append(text, QStringLiteral("ab\ncd"));
    Append(text, QStringLiteral("e\n\nf"));
    EXPECT_EQ(Lines(text), (QStringList{"ab", "cde", "", "f"}));
    EXPECT_EQ(text.LineStart(1), 3);
    EXPECT_EQ(text.LineEnd(1), 6);
    EXPECT_EQ(text.LineOf(0), 0);
    EXPECT_EQ(text.LineOf(2), 0);  // the '\n' belongs to its line
    EXPECT_EQ(text.LineOf(3), 1);
    EXPECT_EQ(text.LineOf(7), 2);
    EXPECT_EQ(text.LineOf(text.End()), 3);
    EXPECT_EQ(text.Text(1, 4), QStringLiteral("b\nc"));
    EXPECT_EQ(text.Text(-5, 100), QStringLiteral("ab\ncde\n\nf"));
}

TEST(PaneText, TrimsWholeLinesByCountAndByCharacters)
{
    // Three complete lines are kept besides the line in progress.
    CPaneText byLines(3, 1000);
    Append(byLines, QStringLiteral("a\nbb\nccc\ndddd\ne"));
    EXPECT_EQ(Lines(byLines), (QStringList{"bb", "ccc", "dddd", "e"}));
    EXPECT_EQ(byLines.First(), 2);  // offsets stay those of the characters
    EXPECT_EQ(byLines.Text(0, 6), QStringLiteral("bb\nc"));

    // Whole lines go until no more than ten characters are left.
    CPaneText byCharacters(100, 10);
    Append(byCharacters, QStringLiteral("1111\n"));
    Append(byCharacters, QStringLiteral("2222\n"));
    const QString more = QStringLiteral("33\n44");
    const CPaneText::Trimmed trimmed =
        byCharacters.Append(reinterpret_cast<const char16_t*>(more.utf16()), more.size());
    EXPECT_EQ(trimmed.Lines, 1);
    EXPECT_EQ(trimmed.Characters, 5);
    EXPECT_EQ(Lines(byCharacters), (QStringList{"2222", "33", "44"}));
    EXPECT_LE(byCharacters.Size(), 10);

    // Lowering the limits trims at once.
    const CPaneText::Trimmed lowered = byCharacters.SetLimits(1, 10);
    EXPECT_EQ(lowered.Lines, 1);
    EXPECT_EQ(Lines(byCharacters), (QStringList{"33", "44"}));
}

// Each line knows where it starts in the bytes; dropping a line drops its
// bytes, and the bytes count towards the memory limit at half a character
// each.
TEST(PaneText, BytesGoWithTheirLines)
{
    CPaneText text(3, 1000);
    CReceivedTextConverter converter;
    Receive(text, converter, "one\r\ntwo\r\nthree\r\nfour\r\nfi");
    Receive(text, converter, "ve");
    EXPECT_EQ(Lines(text), (QStringList{"two", "three", "four", "five"}));
    // "two" starts at the LF that still ends "one"; the bytes of "one" stay
    // while memory allows.
    EXPECT_EQ(text.Bytes().First(), 0);
    EXPECT_EQ(text.Bytes().End(), 27);
    EXPECT_EQ(text.LineFirstByte(0), 4);
    EXPECT_EQ(text.LineFirstByte(1), 9);  // after the CR: its LF still ends "two"
    EXPECT_EQ(text.LineRestartState(1), LineEndState::Cr);
    EXPECT_EQ(text.LineShownByte(1), 10);
    EXPECT_EQ(text.LineOfByte(9), 1);
    EXPECT_EQ(text.LineOfByte(26), 3);

    // Thirty characters' worth: 2 a character, 1 a byte, and the arrival
    // mark.
    CPaneText small(100, 30);
    Receive(small, converter, "aaaa\nbbbb\ncccc\ndd");
    EXPECT_LE(2 * small.Size() + small.Bytes().Cost(), 60);
    EXPECT_EQ(Lines(small), (QStringList{"bbbb", "cccc", "dd"}));

    // Lines dropped for their number keep their bytes while memory allows;
    // the memory limit drops them first.
    CPaneText kept(1, 20);
    Receive(kept, converter, "ab\ncd\nef\ngh");
    EXPECT_EQ(Lines(kept), (QStringList{"ef", "gh"}));
    EXPECT_EQ(kept.Bytes().First(), 5);
    Receive(kept, converter, "\nij");
    EXPECT_EQ(Lines(kept), (QStringList{"gh", "ij"}));
    EXPECT_LE(2 * kept.Size() + kept.Bytes().Cost(), 40);
    EXPECT_EQ(kept.Bytes().First(), 8);
    EXPECT_EQ(kept.LineFirstByte(0), 9);

    // The newest lines' start, found in the bytes.
    const CPaneBytes& bytes = text.Bytes();
    EXPECT_EQ(bytes.StartOfLines(bytes.End(), 1, 100).Offset, 23);
    EXPECT_FALSE(bytes.StartOfLines(bytes.End(), 1, 100).AfterCr);
    EXPECT_EQ(bytes.StartOfLines(bytes.End(), 2, 100).Offset, 17);
    EXPECT_EQ(bytes.StartOfLines(bytes.End(), 9, 100).Offset, 0);
    EXPECT_EQ(bytes.StartOfLines(bytes.End(), 9, 3).Offset, 24);
    EXPECT_EQ(bytes.StartOfLines(20, 1, 100).Offset, 17);

    // Clearing the text keeps the bytes.
    text.ClearText(16, LineEndState::None);
    EXPECT_EQ(text.Bytes().First(), 0);
    EXPECT_EQ(text.LineFirstByte(0), 16);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(PaneText, ClearKeepsCountingOffsets)
{
    CPaneText text(100, 1000);
    Append(text, QStringLiteral("abc\nde"));
    text.Clear();
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_EQ(text.First(), 6);
    EXPECT_EQ(text.LongestLine(), 0);
    Append(text, QStringLiteral("x\ny"));
    EXPECT_EQ(Lines(text), (QStringList{"x", "y"}));
    EXPECT_EQ(text.LineStart(1), 8);
}

TEST(PaneText, LongestLine)
{
    struct Case
    {
        int MaxLines;
        QStringList Appends;
        int Longest;
    };
    const Case cases[] = {
        {10, {"abc\nabcdef\nab"}, 6},
        {10, {"abc\nab", "cdefgh"}, 8},  // the line in progress counts
        {10, {"\tx\n"}, 9},              // a tab reaches the next stop
        {10, {"abcdefg\t\n"}, 8},
        {10, {"abcdefgh\t\n"}, 16},
        {2, {"abcdefgh\nabcd\nab\nabc\n"}, 3},  // the widest lines were trimmed
        {2, {"abcdefgh\nab\nabcd\nabc\n"}, 4},
        {3, {"aaaa\nbb\nbb\ncc\n"}, 2},
        {10, {"中文a\nabcd\n"}, 5},           // wide characters take two cells
        {10, {"\U0001F600\U00020000\n"}, 4},  // and so does a surrogate pair
        {10, {"中\tx\n"}, 9},
        {10, {"\u00E9\uFFFD\u00AD\n"}, 3},
    };
    for (const Case& c : cases) {
        CPaneText text(c.MaxLines, 1000);
        for (const QString& piece : c.Appends)
            Append(text, piece);
        EXPECT_EQ(text.LongestLine(), c.Longest) << c.Appends.join(u'|').toStdString();
    }
}

// Random appends against a plain list of lines: text, offsets and the
// widest line agree after every append, across chunk boundaries and trims.
TEST(PaneText, AgreesWithAListOfLines)
{
    std::mt19937 random(12345);
    for (const auto& [maxLines, maxCharacters] :
         {std::pair{50, qint64(100000)}, std::pair{100000, qint64(3000)}, std::pair{7, qint64(200000)}}) {
        CPaneText text(maxLines, maxCharacters);
        QStringList model{QString()};
        qint64 first = 0;
        qint64 end = 0;
        for (int round = 0; round < 400; ++round) {
            QString piece;
            const int length = std::uniform_int_distribution(0, round % 50 == 0 ? 70000 : 300)(random);
            for (int i = 0; i < length; ++i) {
                const int kind = std::uniform_int_distribution(0, 40)(random);
                piece += kind == 0 ? QChar(u'\n') : kind == 1 ? QChar(u'\t') : QChar(u'a' + kind % 26);
            }
            Append(text, piece);
            end += piece.size();

            const QStringList parts = piece.split(u'\n');
            model.last() += parts.first();
            model += parts.mid(1);
            const auto size = [&] {
                qint64 n = 0;
                for (const QString& line : std::as_const(model))
                    n += line.size() + 1;
                return n - 1;
            };
            while (model.size() > maxLines + 1 || (model.size() > 1 && size() > maxCharacters)) {
                first += model.first().size() + 1;
                model.removeFirst();
            }

            ASSERT_EQ(text.First(), first);
            ASSERT_EQ(text.End(), end);
            ASSERT_EQ(text.LineCount(), model.size());
            ASSERT_EQ(text.Text(first, end), model.join(u'\n'));
            int longest = 0;
            for (const QString& line : std::as_const(model))
                longest = std::max(longest, Cells(line));
            ASSERT_EQ(text.LongestLine(), longest);
            const qsizetype line = std::uniform_int_distribution<qsizetype>(0, model.size() - 1)(random);
            ASSERT_EQ(text.LineText(line), model[line]);
            ASSERT_EQ(text.LineOf(text.LineStart(line)), line);
            ASSERT_EQ(text.LineOf(text.LineEnd(line)), line);
        }
    }
}
