#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CDlgCommSetting;

// Watches the whole application for the windows the program brings up by
// itself. Each settings dialog that shows is handed to OnShown, which must
// end it, or without a callback is ended at once. Message boxes are noted
// and answered; any other dialog is noted by class and ended. Also keeps the
// open and close requests that reach the main frame.
class CDialogWatcher : public QObject
{
public:
    CDialogWatcher();

    bool eventFilter(QObject* watched, QEvent* event) override;

    std::function<void(CDlgCommSetting*)> OnShown;
    // Settings dialogs shown so far.
    int Shown = 0;
    // The status line of the dialog's main frame as the last settings dialog showed.
    QString StatusWhileShowing;
    // Pane 0 of the status bar and the dialog's own note as it showed.
    QString IdleTextWhileShowing;
    QString NoteWhileShowing;
    // "icon|caption|text" of each message box.
    QStringList MessageBoxes;
    QStringList OtherDialogs;
    // The LParam of each open or close request.
    QList<qintptr> OpenCloseRequests;
};
