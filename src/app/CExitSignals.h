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
    // Catches the signals from now on, before any Qt object exists: one
    // caught meanwhile waits for the CExitSignals made later, which reports
    // it once its thread's event loop runs. Call first thing in main, so that
    // a session ending during start-up is an orderly exit too; an object made
    // without it installs the handlers itself. Does nothing when they are in
    // place.
    static void Install();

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

    QSocketNotifier* Notifier = nullptr;
};
