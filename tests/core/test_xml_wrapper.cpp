#include "config/CXmlWrapper.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class XmlFile : public ::testing::Test
{
protected:
    QString Write(const QByteArray& bytes)
    {
        const QString path = Dir.filePath(u"doc.xml"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }

    QTemporaryDir Dir;
};

TEST_F(XmlFile, FailedLoadsLeaveNoDocument)
{
    const QString missing = Dir.filePath(u"missing.xml"_s);
    const std::pair<const char*, QString> cases[] = {
        {"missing", missing},
        {"empty", Write({})},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        CXmlWrapper doc(path);
        EXPECT_FALSE(doc.HasDoc());
        EXPECT_TRUE(doc.GetRoot().isNull());
    }
    CXmlWrapper doc;
    EXPECT_TRUE(doc.LoadFile(Write("<a><b/></a>")));
    EXPECT_FALSE(doc.LoadFile(Write("<a><b></a>")));
    EXPECT_FALSE(doc.HasDoc());
    EXPECT_TRUE(doc.GetRoot().isNull());
    EXPECT_FALSE(doc.SaveFile());  // no document: nothing written
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(doc.SaveFileAs(missing));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(XmlFile, NodesAsTheLoaderSeesThem)
{
    CXmlWrapper doc(Write("\xef\xbb\xbf<?xml version='1.0' encoding='UTF-8'?>\n<Root>\n  <!-- note -->\n"
                          "  <Child a=\"1\"/>\n  <?pi data?>\n</Root>\n"));
    ASSERT_TRUE(doc.HasDoc());
    const QDomNode root = doc.GetRoot();
    EXPECT_EQ(CXmlWrapper::GetNodeName(root), u"Root"_s);

    const QDomNode declaration = root.ownerDocument().firstChild();
    EXPECT_EQ(declaration.nodeType(), QDomNode::ProcessingInstructionNode);
    EXPECT_EQ(CXmlWrapper::GetNodeName(declaration), u"xml"_s);

    // Whitespace-only text is not a node; comments and processing instructions are.
    const QDomNode comment = root.firstChild();
    EXPECT_EQ(comment.nodeType(), QDomNode::CommentNode);
    const QDomNode child = comment.nextSibling();
    EXPECT_EQ(CXmlWrapper::GetNodeName(child), u"Child"_s);
    EXPECT_EQ(CXmlWrapper::GetNodeName(child.nextSibling()), u"pi"_s);
    EXPECT_TRUE(child.nextSibling().nextSibling().isNull());

    EXPECT_TRUE(doc.FindChild(root, u"child"_s).isNull());
    EXPECT_TRUE(doc.FindChild(root, u"Child "_s).isNull());
    EXPECT_TRUE(doc.FindChild(root, u"#comment"_s) == comment);
    EXPECT_TRUE(doc.FindChild(root, u"Child"_s) == child);

    EXPECT_EQ(CXmlWrapper::GetAttribute(child, u"a"_s), u"1"_s);
    EXPECT_EQ(CXmlWrapper::GetAttribute(child, u"b"_s), QString());
    EXPECT_EQ(CXmlWrapper::GetAttribute(comment, u"a"_s), QString());
    EXPECT_EQ(CXmlWrapper::GetNodeName(QDomNode()), QString());
    EXPECT_FALSE(doc.SetAttribute(comment, u"a"_s, u"x"_s));
}

TEST_F(XmlFile, NewDocumentSavesDeclarationAndRoot)
{
    const QString path = Dir.filePath(u"new.xml"_s);
    CXmlWrapper doc;
    ASSERT_TRUE(doc.HasDoc());
    EXPECT_TRUE(doc.GetRoot().isNull());
    EXPECT_TRUE(doc.GetPath().isEmpty());
    ASSERT_TRUE(doc.CreateRoot(u"Root"_s));
    EXPECT_TRUE(doc.SaveFileAs(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<?xml version='1.0' encoding='UTF-8'?><Root/>"));

    QDomNode item = doc.CreateNode(u"Item"_s, CXmlWrapper::ElementNode);
    EXPECT_TRUE(doc.SetAttribute(item, u"Z"_s, 1));
    EXPECT_TRUE(doc.SetAttribute(item, u"A"_s, u"x"_s));
    EXPECT_TRUE(doc.SetAttribute(item, u"Z"_s, -20));  // replaced in place
    EXPECT_TRUE(doc.AppendChild(doc.GetRoot(), item));
    EXPECT_TRUE(doc.AppendChild(doc.GetRoot(), doc.CreateNode(u"a<b"_s, CXmlWrapper::TextNode)));
    EXPECT_TRUE(doc.CreateNode(u"x"_s, 5).isNull());
    EXPECT_EQ(doc.ToBytes(), QByteArray("<?xml version='1.0' encoding='UTF-8'?><Root><Item Z=\"-20\" A=\"x\"/>"
                                        "a&lt;b</Root>"));
}

}  // namespace
