#include "view/CShownTextConverter.h"

#include <gtest/gtest.h>

#include <QString>

namespace
{

QString Convert(CShownTextConverter& converter, const QString& text)
{
    QString out;
    converter.Convert(text, out);
    return out;
}

}  // namespace

// However the received text is split between calls, the shown text is the
// same: the CR and LF reading and the line length carry over.
TEST(ShownTextConverter, SplitAnywhereShowsTheSame)
{
    const QString texts[] = {
        QStringLiteral("a\r\nb\r\r\nc\rd\ne\r\r\n\n\nf\r\r\rg"),
        QString::fromUtf16(u"\0\x01\x1f\x7f\x80\x9f\xa0\xff\t\r\r", 11),
        QString(1020, u'x') + QString::fromUtf16(u"y\x01z\x85w\r\n", 7) + QString(2050, u'q'),
    };
    for (const QString& text : texts) {
        CShownTextConverter whole;
        const QString expected = Convert(whole, text);
        for (qsizetype split = 0; split <= text.size(); ++split) {
            CShownTextConverter parts;
            QString shown = Convert(parts, text.left(split));
            shown += Convert(parts, text.mid(split));
            ASSERT_EQ(shown, expected) << "split at " << split;
        }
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

TEST(ShownTextConverter, ResetForgetsAWaitingCrAndTheLineLength)
{
    CShownTextConverter converter;
    Convert(converter, QString(1000, u'x') + QStringLiteral("\r\r"));
    converter.Reset();
    // No line end for the waiting CR, and a whole line's room again.
    EXPECT_EQ(Convert(converter, QStringLiteral("\n") + QString(30, u'y')), u'\n' + QString(30, u'y'));
}
