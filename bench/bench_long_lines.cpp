// Lines of a megabyte in the send line and the send history: what a paint
// costs when the widget is given the whole line (as a plain line edit and
// list would be) against what the program gives it (the send line holding
// the line apart, the history a preview of its first characters). Runs on
// the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "view/CQuillonView.h"
#include "view/CSendEdit.h"
#include "view/TextPreview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>

namespace
{
const QString& Megabyte()
{
    static const QString text = [] {
        QString line;
        for (int i = 0; line.size() < (1 << 20); ++i)
            line += QStringLiteral("%1 the quick brown fox jumps over the lazy dog; ").arg(i, 7, 10, QChar(u'0'));
        line.truncate(1 << 20);
        return line;
    }();
    return text;
}

void Paint(QWidget& widget, benchmark::State& state)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        widget.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

// Arg 0: the whole line in a plain line edit; 1: held by the send line.
void SendLinePaint(benchmark::State& state)
{
    QLineEdit plain;
    plain.setMaxLength(int(CSendEdit::MaxLength));  // its default would cut the line
    CSendEdit held;
    QLineEdit& edit = state.range(0) ? held : plain;
    edit.resize(400, 24);
    if (state.range(0))
        held.SetSendText(Megabyte());
    else
        plain.setText(Megabyte());
    Paint(edit, state);
    state.SetLabel(state.range(0) ? "held" : "whole line in a line edit");
}
BENCHMARK(SendLinePaint)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Putting the line in, as a paste or a pick from the history does, and the
// paint that follows. Arg 0: a plain line edit; 1: the send line.
void SendLineSetAndPaint(benchmark::State& state)
{
    QLineEdit plain;
    plain.setMaxLength(int(CSendEdit::MaxLength));  // its default would cut the line
    CSendEdit held;
    QLineEdit& edit = state.range(0) ? held : plain;
    edit.resize(400, 24);
    QImage image(edit.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (state.range(0))
            held.SetSendText(Megabyte());
        else
            plain.setText(Megabyte());
        edit.render(&image);
        state.PauseTiming();
        if (state.range(0))
            held.SetSendText(QString());
        else
            plain.clear();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) ? "held" : "whole line in a line edit");
}
BENCHMARK(SendLineSetAndPaint)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Three entries of a megabyte. Arg 0: the whole texts; 1: their previews.
void HistoryPaint(benchmark::State& state)
{
    QListWidget list;
    list.resize(600, 100);
    for (int i = 0; i < 3; ++i)
        list.addItem(state.range(0) ? TextPreview(Megabyte(), CQuillonView::HistoryShownLength) : Megabyte());
    Paint(list, state);
    state.SetLabel(state.range(0) ? "previews" : "whole texts");
}
BENCHMARK(HistoryPaint)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
