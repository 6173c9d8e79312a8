// UTF-8 to UTF-16 for the receive pane: Qt's stateless decoder, as the pane
// used it, against Utf8::Decode, in MB/s of bytes decoded (MB = 10^6 bytes),
// on random bytes (a binary flood shown as UTF-8: most sequences invalid),
// on valid text that mixes ASCII with Chinese, accented Latin and emoji, and
// on ASCII lines. Each run decodes the same 1 MiB in 16 KiB slices, as the
// pane converts its bytes.
#include "view/Utf8Decoder.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <random>

namespace
{

enum Input : int
{
    RandomBytes,
    MixedText,
    AsciiLines,
};

const char* InputName(int input)
{
    static const char* const Names[] = {"random bytes", "mixed valid text", "ASCII lines"};
    return Names[input];
}

QByteArray MakeInput(int input)
{
    constexpr qsizetype Size = 1024 * 1024;
    QByteArray bytes;
    bytes.reserve(Size + 64);
    std::mt19937 random(7);
    switch (input) {
    case RandomBytes:
        while (bytes.size() < Size)
            bytes += char(random() & 0xFF);
        break;
    case MixedText: {
        const QByteArray pieces[] = {"temperature=21.5 ", "\xE6\xB8\xA9\xE5\xBA\xA6 ", "caf\xC3\xA9 ",
                                     "\xF0\x9F\x98\x80 ", "OK\r\n"};
        while (bytes.size() < Size)
            bytes += pieces[random() % std::size(pieces)];
        break;
    }
    case AsciiLines:
        for (int line = 0; bytes.size() < Size; ++line)
            bytes += QByteArray::number(line).rightJustified(10, '0') + " the quick brown fox jumps over the dog\r\n";
        break;
    }
    bytes.truncate(Size);
    return bytes;
}

constexpr qsizetype Slice = 16 * 1024;

void BM_QtDecoder(benchmark::State& state)
{
    const int input = int(state.range(0));
    state.SetLabel(InputName(input));
    const QByteArray bytes = MakeInput(input);
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString out(decoder.requiredSpace(Slice), Qt::Uninitialized);
    for (auto _ : state) {
        for (qsizetype at = 0; at < bytes.size(); at += Slice) {
            const QChar* end = decoder.appendToBuffer(out.data(), QByteArrayView(bytes).sliced(at, Slice));
            benchmark::DoNotOptimize(end);
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_QtDecoder)->DenseRange(RandomBytes, AsciiLines)->Unit(benchmark::kMicrosecond);

void BM_Utf8Decode(benchmark::State& state)
{
    const int input = int(state.range(0));
    state.SetLabel(InputName(input));
    const QByteArray bytes = MakeInput(input);
    std::vector<char16_t> out(Slice);
    for (auto _ : state) {
        for (qsizetype at = 0; at < bytes.size(); at += Slice) {
            char16_t* end = Utf8::Decode(reinterpret_cast<const uchar*>(bytes.constData()) + at, Slice, out.data());
            benchmark::DoNotOptimize(end);
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Utf8Decode)->DenseRange(RandomBytes, AsciiLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
