/*
 * Copies each event in Qt's user range into Messages and consumes it; other events go on to
 * QWidget.
 */
#include "CRecorderWindow.h"

#include "app/CUserMessageEvent.h"

bool CRecorderWindow::event(QEvent* event)
{
    if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser) {
        const auto* message = static_cast<CUserMessageEvent*>(event);
        Messages.append({int(message->Message()), message->WParam(), message->LParam()});
        return true;
    }
    return QWidget::event(event);
}
