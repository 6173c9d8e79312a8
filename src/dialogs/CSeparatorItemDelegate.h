#pragma once

#include <QStyledItemDelegate>

class CSeparatorComboBox;

// Paints a separator combo box's entries as a plain list, then the separator
// line over an entry that has one.
class CSeparatorItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CSeparatorItemDelegate(CSeparatorComboBox* combo);
    ~CSeparatorItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CSeparatorComboBox* Combo;
};
