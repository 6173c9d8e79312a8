#pragma once

#include <QByteArray>
#include <QString>

// The far end of a pseudo terminal whose near end, Path, the program opens
// as its serial port. The test plays the device here.
class CPtyPeer
{
public:
    CPtyPeer();
    ~CPtyPeer();
    CPtyPeer(const CPtyPeer&) = delete;
    CPtyPeer& operator=(const CPtyPeer&) = delete;

    bool IsOpen() const { return Master >= 0; }
    // The far end's descriptor (non-blocking), for a peer that serves it itself.
    int MasterFd() const { return Master; }

    void Write(const QByteArray& bytes) const;
    // Writes what the pty takes now, without waiting; the count written.
    qsizetype TryWrite(const QByteArray& bytes) const;
    // What the program has written so far and nobody has read.
    QByteArray ReadAvailable() const;
    // Reads until count bytes have come, or a generous deadline passes,
    // keeping the event loop running meanwhile.
    QByteArray Read(qsizetype count) const;
    // The device goes away.
    void CloseMaster();

    QString Path;

private:
    int Master = -1;
    int Slave = -1;
};
