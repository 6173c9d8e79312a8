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
        const QString chosen = ChooseSettingsFolder(c.appFolder, user);
        EXPECT_EQ(chosen, c.portable ? c.appFolder : user);
        EXPECT_EQ(QFileInfo(user).isDir(), !c.portable);
    }
    // The probe leaves nothing behind.
    EXPECT_TRUE(
        QDir(dir.filePath(u"app"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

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
