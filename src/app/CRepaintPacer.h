#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;
class QWidget;

// Lets a window repaint at most once per interval. While bytes flood in,
// the receive turns change the pane a few milliseconds apart and each asks
// for a repaint; drawing every one of them (several milliseconds each for
// text in fallback fonts) would cost the turns their time and show nobody
// more. A repaint asked for sooner waits for the interval's end.
class CRepaintPacer : public QObject
{
public:
    static constexpr int DefaultIntervalMsecs = 16;

    explicit CRepaintPacer(QWidget& window, int intervalMsecs = DefaultIntervalMsecs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& Window;
    int IntervalMsecs;
    QTimer* Deferred;
    QElapsedTimer SinceRepaint;
    bool Releasing = false;
};
