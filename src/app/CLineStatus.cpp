/*
 * Shows the modem input lines and the byte counts of the session in the status bar. Line changes
 * arrive by signal and are drawn at once, while the counts are polled by a timer that runs while
 * the port is open and slows down when they stand still. The session's counters are never altered:
 * a reset stores their values in Zero, and what is shown is the difference. ShowCounts does the
 * reading, drawing and slowing down, and WakeCounts restores the faster pace.
 */
#include "app/CLineStatus.h"

#include "app/CPortSession.h"
#include "app/CommandIds.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>

namespace
{
struct LineName
{
    const char* Short;
    const char* Long;
};

// The order is that of LinePanes and of the levels array in ShowInputLines; the three are matched
// by index. The long names are translated each time a line is drawn.
const LineName LineNames[4] = {
    {"CTS", QT_TRANSLATE_NOOP("CLineStatus", "清除发送")},
    {"DSR", QT_TRANSLATE_NOOP("CLineStatus", "数据设备就绪")},
    {"DCD", QT_TRANSLATE_NOOP("CLineStatus", "载波检测")},
    {"RI", QT_TRANSLATE_NOOP("CLineStatus", "振铃指示")},
};

QString LevelText(LineLevel level)
{
    switch (level) {
    case LineLevel::High:
        return CLineStatus::tr("开");
    case LineLevel::Low:
        return CLineStatus::tr("关");
    case LineLevel::Unknown:
        break;
    }
    return CLineStatus::tr("未知");
}

// On is a filled mark on green, off a hollow one, unknown a question mark in
// grey: told apart without the colours too.
void ShowLine(QLabel* pane, int line, LineLevel level)
{
    const QString name = QString::fromLatin1(LineNames[line].Short);
    const char* mark = level == LineLevel::High ? "●" : level == LineLevel::Low ? "○" : "?";
    pane->setText(QString::fromUtf8(mark) + name);
    pane->setStyleSheet(level == LineLevel::High  ? QStringLiteral("color: white; background: #1a7f37;")
                        : level == LineLevel::Low ? QString()
                                                  : QStringLiteral("color: gray;"));
    pane->setAccessibleName(QStringLiteral("%1 %2").arg(name, LevelText(level)));
    // The three arguments are filled in by one call, so a percent sign within one of them could
    // not be taken for a placeholder.
    pane->setToolTip(
        CLineStatus::tr("%1（%2）：%3").arg(name, CLineStatus::tr(LineNames[line].Long), LevelText(level)));
}

SerialByteCounts Since(const SerialByteCounts& now, const SerialByteCounts& zero)
{
    // After a new open the counters start again below the old zero.
    return {now.Received >= zero.Received ? now.Received - zero.Received : now.Received,
            now.Sent >= zero.Sent ? now.Sent - zero.Sent : now.Sent};
}
}  // namespace

CLineStatus::CLineStatus(CPortSession& session, QWidget* frame, QStatusBar* statusBar, QMenu* editMenu)
    : QObject(frame)
    , Session(session)
{
    const char* const names[] = {"CtsPane", "DsrPane", "DcdPane", "RiPane"};
    for (int i = 0; i < 4; ++i) {
        auto* pane = new QLabel(statusBar);
        pane->setObjectName(QString::fromLatin1(names[i]));
        pane->setAlignment(Qt::AlignCenter);
        pane->setContentsMargins(3, 0, 3, 0);
        // Drawn before it is measured, so that the minimum width has room for a mark and the name.
        ShowLine(pane, i, LineLevel::Unknown);
        pane->setMinimumWidth(pane->sizeHint().width());
        statusBar->addPermanentWidget(pane);
        pane->hide();
        LinePanes[i] = pane;
    }

    CountsPane = new QLabel(statusBar);
    CountsPane->setObjectName(QStringLiteral("CountsPane"));
    CountsPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    CountsPane->setContentsMargins(3, 0, 3, 0);
    CountsPane->setCursor(Qt::PointingHandCursor);
    // A QLabel has no signal for a plain click; eventFilter turns the mouse release into a reset.
    CountsPane->installEventFilter(this);
    statusBar->addPermanentWidget(CountsPane);
    // Shown from the first open on.
    CountsPane->hide();

    ResetAction = new QAction(frame);
    ResetAction->setData(int(ID_EDIT_RESET_COUNTERS));
    connect(ResetAction, &QAction::triggered, this, &CLineStatus::ResetCounts);
    editMenu->addSeparator();
    editMenu->addAction(ResetAction);

    CountsTimer = new QTimer(this);
    CountsTimer->setInterval(MovingCountsPeriod);
    connect(CountsTimer, &QTimer::timeout, this, &CLineStatus::ShowCounts);

    connect(&session, &CPortSession::stateChanged, this, &CLineStatus::OnStateChanged);
    connect(&session, &CPortSession::inputLinesChanged, this, &CLineStatus::ShowInputLines);
    connect(&session, &CPortSession::received, this, &CLineStatus::WakeCounts);
    Retranslate();
}

void CLineStatus::Retranslate()
{
    CountsPane->setToolTip(tr("收发的字节数；单击清零"));
    CountsPane->setAccessibleDescription(tr("自打开串口以来收发的字节数；单击清零"));
    ResetAction->setText(tr("计数清零"));
    ResetAction->setStatusTip(tr("将状态栏的收发字节数清零"));
    // Draws the same levels again, as the names and states in the tooltips depend on the language.
    ShowInputLines(ShownLines);
    // An empty text means that no counts have been drawn yet; it must stay empty, because
    // ShowCounts takes that as the sign to draw the first ones.
    if (!CountsPane->text().isEmpty()) {
        const QString text = CountsText(Shown);
        CountsPane->setText(text);
        CountsPane->setAccessibleName(text);
    }
}

QString CLineStatus::CountsText(const SerialByteCounts& counts)
{
    // The locale is fixed, so digits are grouped the same way in either interface language.
    const QLocale locale(QLocale::Chinese, QLocale::China);
    return tr("收 %1  发 %2")
        .arg(locale.toString(qulonglong(counts.Received)), locale.toString(qulonglong(counts.Sent)));
}

void CLineStatus::OnStateChanged(bool open)
{
    // A repeated signal for an open port must not discard a reset the user has made since the
    // open.
    if (open && !Open) {
        Zero = {};
        CountsPane->show();
        UnchangedReads = 0;
        CountsTimer->start(MovingCountsPeriod);
        ShowInputLines(Session.GetLines().In);
    }
    if (!open && Open) {
        // With the timer stopped first, the last reading cannot change its interval.
        CountsTimer->stop();
        // The last bytes counted before the close.
        ShowCounts();
    }
    Open = open;
    for (QLabel* pane : LinePanes)
        pane->setVisible(open);
    // Draws now instead of at the next tick. The counts pane stays visible after a close, while
    // the line panes were hidden above.
    ShowCounts();
}

void CLineStatus::ShowInputLines(const SerialInputLines& lines)
{
    ShownLines = lines;
    const LineLevel levels[] = {lines.Cts, lines.Dsr, lines.Dcd, lines.Ri};
    for (int i = 0; i < 4; ++i)
        ShowLine(LinePanes[i], i, levels[i]);
}

void CLineStatus::ShowCounts()
{
    const SerialByteCounts counts = Since(Session.GetByteCounts(), Zero);
    // The text is tested too, since the first counts may equal the initial Shown and would
    // otherwise not be drawn.
    if (counts == Shown && !CountsPane->text().isEmpty()) {
        // Four unchanged reads at 250 ms make 1000 ms, and the timer goes over to the idle period.
        // The interval is compared so that it is set once and not at each later read.
        if (++UnchangedReads * MovingCountsPeriod >= IdleCountsPeriod && CountsTimer->isActive()
            && CountsTimer->interval() != IdleCountsPeriod)
            CountsTimer->setInterval(IdleCountsPeriod);
        return;
    }
    // Movement found by the timer itself also brings the faster pace back, without a received
    // signal: bytes sent, for example.
    if (counts != Shown)
        WakeCounts();
    Shown = counts;
    const QString text = CountsText(counts);
    CountsPane->setText(text);
    CountsPane->setAccessibleName(text);
}

void CLineStatus::WakeCounts()
{
    UnchangedReads = 0;
    // Setting the interval of a running timer starts its period anew; without the comparison a
    // steady stream of calls could keep putting off the timeout.
    if (CountsTimer->isActive() && CountsTimer->interval() != MovingCountsPeriod)
        CountsTimer->setInterval(MovingCountsPeriod);
}

int CLineStatus::GetCountsPeriod() const
{
    return CountsTimer->interval();
}

void CLineStatus::ResetCounts()
{
    // Takes the raw counters, not the difference shown, so a second reset does not depend on the
    // first.
    Zero = Session.GetByteCounts();
    ShowCounts();
}

bool CLineStatus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CountsPane && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ResetCounts();
        // The release is used up here and does not reach the label.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
