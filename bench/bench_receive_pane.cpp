// The receive pane on its own, already full (its newest 100,000 lines or its
// character budget): appending a step's worth of received text, following
// the end as the view does, and painting the full pane. Bytes per second
// count received bytes, so the time per byte is the pane's share of the
// receive path. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
#include "view/CEditEx.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <random>

namespace
{

enum Stream : int
{
    Lines64,      // 62 printable characters, CR LF
    Lines1024,    // 1,022 printable characters, CR LF
    NoLineEnds,   // printable characters only
    RandomBytes,  // every byte value
};

const char* StreamName(int stream)
{
    static const char* const Names[] = {"64-char lines", "1024-char lines", "no line ends", "random bytes"};
    return Names[stream];
}

// Received text of one character per byte.
QString MakeStream(int stream, qsizetype size)
{
    QString text;
    text.reserve(size);
    std::mt19937 random(42);
    qsizetype line = 0;
    while (text.size() < size) {
        switch (stream) {
        case Lines64:
        case Lines1024: {
            const int length = stream == Lines64 ? 62 : 1022;
            const QString number = QString::number(line++).rightJustified(10, u'0');
            text += number;
            for (int i = number.size(); i < length; ++i)
                text += QChar(char16_t(u'a' + (line + i) % 26));
            text += QStringLiteral("\r\n");
            break;
        }
        case NoLineEnds:
            text += QChar(char16_t(u' ' + text.size() % 95));
            break;
        case RandomBytes:
            text += QChar(char16_t(random() & 0xFF));
            break;
        }
    }
    text.truncate(size);
    return text;
}

struct Pane
{
    explicit Pane(int stream)
    {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(9);
        Edit.setFont(font);
        Edit.resize(800, 400);
        Edit.show();
        // Fill it until lines or characters are over the limits.
        const QString fill = MakeStream(stream, 4 * 1024 * 1024);
        for (int i = 0; i < 64 && Edit.TotalAppended() < 2 * CEditEx::DefaultMaxCharacters
                        && qint64(Edit.LineCount()) * 2 < qint64(CEditEx::DefaultMaxLines) * 3;
             ++i)
            Edit.AppendText(fill);
        Edit.ScrollToEnd();
    }

    CEditEx Edit;
};

// One receive step: what a 60 ms step brings at the goal rate and more.
void BM_AppendToFullPane(benchmark::State& state)
{
    const int stream = int(state.range(0));
    state.SetLabel(StreamName(stream));
    Pane pane(stream);
    const QString step = MakeStream(stream, state.range(1));
    for (auto _ : state) {
        pane.Edit.AppendText(step);
        pane.Edit.ScrollToEnd();
    }
    state.SetBytesProcessed(state.iterations() * step.size());
    state.counters["lines"] = pane.Edit.LineCount();
    state.counters["chars"] = pane.Edit.TextLength();
}
BENCHMARK(BM_AppendToFullPane)
    ->ArgsProduct({{Lines64, Lines1024, NoLineEnds, RandomBytes}, {4096, 1536 * 1024}})
    ->Unit(benchmark::kMicrosecond);

// Paints the full pane at its end, as after every receive step.
void BM_PaintFullPane(benchmark::State& state)
{
    const int stream = int(state.range(0));
    state.SetLabel(StreamName(stream));
    Pane pane(stream);
    QImage image(pane.Edit.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        pane.Edit.viewport()->render(&painter);
    }
}
BENCHMARK(BM_PaintFullPane)->DenseRange(Lines64, RandomBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
