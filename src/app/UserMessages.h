#pragma once

#include <QEvent>

// The program's own window messages, posted as Qt events whose type is the
// message value (all lie in Qt's user event range).
enum UserMessage : int
{
    WM_SHOW_COMM_SETTING = 0x466,
    WM_PORT_OPEN_CLOSE = 0x469,
    WM_PORT_STATE_CHANGED = 0x46B,
    WM_VIEW_TICK = 0x46D,
    WM_RX_CHAR = 0x471,
    // A failed serial read or write, reported by the worker to the main frame.
    WM_SERIAL_ERROR = 0x473,
    // The port's modem lines changed; the frame's serial owner holds the
    // latest (TakeLines).
    WM_LINES_CHANGED = 0x475,
};

static_assert(int(WM_SHOW_COMM_SETTING) >= int(QEvent::User) && int(WM_LINES_CHANGED) <= int(QEvent::MaxUser));
