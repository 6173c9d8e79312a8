#include "view/CSplitterControl.h"

#include <QMouseEvent>
#include <QRubberBand>

CSplitterControl::CSplitterControl(QWidget* parent)
    : QWidget(parent)
{
    hide();
}

void CSplitterControl::CreateBar(const QRect& rect, QWidget* parent, int id)
{
    Orientation = rect.width() >= rect.height() ? Horizontal : Vertical;
    QRect bar = rect;
    if (Orientation == Horizontal)
        bar.setHeight(5);
    else
        bar.setWidth(5);

    ControlId = id;
    if (parentWidget() != parent)
        setParent(parent);
    setGeometry(bar);
    setCursor(Orientation == Horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    show();

    const QPoint centre = mapToGlobal(QPoint(width() / 2, height() / 2));
    MinPos = MaxPos = Orientation == Horizontal ? centre.y() : centre.x();
}

void CSplitterControl::MoveBarTo(const QPoint& point)
{
    if (!parentWidget())
        return;
    QRect bar = geometry();
    // Centres with integer division truncating toward zero, as the bar's
    // press position is taken.
    if (Orientation == Vertical)
        bar.translate(point.x() - (bar.left() + bar.left() + bar.width()) / 2, 0);
    else
        bar.translate(0, point.y() - (bar.top() + bar.top() + bar.height()) / 2);
    setGeometry(bar);
}

void CSplitterControl::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    Pressed = true;
    // The drag starts from the bar's centre, wherever the bar was pressed.
    const QPoint centre = mapToGlobal(QPoint(width() / 2, height() / 2));
    TrackX = centre.x();
    TrackY = centre.y();
    PressPos = Orientation == Vertical ? TrackX : TrackY;
    DrawTrackLine();
}

void CSplitterControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!Pressed || !parentWidget()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    QPoint point = parentWidget()->mapFromGlobal(mapToGlobal(event->position().toPoint()));
    // Both coordinates are held in the one range; only the one along the
    // bar's axis matters.
    if (point.x() < MinPos)
        point.setX(MinPos);
    if (point.y() < MinPos)
        point.setY(MinPos);
    if (point.x() > MaxPos)
        point.setX(MaxPos);
    if (point.y() > MaxPos)
        point.setY(MaxPos);
    const QPoint track = parentWidget()->mapToGlobal(point);
    TrackX = track.x();
    TrackY = track.y();
    DrawTrackLine();
    QWidget::mouseMoveEvent(event);
}

void CSplitterControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (Pressed && event->button() == Qt::LeftButton) {
        EraseTrackLine();
        Pressed = false;
        if (QWidget* owner = parentWidget()) {
            MoveBarTo(owner->mapFromGlobal(QPoint(TrackX, TrackY)));
            emit splitterMoved(Orientation == Vertical ? TrackX - PressPos : TrackY - PressPos);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void CSplitterControl::DrawTrackLine()
{
    // No screen XOR here: a rubber band over the parent shows the line, two
    // pixels either side of the track position, across the bar's length.
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    if (!TrackLine)
        TrackLine = new QRubberBand(QRubberBand::Line, owner);
    const QPoint track = owner->mapFromGlobal(QPoint(TrackX, TrackY));
    const QRect bar = geometry();
    if (Orientation == Vertical)
        TrackLine->setGeometry(track.x() - 1, bar.top(), 3, bar.height());
    else
        TrackLine->setGeometry(bar.left(), track.y() - 1, bar.width(), 3);
    TrackLine->raise();
    TrackLine->show();
}

void CSplitterControl::EraseTrackLine()
{
    if (TrackLine)
        TrackLine->hide();
}
