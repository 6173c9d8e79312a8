#pragma once

#include "plot/PlotSettings.h"

#include <QDomNode>

class CXmlWrapper;

// The live plot's settings in config.xml: a "Plot" element after the
// others, holding one "Item" whose attributes are XAxis ("Index" or
// "Time"), AutoScale, YMin, YMax, History and Geometry (base64). The element
// is written only while some setting differs from its default, and each
// attribute only while its own does, so the files of users who never open
// the plot stay as they were; older readers pass the element over.

// Reads the settings from the document's root; what is missing or cannot
// be read keeps its default, and the result is normalized.
PlotSettings LoadPlotSettings(const CXmlWrapper& document, const QDomNode& root);
void SavePlotSettings(CXmlWrapper& document, QDomNode root, const PlotSettings& settings);
