#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QPointer>

class CAppConfig;
class CPlotWindow;
class QWidget;

// The live plot as the main window offers it: its window is made the first
// time it is asked for, fed with every received byte while it is showing,
// and its settings (place and size included) go back to the settings when
// the main window goes.
class CLivePlot : public QObject
{
    Q_OBJECT

public:
    // owner: the main window, whose child the plot's window is, so that it
    // goes with it and never keeps the program running on its own.
    CLivePlot(CAppConfig& config, QWidget* owner);
    ~CLivePlot() override;

    void SetShown(bool shown);
    bool IsShown() const;
    // Null until first shown.
    CPlotWindow* GetWindow() const;

    // Received bytes, as they come from the port.
    void AppendReceived(QByteArrayView bytes);

signals:
    void shownChanged(bool shown);

private:
    CAppConfig& Config;
    QWidget* Owner;
    QPointer<CPlotWindow> Window;
};
