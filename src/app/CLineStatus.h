#pragma once

#include "serial/SerialLines.h"

#include <QObject>

class CPortSession;
class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QWidget;

// The status bar's news of the line: CTS, DSR, DCD and RI while the port is
// open, each on, off or unknown (where the device cannot tell); and the bytes
// received and sent since the port was opened, "收 N  发 M", which a click on
// them or 编辑 > "计数清零" resets.
class CLineStatus : public QObject
{
    Q_OBJECT

public:
    // The panes are appended to statusBar's permanent panes, the reset
    // command (a child of frame) to editMenu.
    CLineStatus(CPortSession& session, QWidget* frame, QStatusBar* statusBar, QMenu* editMenu);

    // 0 CTS, 1 DSR, 2 DCD, 3 RI.
    QLabel* GetLinePane(int line) const { return LinePanes[line]; }
    QLabel* GetCountsPane() const { return CountsPane; }
    QAction* GetResetAction() const { return ResetAction; }

    // Sets the texts in the language installed.
    void Retranslate();
    // Back to reading the counters at every step: bytes are moving.
    void WakeCounts();
    // How often the counters are read now, in ms.
    int GetCountsPeriod() const;
    // While bytes move the counters are read and redrawn this often: often
    // enough to watch them run, seldom enough that a trickle of bytes does
    // not repaint the status bar at every view step.
    static constexpr int MovingCountsPeriod = 250;
    // Once the counts have stood still for a second the counters are read
    // this seldom, so that an idle open port wakes nothing at the moving
    // pace; received bytes and the view's steps bring that pace back.
    static constexpr int IdleCountsPeriod = 1000;

    // "收 1,234  发 56".
    static QString CountsText(const SerialByteCounts& counts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnStateChanged(bool open);
    void ShowInputLines(const SerialInputLines& lines);
    void ShowCounts();
    void ResetCounts();

    CPortSession& Session;
    QLabel* LinePanes[4] = {};
    QLabel* CountsPane = nullptr;
    QAction* ResetAction = nullptr;
    // Reads the counters while the port is open.
    QTimer* CountsTimer = nullptr;
    int UnchangedReads = 0;
    // The counts at the last reset; shown are those since.
    SerialByteCounts Zero;
    SerialByteCounts Shown;
    SerialInputLines ShownLines;
    bool Open = false;
};
