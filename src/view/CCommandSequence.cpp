/*
 * Plays a list of steps to the port from one single-shot timer. Start arms it for the first due
 * time, and each OnTimer waits again, ends the run, or sends one step and arms the next. A
 * non-empty Steps is what marks a run as active, so Stop ends it by emptying the list.
 */
#include "view/CCommandSequence.h"

#include "serial/CCommLink.h"

#include <QTimer>

namespace
{
// How often a step that is due looks again whether the write before it is over.
constexpr int WritePollMs = 1;
}  // namespace

CCommandSequence::CCommandSequence(CCommLink& link, QObject* parent)
    : QObject(parent)
    , Link(link)
{
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, &CCommandSequence::OnTimer);
}

void CCommandSequence::Start(QList<Step> steps, bool loop)
{
    Stop();
    if (steps.isEmpty())
        return;
    Steps = std::move(steps);
    Loop = loop;
    Next = 0;
    Round = 1;
    LastWrite = 0;
    Clock.start();
    Due = Steps.front().Delay;
    ArmForNext();
}

void CCommandSequence::Stop()
{
    Timer->stop();
    Steps.clear();
}

bool CCommandSequence::IsRunning() const
{
    return !Steps.isEmpty();
}

void CCommandSequence::ArmForNext()
{
    Timer->start(int(std::max<qint64>(0, Due - Clock.elapsed())));
}

void CCommandSequence::OnTimer()
{
    if (!Link.IsOpen()) {
        Stop();
        emit finished();
        return;
    }
    if (Clock.elapsed() < Due) {
        ArmForNext();
        return;
    }
    if (LastWrite != 0 && !Link.IsWriteDone(LastWrite)) {
        Timer->start(WritePollMs);
        return;
    }
    // A reference into Steps, which Stop() empties; what the signal needs is copied out before
    // that.
    const Step& step = Steps[Next];
    LastWrite = Link.QueueBytes(step.Bytes.toStdString());
    const qint64 sentAt = Clock.elapsed();
    const int index = step.Index;
    const int round = Round;
    if (++Next == Steps.size()) {
        Next = 0;
        ++Round;
        if (!Loop) {
            Stop();
            emit stepSent(index, round);
            emit finished();
            return;
        }
    }
    // Counted from the real send: a step sent at 130 with 100 to follow makes the next due at 230.
    Due = sentAt + Steps[Next].Delay;
    ArmForNext();
    emit stepSent(index, round);
}
