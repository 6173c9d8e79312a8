#pragma once

#include "serial/SerialLines.h"

#include <QObject>

class CPortSession;
class QAction;
class QMenu;
class QToolBar;
class QWidget;

// The port's control lines as the user drives them: the 工具 menu's "DTR" and
// "RTS" (ticked while the line is raised), "发送 Break" and "复位设备", and
// the toolbar's DTR and RTS toggles. All are greyed while the port is closed.
class CLineControls : public QObject
{
    Q_OBJECT

public:
    // The actions are children of frame, carrying their command numbers as
    // the frame's own do; they are appended to toolsMenu and toolBar.
    CLineControls(CPortSession& session, QWidget* frame, QMenu* toolsMenu, QToolBar* toolBar);

    QAction* GetDtrAction() const { return DtrAction; }
    QAction* GetRtsAction() const { return RtsAction; }
    QAction* GetBreakAction() const { return BreakAction; }
    QAction* GetResetAction() const { return ResetAction; }

    // Sets the texts in the language installed.
    void Retranslate();

private:
    void OnStateChanged(bool open);
    void OnOutputLines(const SerialOutputLines& lines);
    // Ticks DTR and RTS as the port reports them, or, where it cannot tell
    // (a pty), as they were last set.
    void ShowLines();

    CPortSession& Session;
    QAction* DtrAction = nullptr;
    QAction* RtsAction = nullptr;
    QAction* BreakAction = nullptr;
    QAction* ResetAction = nullptr;
    bool Open = false;
    // The open raises RTS, and the system raises DTR on both platforms.
    bool DtrSet = true;
    bool RtsSet = true;
    SerialOutputLines Reported;
};
