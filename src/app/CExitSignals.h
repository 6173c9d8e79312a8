#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that end a session (SIGTERM at shutdown, SIGHUP when the
// terminal or the login session goes away, SIGINT from Ctrl+C) into a
// request, on the thread that created the object, to leave the program the
// orderly way. The handlers only write a byte to a pipe; everything else runs
// from the event loop. A signal that was ignored when the program started
// (nohup) stays ignored, and a second one of the same kind ends the program
// at once, in case the orderly way is stuck. One instance at a time; on
// platforms without these signals it does nothing.
class CExitSignals : public QObject
{
    Q_OBJECT

public:
    explicit CExitSignals(QObject* parent = nullptr);
    // Puts the former handlers back.
    ~CExitSignals() override;

    CExitSignals(const CExitSignals&) = delete;
    CExitSignals& operator=(const CExitSignals&) = delete;

signals:
    // The signal's number.
    void exitRequested(int signalNumber);

private:
    void ReadSignals();

    int ReadFd = -1;
    int WriteFd = -1;
    QSocketNotifier* Notifier = nullptr;
};
