#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstddef>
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

    // The text is what the panel lists; bytes are what goes out.
    void PushBack(const QString& text, QByteArray bytes);
    // Moves the front string into text and bytes; false, with both untouched,
    // when nothing waits.
    bool PopFront(QString& text, QByteArray& bytes);
    QStringList Waiting();
    bool IsEmpty();
    // Drops every waiting string; returns how many there were.
    std::size_t Clear();

    // Paints the panel into control's client area, off screen first so that
    // it does not flicker. Call from the control's paint event.
    void Draw(QWidget& control);
    // The panel as Draw paints it, for a client area of the given size.
    QImage Render(const QSize& size);

private:
    std::mutex Lock;
    struct Entry
    {
        QString Text;
        QByteArray Bytes;
    };
    std::deque<Entry> Strings;
};
