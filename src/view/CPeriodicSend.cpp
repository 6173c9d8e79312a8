/*
 * Sends one line at once and then on each timer tick, asking the line maker for the bytes every
 * time. The number the link gives for a write is kept, and the next tick asks the link about it
 * before sending again.
 */
#include "view/CPeriodicSend.h"

#include "serial/CCommLink.h"

#include <QTimer>

CPeriodicSend::CPeriodicSend(CCommLink& link, LineMaker makeLine, QObject* parent)
    : QObject(parent)
    , Link(link)
    , MakeLine(std::move(makeLine))
{
    Timer = new QTimer(this);
    // A coarse timer may fire up to 5 % of its period late or early, which
    // at 100 ms would put the gaps outside what the far end expects.
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, &CPeriodicSend::OnTimer);
}

bool CPeriodicSend::Start(int periodMs, QString& error)
{
    Stop();
    Sent = 0;
    Skipped = 0;
    LastWrite = 0;
    emit skippedChanged(Skipped);
    if (!Link.IsOpen()) {
        error = tr("串口未打开。");
        return false;
    }
    // The first send comes before the timer starts, so a line that cannot be made leaves nothing
    // running.
    if (!SendOnce(error))
        return false;
    Timer->start(periodMs);
    return true;
}

void CPeriodicSend::Stop()
{
    Timer->stop();
}

bool CPeriodicSend::IsRunning() const
{
    return Timer->isActive();
}

void CPeriodicSend::SetPeriod(int periodMs)
{
    // Starting a running timer again counts the new period from now; a stopped one only stores it
    // and stays stopped.
    if (Timer->isActive())
        Timer->start(periodMs);
    else
        Timer->setInterval(periodMs);
}

bool CPeriodicSend::SendOnce(QString& error)
{
    QByteArray bytes;
    if (!MakeLine(bytes, error))
        return false;
    LastWrite = Link.QueueBytes(bytes.toStdString());
    ++Sent;
    return true;
}

void CPeriodicSend::OnTimer()
{
    if (!Link.IsOpen()) {
        Stop();
        emit stoppedItself(QString());
        return;
    }
    // Zero stands for no write to wait for.
    if (LastWrite != 0 && !Link.IsWriteDone(LastWrite)) {
        ++Skipped;
        emit skippedChanged(Skipped);
        return;
    }
    QString error;
    if (!SendOnce(error)) {
        Stop();
        emit stoppedItself(error);
    }
}
