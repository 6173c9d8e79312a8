#include "dialogs/CSeparatorItemDelegate.h"

#include "dialogs/CSeparatorComboBox.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPen>

CSeparatorItemDelegate::CSeparatorItemDelegate(CSeparatorComboBox* combo)
    : QStyledItemDelegate(combo)
    , Combo(combo)
{}

CSeparatorItemDelegate::~CSeparatorItemDelegate() = default;

void CSeparatorItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);

    if (!Combo->HasSeparatorUnder(index.row(), index.model()->rowCount(index.parent())))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A flat cap leaves the line's end point out.
    painter->setPen(QPen(Combo->PenColor, Combo->PenWidth, Combo->PenStyle, Qt::FlatCap));
    // The list may lay its entries out wider than it shows them; the line
    // keeps its inset from the visible edges.
    QRect entry = option.rect;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        entry = entry.intersected(QRect(QPoint(0, entry.y()), QSize(view->viewport()->width(), entry.height())));
    painter->drawLine(Combo->SeparatorLine(entry));
    painter->restore();
}

QSize CSeparatorItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += Combo->GetExtraItemHeight();
    return size;
}
