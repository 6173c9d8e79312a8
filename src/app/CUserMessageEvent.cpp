/*
 * Uses the message number itself as the Qt event type, which is how Message() can read it back.
 */
#include "app/CUserMessageEvent.h"

#include <QCoreApplication>

CUserMessageEvent::CUserMessageEvent(UserMessage message, quintptr wParam, qintptr lParam, QString text)
    : QEvent(QEvent::Type(message))
    , WParamValue(wParam)
    , LParamValue(lParam)
    , TextValue(std::move(text))
{}

void CUserMessageEvent::Post(QObject* receiver, UserMessage message, quintptr wParam, qintptr lParam, QString text)
{
    // The event queue takes ownership and deletes the event.
    QCoreApplication::postEvent(receiver, new CUserMessageEvent(message, wParam, lParam, std::move(text)));
}
