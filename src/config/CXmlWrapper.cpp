#include "config/CXmlWrapper.h"

#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstring>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace
{

const QString DeclarationTarget = QStringLiteral("xml");
const QString DeclarationData = QStringLiteral("version='1.0' encoding='UTF-8'");

// The DOM parser slows down with the square of the nesting depth; the
// settings file is three levels deep.
constexpr int MaxDepth = 64;

// Qt's XML readers compare each attribute with every earlier one of its
// element, and the DOM spends a few hundred bytes on every node. The settings
// file holds a few dozen nodes with at most six attributes each; these bounds
// leave hand-edited files plenty of room and keep any file below the size cap
// quick to load and small in memory.
constexpr qsizetype MaxNodes = 10000;
constexpr qsizetype MaxAttributes = 20000;
constexpr int MaxElementAttributes = 100;

// Scans bytes from i for needle; returns the index just past it, or -1.
qsizetype SkipPast(const QByteArray& bytes, qsizetype i, const char* needle)
{
    const qsizetype found = bytes.indexOf(needle, i);
    return found < 0 ? -1 : found + qsizetype(std::strlen(needle));
}

// The end of a document type declaration that starts at i (just past
// "<!DOCTYPE"), or -1. Fails on declarations that change what the elements
// hold: entities (which expand) and attribute lists (whose defaults every
// element of that name gets).
qsizetype SkipDoctype(const QByteArray& bytes, qsizetype i)
{
    const QByteArrayView view(bytes);
    int brackets = 0;
    char quote = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            ++i;
        } else if (c == '"' || c == '\'') {
            quote = c;
            ++i;
        } else if (view.sliced(i).startsWith("<!--")) {
            i = SkipPast(bytes, i + 4, "-->");
            if (i < 0)
                return -1;
        } else if (view.sliced(i).startsWith("<!ENTITY") || view.sliced(i).startsWith("<!ATTLIST")) {
            return -1;
        } else {
            if (c == '[')
                ++brackets;
            else if (c == ']')
                --brackets;
            else if (c == '>' && brackets <= 0)
                return i + 1;
            ++i;
        }
    }
    return -1;
}

// One linear pass over the raw bytes, before any XML reader sees them:
// counts the nodes and attributes the DOM would build, roughly but never
// fewer than a reader would find before it stops. Anything that is not
// well-formed is left for the reader to refuse.
bool IsWithinLimits(const QByteArray& bytes)
{
    qsizetype nodes = 0;
    qsizetype attributes = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype open = bytes.indexOf('<', i);
        if (open < 0)
            break;
        if (open > i)
            ++nodes;  // text
        i = open + 1;
        const QByteArrayView rest = QByteArrayView(bytes).sliced(i);
        if (rest.startsWith("!--")) {
            i = SkipPast(bytes, i, "-->");
            ++nodes;
        } else if (rest.startsWith("![CDATA[")) {
            i = SkipPast(bytes, i, "]]>");
            ++nodes;
        } else if (rest.startsWith("?")) {
            i = SkipPast(bytes, i, "?>");
            ++nodes;
        } else if (rest.startsWith("!DOCTYPE")) {
            i = SkipDoctype(bytes, i + 8);
            if (i < 0)
                return false;
            ++nodes;
        } else if (rest.startsWith("/")) {
            i = SkipPast(bytes, i, ">");
        } else {
            // A start tag: every '=' outside quoted values starts an attribute.
            ++nodes;
            int count = 0;
            char quote = 0;
            for (; i < bytes.size(); ++i) {
                const char c = bytes[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++count > MaxElementAttributes)
                        return false;
                } else if (c == '>') {
                    break;
                }
            }
            attributes += count;
        }
        if (i < 0)
            break;
        if (nodes > MaxNodes || attributes > MaxAttributes)
            return false;
    }
    return true;
}

// A well-formed document without entity declarations to expand and without
// deep nesting; the streaming reader checks this in linear time (the counts
// bounded first) before the DOM parser sees the bytes.
bool IsPlainDocument(const QByteArray& bytes)
{
    if (!IsWithinLimits(bytes))
        return false;
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty())
                return false;
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

// A short write sets no error; the next one tells why (a full disk).
bool WriteAll(QFileDevice& file, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

bool SyncToDisk([[maybe_unused]] QFile& file)
{
#ifdef Q_OS_WIN
    // QFile keeps no C descriptor to sync there; closing hands the bytes to
    // the system as QFile always does.
    return true;
#else
    return fsync(file.handle()) == 0;
#endif
}

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

// XML 1.0 cannot hold control characters, not even as character references,
// and the DOM writes them raw; dropping them keeps the file readable.
QString CXmlWrapper::Storable(const QString& text)
{
    // Most texts hold nothing to drop: those are handed back unchanged.
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || !IsXmlChar(c.unicode()))
            break;
    }
    if (i == text.size())
        return text;
    QString safe = text.first(i);
    safe.reserve(text.size());
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            safe.append(c);
            safe.append(text[++i]);
        } else if (!c.isSurrogate() && IsXmlChar(c.unicode())) {
            safe.append(c);
        }
    }
    return safe;
}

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
    auto doc = std::make_unique<QDomDocument>();
    if (!IsLoadable(bytes) || !doc->setContent(bytes))
        return false;
    const QDomElement root = doc->documentElement();
    if (root.isNull())
        return false;
    Doc = std::move(doc);
    Root = root;
    return true;
}

bool CXmlWrapper::IsLoadable(const QByteArray& bytes)
{
    return bytes.size() <= MaxFileSize && IsPlainDocument(bytes);
}

void CXmlWrapper::Close()
{
    AttributeOrder.clear();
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
    SaveError.clear();
    if (!Doc || Path.isEmpty()) {
        SaveError = QStringLiteral("no document");
        return false;
    }
    const QByteArray bytes = ToBytes();
    QSaveFile file(Path);
    // Unbuffered, so that a short write (disk full) shows in write's result:
    // a buffered QSaveFile in Qt 6.4 commits a cut file after a short flush.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (WriteAll(file, bytes) && file.commit())
            return true;
        SaveError = file.errorString();
        file.cancelWriting();
        return false;
    }
    SaveError = file.errorString();
    // Atomic needs a new file beside the old one. Where the folder cannot
    // take one but the file itself may be written, it is written in place.
    return QFileInfo(Path).isFile() && WriteInPlace(bytes);
}

// QSaveFile's own fallback truncates first, so a write that fails half way
// leaves a cut file. Here the new bytes go over the old ones and the file is
// cut to length only after they all went in. Where blocks are overwritten in
// place (not on copy-on-write file systems) a full disk stops the write only
// past the old length, and the old bytes then go back into room the file
// already had.
bool CXmlWrapper::WriteInPlace(const QByteArray& bytes)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;  // the reason QSaveFile gave stands
    const QByteArray old = file.readAll();
    if (file.error() == QFileDevice::NoError && file.seek(0) && WriteAll(file, bytes) && file.resize(bytes.size())
        && SyncToDisk(file)) {
        SaveError.clear();
        return true;
    }
    SaveError = file.errorString();
    if (file.seek(0) && file.write(old) == old.size())
        file.resize(old.size());
    return false;
}

bool CXmlWrapper::SaveFileAs(const QString& path)
{
    SetPath(path);
    return SaveFile();
}

QByteArray CXmlWrapper::ToBytes() const
{
    QByteArray bytes;
    if (!Doc)
        return bytes;
    QXmlStreamWriter writer(&bytes);
    for (QDomNode node = Doc->firstChild(); !node.isNull(); node = node.nextSibling())
        WriteNode(writer, node);
    return bytes;
}

QByteArray CXmlWrapper::ToBytes(const QDomNode& node) const
{
    QByteArray bytes;
    if (!Doc || node.isNull())
        return bytes;
    QXmlStreamWriter writer(&bytes);
    WriteNode(writer, node);
    return bytes;
}

void CXmlWrapper::WriteNode(QXmlStreamWriter& writer, const QDomNode& node) const
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement element = node.toElement();
        writer.writeStartElement(element.tagName());
        QStringList names;
        if (const QStringList* ordered = FindAttributeNames(node))
            names = *ordered;
        const QDomNamedNodeMap attributes = element.attributes();
        QStringList others;
        for (int i = 0; i < attributes.count(); ++i) {
            const QString name = attributes.item(i).nodeName();
            if (!names.contains(name))
                others.append(name);
        }
        others.sort();
        names += others;
        for (const QString& name : names)
            writer.writeAttribute(name, element.attribute(name));
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            WriteNode(writer, child);
        writer.writeEndElement();
        break;
    }
    case QDomNode::TextNode:
        writer.writeCharacters(node.nodeValue());
        break;
    case QDomNode::CDATASectionNode:
        writer.writeCDATA(node.nodeValue());
        break;
    case QDomNode::CommentNode:
        writer.writeComment(node.nodeValue());
        break;
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction instruction = node.toProcessingInstruction();
        writer.writeProcessingInstruction(instruction.target(), instruction.data());
        break;
    }
    default:
        break;
    }
}

const QStringList* CXmlWrapper::FindAttributeNames(const QDomNode& element) const
{
    const auto found = std::find_if(AttributeOrder.begin(), AttributeOrder.end(),
                                    [&](const AttributeNames& entry) { return entry.Element == element; });
    return found == AttributeOrder.end() ? nullptr : &found->Names;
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
        return Doc->createTextNode(Storable(text));
    case CDataNode:
        return Doc->createCDATASection(text);
    case ProcessingInstructionNode:
        return Doc->createProcessingInstruction(DeclarationTarget, text);
    // The DOM's generic creation for the other kinds: the text names the
    // node where the kind has a name of its own.
    case AttributeNode:
        return Doc->createAttribute(text);
    case EntityReferenceNode:
        return Doc->createEntityReference(text);
    case CommentNode:
        return Doc->createComment(QString());
    case DocumentFragmentNode:
        return Doc->createDocumentFragment();
    default:
        // Documents, document types, entities and notations are not created
        // inside a document.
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
    node.toElement().setAttribute(name, Storable(value));
    const auto found = std::find_if(AttributeOrder.begin(), AttributeOrder.end(),
                                    [&](const AttributeNames& entry) { return entry.Element == node; });
    if (found == AttributeOrder.end())
        AttributeOrder.push_back({node, {name}});
    else if (!found->Names.contains(name))
        found->Names.append(name);
    return true;
}

bool CXmlWrapper::SetAttribute(QDomNode node, const QString& name, int value)
{
    return SetAttribute(std::move(node), name, QString::number(value));
}
