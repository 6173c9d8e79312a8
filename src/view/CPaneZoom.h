#pragma once

#include "config/CAppConfig.h"

#include <QObject>

#include <array>

class CEditEx;

// The receive pane's font size: Ctrl+wheel over the pane, and the 视图
// menu's steps through the main window. The pane keeps its place across a
// step: its end while it showed its end, else its top line and the column
// at its left edge.
class CPaneZoom : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultSize = CAppConfig::DefaultPaneFontSize;
    // Point sizes the steps go through.
    static constexpr std::array<int, 16> Steps{6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48};

    explicit CPaneZoom(CEditEx& pane, QObject* parent = nullptr);

    int PointSize() const;
    // Brought within the steps' range.
    void SetPointSize(int points);
    // To the next step up or down from the size as it is.
    void ZoomIn();
    void ZoomOut();
    void Reset();
    bool CanZoomIn() const { return PointSize() < Steps.back(); }
    bool CanZoomOut() const { return PointSize() > Steps.front(); }

signals:
    void pointSizeChanged(int points);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CEditEx& Pane;
    // Wheel turns of less than a notch (touchpads) add up.
    int WheelAngle = 0;
};
