#include "view/CPaneText.h"
#include "view/CShownTextConverter.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace
{

// Converts received bytes (one character each, below 256) from byte first
// on.
QString Convert(CShownTextConverter& converter, const QString& bytes, ShownOutput& out, qint64 first = 0,
                const char16_t* stamp = nullptr)
{
    QByteArray raw = bytes.toLatin1();
    converter.Convert(reinterpret_cast<const uchar*>(raw.constData()), raw.size(),
                      {first, first + raw.size(), true, stamp}, out);
    return out.Text;
}

QString Convert(CShownTextConverter& converter, const QString& bytes)
{
    ShownOutput out;
    return Convert(converter, bytes, out);
}

int Cells(QStringView line)
{
    int cells = 0;
    for (const QChar c : line)
        cells += CPaneText::Advance(cells, c.unicode());
    return cells;
}

const QString SampleTexts[] = {
    u"a\r\nb\r\r\nc\rd\ne\r\r\n\n\nf\r\r\rg"_s,
    QString::fromUtf16(u"\0\x01\x1f\x7f\x80\x9f\xa0\xff\t\r\r", 11),
    QString(1020, u'x') + QString::fromUtf16(u"y\x01z\x85w\r\n", 7) + QString(2050, u'q'),
    u"\r\n\n\r\r\n\r\r\r\n\n\t\tab\t\r"_s,
};

}  // namespace

// However the received text is split between calls, the shown text and
// its line ends are the same: the CR and LF reading and the line length
// carry over.
TEST(ShownTextConverter, SplitAnywhereShowsTheSame)
{
    for (const QString& text : SampleTexts) {
        CShownTextConverter whole;
        ShownOutput expected;
        Convert(whole, text, expected);
        for (qsizetype split = 0; split <= text.size(); ++split) {
            CShownTextConverter parts;
            ShownOutput shown;
            Convert(parts, text.left(split), shown);
            Convert(parts, text.mid(split), shown, split);
            ASSERT_EQ(shown.Text, expected.Text) << "split at " << split;
            ASSERT_EQ(shown.Lines.size(), expected.Lines.size());
            for (size_t i = 0; i < shown.Lines.size(); ++i) {
                EXPECT_EQ(shown.Lines[i].End, expected.Lines[i].End);
                EXPECT_EQ(shown.Lines[i].NextByte, expected.Lines[i].NextByte);
            }
            EXPECT_EQ(shown.LastLineCells, expected.LastLineCells);
        }
    }
}

// Each line end tells where the next line starts in the bytes and how the
// line ends read there: converting again from there shows what followed,
// and the line's cells are those of its text.
TEST(ShownTextConverter, ConvertingAgainFromALineStartShowsTheSame)
{
    for (const QString& text : SampleTexts) {
        CShownTextConverter converter;
        ShownOutput whole;
        Convert(converter, text, whole);
        qsizetype lineStart = 0;
        for (const ShownLine& line : whole.Lines) {
            ASSERT_EQ(whole.Text[line.End], u'\n');
            EXPECT_EQ(line.Cells, Cells(QStringView(whole.Text).mid(lineStart, line.End - lineStart)));
            lineStart = line.End + 1;

            CShownTextConverter again;
            again.Reset(line.NextState);
            ShownOutput rest;
            Convert(again, text.mid(line.NextByte), rest, line.NextByte);
            EXPECT_EQ(rest.Text, whole.Text.mid(line.End + 1))
                << "from byte " << line.NextByte << " of " << text.left(40).toStdString();
        }
        EXPECT_EQ(whole.LastLineCells, Cells(QStringView(whole.Text).mid(lineStart)));
    }
}

TEST(ShownTextConverter, LongLinesContinueWithoutSplittingACode)
{
    struct Case
    {
        QString Text;
        QString Shown;
    };
    const int max = CShownTextConverter::MaxLineLength;
    const Case cases[] = {
        {QString(max, u'x'), QString(max, u'x')},
        {QString(max + 1, u'x'), QString(max, u'x') + u'\n' + u'x'},
        {QString(max - 1, u'x') + QChar(0x01), QString(max - 1, u'x') + u'\n' + "^A"},
        {QString(max - 3, u'x') + QChar(0x85), QString(max - 3, u'x') + u'\n' + "<85>"},
        {QString(max - 4, u'x') + QChar(0x85), QString(max - 4, u'x') + "<85>"},
        {QString(3 * max, u'x'), QString(max, u'x') + u'\n' + QString(max, u'x') + u'\n' + QString(max, u'x')},
    };
    for (const Case& c : cases) {
        CShownTextConverter converter;
        EXPECT_EQ(Convert(converter, c.Text), c.Shown);
    }
}

// Decoded text: wide characters take two cells, a surrogate pair is never
// split, and a line end cut inside the text is placed at its first byte.
TEST(ShownTextConverter, DecodedTextKeepsPairsTogether)
{
    const int max = CShownTextConverter::MaxLineLength;
    const QString text = QString(max - 1, u'x') + u"\U0001F600中"_s;
    CShownTextConverter converter;
    ShownOutput out;
    converter.Convert(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), {100, 200, false}, out);
    EXPECT_EQ(out.Text, QString(max - 1, u'x') + u"\n\U0001F600中"_s);
    ASSERT_EQ(out.Lines.size(), 1U);
    EXPECT_EQ(out.Lines[0].NextByte, 100);
    EXPECT_EQ(out.LastLineCells, 4);
}

// Decoded text mixes characters of every kind: each shows in its cells,
// one-cell characters above U+00FF as themselves and counted against the
// line's length like a byte's character.
TEST(ShownTextConverter, DecodedTextShowsEachKindInItsCells)
{
    const int max = CShownTextConverter::MaxLineLength;
    struct Case
    {
        QString Text;
        QString Shown;
        int LastLineCells;
    };
    const Case cases[] = {
        {u"\u03B1\u00E9\x01\uFFFD\u4E2D\u0085\t\u0416x"_s, u"\u03B1\u00E9^A\uFFFD\u4E2D<85>\t\u0416x"_s, 18},
        {u"\uFFFD\r\n\u05D0\u4E2D\r\u0627"_s, u"\uFFFD\n\u05D0\u4E2D\n\u0627"_s, 1},
        {QString(max - 1, u'x') + u"\u03B1\u03B2"_s, QString(max - 1, u'x') + u"\u03B1\n\u03B2"_s, 1},
        {QString(max - 1, u'x') + u"\u4E2D\uFFFD"_s, QString(max - 1, u'x') + u"\u4E2D\n\uFFFD"_s, 1},
    };
    for (const Case& c : cases) {
        CShownTextConverter converter;
        ShownOutput out;
        converter.Convert(reinterpret_cast<const char16_t*>(c.Text.utf16()), c.Text.size(), {0, c.Text.size(), false},
                          out);
        EXPECT_EQ(out.Text, c.Shown);
        EXPECT_EQ(out.LastLineCells, c.LastLineCells) << c.Shown.toStdString();
        EXPECT_EQ(out.LastLineCells, Cells(QStringView(out.Text).mid(out.Text.lastIndexOf(u'\n') + 1)));
    }
}

// Every line, empty ones too, starts with the stamp of the text its first
// shown character came in.
TEST(ShownTextConverter, StampsStartEveryLine)
{
    const char16_t first[] = u"[00:00:01.000] ";
    const char16_t second[] = u"[00:00:02.000] ";
    CShownTextConverter converter;
    converter.SetStamps(true);
    ShownOutput out;
    Convert(converter, u"a\r"_s, out, 0, first);
    Convert(converter, u"\n\r\nb\t"_s, out, 2, second);
    EXPECT_EQ(out.Text, u"[00:00:01.000] a\n[00:00:02.000] \n[00:00:02.000] b\t"_s);
    EXPECT_EQ(out.Lines[0].Cells, 16);
    EXPECT_EQ(out.LastLineCells, 24);
}

TEST(ShownTextConverter, ResetForgetsAWaitingCrAndTheLineLength)
{
    CShownTextConverter converter;
    Convert(converter, QString(1000, u'x') + QStringLiteral("\r\r"));
    converter.Reset();
    // No line end for the waiting CR, and a whole line's room again.
    EXPECT_EQ(Convert(converter, QStringLiteral("\n") + QString(30, u'y')), u'\n' + QString(30, u'y'));
}
