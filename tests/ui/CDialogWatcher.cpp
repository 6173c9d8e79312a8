/*
 * Catches the program's windows through one event filter on the application object, records what
 * each showed, and lets every event travel on to its receiver.
 */
#include "CDialogWatcher.h"

#include "app/CMainFrame.h"
#include "app/CUserMessageEvent.h"
#include "dialogs/CDlgCommSetting.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

CDialogWatcher::CDialogWatcher()
{
    qApp->installEventFilter(this);
}

bool CDialogWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // Both the settings dialog and the message box are QDialogs too, so the general QDialog
        // branch has to stay last or it would take them all.
        if (auto* dialog = qobject_cast<CDlgCommSetting*>(watched)) {
            ++Shown;
            if (auto* frame = qobject_cast<CMainFrame*>(dialog->parentWidget())) {
                StatusWhileShowing = frame->GetStatusText();
                IdleTextWhileShowing = frame->GetIdleText();
            }
            // isHidden looks at the label's own flag, not at whether its parents are on screen
            // yet.
            NoteWhileShowing = dialog->GetNoteLabel()->isHidden() ? QString() : dialog->GetNoteLabel()->text();
            if (OnShown)
                OnShown(dialog);
            else
                QTimer::singleShot(0, dialog, &QDialog::reject);
        } else if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            MessageBoxes << QStringLiteral("%1|%2|%3").arg(int(box->icon())).arg(box->windowTitle(), box->text());
            // The box is still inside its Show event here, so the answer waits for the event loop;
            // with box as context the call lapses if the box is deleted first.
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        } else if (auto* other = qobject_cast<QDialog*>(watched)) {
            OtherDialogs << QString::fromLatin1(other->metaObject()->className());
            QTimer::singleShot(0, other, &QDialog::reject);
        }
    } else if (int(event->type()) == WM_PORT_OPEN_CLOSE && qobject_cast<CMainFrame*>(watched)) {
        OpenCloseRequests << static_cast<CUserMessageEvent*>(event)->LParam();
    }
    return false;
}
