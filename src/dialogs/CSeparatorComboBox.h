#pragma once

#include <QColor>
#include <QComboBox>
#include <QLine>
#include <QList>

class QRect;

// A combo box whose drop-down list draws a thin line under chosen entries to
// group them. The lines are painted over the entries; no entry is added.
class CSeparatorComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CSeparatorComboBox(QWidget* parent = nullptr);
    ~CSeparatorComboBox() override;

    // Draws a line under entry position; a negative position counts from the
    // end (-1 separates the last entry from the rest). The first call makes
    // the list's entries 3 pixels taller.
    void AddSeparator(int position);
    // Removes every line; the entries keep their extra height.
    void ClearSeparators() { SeparatorPositions.clear(); }

    const QList<int>& GetSeparatorPositions() const { return SeparatorPositions; }
    // Extra height of each list entry, to leave room for the lines.
    int GetExtraItemHeight() const { return ExtraItemHeight; }
    // Whether a line goes under entry row of a list of count entries; never
    // under the last entry.
    bool HasSeparatorUnder(int row, int count) const;
    // The line under an entry occupying entryRect; the end point is excluded.
    QLine SeparatorLine(const QRect& entryRect) const;

    // Drawing settings; the owner sets them before the list is first shown.
    int HorizontalInset = 2;
    int VerticalOffset = 2;
    int PenWidth = 1;
    Qt::PenStyle PenStyle = Qt::DotLine;
    QColor PenColor = QColor(64, 64, 64);

    // Emits popupAboutToShow, in which the owner may refill the list, then
    // drops the list down.
    void showPopup() override;

signals:
    void popupAboutToShow();

private:
    QList<int> SeparatorPositions;
    int ExtraItemHeight = 0;
};
