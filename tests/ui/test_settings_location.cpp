// Where a copy of the program keeps its settings: in the user's configuration
// folder when it is installed (under /opt here) or its folder cannot be
// written to, beside itself otherwise.
// Each case copies a small program built on the application into a folder
// and runs it there twice, so that the second run shows what the first kept.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

struct RunResult
{
    int Code = -1;
    QString Folder;
    QString History;
    QStringList Messages;
    QString Errors;
};

// Runs program with a home of its own; unprivileged runs it as the user
// nobody when the test runs as root, for whom permission bits stop nothing.
RunResult RunProgram(const QString& program, const QString& home, bool unprivileged, const QString& text)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    if (unprivileged && geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        process.setChildProcessModifier([uid, gid] {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(126);
        });
    }
    process.start(program, {text});
    RunResult result;
    if (!process.waitForFinished(60000))
        return result;
    result.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Errors = QString::fromUtf8(process.readAllStandardError());
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(u"folder "_s))
            result.Folder = line.mid(7);
        else if (line.startsWith(u"history "_s))
            result.History = line.mid(8);
        else if (line.startsWith(u"message "_s))
            result.Messages.append(line.mid(8));
    }
    return result;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool SetMode(const QString& path, QFile::Permissions mode)
{
    return QFile::setPermissions(path, mode);
}

constexpr QFile::Permissions ReadExecute = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser
                                           | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions AllAccess =
    ReadExecute | QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;

}  // namespace

class TestSettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void portableCopyKeepsEverythingBesideItself();
    void readOnlyCopyWritesNothingBesideItself();
    void installedCopyRunByRootWritesNothingBesideItself();

private:
    // A folder for the program's copy; home is the user's home folder,
    // writable by anyone so that an unprivileged run can use it.
    QString CopyProgramTo(const QString& folder);

    std::unique_ptr<QTemporaryDir> Dir;
    QString Home;
    QString ProgramFolder;
};

void TestSettingsLocation::init()
{
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    QVERIFY(SetMode(Dir->path(), ReadExecute | QFile::WriteOwner | QFile::WriteUser));
    Home = Dir->filePath(u"home"_s);
    QVERIFY(QDir().mkpath(Home));
    QVERIFY(SetMode(Home, AllAccess));
}

void TestSettingsLocation::cleanup()
{
    // Let the temporary folder go when it was left read-only.
    if (!ProgramFolder.isEmpty())
        SetMode(ProgramFolder, AllAccess);
    ProgramFolder.clear();
    Dir.reset();
}

QString TestSettingsLocation::CopyProgramTo(const QString& folder)
{
    ProgramFolder = folder;
    if (!QDir().mkpath(folder))
        return {};
    const QString copy = folder + u"/quillon"_s;
    if (!QFile::copy(QStringLiteral(SETTINGS_LOCATION_PROGRAM), copy) || !SetMode(copy, ReadExecute))
        return {};
    return copy;
}

void TestSettingsLocation::portableCopyKeepsEverythingBesideItself()
{
    const QString folder = Dir->filePath(u"portable"_s);
    const QString program = CopyProgramTo(folder);
    QVERIFY(!program.isEmpty());
    QVERIFY(SetMode(folder, AllAccess));

    const RunResult first = RunProgram(program, Home, true, u"AT+GMR"_s);
    QCOMPARE(first.Code, 0);
    QCOMPARE(first.Folder, folder);
    QCOMPARE(first.History, QString());
    QVERIFY2(first.Messages.isEmpty(), qPrintable(first.Messages.join(u'\n')));

    const RunResult second = RunProgram(program, Home, true, u"AT"_s);
    QCOMPARE(second.Code, 0);
    QCOMPARE(second.Folder, folder);
    QCOMPARE(second.History, u"AT+GMR"_s);

    QCOMPARE(Entries(folder), (QStringList{u"config.xml"_s, u"log"_s, u"quillon"_s}));
    QVERIFY(QFileInfo(folder + u"/log"_s).isDir());
    QVERIFY2(!QFileInfo::exists(Home + u"/.config/quillon"_s), "the user's folder was made");
}

void TestSettingsLocation::readOnlyCopyWritesNothingBesideItself()
{
    const QString folder = Dir->filePath(u"usr/bin"_s);
    const QString program = CopyProgramTo(folder);
    QVERIFY(!program.isEmpty());
    QVERIFY(SetMode(Dir->filePath(u"usr"_s), ReadExecute));
    QVERIFY(SetMode(folder, ReadExecute));

    const QString user = Home + u"/.config/quillon"_s;
    const RunResult first = RunProgram(program, Home, true, u"AT+GMR"_s);
    QVERIFY2(first.Code == 0, qPrintable(first.Errors));
    QCOMPARE(first.Folder, user);
    QCOMPARE(first.History, QString());
    QVERIFY2(first.Messages.isEmpty(), qPrintable(first.Messages.join(u'\n')));

    const RunResult second = RunProgram(program, Home, true, u"AT"_s);
    QCOMPARE(second.Code, 0);
    QCOMPARE(second.Folder, user);
    QCOMPARE(second.History, u"AT+GMR"_s);
    QVERIFY(second.Messages.isEmpty());

    QCOMPARE(Entries(folder), QStringList{u"quillon"_s});
    QCOMPARE(Entries(user), (QStringList{u"config.xml"_s, u"log"_s}));
    QVERIFY(QFileInfo(user + u"/log"_s).isDir());
}

// Root may write anywhere, yet an installed program's folder is no place for
// one user's settings, nor one that apt-get remove cleans.
void TestSettingsLocation::installedCopyRunByRootWritesNothingBesideItself()
{
    if (geteuid() != 0)
        QSKIP("placing the program under /opt needs root");
    QTemporaryDir opt(u"/opt/quillon-test-XXXXXX"_s);
    QVERIFY(opt.isValid());
    const QString folder = opt.filePath(u"bin"_s);
    const QString program = CopyProgramTo(folder);
    QVERIFY(!program.isEmpty());
    QVERIFY(QFileInfo(folder).isWritable());

    const QString user = Home + u"/.config/quillon"_s;
    const RunResult first = RunProgram(program, Home, false, u"AT+GMR"_s);
    QVERIFY2(first.Code == 0, qPrintable(first.Errors));
    QCOMPARE(first.Folder, user);
    const RunResult second = RunProgram(program, Home, false, u"AT"_s);
    QCOMPARE(second.Folder, user);
    QCOMPARE(second.History, u"AT+GMR"_s);

    QCOMPARE(Entries(folder), QStringList{u"quillon"_s});
    QCOMPARE(Entries(user), (QStringList{u"config.xml"_s, u"log"_s}));
}

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "test_settings_location.moc"
