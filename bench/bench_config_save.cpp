// The exit's save of config.xml with send histories from ordinary to the
// largest the send line allows: for each, the wall and processor time of the
// save (the processor time tells on a busy machine), the size of the file and
// the entries left out to keep it within the loader's size cap.
#include "config/CAppConfig.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace
{
double ProcessorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
}  // namespace

int main()
{
    struct Case
    {
        const char* Name;
        QString Unit;
        int Repeat;
    };
    // The send line holds up to 32767 UTF-16 units.
    const Case cases[] = {
        {"50 AT commands", QStringLiteral("AT+CSQ"), 1},
        {"50 of 1,000 ASCII characters", QStringLiteral("x"), 1000},
        {"50 of 32,765 quotes", QStringLiteral("\""), 32765},
        {"50 of 32,764 CJK characters", QStringLiteral("\u4e32\u53e3"), 16382},
        {"50 of 32,764 control and CJK characters", QStringLiteral("\x01\u4e32"), 16382},
    };
    QTemporaryDir folder;
    std::printf("%-42s %8s %8s %9s %9s\n", "case", "wall ms", "cpu ms", "size KB", "left out");
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("config.xml"));
        CAppConfig config(path);
        config.ClearSendStrings();
        for (int i = 0; i < 50; ++i)
            config.AddSendString(QString::number(i) + c.Unit.repeated(c.Repeat));
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = ProcessorMs();
        const ConfigSaveResult result = config.Save();
        const double cpuMs = ProcessorMs() - cpuStart;
        const qint64 ms = timer.elapsed();
        if (result.Result != ConfigSaveResult::Outcome::Saved)
            return 1;
        std::printf("%-42s %8lld %8.0f %9lld %9d\n", c.Name, static_cast<long long>(ms), cpuMs,
                    static_cast<long long>(QFileInfo(path).size() / 1024), result.SendStringsLeftOut);
    }
    return 0;
}
