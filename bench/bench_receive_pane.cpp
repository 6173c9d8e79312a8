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

using namespace Qt::StringLiterals;

namespace
{

enum Stream : int
{
    Lines64,      // 62 printable characters, CR LF
    Lines1024,    // 1,022 printable characters, CR LF
    NoLineEnds,   // printable characters only
    RandomBytes,  // every byte value
    AnsiLines,    // 64-byte ESP-IDF-style log lines in green: ESC [0;32m ... ESC [0m CR LF
};

const char* StreamName(int stream)
{
    static const char* const Names[] = {"64-char lines", "1024-char lines", "no line ends", "random bytes",
                                        "coloured log lines"};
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
        case AnsiLines: {
            const QString number = QString::number(line++).rightJustified(10, u'0');
            QString body = u"\x1b[0;32mI ("_s + number + u") tag: "_s;
            while (body.size() < 64 - 6)
                body += QChar(char16_t(u'a' + (line + body.size()) % 26));
            text += body + u"\x1b[0m\r\n"_s;
            break;
        }
        }
    }
    text.truncate(size);
    return text;
}

enum Mode : int
{
    Plain,
    Hex,
    Stamps,
    HexStamps,
    Utf8Stamps,
    AnsiColour,
};

ReceiveDisplayMode DisplayMode(int mode)
{
    switch (mode) {
    case Hex:
        return {true, false, TextEncoding::Latin1};
    case Stamps:
        return {false, true, TextEncoding::Latin1};
    case HexStamps:
        return {true, true, TextEncoding::Latin1};
    case Utf8Stamps:
        return {false, true, TextEncoding::Utf8};
    case AnsiColour:
        return {false, false, TextEncoding::Latin1, AnsiMode::Colour};
    default:
        return {};
    }
}

const char* ModeName(int mode)
{
    static const char* const Names[] = {"plain", "hex", "stamps", "hex+stamps", "utf8+stamps", "ANSI colours"};
    return Names[mode];
}

struct Pane
{
    explicit Pane(int stream, int mode = Plain)
    {
        Edit.SetDisplayMode(DisplayMode(mode));
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(9);
        Edit.setFont(font);
        Edit.resize(800, 400);
        Edit.show();
        // Fill it until it has dropped as much as it keeps: full by its
        // lines or by its memory.
        const QString fill = MakeStream(stream, 4 * 1024 * 1024);
        for (int i = 0; i < 64 && Edit.TotalAppended() < 2 * qint64(Edit.TextLength()) + 1; ++i)
            Edit.AppendText(fill);
        Edit.ScrollToEnd();
    }

    CEditEx Edit;
};

// One receive step: what a 60 ms step brings at the goal rate and more.
void BM_AppendToFullPane(benchmark::State& state)
{
    const int stream = int(state.range(0));
    const int mode = int(state.range(2));
    state.SetLabel(std::string(StreamName(stream)) + ", " + ModeName(mode));
    Pane pane(stream, mode);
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
    ->ArgsProduct({{Lines64, Lines1024, NoLineEnds, RandomBytes}, {4096, 1536 * 1024}, {Plain}})
    ->ArgsProduct({{Lines64, RandomBytes}, {1536 * 1024}, {Hex, Stamps, HexStamps, Utf8Stamps}})
    ->ArgsProduct({{AnsiLines}, {1536 * 1024}, {Plain, AnsiColour}})
    ->Unit(benchmark::kMicrosecond);

// A full pane shown again in another display mode, and back.
void BM_ReshowFullPane(benchmark::State& state)
{
    const int stream = int(state.range(0));
    const int mode = int(state.range(1));
    state.SetLabel(std::string(StreamName(stream)) + ", plain and " + ModeName(mode));
    Pane pane(stream);
    for (auto _ : state) {
        pane.Edit.SetDisplayMode(DisplayMode(mode));
        pane.Edit.SetDisplayMode({});
    }
    state.counters["lines"] = pane.Edit.LineCount();
}
BENCHMARK(BM_ReshowFullPane)
    ->ArgsProduct({{Lines64, Lines1024, RandomBytes}, {Hex, HexStamps, Utf8Stamps}})
    ->Unit(benchmark::kMillisecond);

// Paints the full pane at its end, as after every receive step.
void BM_PaintFullPane(benchmark::State& state)
{
    const int stream = int(state.range(0));
    const int mode = int(state.range(1));
    state.SetLabel(std::string(StreamName(stream)) + ", " + ModeName(mode));
    Pane pane(stream, mode);
    QImage image(pane.Edit.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        pane.Edit.viewport()->render(&painter);
    }
}
BENCHMARK(BM_PaintFullPane)
    ->ArgsProduct({{Lines64, Lines1024, NoLineEnds, RandomBytes}, {Plain}})
    ->ArgsProduct({{Lines64, RandomBytes}, {HexStamps, Utf8Stamps}})
    ->ArgsProduct({{AnsiLines}, {Plain, AnsiColour}})
    ->Unit(benchmark::kMicrosecond);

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
