/*
 * Checks where a log object puts its folder and file, and how it reports a folder it cannot make.
 * The folder tests work under a temporary directory and gather reports in a list through a static
 * message handler, which the fixture sets before each test and clears after it. File names are
 * checked separately, from fixed times.
 */
#include "log/CLogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

class LogFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler is static and captures the fixture, so TearDown has to clear it before
        // Messages is destroyed.
        CLogFile::SetMessageBoxHandler([this](const QString& text) { Messages.append(text); });
    }
    void TearDown() override { CLogFile::SetMessageBoxHandler(nullptr); }

    QTemporaryDir Dir;
    QStringList Messages;
};

TEST_F(LogFolder, CreatedWhenMissingAndKeptWhenPresent)
{
    // The second run meets the folder and keep.txt left by the first, so Init must accept an
    // existing folder and leave its content alone.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CLogFile log(Dir.path());
        ASSERT_TRUE(log.Init());
        EXPECT_EQ(log.GetLogFolder(), Dir.path() + u"/log/"_s);
        EXPECT_TRUE(QFileInfo(log.GetLogFolder()).isDir());
        ASSERT_TRUE(log.GetLogFilePath().startsWith(log.GetLogFolder()));
        const QString name = log.GetLogFilePath().mid(log.GetLogFolder().size());
        EXPECT_TRUE(QRegularExpression(u"^log_\\d{14}\\.txt$"_s).match(name).hasMatch()) << name.toStdString();
        EXPECT_FALSE(QFile::exists(log.GetLogFilePath()));  // named, never written

        QFile keep(log.GetLogFolder() + u"keep.txt"_s);
        if (run == 0)
            ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        else
            EXPECT_TRUE(keep.exists());
    }
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(LogFolder, CannotBeCreated)
{
    QFile blocker(Dir.filePath(u"log"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString cases[] = {
        Dir.path(),                         // a file named log is in the way
        Dir.filePath(u"missing/parent"_s),  // only one level is created
    };
    for (const QString& folder : cases) {
        SCOPED_TRACE(folder.toStdString());
        Messages.clear();
        CLogFile log(folder);
        EXPECT_FALSE(log.Init());
        EXPECT_TRUE(log.GetLogFilePath().isEmpty());
        EXPECT_EQ(Messages, QStringList{u"Create log folder error. "_s});
    }
    // The failed Init must not leave a half-made parent behind.
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath(u"missing"_s)));
}

TEST_F(LogFolder, WithoutHandlerTheErrorGoesToStandardError)
{
    // Takes away the handler that SetUp installed for this test.
    CLogFile::SetMessageBoxHandler(nullptr);
    testing::internal::CaptureStderr();
    CLogFile log(Dir.filePath(u"missing/parent"_s));
    EXPECT_FALSE(log.Init());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Create log folder error. "), std::string::npos);
}

TEST(LogFileName, ZeroPaddedLocalTime)
{
    // Milliseconds are cut, not rounded: 23:59:59.999 gives 235959. The year takes four digits, so
    // 999 becomes 0999.
    const std::pair<QDateTime, QString> cases[] = {
        {QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2)), u"log_20240307090502.txt"_s},
        {QDateTime(QDate(2031, 12, 31), QTime(23, 59, 59, 999)), u"log_20311231235959.txt"_s},
        {QDateTime(QDate(999, 1, 1), QTime(0, 0, 0)), u"log_09990101000000.txt"_s},
    };
    for (const auto& [time, name] : cases)
        EXPECT_EQ(CLogFile::MakeLogFileName(time), name);
}

}  // namespace
