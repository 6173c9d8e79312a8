#pragma once

#include <QDomDocument>
#include <QDomNode>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QXmlStreamWriter;

// One XML document with its root element and the file it belongs to. Every
// operation fails softly: false, a null node or an empty text.
class CXmlWrapper
{
public:
    // Node kinds, numbered as in the W3C DOM.
    enum NodeKind : int
    {
        ElementNode = 1,
        AttributeNode = 2,
        TextNode = 3,
        CDataNode = 4,
        EntityReferenceNode = 5,
        ProcessingInstructionNode = 7,
        CommentNode = 8,
        DocumentFragmentNode = 11,
    };

    // Files above this size are not read: fifty send strings of a thousand
    // characters take under 200 KB, and a file of this size full of one value
    // already takes a fair part of a second and some 30 MB to load.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    // A new document holding the XML declaration.
    CXmlWrapper();
    // The document read from path; HasDoc and GetRoot tell whether it loaded.
    explicit CXmlWrapper(const QString& path);
    virtual ~CXmlWrapper();

    CXmlWrapper(const CXmlWrapper&) = delete;
    CXmlWrapper& operator=(const CXmlWrapper&) = delete;

    bool LoadFile(const QString& path);
    // Whether LoadFile accepts a file of these bytes: within the size cap and
    // the bounds on nodes, attributes and depth, without entity declarations,
    // and well-formed. A writer checks its bytes here before it writes them.
    static bool IsLoadable(const QByteArray& bytes);
    void Close();
    bool SetPath(const QString& path);
    // Replaces the file atomically: a failed save leaves the old file intact.
    // In a folder where no new file can be made, writes the file in place,
    // and puts the old content back when that fails.
    bool SaveFile();
    bool SaveFileAs(const QString& path);
    // Why the last SaveFile failed, in the system's words; empty after one
    // that succeeded.
    const QString& GetSaveError() const { return SaveError; }

    bool CreateRoot(const QString& name);
    QDomNode CreateNode(const QString& text, int kind);
    bool AppendChild(QDomNode parent, const QDomNode& child);
    QDomNode FindChild(const QDomNode& parent, const QString& name) const;
    static QString GetNodeName(const QDomNode& node);
    static QString GetAttribute(const QDomNode& node, const QString& name);
    bool SetAttribute(QDomNode node, const QString& name, const QString& value);
    bool SetAttribute(QDomNode node, const QString& name, int value);

    // The text as an attribute or text node keeps it: without the characters
    // XML 1.0 cannot hold (most control characters, lone surrogates, U+FFFE
    // and U+FFFF), which are dropped when set.
    static QString Storable(const QString& text);

    bool HasDoc() const { return Doc != nullptr; }
    QDomNode GetRoot() const { return Root; }
    const QString& GetPath() const { return Path; }
    // The document as written by SaveFile; empty without a document.
    QByteArray ToBytes() const;
    // One node of it, as it stands in those bytes.
    QByteArray ToBytes(const QDomNode& node) const;

private:
    // The DOM keeps attributes unordered; the file gets them in the order
    // they were first set.
    struct AttributeNames
    {
        QDomNode Element;
        QStringList Names;
    };

    bool WriteInPlace(const QByteArray& bytes);
    void WriteNode(QXmlStreamWriter& writer, const QDomNode& node) const;
    const QStringList* FindAttributeNames(const QDomNode& element) const;

    QString Path;
    QString SaveError;
    std::unique_ptr<QDomDocument> Doc;
    QDomNode Root;
    std::vector<AttributeNames> AttributeOrder;
};
