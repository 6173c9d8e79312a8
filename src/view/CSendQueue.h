#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <deque>
#include <mutex>

class QSize;
class QWidget;

// Strings waiting to be sent, oldest first, and the panel that lists them.
class CSendQueue
{
public:
    CSendQueue();

    CSendQueue(const CSendQueue&) = delete;
    CSendQueue& operator=(const CSendQueue&) = delete;

    void PushBack(const QString& text);
    // Moves the front string into text; false, with text untouched, when
    // nothing waits.
    bool PopFront(QString& text);
    QStringList Waiting();
    bool IsEmpty();

    // Paints the panel into control's client area, off screen first so that
    // it does not flicker. Call from the control's paint event.
    void Draw(QWidget& control);
    // The panel as Draw paints it, for a client area of the given size.
    QImage Render(const QSize& size);

private:
    std::mutex Lock;
    std::deque<QString> Strings;
};
