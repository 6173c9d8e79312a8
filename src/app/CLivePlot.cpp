/*
 * Creates the plot window on demand, passes received bytes to it while it is reading, and stores
 * its settings on destruction.
 */
#include "app/CLivePlot.h"

#include "config/CAppConfig.h"
#include "plot/CPlotWindow.h"

CLivePlot::CLivePlot(CAppConfig& config, QWidget* owner)
    : Config(config)
    , Owner(owner)
{}

CLivePlot::~CLivePlot()
{
    // Window is null when it was never made or its owner has already destroyed it; there is then
    // nothing to store.
    if (Window) {
        Config.SetPlotSettings(Window->GetSettings());
        delete Window.data();
    }
}

void CLivePlot::SetShown(bool shown)
{
    if (shown == IsShown())
        return;
    if (!shown) {
        // shownChanged(false) is not emitted here but comes through the window's closed signal.
        Window->close();
        return;
    }
    if (!Window) {
        Window = new CPlotWindow(Config.GetPlotSettings(), Owner);
        connect(Window, &CPlotWindow::closed, this, [this] { emit shownChanged(false); });
    }
    Window->show();
    Window->raise();
    Window->activateWindow();
    emit shownChanged(true);
}

CPlotWindow* CLivePlot::GetWindow() const
{
    return Window;
}

bool CLivePlot::IsShown() const
{
    return Window && Window->IsReading();
}

void CLivePlot::AppendReceived(QByteArrayView bytes)
{
    if (IsShown())
        Window->AppendReceived(bytes.data(), static_cast<std::size_t>(bytes.size()), CPlotWindow::Clock::now());
}
