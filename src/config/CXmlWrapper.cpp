#include "config/CXmlWrapper.h"

#include <QDomElement>
#include <QFile>
#include <QSaveFile>

namespace {

const QString DeclarationTarget = QStringLiteral("xml");
const QString DeclarationData = QStringLiteral("version='1.0' encoding='UTF-8'");

}  // namespace

CXmlWrapper::CXmlWrapper()
    : Doc(std::make_unique<QDomDocument>())
{
    Doc->appendChild(Doc->createProcessingInstruction(DeclarationTarget, DeclarationData));
}

CXmlWrapper::CXmlWrapper(const QString& path)
{
    LoadFile(path);
}

CXmlWrapper::~CXmlWrapper()
{
    Close();
}

bool CXmlWrapper::LoadFile(const QString& path)
{
    Close();
    Path = path;

    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return false;
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize)
        return false;

    auto doc = std::make_unique<QDomDocument>();
    if (!doc->setContent(bytes))
        return false;
    const QDomElement root = doc->documentElement();
    if (root.isNull())
        return false;
    Doc = std::move(doc);
    Root = root;
    return true;
}

void CXmlWrapper::Close()
{
    Root = QDomNode();
    Doc.reset();
}

bool CXmlWrapper::SetPath(const QString& path)
{
    Path = path;
    return true;
}

bool CXmlWrapper::SaveFile()
{
    if (!Doc || Path.isEmpty())
        return false;
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = ToBytes();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool CXmlWrapper::SaveFileAs(const QString& path)
{
    SetPath(path);
    return SaveFile();
}

QByteArray CXmlWrapper::ToBytes() const
{
    return Doc ? Doc->toByteArray(-1) : QByteArray();
}

bool CXmlWrapper::CreateRoot(const QString& name)
{
    Root = QDomNode();
    if (!Doc)
        return false;
    QDomNode root = CreateNode(name, ElementNode);
    if (root.isNull())
        return false;
    if (Doc->appendChild(root).isNull())
        return false;
    Root = root;
    return true;
}

QDomNode CXmlWrapper::CreateNode(const QString& text, int kind)
{
    if (!Doc)
        return {};
    switch (kind) {
    case ElementNode:
        return Doc->createElement(text);
    case TextNode:
        return Doc->createTextNode(text);
    case CDataNode:
        return Doc->createCDATASection(text);
    case ProcessingInstructionNode:
        return Doc->createProcessingInstruction(DeclarationTarget, text);
    default:
        return {};
    }
}

bool CXmlWrapper::AppendChild(QDomNode parent, const QDomNode& child)
{
    if (!Doc || parent.isNull() || child.isNull())
        return false;
    return !parent.appendChild(child).isNull();
}

QDomNode CXmlWrapper::FindChild(const QDomNode& parent, const QString& name) const
{
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.nodeName() == name)
            return node;
    }
    return {};
}

QString CXmlWrapper::GetNodeName(const QDomNode& node)
{
    return node.isNull() ? QString() : node.nodeName();
}

QString CXmlWrapper::GetAttribute(const QDomNode& node, const QString& name)
{
    if (!node.isElement())
        return {};
    return node.toElement().attribute(name);
}

bool CXmlWrapper::SetAttribute(QDomNode node, const QString& name, const QString& value)
{
    if (!Doc || !node.isElement())
        return false;
    node.toElement().setAttribute(name, value);
    return true;
}

bool CXmlWrapper::SetAttribute(QDomNode node, const QString& name, int value)
{
    return SetAttribute(std::move(node), name, QString::number(value));
}
