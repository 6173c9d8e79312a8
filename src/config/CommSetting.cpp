/*
 * Turns the texts of a serial setting into the numbers a port takes, and supplies the lists those
 * texts are chosen from. Baud rate, data bits, parity and stop bits are looked up with Find, and
 * the position found gives the number, so list order matters. A baud rate off its list is also
 * read as plain digits. Flow control has two sets of texts: the stored names, which can be read
 * back, and the shown ones, which are display only.
 */
#include "config/CommSetting.h"

#include "config/TextCompare.h"
#include "serial/CommParams.h"

#include <QCoreApplication>
#include <array>

namespace
{

// The index of the first listed text that matches, or -1.
qsizetype Find(const QStringList& list, const QString& text)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (IsSameText(list[i], text))
            return i;
    }
    return -1;
}

// BaudRateList is built from this array in the same order, so a position found there is also valid
// here.
constexpr std::array<std::uint32_t, 15> BaudRates = {
    110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000,
};

}  // namespace

const QStringList& BaudRateList()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const QStringList list = [] {
        QStringList texts;
        for (std::uint32_t rate : BaudRates)
            texts.append(QString::number(rate));
        return texts;
    }();
    return list;
}

const QStringList& DataBitsList()
{
    // StrToDataBits adds the position to 5, so the entries must stay consecutive and start at 5.
    static const QStringList list = {
        QStringLiteral("5"),
        QStringLiteral("6"),
        QStringLiteral("7"),
        QStringLiteral("8"),
    };
    return list;
}

const QStringList& ParityList()
{
    // The position is the parity number: None 0, Odd 1, Even 2, Mark 3, Space 4.
    static const QStringList list = {
        QStringLiteral("None"), QStringLiteral("Odd"),   QStringLiteral("Even"),
        QStringLiteral("Mark"), QStringLiteral("Space"),
    };
    return list;
}

const QStringList& StopBitsList()
{
    // The position is the returned code, not the count of bits: "1" gives 0, "1.5" gives 1, "2"
    // gives 2.
    static const QStringList list = {
        QStringLiteral("1"),
        QStringLiteral("1.5"),
        QStringLiteral("2"),
    };
    return list;
}

std::uint32_t StrToBaudRate(const QString& text)
{
    if (const qsizetype i = Find(BaudRateList(), text); i >= 0)
        return BaudRates[std::size_t(i)];
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return 0;
    std::uint64_t rate = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        rate = rate * 10 + (c.unicode() - u'0');
        // Checking after each digit ends the loop at the first excess, so a long run of digits
        // cannot overflow rate.
        if (rate > CommParams::MaxBaudRate)
            return 0;
    }
    return std::uint32_t(rate);
}

QString BaudRateProblem(const QString& text)
{
    if (StrToBaudRate(text) != 0)
        return {};
    if (text.trimmed().isEmpty())
        return QCoreApplication::translate("CommSetting", "未填写波特率");
    return QCoreApplication::translate("CommSetting", "波特率“%1”不是 1 到 %2 之间的整数")
        .arg(text.trimmed())
        .arg(CommParams::MaxBaudRate);
}

QString FlowControlName(FlowControl flow)
{
    switch (flow) {
    case FlowControl::None:
        return QStringLiteral("None");
    case FlowControl::RtsCts:
        return QStringLiteral("RtsCts");
    case FlowControl::XonXoff:
        return QStringLiteral("XonXoff");
    case FlowControl::Untouched:
        break;
    }
    return {};
}

QString FlowControlText(FlowControl flow)
{
    switch (flow) {
    case FlowControl::None:
        return QCoreApplication::translate("CommSetting", "无");
    case FlowControl::RtsCts:
        return QStringLiteral("RTS/CTS");
    case FlowControl::XonXoff:
        return QStringLiteral("XON/XOFF");
    case FlowControl::Untouched:
        break;
    }
    return {};
}

QStringList FlowControlList()
{
    return {FlowControlText(FlowControl::None), FlowControlText(FlowControl::RtsCts),
            FlowControlText(FlowControl::XonXoff)};
}

FlowControl StrToFlowControl(const QString& text)
{
    // Untouched is not tried, having no name; it is the answer when nothing matches.
    for (const FlowControl flow : {FlowControl::None, FlowControl::RtsCts, FlowControl::XonXoff}) {
        if (IsSameText(FlowControlName(flow), text))
            return flow;
    }
    return FlowControl::Untouched;
}

std::uint8_t StrToDataBits(const QString& text)
{
    const qsizetype i = Find(DataBitsList(), text);
    // "7" is at position 2 and gives 5 + 2 = 7; an unlisted text gives 8.
    return i < 0 ? 8 : std::uint8_t(5 + i);
}

std::uint8_t StrToParity(const QString& text)
{
    const qsizetype i = Find(ParityList(), text);
    return i < 0 ? 0 : std::uint8_t(i);
}

std::uint8_t StrToStopBits(const QString& text)
{
    const qsizetype i = Find(StopBitsList(), text);
    // An unlisted text gets the same code as "1".
    return i < 0 ? 0 : std::uint8_t(i);
}
