#pragma once

#include "app/UserMessages.h"

#include <QEvent>
#include <QString>

class QObject;

// A posted user message with its two parameters; Text carries the failed
// operation of a WM_SERIAL_ERROR, and LParam the system's code for it.
class CUserMessageEvent : public QEvent
{
public:
    CUserMessageEvent(UserMessage message, quintptr wParam, qintptr lParam, QString text = {});

    UserMessage Message() const { return UserMessage(type()); }
    quintptr WParam() const { return WParamValue; }
    qintptr LParam() const { return LParamValue; }
    const QString& Text() const { return TextValue; }

    // Posted, never sent: the handler runs on the receiver's thread later.
    static void Post(QObject* receiver, UserMessage message, quintptr wParam = 0, qintptr lParam = 0,
                     QString text = {});

private:
    quintptr WParamValue;
    qintptr LParamValue;
    QString TextValue;
};
