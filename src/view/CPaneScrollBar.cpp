#include "view/CPaneScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

CPaneScrollBar::CPaneScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{}

CPaneScrollBar::Look CPaneScrollBar::CurrentLook() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.Handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.AtMinimum = value() == minimum();
    look.AtMaximum = value() == maximum();
    look.Enabled = isEnabled() && minimum() < maximum();
    return look;
}

void CPaneScrollBar::sliderChange(SliderChange change)
{
    // Orientation and step changes and a pressed handle repaint as the stock
    // bar does. A new range or value, which an append sets in several calls,
    // is looked at once they are done, and repaints only when it shows.
    if ((change != SliderRangeChange && change != SliderValueChange) || !HasPainted || isSliderDown()) {
        QScrollBar::sliderChange(change);
        return;
    }
    if (CheckPending)
        return;
    CheckPending = true;
    QMetaObject::invokeMethod(this, &CPaneScrollBar::RepaintIfChanged, Qt::QueuedConnection);
}

void CPaneScrollBar::RepaintIfChanged()
{
    CheckPending = false;
    if (CurrentLook() != Painted)
        update();
}

void CPaneScrollBar::paintEvent(QPaintEvent* event)
{
    Painted = CurrentLook();
    HasPainted = true;
    QScrollBar::paintEvent(event);
}
