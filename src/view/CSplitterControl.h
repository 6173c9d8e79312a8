#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class QRubberBand;

// A thin bar dragged with the mouse to share space between two neighbours.
// While the button is held a tracking line follows the mouse within
// MinPos..MaxPos; on release the bar moves there and splitterMoved tells the
// owner how far it went.
class CSplitterControl : public QWidget
{
    Q_OBJECT

public:
    enum : int
    {
        Vertical = 1,    // dragged left and right
        Horizontal = 2,  // dragged up and down
    };

    explicit CSplitterControl(QWidget* parent = nullptr);

    // rect in the parent's coordinates; wider than tall (or square) makes a
    // horizontal bar. The bar is 5 pixels thick and cannot move until its
    // owner sets a range.
    void CreateBar(const QRect& rect, QWidget* parent, int id);
    // Moves the bar so that its centre along its axis lies at point, given
    // in the parent's coordinates.
    void MoveBarTo(const QPoint& point);

    int GetDlgCtrlID() const { return ControlId; }
    int GetOrientation() const { return Orientation; }
    bool IsTracking() const { return Pressed; }
    // Where the tracking line is, in global coordinates.
    QPoint GetTrackPos() const { return {TrackX, TrackY}; }

    // Range of the bar's centre along its axis, in the parent's coordinates.
    int MinPos = -1;
    int MaxPos = -1;

signals:
    // Distance moved along the bar's axis; positive is right or down.
    void splitterMoved(int delta);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    virtual void DrawTrackLine();

private:
    void EraseTrackLine();

    bool Pressed = false;
    int Orientation = Horizontal;
    int TrackX = 0;
    int TrackY = 0;
    int PressPos = 0;
    int ControlId = 0;
    QRubberBand* TrackLine = nullptr;
};
