// The find bar's search through a full receive pane (its newest 100,000
// lines, of 64 and of 166 shown characters, the longer filling the pane's
// 16,777,216-character budget): a new search of the whole text, as typing
// in the find bar or ticking 区分大小写 starts, for a text that occurs rarely,
// one that occurs on every line, and one of a single character that occurs
// many times a line; and the update after each receive step while text
// streams in at the pane's fastest (a full pane, so lines drop as many as
// come).
#include "view/CEditEx.h"
#include "view/CPaneSearch.h"
#include "view/CPaneText.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <map>
#include <memory>

namespace
{

// Telemetry lines as a board prints them, with an error now and then.
QString MakeLines(int lineLength, qint64 lines, qint64 firstNumber = 0)
{
    QString text;
    text.reserve(qsizetype(lines * (lineLength + 1)));
    for (qint64 n = firstNumber; n < firstNumber + lines; ++n) {
        QString line = QStringLiteral("[12:%1:%2.%3] seq=%4 T=23.5 V=3.301 I=0.124 status=")
                           .arg((n / 60000) % 60, 2, 10, QChar(u'0'))
                           .arg((n / 1000) % 60, 2, 10, QChar(u'0'))
                           .arg(n % 1000, 3, 10, QChar(u'0'))
                           .arg(n, 8, 10, QChar(u'0'));
        line += n % 1000 == 999 ? QStringLiteral("Error 42 (timeout) ") : QStringLiteral("ok ");
        while (line.size() < lineLength)
            line += QStringLiteral("abcdefghij").left(lineLength - line.size());
        text += line;
        text += u'\n';
    }
    return text;
}

CPaneText& FullPane(int lineLength)
{
    static std::map<int, std::unique_ptr<CPaneText>> panes;
    auto& pane = panes[lineLength];
    if (!pane) {
        pane = std::make_unique<CPaneText>(CEditEx::DefaultMaxLines, CEditEx::DefaultMaxCharacters);
        const QString lines = MakeLines(lineLength, CEditEx::DefaultMaxLines + 1);
        pane->Append(reinterpret_cast<const char16_t*>(lines.utf16()), lines.size());
    }
    return *pane;
}

struct Needle
{
    const char* Text;
    Qt::CaseSensitivity Sensitivity;
};

const Needle Needles[] = {
    {"error 42", Qt::CaseInsensitive},  // every 1,000th line
    {"Error 42", Qt::CaseSensitive},
    {"status=", Qt::CaseSensitive},  // every line
    {"a", Qt::CaseInsensitive},      // a few times a line
};

void FullSearch(benchmark::State& state)
{
    const int lineLength = int(state.range(0));
    const Needle& needle = Needles[state.range(1)];
    CPaneText& pane = FullPane(lineLength);
    CPaneSearch search(pane);
    for (auto _ : state) {
        search.SetPattern(QString::fromUtf8(needle.Text), needle.Sensitivity);
        benchmark::DoNotOptimize(search.Count());
    }
    state.counters["lines"] = double(pane.LineCount());
    state.counters["chars"] = double(pane.Size());
    state.counters["matches"] = double(search.Count());
    state.SetLabel(std::string(needle.Text) + (needle.Sensitivity == Qt::CaseSensitive ? ", case" : ", any case"));
    state.SetBytesProcessed(qint64(state.iterations()) * pane.Size() * 2);
}

// One receive step at the pane's fastest, a full pane: about 17 KB of lines
// come and as many drop; the search keeps up with both.
void UpdateWhileStreaming(benchmark::State& state)
{
    const int lineLength = int(state.range(0));
    CPaneText pane(CEditEx::DefaultMaxLines, CEditEx::DefaultMaxCharacters);
    QString lines = MakeLines(lineLength, CEditEx::DefaultMaxLines + 1);
    pane.Append(reinterpret_cast<const char16_t*>(lines.utf16()), lines.size());
    CPaneSearch search(pane);
    search.SetPattern(QStringLiteral("error 42"), Qt::CaseInsensitive);
    const qint64 stepLines = 17 * 1024 / (lineLength + 1);
    // With one error line in each step.
    const QString step = MakeLines(lineLength, stepLines, 999 - stepLines / 2);
    for (auto _ : state) {
        pane.Append(reinterpret_cast<const char16_t*>(step.utf16()), step.size());
        search.Update();
        benchmark::DoNotOptimize(search.Count());
    }
    state.counters["matches"] = double(search.Count());
    state.SetBytesProcessed(qint64(state.iterations()) * step.size());
}

}  // namespace

BENCHMARK(FullSearch)
    ->ArgsProduct({{64, 166}, {0, 1, 2, 3}})
    ->ArgNames({"line", "needle"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateWhileStreaming)->Arg(64)->Arg(166)->ArgName("line")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
