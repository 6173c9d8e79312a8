#include "view/CSendQueue.h"

#include "view/TextPreview.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace
{
// The most characters of a string a row draws.
constexpr qsizetype RowShownLength = 256;

// A font whose cell (ascent plus descent) is at most height pixels, as a
// Windows font asked for by a positive height; "MS Sans Serif" falls back
// to the system's sans-serif.
QFont PanelFont(int height, QFont::Weight weight)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(weight);
    for (int size = height; size > 1; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= height)
            break;
    }
    return font;
}

// Text drawn with its cell's top-left corner at (x, y).
void DrawTextAt(QPainter& painter, int x, int y, const QString& text)
{
    painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}

}  // namespace

CSendQueue::CSendQueue()
{
    std::lock_guard guard(Lock);
    Strings.clear();
}

void CSendQueue::PushBack(const QString& text, QByteArray bytes)
{
    std::lock_guard guard(Lock);
    Strings.push_back({text, std::move(bytes)});
}

bool CSendQueue::PopFront(QString& text, QByteArray& bytes)
{
    std::lock_guard guard(Lock);
    if (Strings.empty())
        return false;
    text = std::move(Strings.front().Text);
    bytes = std::move(Strings.front().Bytes);
    Strings.pop_front();
    return true;
}

bool CSendQueue::IsEmpty()
{
    std::lock_guard guard(Lock);
    return Strings.empty();
}

std::size_t CSendQueue::Clear()
{
    std::lock_guard guard(Lock);
    const std::size_t count = Strings.size();
    Strings.clear();
    return count;
}

QStringList CSendQueue::Waiting()
{
    std::lock_guard guard(Lock);
    QStringList waiting;
    for (const Entry& entry : Strings)
        waiting.append(entry.Text);
    return waiting;
}

void CSendQueue::Draw(QWidget& control)
{
    const QImage image = Render(control.size());
    QPainter painter(&control);
    painter.drawImage(0, 0, image);
}

QImage CSendQueue::Render(const QSize& size)
{
    std::lock_guard guard(Lock);

    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (size.isEmpty())
        return image;
    const int l = 0;
    const int t = 0;
    const int r = size.width();

    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);

    const int x0 = l + 5;
    const int x1 = l + (r - l) / 3;
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);

    painter.setFont(PanelFont(15, QFont::Bold));
    DrawTextAt(painter, x0, t + 15, QCoreApplication::translate("CSendQueue", "发送字符串等待队列"));
    painter.drawLine(x0, t + 30, r - 5 - 1, t + 30);

    painter.setFont(PanelFont(14, QFont::Normal));
    painter.setPen(QColor(128, 0, 0));
    const QString waiting = QCoreApplication::translate("CSendQueue", "等待中");
    // A row cut by the bottom edge leaves the frame whole.
    painter.setClipRect(1, 1, size.width() - 2, size.height() - 2);
    int y = t + 45;
    for (const Entry& entry : Strings) {
        const QString& text = entry.Text;
        y += 15;
        if (y >= size.height())
            break;  // below the panel: not seen
        DrawTextAt(painter, x0, y, waiting);
        // A row shows a few dozen characters; laying out a pasted megabyte
        // at every paint would keep the window busy.
        DrawTextAt(painter, x1, y, TextPreview(text, RowShownLength));
    }
    return image;
}
