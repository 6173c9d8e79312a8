#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class CCommLink;
class QTimer;

// Sends a line again and again, every period, straight to the port: not
// through the send queue, whose 60 ms steps would round the period. A send
// that comes while the one before it is still being written is skipped and
// counted, so sends never pile up behind a slow port. The line is made
// afresh for every send, so a change to it goes out from the next one on.
class CPeriodicSend : public QObject
{
    Q_OBJECT

public:
    // Makes the bytes of one send; false, with a message, when the line
    // cannot be sent.
    using LineMaker = std::function<bool(QByteArray& bytes, QString& error)>;

    CPeriodicSend(CCommLink& link, LineMaker makeLine, QObject* parent = nullptr);

    // Sends at once, then every periodMs. False, with a message and nothing
    // sent, when the port is closed or the line cannot be sent.
    bool Start(int periodMs, QString& error);
    void Stop();
    bool IsRunning() const;
    // Takes effect from the next send on.
    void SetPeriod(int periodMs);

    // Counted from the last Start.
    qint64 GetSent() const { return Sent; }
    qint64 GetSkipped() const { return Skipped; }

signals:
    // It stopped by itself: the port closed (error empty), or the line could
    // no longer be sent (error says why).
    void stoppedItself(const QString& error);
    void skippedChanged(qint64 skipped);

private:
    void OnTimer();
    // False, with a message, when the line cannot be sent.
    bool SendOnce(QString& error);

    CCommLink& Link;
    LineMaker MakeLine;
    QTimer* Timer = nullptr;
    std::uint64_t LastWrite = 0;
    qint64 Sent = 0;
    qint64 Skipped = 0;
};
