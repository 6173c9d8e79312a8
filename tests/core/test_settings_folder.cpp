#include "config/SettingsFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// Whether a file can be created in the executable's folder decides; folders
// where even an administrator cannot create one stand for the installed case
// here (a read-only folder, with a dropped identity, is in the window tests).
TEST(SettingsFolder, BesideTheExecutableOnlyWhereAFileCanBeCreated)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"app"_s));
    QFile file(dir.filePath(u"plain-file"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case
    {
        const char* name;
        QString appFolder;
        bool portable;
    };
    const Case cases[] = {
        {"writable folder", dir.filePath(u"app"_s), true},
        {"missing folder", dir.filePath(u"gone"_s), false},
        {"a file, not a folder", dir.filePath(u"plain-file"_s), false},
        {"unknown folder", QString(), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user's folder does not exist yet, nor do its parents.
        const QString user = dir.filePath(u"home%1/.config/quillon"_s.arg(++n));
        const QString chosen = ChooseSettingsFolder(c.appFolder, user, {u"/usr"_s, u"/opt"_s});
        EXPECT_EQ(chosen, c.portable ? c.appFolder : user);
        EXPECT_EQ(QFileInfo(user).isDir(), !c.portable);
    }
    // The probe leaves nothing behind.
    EXPECT_TRUE(
        QDir(dir.filePath(u"app"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Where packages put programs, the user's folder is used even when the
// folder can be written (as by root), and nothing is tried there.
TEST(SettingsFolder, InstalledProgramUsesTheUsersFolderEvenWhereItCouldWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath(u"usr/bin"_s);
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString user = dir.filePath(u"home/.config/quillon"_s);

    EXPECT_EQ(ChooseSettingsFolder(bin, user, {dir.filePath(u"usr"_s)}), user);
    EXPECT_TRUE(QFileInfo(user).isDir());
    EXPECT_TRUE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // The same folder, not under a root given: a portable copy.
    EXPECT_EQ(ChooseSettingsFolder(bin, user, {dir.filePath(u"opt"_s)}), bin);
}

TEST(SettingsFolder, ProgramRootsMatchWholeFolderNames)
{
    const QStringList posixRoots = {u"/usr"_s, u"/opt"_s};
    const QStringList windowsRoots = {u"C:\\Program Files"_s, u"C:\\Program Files (x86)"_s};
    struct Case
    {
        QString folder;
        const QStringList& roots;
        Qt::CaseSensitivity cs;
        bool installed;
    };
    const Case cases[] = {
        {u"/usr/bin"_s, posixRoots, Qt::CaseSensitive, true},
        {u"/usr/local/bin"_s, posixRoots, Qt::CaseSensitive, true},
        {u"/opt/quillon/bin"_s, posixRoots, Qt::CaseSensitive, true},
        {u"/opt"_s, posixRoots, Qt::CaseSensitive, true},
        {u"/usr/bin/"_s, posixRoots, Qt::CaseSensitive, true},
        {u"/usr/../home/me/bin"_s, posixRoots, Qt::CaseSensitive, false},
        {u"/usrlocal/bin"_s, posixRoots, Qt::CaseSensitive, false},
        {u"/optional/bin"_s, posixRoots, Qt::CaseSensitive, false},
        {u"/home/me/usr/bin"_s, posixRoots, Qt::CaseSensitive, false},
        {u"/home/me/quillon"_s, posixRoots, Qt::CaseSensitive, false},
        {u"/USR/bin"_s, posixRoots, Qt::CaseSensitive, false},
        {u"/tmp"_s, posixRoots, Qt::CaseSensitive, false},
        {u"C:\\Program Files\\Quillon"_s, windowsRoots, Qt::CaseInsensitive, true},
        {u"c:/program files (x86)/Quillon"_s, windowsRoots, Qt::CaseInsensitive, true},
        {u"C:\\Program Files"_s, windowsRoots, Qt::CaseInsensitive, true},
        {u"C:\\Program Files Tools\\Quillon"_s, windowsRoots, Qt::CaseInsensitive, false},
        {u"D:\\Tools\\Quillon"_s, windowsRoots, Qt::CaseInsensitive, false},
        {u"C:\\Users\\me\\Program Files\\Quillon"_s, windowsRoots, Qt::CaseInsensitive, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUnderProgramRoot(c.folder, c.roots, c.cs), c.installed) << c.folder.toStdString();
    EXPECT_FALSE(IsUnderProgramRoot(u"/usr/bin"_s, {}));
    EXPECT_FALSE(IsUnderProgramRoot(u"/usr/bin"_s, {QString()}));
}

#ifndef Q_OS_WIN
TEST(SettingsFolder, LinuxProgramRootsAreUsrAndOpt)
{
    EXPECT_EQ(GetProgramRoots(), (QStringList{u"/usr"_s, u"/opt"_s}));
}
#endif

TEST(SettingsFolder, UsersFolderFollowsXdgConfigHome)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    EXPECT_EQ(GetUserSettingsFolder(), dir.path() + u"/quillon"_s);
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
}

}  // namespace
