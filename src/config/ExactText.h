#pragma once

#include <QDomNode>
#include <QString>

class CXmlWrapper;

// A text kept in an attribute of config.xml as it is, also where XML 1.0
// cannot hold all of its characters (a control character, a lone
// surrogate): the attribute keeps what XML can hold, for older readers and
// for editing by hand, and a second attribute, written only then, holds the
// exact text as four hex digits per UTF-16 unit.

// Sets name to text on item, and exactName when the text needs it.
void SetExactAttribute(CXmlWrapper& doc, QDomNode item, const QString& name, const QString& exactName,
                       const QString& text);
// The text set by SetExactAttribute. The exact form wins when it is well
// formed and still agrees with name; a name attribute edited by hand since
// wins over a stale one.
QString GetExactAttribute(const QDomNode& item, const QString& name, const QString& exactName);
