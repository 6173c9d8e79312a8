#include "view/CGlyphPreloader.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimerEvent>
#include <QWidget>

namespace
{

// One pass of the event loop draws for about this long, then lets the
// window go on.
constexpr qint64 SliceMsecs = 8;

}  // namespace

CGlyphPreloader::CGlyphPreloader(QWidget* pane)
    : QObject(pane)
    , Pane(pane)
{}

const QString& CGlyphPreloader::Sample()
{
    static const QString sample = [] {
        QString text;
        text += QChar(QChar::ReplacementCharacter);
        // A character of every 128, past the surrogates and the private use
        // area, which no font is looked for.
        for (char32_t c = 0x100; c < 0x10000; c += 0x80) {
            if (c >= 0xD800 && c < 0xF900)
                continue;
            text += QChar(char16_t(c + 0x20));
        }
        return text;
    }();
    return sample;
}

void CGlyphPreloader::Start()
{
    Font = Pane->font();
    Next = 0;
    Timer.start(0, this);
}

void CGlyphPreloader::Stop()
{
    Timer.stop();
}

void CGlyphPreloader::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != Timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Drawn at the pane's resolution, so that the font is the one the pane
    // draws with.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(Pane->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(Pane->logicalDpiY() / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(Font);
    const QString& sample = Sample();
    QElapsedTimer clock;
    clock.start();
    while (Next < sample.size() && !clock.hasExpired(SliceMsecs))
        painter.drawText(QPointF(2, 40), QString(sample[Next++]));
    if (Next >= sample.size())
        Timer.stop();
}
