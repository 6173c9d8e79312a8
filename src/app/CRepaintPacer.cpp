#include "app/CRepaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

CRepaintPacer::CRepaintPacer(QWidget& window, int intervalMsecs)
    : QObject(&window)
    , Window(window)
    , IntervalMsecs(intervalMsecs)
    , Deferred(new QTimer(this))
{
    Deferred->setSingleShot(true);
    Deferred->setTimerType(Qt::PreciseTimer);
    connect(Deferred, &QTimer::timeout, this, [this] {
        // Qt posts an update request once and waits for it to arrive before
        // posting another, so the one held back is delivered here.
        Releasing = true;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&Window, &request);
        Releasing = false;
    });
    window.installEventFilter(this);
}

bool CRepaintPacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &Window || event->type() != QEvent::UpdateRequest)
        return false;
    if (Releasing || !SinceRepaint.isValid() || SinceRepaint.hasExpired(IntervalMsecs - 1)) {
        SinceRepaint.start();
        return false;
    }
    if (!Deferred->isActive())
        Deferred->start(int(std::max<qint64>(1, IntervalMsecs - SinceRepaint.elapsed())));
    return true;
}
