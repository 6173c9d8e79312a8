#pragma once

#include <QList>
#include <QWidget>

struct PostedMessage
{
    int Message;
    quintptr WParam;
    qintptr LParam;
};

// Stands in for the main window: keeps every user message posted to it.
class CRecorderWindow : public QWidget
{
public:
    QList<PostedMessage> Messages;

protected:
    bool event(QEvent* event) override;
};
