#include "dialogs/CSeparatorItemDelegate.h"

#include "dialogs/CSeparatorComboBox.h"

#include <QPainter>
#include <QPen>

CSeparatorItemDelegate::CSeparatorItemDelegate(CSeparatorComboBox* combo, QAbstractItemDelegate* inner)
    : QStyledItemDelegate(combo)
    , Combo(combo)
    , Inner(inner)
{
}

CSeparatorItemDelegate::~CSeparatorItemDelegate() = default;

void CSeparatorItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    if (Inner)
        Inner->paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);

    if (!Combo->HasSeparatorUnder(index.row(), index.model()->rowCount(index.parent())))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // A flat cap leaves the line's end point out.
    painter->setPen(QPen(Combo->PenColor, Combo->PenWidth, Combo->PenStyle, Qt::FlatCap));
    painter->drawLine(Combo->SeparatorLine(option.rect));
    painter->restore();
}

QSize CSeparatorItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = Inner ? Inner->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += Combo->GetExtraItemHeight();
    return size;
}
