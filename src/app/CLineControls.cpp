/*
 * Keeps the DTR, RTS, break and reset actions in step with the port session. A click is passed to
 * the session and remembered as the level last set, while the session's signals bring back the
 * state of the port and the levels it reports. Both paths end in ShowLines, which lets a reported
 * level win over the one last set.
 */
#include "app/CLineControls.h"

#include "app/CPortSession.h"
#include "app/CommandIds.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace
{
QAction* MakeAction(QWidget* frame, int command)
{
    auto* action = new QAction(frame);
    action->setData(command);
    action->setEnabled(false);
    return action;
}

// Reported Low with set true gives false; Unknown with set true gives true.
bool IsRaised(LineLevel reported, bool set)
{
    return reported == LineLevel::Unknown ? set : reported == LineLevel::High;
}
}  // namespace

CLineControls::CLineControls(CPortSession& session, QWidget* frame, QMenu* toolsMenu, QToolBar* toolBar)
    : QObject(frame)
    , Session(session)
{
    DtrAction = MakeAction(frame, ID_TOOLS_DTR);
    RtsAction = MakeAction(frame, ID_TOOLS_RTS);
    BreakAction = MakeAction(frame, ID_TOOLS_SEND_BREAK);
    ResetAction = MakeAction(frame, ID_TOOLS_RESET_DEVICE);
    DtrAction->setText(QStringLiteral("DTR"));
    RtsAction->setText(QStringLiteral("RTS"));
    for (QAction* action : {DtrAction, RtsAction}) {
        action->setCheckable(true);
        action->setChecked(false);
    }
    Retranslate();

    // triggered, not toggled: ticking an item to show the line is no request.
    connect(DtrAction, &QAction::triggered, this, [this](bool raise) {
        DtrSet = raise;
        // What was asked shows until the port reports the line again.
        Reported.Dtr = LineLevel::Unknown;
        // Called after Reported is cleared, so that a level reported during the call is not wiped
        // out again.
        Session.SetDtr(raise);
        ShowLines();
    });
    connect(RtsAction, &QAction::triggered, this, [this](bool raise) {
        RtsSet = raise;
        Reported.Rts = LineLevel::Unknown;
        Session.SetRts(raise);
        ShowLines();
    });
    connect(BreakAction, &QAction::triggered, this, [this] { Session.SendBreak(); });
    connect(ResetAction, &QAction::triggered, this, [this] {
        // The pulse ends with both lines raised.
        if (Session.PulseReset()) {
            // A pulse the session refuses leaves the remembered levels alone. Reported is not
            // touched here, so a known level still decides the ticks.
            DtrSet = true;
            RtsSet = true;
            ShowLines();
        }
    });

    toolsMenu->addSeparator();
    for (QAction* action : {DtrAction, RtsAction, BreakAction, ResetAction})
        toolsMenu->addAction(action);

    toolBar->addSeparator();
    for (QAction* action : {DtrAction, RtsAction}) {
        action->setIconVisibleInMenu(false);
        toolBar->addAction(action);
        // The style is set on these two buttons alone; the rest of the toolbar keeps its own.
        if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }

    connect(&session, &CPortSession::stateChanged, this, &CLineControls::OnStateChanged);
    connect(&session, &CPortSession::outputLinesChanged, this, &CLineControls::OnOutputLines);
}

void CLineControls::Retranslate()
{
    // The texts "DTR" and "RTS" are the same in each language and are set once in the constructor.
    DtrAction->setStatusTip(tr("升高或降低 DTR 线"));
    RtsAction->setStatusTip(tr("升高或降低 RTS 线"));
    BreakAction->setText(tr("发送 Break"));
    BreakAction->setStatusTip(tr("发送 250 毫秒的 Break"));
    ResetAction->setText(tr("复位设备"));
    ResetAction->setStatusTip(tr("DTR 和 RTS 降低 100 毫秒后再升高，复位带自动复位电路的板子"));
    DtrAction->setToolTip(tr("DTR 线"));
    RtsAction->setToolTip(tr("RTS 线"));
}

void CLineControls::OnStateChanged(bool open)
{
    // Only the step from closed to open resets the levels; a repeated signal for an open port
    // keeps what the user has set since.
    if (open && !Open) {
        DtrSet = true;
        RtsSet = true;
        // Takes the levels known at the open, without waiting for the first outputLinesChanged.
        Reported = Session.GetLines().Out;
    }
    Open = open;
    for (QAction* action : {DtrAction, RtsAction, BreakAction, ResetAction})
        action->setEnabled(open);
    ShowLines();
}

void CLineControls::OnOutputLines(const SerialOutputLines& lines)
{
    Reported = lines;
    ShowLines();
}

void CLineControls::ShowLines()
{
    // A closed port shows both unticked whatever was set or reported. setChecked does not emit
    // triggered, so showing a level sends nothing to the port.
    DtrAction->setChecked(Open && IsRaised(Reported.Dtr, DtrSet));
    RtsAction->setChecked(Open && IsRaised(Reported.Rts, RtsSet));
}
