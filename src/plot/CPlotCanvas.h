#pragma once

#include "plot/CPlotSeriesStore.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QStaticText>
#include <QWidget>

#include <vector>

// Draws the series of a store on one X axis, with a grid, tick labels and
// the values under the mouse. It follows the newest samples until the user
// pans; the mouse wheel zooms X about the pointer (with Ctrl or Shift, Y),
// dragging pans, a double click goes back to following everything. The
// keyboard does the same: arrows pan, + and - zoom (with Ctrl, Y), Home
// goes back. Only what is in sight is read from the store, through its
// per-pixel-column decimation.
class CPlotCanvas : public QWidget
{
    Q_OBJECT

public:
    using Axis = PlotSettings::Axis;

    // The X and Y ranges in sight.
    struct View
    {
        double X0 = 0.0;
        double X1 = 1.0;
        double Y0 = 0.0;
        double Y1 = 1.0;
    };

    explicit CPlotCanvas(const CPlotSeriesStore& store, QWidget* parent = nullptr);

    static QColor SeriesColor(int series);

    void SetAxis(Axis axis);
    Axis GetAxis() const { return XAxis; }
    void SetAutoScale(bool on);
    bool GetAutoScale() const { return AutoScale; }
    // The Y range used while autoscale is off.
    void SetYRange(double low, double high);
    double GetYLow() const { return YLow; }
    double GetYHigh() const { return YHigh; }
    void SetSeriesVisible(int series, bool visible);
    bool IsSeriesVisible(int series) const;
    // While frozen the X range stays where it is whatever arrives.
    void SetFrozen(bool frozen);
    bool IsFollowing() const { return Following; }
    // Back to following the newest samples with everything recorded in
    // sight (while frozen: everything recorded so far).
    void ResetView();

    // The plot as drawn now, without the pointer's values, with a legend
    // of the shown series in its corner.
    QImage RenderImage() const;
    // The ranges of the last drawing.
    View GetShownRange() const { return Shown; }

signals:
    // The user moved or zoomed Y, which turns autoscale off.
    void yRangeChangedByUser(double low, double high);
    void followingChanged(bool following);
    // The values under the pointer as text, empty when it is away.
    void cursorTextChanged(const QString& text);

protected:
    // Shows the texts anew in the language installed.
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RetranslateUi();
    // The ranges to show: X as following or as the user left it, Y fitted.
    View CurrentView() const;
    void FitY(View& view) const;
    // Moves the view onto a grid of columns pixel columns; false when there
    // is nothing to draw.
    bool SnapToColumns(View& view, int columns, PlotColumns& grid) const;
    QRect PlotArea(const QRect& area, const QFontMetrics& metrics, const View& view) const;
    void Paint(QPainter& painter, const QRect& area, bool forImage) const;
    void PaintSeries(QPainter& painter, const QRect& plot, const View& view, const PlotColumns& columns) const;
    void PaintCursor(QPainter& painter, const QRect& plot, const View& view) const;
    void PaintLegend(QPainter& painter, const QRect& plot) const;
    // Stops following, keeping the range now in sight.
    void Detach();
    void ZoomX(double factor, double anchor);
    void ZoomY(double factor, double anchor);
    void PanBy(double dxPixels, double dyPixels);
    void ManualY(double low, double high);
    double MinXSpan() const;
    const QStaticText& Label(const QString& text) const;
    void RefreshCursorText();

    const CPlotSeriesStore& Store;
    Axis XAxis = Axis::Index;
    bool AutoScale = true;
    double YLow = 0.0;
    double YHigh = 100.0;
    std::vector<bool> Hidden;
    bool Following = true;
    bool Frozen = false;
    // While following: the X span in sight, 0 for everything recorded.
    double FollowSpan = 0.0;
    // While not following: the X range in sight.
    double FixedX0 = 0.0;
    double FixedX1 = 1.0;

    bool Dragging = false;
    QPoint DragFrom;
    View DragView;
    bool PointerInside = false;
    QPoint Pointer;
    QString CursorText;

    // The last drawing's plot area and ranges, for mapping the pointer.
    mutable QRect LastPlot;
    mutable View Shown;
    // The column width while following everything; see SnapToColumns.
    mutable double FollowWidth = 0.0;
    mutable std::vector<PlotPoint> Decimated;
    mutable std::vector<QPointF> Pixels;
    mutable QHash<QString, QStaticText> Labels;
    mutable QFont LabelFont;
};
