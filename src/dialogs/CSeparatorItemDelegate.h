#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class CSeparatorComboBox;

// Paints a separator combo box's entries with the delegate the style gave the
// list, then the separator line over an entry that has one.
class CSeparatorItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    CSeparatorItemDelegate(CSeparatorComboBox* combo, QAbstractItemDelegate* inner);
    ~CSeparatorItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CSeparatorComboBox* Combo;
    QPointer<QAbstractItemDelegate> Inner;
};
