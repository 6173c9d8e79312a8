/*
 * Exercises CXmlWrapper against real files in a temporary folder: failed loads, node lookup,
 * building a document, saving it, and the kinds of node it creates. The load tests go through the
 * fixture's Write, which puts given bytes on disk and hands back the path. The save test sets
 * folder and file modes, then saves inside RunUnprivileged, because root ignores those modes, and
 * uses FileSizeLimit to make large writes fail. Afterwards it compares content and inode numbers,
 * which tell a replaced file from one written in place.
 */
#include "config/CXmlWrapper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace
{

class XmlFile : public ::testing::Test
{
protected:
    // Each call overwrites the same doc.xml, so a path from an earlier call then names the newer
    // content.
    QString Write(const QByteArray& bytes)
    {
        const QString path = Dir.filePath(u"doc.xml"_s);
        // Closed, and so flushed, on return, before the caller opens the path.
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
    // Write({}) runs while the array is built, so the empty file exists before the loop starts;
    // missing.xml is never created.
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
    // A good load comes first, so that the failed one has a document to discard.
    CXmlWrapper doc;
    EXPECT_TRUE(doc.LoadFile(Write("<a><b/></a>")));
    // The end tag of a arrives while b is still open, so the text is not well formed.
    EXPECT_FALSE(doc.LoadFile(Write("<a><b></a>")));
    EXPECT_FALSE(doc.HasDoc());
    EXPECT_TRUE(doc.GetRoot().isNull());
    EXPECT_FALSE(doc.SaveFile());  // no document: nothing written
    // Loading this path in the loop must not have created it, or the check after SaveFileAs would
    // prove nothing.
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

    // Qt's DOM keeps the XML declaration as a processing instruction with target "xml", ahead of
    // the root element.
    const QDomNode declaration = root.ownerDocument().firstChild();
    EXPECT_EQ(declaration.nodeType(), QDomNode::ProcessingInstructionNode);
    EXPECT_EQ(CXmlWrapper::GetNodeName(declaration), u"xml"_s);

    // Whitespace-only text is not a node; comments and processing instructions are.
    const QDomNode comment = root.firstChild();
    EXPECT_EQ(comment.nodeType(), QDomNode::CommentNode);
    const QDomNode child = comment.nextSibling();
    EXPECT_EQ(CXmlWrapper::GetNodeName(child), u"Child"_s);
    EXPECT_EQ(CXmlWrapper::GetNodeName(child.nextSibling()), u"pi"_s);
    // Three children in all, although four runs of whitespace surround them.
    EXPECT_TRUE(child.nextSibling().nextSibling().isNull());

    // Names match exactly: neither another case nor a trailing space is forgiven.
    EXPECT_TRUE(doc.FindChild(root, u"child"_s).isNull());
    EXPECT_TRUE(doc.FindChild(root, u"Child "_s).isNull());
    // QDomNode's == compares identity, so this demands the very same node, not one that looks
    // alike.
    EXPECT_TRUE(doc.FindChild(root, u"#comment"_s) == comment);
    EXPECT_TRUE(doc.FindChild(root, u"Child"_s) == child);

    EXPECT_EQ(CXmlWrapper::GetAttribute(child, u"a"_s), u"1"_s);
    // A null QString equals an empty one, so these checks accept either.
    EXPECT_EQ(CXmlWrapper::GetAttribute(child, u"b"_s), QString());
    EXPECT_EQ(CXmlWrapper::GetAttribute(comment, u"a"_s), QString());
    EXPECT_EQ(CXmlWrapper::GetNodeName(QDomNode()), QString());
    EXPECT_FALSE(doc.SetAttribute(comment, u"a"_s, u"x"_s));
}

TEST_F(XmlFile, NewDocumentSavesDeclarationAndRoot)
{
    const QString path = Dir.filePath(u"new.xml"_s);
    CXmlWrapper doc;
    // A new wrapper holds a document without a root, unlike one whose load failed, which holds no
    // document.
    ASSERT_TRUE(doc.HasDoc());
    EXPECT_TRUE(doc.GetRoot().isNull());
    EXPECT_TRUE(doc.GetPath().isEmpty());
    ASSERT_TRUE(doc.CreateRoot(u"Root"_s));
    EXPECT_TRUE(doc.SaveFileAs(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte: no line break or indentation is added, and the empty root closes itself.
    EXPECT_EQ(file.readAll(), QByteArray("<?xml version='1.0' encoding='UTF-8'?><Root/>"));

    // The node belongs to no parent until AppendChild, so attributes can be set first.
    QDomNode item = doc.CreateNode(u"Item"_s, CXmlWrapper::ElementNode);
    EXPECT_TRUE(doc.SetAttribute(item, u"Z"_s, 1));
    EXPECT_TRUE(doc.SetAttribute(item, u"A"_s, u"x"_s));
    // Z keeps its first position, so the output below has Z before A: order of insertion, not of
    // name.
    EXPECT_TRUE(doc.SetAttribute(item, u"Z"_s, -20));  // replaced in place
    EXPECT_TRUE(doc.AppendChild(doc.GetRoot(), item));
    EXPECT_TRUE(doc.AppendChild(doc.GetRoot(), doc.CreateNode(u"a<b"_s, CXmlWrapper::TextNode)));
    EXPECT_TRUE(doc.CreateNode(u"x"_s, 6).isNull());
    EXPECT_EQ(doc.ToBytes(), QByteArray("<?xml version='1.0' encoding='UTF-8'?><Root><Item Z=\"-20\" A=\"x\"/>"
                                        "a&lt;b</Root>"));
}

// Runs body where file permissions hold: in a child process under the
// unprivileged "nobody" user when the test runs as root. Its result, or false
// when the child could not run it.
bool RunUnprivileged(const std::function<bool()>& body)
{
    // Permissions already bind an ordinary user, so body runs in this very process.
    if (geteuid() != 0)
        return body();
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The group goes first: once the user is changed, the process may no longer change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        // _exit skips destructors, so the child's copy of the fixture does not delete the folder
        // the parent still uses. Only the exit status gets back, hence body's bool result.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    // A child killed by a signal counts as false, like exit codes 1 and 2.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes fail as on a full disk while the limit is lowered; root is not exempt.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // SIGXFSZ would end the process by default; ignored, it leaves the write to fail with
        // EFBIG.
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Old);
        rlimit lowered = Old;
        // Only the soft limit drops. The hard one stays, so the destructor can raise it again
        // without privileges.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the handler returns, so no write can meet the limit with the
        // signal active.
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};

// Zero stands for a failed stat. Renaming a new file over the path changes the number; writing
// into the existing file keeps it.
ino_t Inode(const QString& path)
{
    struct stat status
    {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

TEST_F(XmlFile, SaveIsAtomicWhereTheFolderAllowsElseInPlaceAndAFailureKeepsTheOldFile)
{
    struct Case
    {
        const char* What;
        mode_t FolderMode;
        mode_t FileMode;
        bool Bigger;  // than the old file, and the disk takes no more
        bool Saved;
        // The inode stays the same, which also holds when a failed save leaves the old file alone.
        bool InPlace;
    };
    const Case cases[] = {
        {"writable folder", 0777, 0666, false, true, false},
        {"read-only folder, writable file", 0555, 0666, false, true, true},
        {"read-only folder and file", 0555, 0444, false, false, true},
        {"writable folder, disk full", 0777, 0666, true, false, true},
        {"read-only folder, writable file, disk full", 0555, 0666, true, false, true},
    };
    // QTemporaryDir makes its folder accessible to the owner alone; "nobody" must be able to pass
    // through it.
    ASSERT_EQ(chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    // 5 + 4000 + 6 = 4011 bytes, so the limit below is 4111: the old content would still fit, the
    // 8000-character attribute does not.
    const QByteArray old = "<Old>" + QByteArray(4000, 'x') + "</Old>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString folder = Dir.filePath(QString::fromLatin1(c.What));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString path = folder + u"/config.xml"_s;
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(old), old.size());
        }
        // chmod is not subject to the umask, unlike the mode at creation. It follows the writing,
        // since a read-only folder would stop a non-root run from creating the file.
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.FileMode), 0);
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), c.FolderMode), 0);
        const ino_t before = Inode(path);

        CXmlWrapper doc;
        ASSERT_TRUE(doc.CreateRoot(u"Application"_s));
        if (c.Bigger)
            doc.SetAttribute(doc.GetRoot(), u"a"_s, QString(8000, u'y'));
        doc.SetPath(path);
        EXPECT_TRUE(RunUnprivileged([&] {
            // Past the old file's size, writes fail as on a full disk.
            std::optional<FileSizeLimit> limit;
            if (c.Bigger)
                limit.emplace(old.size() + 100);
            // The error text must be empty exactly when the save succeeds.
            return doc.SaveFile() == c.Saved && doc.GetSaveError().isEmpty() == c.Saved;
        }));

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The save may have run in a child on a copy of doc; this doc has the same content, so its
        // bytes are still the expected ones.
        EXPECT_EQ(file.readAll(), c.Saved ? doc.ToBytes() : old);
        EXPECT_EQ(Inode(path) == before, c.InPlace);
        // No temporary file may stay behind, not even a hidden one.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"config.xml"_s});
        // Without write permission a non-root run could not empty the folder at clean-up.
        chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

TEST_F(XmlFile, CreateNodeMakesEveryKindADocumentCanHold)
{
    CXmlWrapper doc;
    struct Case
    {
        int Kind;
        QDomNode::NodeType Type;
        QString Name;
    };
    // The string given becomes the name of elements, attributes and entity references. The other
    // kinds have fixed names, and the processing instruction gets "xml" whatever was passed.
    const Case made[] = {
        {CXmlWrapper::ElementNode, QDomNode::ElementNode, u"Item"_s},
        {CXmlWrapper::AttributeNode, QDomNode::AttributeNode, u"Item"_s},
        {CXmlWrapper::TextNode, QDomNode::TextNode, u"#text"_s},
        {CXmlWrapper::CDataNode, QDomNode::CDATASectionNode, u"#cdata-section"_s},
        {CXmlWrapper::EntityReferenceNode, QDomNode::EntityReferenceNode, u"Item"_s},
        {CXmlWrapper::ProcessingInstructionNode, QDomNode::ProcessingInstructionNode, u"xml"_s},
        {CXmlWrapper::CommentNode, QDomNode::CommentNode, u"#comment"_s},
        {CXmlWrapper::DocumentFragmentNode, QDomNode::DocumentFragmentNode, u"#document-fragment"_s},
    };
    for (const Case& c : made) {
        SCOPED_TRACE(c.Kind);
        const QDomNode node = doc.CreateNode(u"Item"_s, c.Kind);
        ASSERT_FALSE(node.isNull());
        EXPECT_EQ(node.nodeType(), c.Type);
        EXPECT_EQ(CXmlWrapper::GetNodeName(node), c.Name);
        EXPECT_TRUE(node.parentNode().isNull());
    }
    // Kinds that stand for a document or its type, or none at all.
    for (int kind : {0, 6, 9, 10, 12, 13, -1})
        EXPECT_TRUE(doc.CreateNode(u"Item"_s, kind).isNull()) << kind;
}

}  // namespace
