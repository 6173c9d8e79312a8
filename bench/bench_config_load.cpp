// Loading config.xml files built to be slow or large, each just under the
// size cap: for each, whether the settings loaded, the wall time of the load
// (the file read and its settings taken, as at start) and the peak memory it
// added. Each load runs in a fresh process of this
// program, so that the peaks do not mix.
//   bench_config_load            runs every case and prints a table
//   bench_config_load <file>     loads one file and prints "<loaded> <ms> <KB>"
#include "config/CAppConfig.h"
#include "config/CXmlWrapper.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace
{
// A field of /proc/self/status, in KB.
long StatusKb(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            value = std::atol(line + length + 1);
    }
    std::fclose(status);
    return value;
}

int LoadOne(const char* path)
{
    const long before = StatusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    // Never destroyed: the exit's save is not part of the load.
    auto* config = new CAppConfig(QString::fromLocal8Bit(path));
    const bool loaded = config->GetLoadOutcome() == CAppConfig::LoadOutcome::Loaded;
    const qint64 ms = timer.elapsed();
    std::printf("%d %lld %ld\n", loaded ? 1 : 0, static_cast<long long>(ms), StatusKb("VmHWM") - before);
    std::fflush(stdout);
    _exit(0);
}

// Repeats unit until the whole is just below the size cap.
QByteArray Fill(const QByteArray& head, const QByteArray& unit, const QByteArray& tail)
{
    const qsizetype room = CXmlWrapper::MaxFileSize - head.size() - tail.size() - 1;
    return head + unit.repeated(room / unit.size()) + tail;
}

QByteArray Attributes(qsizetype count)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < count; ++i)
        bytes += " a" + QByteArray::number(i) + "=\"\"";
    return bytes;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return LoadOne(argv[1]);

    const QByteArray head = "<?xml version='1.0' encoding='UTF-8'?><Application>";
    const QByteArray tail = "</Application>";
    const std::pair<const char*, std::function<QByteArray()>> cases[] = {
        {"one element, attributes up to the cap",
         [&] {
             const QByteArray attributes = Attributes(2'000'000);
             return head + "<Item" + attributes.left(CXmlWrapper::MaxFileSize - 200) + "/>" + tail;
         }},
        {"empty elements up to the cap", [&] { return Fill(head, "<e/>", tail); }},
        {"comments up to the cap", [&] { return Fill(head, "<!---->", tail); }},
        {"one attribute value up to the cap",
         [&] { return head + "<Item Port=\"" + QByteArray(CXmlWrapper::MaxFileSize - 100, 'x') + "\"/>" + tail; }},
        {"one text up to the cap", [&] { return Fill(head, "text ", tail); }},
        {"elements of 100 attributes, at the limits",
         [&] { return head + ("<Item" + Attributes(100) + "/>").repeated(199) + tail; }},
        {"50 send strings of 20,000 CJK characters",
         [&] {
             QByteArray send = "<Send>";
             for (int i = 1; i <= 50; ++i)
                 send += "<Item ID=\"" + QByteArray::number(i) + "\" SendString=\""
                         + QString(20000, QChar(0x4E32)).toUtf8() + "\"/>";
             return head + send + "</Send>" + tail;
         }},
        {"2,800 commands, at the bound on attributes",
         [&] {
             QByteArray items;
             for (int i = 1; i <= 2800; ++i)
                 items += "<Item ID=\"" + QByteArray::number(i)
                          + "\" Name=\"n\" Text=\"AT+CSQ\" Hex=\"False\""
                            " Ending=\"CR\" Delay=\"100\" Ticked=\"True\"/>";
             return head + "<Commands>" + items + "</Commands>" + tail;
         }},
        {"commands of 1 MB texts up to the cap",
         [&] {
             const QByteArray item = "<Item Text=\"" + QByteArray(1024 * 1024, 'x') + "\"/>";
             return Fill(head + "<Commands>", item, "</Commands>" + tail);
         }},
    };

    QTemporaryDir folder;
    std::printf("%-45s %9s %7s %8s %9s\n", "case", "size KB", "loaded", "ms", "peak KB");
    for (const auto& [name, make] : cases) {
        const QString path = folder.filePath(QStringLiteral("config.xml"));
        qint64 size = 0;
        {
            const QByteArray bytes = make();
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return 1;
            size = bytes.size();
        }
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return 1;
        const QByteArray file = path.toLocal8Bit();
        const pid_t child = fork();
        if (child == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            execl("/proc/self/exe", argv[0], file.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        char result[128] = {};
        const ssize_t got = read(pipeFds[0], result, sizeof result - 1);
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
        int loaded = 0;
        long long ms = 0;
        long peak = 0;
        if (got <= 0 || std::sscanf(result, "%d %lld %ld", &loaded, &ms, &peak) != 3)
            return 1;
        std::printf("%-45s %9lld %7s %8lld %9ld\n", name, static_cast<long long>(size / 1024), loaded ? "yes" : "no",
                    ms, peak);
    }
    return 0;
}
