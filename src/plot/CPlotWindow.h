#pragma once

#include "plot/CPlotFeed.h"
#include "plot/PlotSettings.h"

#include <QString>
#include <QWidget>

#include <cstddef>

class CPlotCanvas;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QTimer;

// The live plot of the numbers in received lines: the plot itself, a
// legend in which each series can be hidden, the controls (pause, axis,
// Y range, history, exports) and a status line. It reads the bytes it is
// given while it is open and redraws at most FramesPerSecond times a
// second, and only when something new is to be shown, so an idle plot
// costs nothing. Closing it stops the reading; what was recorded stays
// until it is cleared.
class CPlotWindow : public QWidget
{
    Q_OBJECT

public:
    using Clock = CPlotFeed::Clock;
    static constexpr int FramesPerSecond = 30;

    explicit CPlotWindow(const PlotSettings& settings, QWidget* parent = nullptr);
    ~CPlotWindow() override;

    // Received bytes, in arrival order, with the time they arrived; passed
    // over while the window is closed.
    void AppendReceived(const char* data, std::size_t size, Clock::time_point arrival);
    // The same with one byte per UTF-16 unit, as the receive path holds it.
    void AppendReceived(QStringView bytes, Clock::time_point arrival);
    bool IsReading() const { return isVisible(); }

    // The settings as they stand, the window's place and size included.
    PlotSettings GetSettings() const;
    void SetSettings(const PlotSettings& settings);

    // While paused the picture holds still; samples are still recorded.
    void SetPaused(bool paused);
    bool IsPaused() const { return Paused; }
    // Forgets every series and the counters.
    void Clear();

    // Every recorded sample as CSV; the plot as a PNG image. On failure the
    // reason goes to error.
    bool ExportCsv(const QString& path, QString* error = nullptr) const;
    bool ExportPng(const QString& path, QString* error = nullptr) const;

    const CPlotFeed& GetFeed() const { return Feed; }
    CPlotCanvas* GetCanvas() const { return Canvas; }
    QListWidget* GetLegend() const { return Legend; }
    // The line that tells of values that found no series; hidden until then.
    QLabel* GetNotice() const { return Notice; }

signals:
    void closed();

protected:
    // Shows the texts anew in the language installed.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void RetranslateUi();
    void OnFrame();
    void SyncLegend();
    void UpdateStatus();
    void OnLegendItemChanged(QListWidgetItem* item);
    void OnYRangeEdited();
    void ShowYRange(double low, double high);
    void ChooseAndExport(bool csv);
    void Received();

    CPlotFeed Feed;
    CPlotCanvas* Canvas = nullptr;
    QListWidget* Legend = nullptr;
    QPushButton* PauseButton = nullptr;
    QPushButton* FollowButton = nullptr;
    QComboBox* AxisBox = nullptr;
    QCheckBox* AutoScaleBox = nullptr;
    QLineEdit* YMinEdit = nullptr;
    QLineEdit* YMaxEdit = nullptr;
    QSpinBox* HistoryBox = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* CsvButton = nullptr;
    QPushButton* PngButton = nullptr;
    QLabel* CursorLabel = nullptr;
    QLabel* AxisLabel = nullptr;
    QLabel* YToLabel = nullptr;
    QLabel* HistoryLabel = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* Notice = nullptr;
    QTimer* FrameTimer = nullptr;

    bool Paused = false;
    bool NewData = false;
    int IdleFrames = 0;
    int FramesSinceStatus = 0;
    QString ExportFolder;
    QByteArray Geometry;
    bool EverShown = false;
};
