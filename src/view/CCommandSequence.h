#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <cstdint>

class CCommLink;
class QTimer;

// Sends a list of lines in order straight to the port, each once its own
// delay has passed since the one before it was sent (the first, since the
// start), once through or round and round until stopped. A line whose time
// has come while the one before it is still being written waits for it:
// nothing is skipped and nothing piles up.
class CCommandSequence : public QObject
{
    Q_OBJECT

public:
    struct Step
    {
        QByteArray Bytes;
        int Delay = 0;  // ms
        int Index = 0;  // the command's place in its list, for the news
    };

    explicit CCommandSequence(CCommLink& link, QObject* parent = nullptr);

    // Starts from the first step; an empty list does nothing.
    void Start(QList<Step> steps, bool loop);
    void Stop();
    bool IsRunning() const;

signals:
    // A step was handed to the port; round counts from 1.
    void stepSent(int index, int round);
    // It ended by itself: the last step of a single run went out, or the
    // port closed.
    void finished();

private:
    void OnTimer();
    void ArmForNext();

    CCommLink& Link;
    QTimer* Timer = nullptr;
    QElapsedTimer Clock;
    QList<Step> Steps;
    bool Loop = false;
    int Next = 0;
    int Round = 1;
    qint64 Due = 0;  // ms on Clock
    std::uint64_t LastWrite = 0;
};
