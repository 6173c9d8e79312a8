/*
 * Turns the typed text and the case box into a search over the pane's text, and moves the pane's
 * selection from match to match. Edits start a timer that leads to Restart, which sets the pattern
 * and lends Search to the pane; Go runs a waiting Restart first, so it never steps by an outdated
 * pattern. Current is counted on the same scale as CPaneText's First() and End(), while the pane's
 * selection counts from First(), so each passage between the two adds or subtracts First(). The
 * pane's pointer to Search is taken back on closing and in the destructor.
 */
#include "view/CFindBar.h"

#include "view/CEditEx.h"
#include "view/CPaneText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace
{
// A longer selection, or one of several lines, is not what one looks for.
constexpr qsizetype MaxTakenSelection = 256;

bool IsEnterKey(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}
}  // namespace

CFindBar::CFindBar(CEditEx& pane, QWidget* parent)
    : QWidget(parent)
    , Pane(pane)
    , PaneAlive(&pane)
    , Search(pane.GetText())
{
    setAutoFillBackground(true);

    auto* label = new QLabel(this);
    FindLabel = label;
    TextEdit = new QLineEdit(this);
    TextEdit->setClearButtonEnabled(true);
    TextEdit->setMaximumWidth(360);
    label->setBuddy(TextEdit);

    CaseBox = new QCheckBox(this);

    // The event filter on each button is what lets Enter press it, through eventFilter.
    auto button = [this] {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->installEventFilter(this);
        return b;
    };
    PreviousButton = button();
    PreviousButton->setArrowType(Qt::UpArrow);
    PreviousButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    NextButton = button();
    NextButton->setArrowType(Qt::DownArrow);
    NextButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    ResultLabel = new QLabel(this);
    ResultLabel->setMinimumWidth(ResultLabel->fontMetrics().horizontalAdvance(QStringLiteral("000000 / 000000")));

    CloseButton = button();
    CloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);
    layout->addWidget(label);
    layout->addWidget(TextEdit, 1);
    layout->addWidget(CaseBox);
    layout->addWidget(PreviousButton);
    layout->addWidget(NextButton);
    layout->addWidget(ResultLabel);
    layout->addStretch(1);
    layout->addWidget(CloseButton);

    setTabOrder(TextEdit, CaseBox);
    setTabOrder(CaseBox, PreviousButton);
    setTabOrder(PreviousButton, NextButton);
    setTabOrder(NextButton, CloseButton);

    RestartTimer = new QTimer(this);
    RestartTimer->setSingleShot(true);
    // With no interval the timer fires as soon as the event loop has dealt with what is already
    // queued.
    RestartTimer->setInterval(0);

    TextEdit->installEventFilter(this);
    connect(TextEdit, &QLineEdit::textChanged, this, &CFindBar::RestartSoon);
    connect(CaseBox, &QCheckBox::toggled, this, &CFindBar::RestartSoon);
    connect(RestartTimer, &QTimer::timeout, this, &CFindBar::Restart);
    connect(PreviousButton, &QToolButton::clicked, this, &CFindBar::FindPrevious);
    connect(NextButton, &QToolButton::clicked, this, &CFindBar::FindNext);
    connect(CloseButton, &QToolButton::clicked, this, &CFindBar::Close);
    connect(&Pane, &CEditEx::textChanged, this, &CFindBar::OnPaneTextChanged);
    RetranslateUi();
}

CFindBar::~CFindBar()
{
    // The pane, a sibling, may have gone first.
    if (PaneAlive)
        Pane.SetSearch(nullptr);
}

void CFindBar::Open()
{
    const bool wasOpen = IsOpen();
    if (!wasOpen) {
        QWidget* focus = QApplication::focusWidget();
        FocusBeforeOpen = focus && !isAncestorOf(focus) ? focus : nullptr;
    }
    // On a closed bar HoldsPane is false, so even a selection left from an earlier match can be
    // taken. On an open one the current match is passed over, which keeps a text being edited from
    // being overwritten.
    if (Pane.hasSelection() && !HoldsPane()) {
        const QString selected = Pane.SelectedText();
        if (selected.size() <= MaxTakenSelection && !selected.contains(u'\n'))
            TextEdit->setText(selected);
    }
    if (!wasOpen) {
        show();
        // setText above may have started the timer. Restart runs at once instead, and only after
        // show(), because it lends Search to the pane only while the bar is open.
        RestartTimer->stop();
        Restart();
        emit openChanged(true);
    }
    TextEdit->setFocus(Qt::ShortcutFocusReason);
    TextEdit->selectAll();
}

void CFindBar::Close()
{
    if (!IsOpen())
        return;
    // Asked before hide(), which takes the focus away from a hidden child.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    // A restart still waiting would set the pattern again after Search was suspended.
    RestartTimer->stop();
    hide();
    Search.Suspend();
    Current = -1;
    Pane.SetSearch(nullptr);
    ShowResult();
    emit openChanged(false);
    if (hadFocus) {
        if (FocusBeforeOpen && FocusBeforeOpen->isVisible())
            FocusBeforeOpen->setFocus(Qt::OtherFocusReason);
        else
            Pane.setFocus(Qt::OtherFocusReason);
    }
}

void CFindBar::RestartSoon()
{
    // Starting a running timer begins its wait again, so several changes in a row end in one
    // Restart.
    RestartTimer->start();
}

void CFindBar::RunPendingRestart()
{
    if (RestartTimer->isActive()) {
        RestartTimer->stop();
        Restart();
    }
}

void CFindBar::Restart()
{
    // Must be read before SetPattern: HoldsPane compares the selection with Search.Length(), which
    // changes with the pattern.
    const bool held = HoldsPane();
    Search.SetPattern(TextEdit->text(), CaseBox->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // The match gone to stays current while the new text is found there,
    // as when a letter is added to the text or the case box is ticked.
    if (Current >= 0 && Search.IndexOf(Current) < 0)
        Current = -1;
    // The selection grows or shrinks with the text so that the bar still holds the pane. With
    // First() at 900 and Current at 1000, going from "ab" to "abc" turns the selection 100 to 102
    // into 100 to 103.
    if (held && Current >= 0) {
        const int start = int(Current - Pane.GetText().First());
        Pane.SetSelection(start, start + int(Search.Length()));
    }
    Pane.SetSearch(IsOpen() ? &Search : nullptr);
    ShowResult();
}

void CFindBar::OnPaneTextChanged()
{
    // A closed bar does no work for incoming text; Open searches anew through Restart.
    if (!IsOpen())
        return;
    Search.Update();
    // The line of the current match was dropped, so the next step starts from what the pane shows.
    if (Current >= 0 && Current < Pane.GetText().First())
        Current = -1;
    ShowResult();
}

void CFindBar::FindNext()
{
    Go(true);
}

void CFindBar::FindPrevious()
{
    Go(false);
}

void CFindBar::Go(bool forward)
{
    if (!IsOpen())
        Open();
    RunPendingRestart();
    // Nothing to go to: the selection and Current stay as they are, and only the result is shown.
    if (!Search.IsActive() || Search.Count() == 0) {
        ShowResult();
        return;
    }
    const CPaneText& text = Pane.GetText();
    qint64 from = 0;
    // Stepping on from Current moves off that match. Without one, the start is set one position
    // outside the visible lines, so that a match at the very first character of the top line is
    // still found.
    if (Current >= 0 && Search.IndexOf(Current) >= 0) {
        from = Current;
    } else if (forward) {
        const int topLine = Pane.LineOfPosition(Pane.PositionAt(QPoint(0, 0)));
        from = text.LineStart(topLine) - 1;
    } else {
        const int bottomLine = Pane.LineOfPosition(Pane.PositionAt(QPoint(0, Pane.viewport()->height() - 1)));
        from = text.LineEnd(bottomLine) + 1;
    }
    qint64 found = forward ? Search.Next(from) : Search.Previous(from);
    // Round past the last match to the first, and back.
    if (found < 0)
        found = forward ? Search.Next(text.First() - 1) : Search.Previous(text.End() + 1);
    Current = found;
    const int start = int(found - text.First());
    const int end = start + int(Search.Length());
    Pane.SetSelection(start, end);
    // The end is brought into view first and the start last, so that the start wins when both do
    // not fit.
    Pane.EnsureVisible(end);
    Pane.EnsureVisible(start);
    ShowResult();
}

qint64 CFindBar::SelectionStart() const
{
    return Pane.GetText().First() + Pane.SelectionStart();
}

bool CFindBar::HoldsPane() const
{
    // Any other selection, even one that starts at the match but has another length, lets go of
    // the pane.
    return IsOpen() && Current >= 0 && Current >= Pane.GetText().First() && SelectionStart() == Current
           && Pane.SelectionEnd() - Pane.SelectionStart() == Search.Length();
}

void CFindBar::RetranslateUi()
{
    setAccessibleName(tr("查找栏"));
    FindLabel->setText(tr("查找(&N)："));
    TextEdit->setAccessibleName(tr("查找内容"));
    TextEdit->setPlaceholderText(tr("在接收区中查找"));
    CaseBox->setText(tr("区分大小写"));
    CaseBox->setAccessibleName(tr("区分大小写"));
    PreviousButton->setText(tr("上一个"));
    PreviousButton->setAccessibleName(tr("查找上一个"));
    PreviousButton->setToolTip(tr("查找上一个 (Shift+F3)"));
    NextButton->setText(tr("下一个"));
    NextButton->setAccessibleName(tr("查找下一个"));
    NextButton->setToolTip(tr("查找下一个 (F3)"));
    ResultLabel->setAccessibleName(tr("查找结果"));
    CloseButton->setAccessibleName(tr("关闭查找栏"));
    CloseButton->setToolTip(tr("关闭 (Esc)"));
}

void CFindBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
        // The result holds translated words too, so it is made again with the rest.
        ShowResult();
    }
    QWidget::changeEvent(event);
}

QString CFindBar::ResultText() const
{
    switch (Search.GetStatus()) {
    case CPaneSearch::Status::Off:
        return QString();
    case CPaneSearch::Status::ControlCharacter:
        return tr("不能查找控制字符");
    case CPaneSearch::Status::Searching:
        break;
    }
    if (Search.Count() == 0)
        return tr("未找到");
    // IndexOf counts from 0: index 4 among 12 matches shows as "5 / 12". When Current is no longer
    // a match the place is shown as "?".
    const qint64 index = Current >= 0 ? Search.IndexOf(Current) : -1;
    const QString count = QString::number(Search.Count());
    return index >= 0 ? QStringLiteral("%1 / %2").arg(index + 1).arg(count) : QStringLiteral("? / %1").arg(count);
}

void CFindBar::ShowResult()
{
    const QString result = ResultText();
    ResultLabel->setText(result);
    ResultLabel->setAccessibleDescription(result);
    // Repeated on the text field, so that the result can be read while the focus stays there.
    TextEdit->setAccessibleDescription(result);
}

bool CFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (watched == TextEdit && IsEnterKey(key)) {
            // Shift turns the direction round. Auto-repeat is let through here, so holding Enter
            // steps on through the matches, while a button takes only the first press.
            Go(!(key.modifiers() & Qt::ShiftModifier));
            return true;
        }
        // Tool buttons take Space alone; Enter works on them as on the text.
        if (auto* button = qobject_cast<QToolButton*>(watched); button && IsEnterKey(key) && !key.isAutoRepeat()) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFindBar::keyPressEvent(QKeyEvent* event)
{
    // Key presses that the focused child leaves unhandled arrive here, so Esc closes the bar from
    // its text field as well.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}
