#pragma once

#include <QRect>
#include <QScrollBar>

// A scroll bar that repaints only when what it shows changes. A pane that
// follows its end moves its range and value on every append, while the
// handle, pinned at the end, mostly stays where it was drawn; the stock
// scroll bar would repaint itself each time, which costs more than painting
// the new text.
class CPaneScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit CPaneScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a paint of the bar depends on beyond its size and style.
    struct Look
    {
        QRect Handle;
        bool AtMinimum = false;
        bool AtMaximum = false;
        bool Enabled = false;

        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;
    void RepaintIfChanged();

    Look Painted;
    bool HasPainted = false;
    bool CheckPending = false;
};
