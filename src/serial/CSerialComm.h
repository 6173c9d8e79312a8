#pragma once

#include "serial/CommParams.h"

#include <string>

class ISerialOwner;

// Drives one serial port with a worker thread of its own.
class CSerialComm
{
public:
    CSerialComm();
    virtual ~CSerialComm();

    CSerialComm(const CSerialComm&) = delete;
    CSerialComm& operator=(const CSerialComm&) = delete;

    // UI thread. True when the port is open and configured.
    bool Open(const CommParams& params, ISerialOwner* owner);
    // UI thread. Closes the port; returns once the worker thread has ended.
    void Close();
    bool IsOpen();
    // Starts the worker unless one is already running; after a failed Open
    // the worker ends at once.
    void StartWorker();
    // Queues bytes for the worker to write, whole and in order.
    bool QueueWrite(std::string bytes);
};
