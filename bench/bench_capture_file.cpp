// What capturing received bytes to the log file costs the receive step: the
// Latin-1 conversion of the drained text and the hand-over to the writer
// thread, per step of a given size. The disk is a real file in a temporary
// folder. Steps come back to back, far faster than the view's 60 ms, so every
// 8 MiB the benchmark waits for the writer outside the timing: the figure is
// the caller's share alone, and the writer never falls behind by the limit.
#include "log/CCaptureFile.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void BM_CaptureStep(benchmark::State& state)
{
    QTemporaryDir dir;
    auto capture = std::make_unique<CCaptureFile>(dir.filePath(QStringLiteral("log.txt")));
    const auto size = static_cast<qsizetype>(state.range(0));
    QString text(size, QChar(u'x'));
    for (qsizetype i = 0; i < size; ++i)
        text[i] = QChar(static_cast<char16_t>(i % 256));
    std::int64_t handedOver = 0;
    bool failed = false;
    for (auto _ : state) {
        const QByteArray bytes = text.toLatin1();
        capture->Append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        capture->Flush();
        if ((handedOver += size) >= (8 << 20)) {
            state.PauseTiming();
            failed = failed || capture->HasFailed();
            // Destroying waits for the writer; the file starts again, so the
            // disk fills nowhere.
            capture.reset();
            QFile::remove(dir.filePath(QStringLiteral("log.txt")));
            capture = std::make_unique<CCaptureFile>(dir.filePath(QStringLiteral("log.txt")));
            handedOver = 0;
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
    if (failed || capture->HasFailed())
        state.SkipWithError("the disk fell behind");
}
// A 60 ms step at 25.6 KB/s, a pty burst step, and a step at the backlog limit.
BENCHMARK(BM_CaptureStep)->Arg(1536)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
