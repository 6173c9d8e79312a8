/*
 * Reads and writes the plot settings as attributes of one Item inside a Plot element. Loading
 * starts from default settings and replaces what it can read; saving writes only what differs from
 * those defaults. Both pass the settings through Normalized, so the two sides compare and return
 * values in the same form.
 */
#include "config/PlotConfig.h"

#include "config/CXmlWrapper.h"
#include "config/SharedText.h"
#include "config/TextCompare.h"
#include "plot/CPlotLineParser.h"

#include <charconv>

namespace
{
const QString PlotName = QStringLiteral("Plot");
const QString ItemName = QStringLiteral("Item");
const QString IdName = QStringLiteral("ID");
const QString XAxisName = QStringLiteral("XAxis");
const QString AutoScaleName = QStringLiteral("AutoScale");
const QString YMinName = QStringLiteral("YMin");
const QString YMaxName = QStringLiteral("YMax");
const QString HistoryName = QStringLiteral("History");
const QString GeometryName = QStringLiteral("Geometry");
const QString TimeAxis = QStringLiteral("Time");
const QString IndexAxis = QStringLiteral("Index");

// A number as the plot's parser reads it (no locale, no nan or inf).
bool ReadNumber(const QString& text, double& value)
{
    return CPlotLineParser::ParseNumber(text.trimmed().toStdString(), value);
}

QString NumberText(double value)
{
    // to_chars writes the shortest text that reads back as the same double, at most 24 characters,
    // and no terminating zero, hence the explicit length below.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, result.ptr - text);
}
}  // namespace

PlotSettings LoadPlotSettings(const CXmlWrapper& document, const QDomNode& root)
{
    PlotSettings settings;
    // Only the first child of Plot is read; an empty Plot gives a null item and so the defaults.
    const QDomNode item = document.FindChild(root, PlotName).firstChild();
    if (item.isNull())
        return settings;
    // Any text other than "Time", a missing attribute included, selects Index.
    settings.XAxis = IsSameText(CXmlWrapper::GetAttribute(item, XAxisName), TimeAxis) ? PlotSettings::Axis::Time
                                                                                      : PlotSettings::Axis::Index;
    const QString autoScale = CXmlWrapper::GetAttribute(item, AutoScaleName);
    // StrToBool gives false for an empty text, so without this test a missing attribute would
    // switch scaling off instead of keeping the default.
    if (!autoScale.trimmed().isEmpty())
        settings.AutoScale = StrToBool(autoScale);
    double number = 0.0;
    if (ReadNumber(CXmlWrapper::GetAttribute(item, YMinName), number))
        settings.YMin = number;
    if (ReadNumber(CXmlWrapper::GetAttribute(item, YMaxName), number))
        settings.YMax = number;
    // The range is checked before the cast because converting a double that int cannot hold is
    // undefined. A fraction is cut off: 250.7 becomes 250.
    if (ReadNumber(CXmlWrapper::GetAttribute(item, HistoryName), number) && number >= 0 && number <= 1e9)
        settings.History = int(number);
    settings.Geometry = QByteArray::fromBase64(CXmlWrapper::GetAttribute(item, GeometryName).toLatin1());
    return settings.Normalized();
}

void SavePlotSettings(CXmlWrapper& document, QDomNode root, const PlotSettings& given)
{
    const PlotSettings settings = given.Normalized();
    const PlotSettings defaults;
    // Returning before any node is created leaves the document without a Plot element.
    if (settings == defaults)
        return;
    QDomNode plot = document.CreateNode(PlotName, CXmlWrapper::ElementNode);
    document.AppendChild(root, plot);
    QDomNode item = document.CreateNode(ItemName, CXmlWrapper::ElementNode);
    // The ID is written for the file's sake; LoadPlotSettings does not read it.
    document.SetAttribute(item, IdName, 1);
    if (settings.XAxis != defaults.XAxis)
        document.SetAttribute(item, XAxisName, settings.XAxis == PlotSettings::Axis::Time ? TimeAxis : IndexAxis);
    if (settings.AutoScale != defaults.AutoScale)
        document.SetAttribute(item, AutoScaleName, settings.AutoScale ? SharedText::True : SharedText::False);
    if (settings.YMin != defaults.YMin)
        document.SetAttribute(item, YMinName, NumberText(settings.YMin));
    if (settings.YMax != defaults.YMax)
        document.SetAttribute(item, YMaxName, NumberText(settings.YMax));
    if (settings.History != defaults.History)
        document.SetAttribute(item, HistoryName, settings.History);
    if (!settings.Geometry.isEmpty())
        document.SetAttribute(item, GeometryName, QString::fromLatin1(settings.Geometry.toBase64()));
    document.AppendChild(plot, item);
}
