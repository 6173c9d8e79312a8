#include "dialogs/CSeparatorComboBox.h"

#include "dialogs/CSeparatorItemDelegate.h"

#include <QAbstractItemView>
#include <QRect>

CSeparatorComboBox::CSeparatorComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // Some styles draw the drop-down like a menu, on the very colour the
    // lines are usually drawn in; a plain list keeps them visible.
    setItemDelegate(new CSeparatorItemDelegate(this));
}

CSeparatorComboBox::~CSeparatorComboBox() = default;

void CSeparatorComboBox::AddSeparator(int position)
{
    if (SeparatorPositions.isEmpty())
        ExtraItemHeight = 3;
    SeparatorPositions.append(position);
}

void CSeparatorComboBox::showPopup()
{
    emit popupAboutToShow();
    QComboBox::showPopup();
}

bool CSeparatorComboBox::HasSeparatorUnder(int row, int count) const
{
    for (int position : SeparatorPositions) {
        if (position < 0)
            position += count - 1;
        if (position >= 0 && position < count - 1 && position == row)
            return true;
    }
    return false;
}

QLine CSeparatorComboBox::SeparatorLine(const QRect& entryRect) const
{
    const int y = entryRect.y() + entryRect.height() - VerticalOffset;
    return QLine(entryRect.x() + HorizontalInset, y, entryRect.x() + entryRect.width() - HorizontalInset, y);
}
