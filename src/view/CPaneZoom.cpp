/*
 * Changes the pane's font size on Ctrl+wheel, caught at its viewport, or on a call, always through
 * SetPointSize, which keeps the size in range and puts the scroll position back. No copy of the
 * size is held here: it is read from the pane's font each time.
 */
#include "view/CPaneZoom.h"

#include "view/CEditEx.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace
{
// As the pane's renderer measures a cell.
double CellWidth(const QFont& font)
{
    return std::max(1.0, QFontMetricsF(font).horizontalAdvance(QString(64, u'M')) / 64.0);
}

constexpr int WheelNotch = 120;
}  // namespace

CPaneZoom::CPaneZoom(CEditEx& pane, QObject* parent)
    : QObject(parent)
    , Pane(pane)
{
    Pane.viewport()->installEventFilter(this);
}

int CPaneZoom::PointSize() const
{
    return Pane.font().pointSize();
}

void CPaneZoom::SetPointSize(int points)
{
    points = std::clamp(points, Steps.front(), Steps.back());
    if (points == PointSize())
        return;
    QScrollBar* v = Pane.verticalScrollBar();
    QScrollBar* h = Pane.horizontalScrollBar();
    // The place is read before the font changes, as the new font can change the range of both
    // bars.
    const bool atEnd = v->value() == v->maximum();
    const int top = v->value();
    // Kept in cells, not pixels: 70 pixels at 7 a cell is column 10, which goes back as 90 pixels
    // at 9 a cell.
    const double column = h->value() / CellWidth(Pane.font());

    QFont font = Pane.font();
    font.setPointSize(points);
    Pane.setFont(font);

    v->setValue(atEnd ? v->maximum() : top);
    h->setValue(int(std::lround(column * CellWidth(font))));
    emit pointSizeChanged(points);
}

void CPaneZoom::ZoomIn()
{
    // A size between two steps goes to the step above: 13 becomes 14, as 12 does.
    const auto next = std::upper_bound(Steps.begin(), Steps.end(), PointSize());
    if (next != Steps.end())
        SetPointSize(*next);
}

void CPaneZoom::ZoomOut()
{
    const auto next = std::lower_bound(Steps.begin(), Steps.end(), PointSize());
    if (next != Steps.begin())
        SetPointSize(*std::prev(next));
}

void CPaneZoom::Reset()
{
    SetPointSize(DefaultSize);
}

bool CPaneZoom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int angle = wheel->angleDelta().y();
            if ((angle > 0) != (WheelAngle > 0))
                WheelAngle = 0;
            // Two turns of 60 make one step; 90 followed by -30 leaves -30, since turning back
            // drops the part notch.
            WheelAngle += angle;
            for (; WheelAngle >= WheelNotch; WheelAngle -= WheelNotch)
                ZoomIn();
            for (; WheelAngle <= -WheelNotch; WheelAngle += WheelNotch)
                ZoomOut();
            // Taken here, so that the pane does not scroll as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
