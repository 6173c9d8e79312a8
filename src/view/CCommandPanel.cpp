/*
 * Shows the saved commands as a table, edits them and sends them. The command list held by the
 * configuration is the one store: adding, editing, deleting and moving change it first, then
 * Reload rebuilds the rows from it and selects the row to continue from. Ticks travel the other
 * way, from a table item through OnItemChanged into the list, and the Reloading flag keeps a
 * rebuild from being taken for such a tick. Both ways of sending encode through CSendEncoder
 * first, and progress of a sequence comes back through signals to the status label and the
 * sequence button.
 */
#include "view/CCommandPanel.h"

#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "dialogs/CDlgCommand.h"
#include "serial/CCommLink.h"
#include "view/CCommandSequence.h"
#include "view/CQuillonView.h"
#include "view/CSendEncoder.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace
{
// Ctrl+1 to Ctrl+9 send the first nine.
constexpr int KeyedCommands = 9;

// Gives messages something to call a command by: one with an empty name and the text "AT" is shown
// as "AT".
QString ShownName(const SavedCommand& command)
{
    return command.Name.isEmpty() ? command.Text : command.Name;
}
}  // namespace

CCommandPanel::CCommandPanel(CAppConfig& config, CCommLink& link, CQuillonView& view, QWidget* parent)
    : QWidget(parent)
    , Config(config)
    , Link(link)
    , View(view)
{
    // Made before the widgets because RetranslateUi, called further down, asks it whether it is
    // running.
    Sequence = new CCommandSequence(link, this);
    connect(Sequence, &CCommandSequence::stepSent, this, &CCommandPanel::OnStepSent);
    // An end that the sequence reports itself counts as not stopped by the user. StopSequence and
    // OnPortStateChanged call OnSequenceEnded themselves after Stop.
    connect(Sequence, &CCommandSequence::finished, this, [this] { OnSequenceEnded(false); });

    Table = new QTableWidget(0, ColumnCount, this);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the table for the next widget in the tab order, where it would otherwise
    // walk from cell to cell.
    Table->setTabKeyNavigation(false);
    Table->setWordWrap(false);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(false);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 8);
    // Lets eventFilter see Return and Space before the table acts on them.
    Table->installEventFilter(this);

    auto button = [this] {
        auto* pushButton = new QPushButton(this);
        pushButton->setAutoDefault(false);
        return pushButton;
    };
    AddButton = button();
    EditButton = button();
    DeleteButton = button();
    UpButton = button();
    DownButton = button();
    SendButton = button();
    SequenceButton = button();
    LoopCheck = new QCheckBox(this);
    // Set before toggled is connected, so restoring the stored value does not write it back.
    LoopCheck->setChecked(List().Loop);
    StatusLabel = new QLabel(this);
    // Needs the sequence, the table, all the buttons, the check box and the label to exist, since
    // it sets their texts and ends in UpdateButtons.
    RetranslateUi();
    // Its line is kept from the start, so that the table does not jump when it first speaks.
    StatusLabel->setMinimumHeight(StatusLabel->fontMetrics().height());

    connect(AddButton, &QPushButton::clicked, this, &CCommandPanel::AddCommand);
    connect(EditButton, &QPushButton::clicked, this, [this] { EditCommand(CurrentRow()); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteCommand(CurrentRow()); });
    connect(UpButton, &QPushButton::clicked, this, [this] { MoveCommand(CurrentRow(), -1); });
    connect(DownButton, &QPushButton::clicked, this, [this] { MoveCommand(CurrentRow(), 1); });
    connect(SendButton, &QPushButton::clicked, this, [this] { SendCommandAt(CurrentRow()); });
    connect(SequenceButton, &QPushButton::clicked, this, [this] {
        if (IsSequenceRunning())
            StopSequence();
        else
            StartSequence();
    });
    connect(LoopCheck, &QCheckBox::toggled, this, [this](bool on) { List().Loop = on; });
    // Sends the row that was clicked, taken from the signal and not from the selection.
    connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { SendCommandAt(row); });
    // This signal also comes when code sets an item, so the Reload below already relies on the
    // Reloading flag.
    connect(Table, &QTableWidget::cellChanged, this, &CCommandPanel::OnItemChanged);
    connect(Table, &QTableWidget::itemSelectionChanged, this, &CCommandPanel::UpdateButtons);

    auto* buttons = new QGridLayout;
    buttons->addWidget(AddButton, 0, 0);
    buttons->addWidget(EditButton, 0, 1);
    buttons->addWidget(DeleteButton, 0, 2);
    buttons->addWidget(UpButton, 1, 0);
    buttons->addWidget(DownButton, 1, 1);
    buttons->addWidget(SendButton, 1, 2);
    buttons->addWidget(SequenceButton, 2, 0, 1, 2);
    buttons->addWidget(LoopCheck, 2, 2);
    buttons->addWidget(StatusLabel, 3, 0, 1, 3);
    Layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    Layout->setContentsMargins(4, 4, 4, 4);
    Layout->addWidget(Table, 1);
    Layout->addLayout(buttons);

    setTabOrder(Table, AddButton);
    setTabOrder(AddButton, EditButton);
    setTabOrder(EditButton, DeleteButton);
    setTabOrder(DeleteButton, UpButton);
    setTabOrder(UpButton, DownButton);
    setTabOrder(DownButton, SendButton);
    setTabOrder(SendButton, SequenceButton);
    setTabOrder(SequenceButton, LoopCheck);

    // Selects the first command, or nothing when the list is empty.
    Reload(List().Count() > 0 ? 0 : -1);
}

// Nothing is deleted by hand: the sequence, the widgets and the layouts belong to this panel
// through Qt's parent ownership.
CCommandPanel::~CCommandPanel() = default;

QSize CCommandPanel::sizeHint() const
{
    // Wide enough for the shortcut, a name and a short command at first;
    // the user's own width is kept in the settings.
    return QWidget::sizeHint().expandedTo(QSize(340, 0));
}

// A reference into the configuration, so changes made through it need no copying back.
CCommandList& CCommandPanel::List()
{
    return Config.GetCommandList();
}

// Compares with the text now on show, so the argument must be in the current language. The
// sequence button is found under a different text while a sequence runs. Null when no button
// matches.
QPushButton* CCommandPanel::GetButton(const QString& text) const
{
    for (QPushButton* button :
         {AddButton, EditButton, DeleteButton, UpButton, DownButton, SendButton, SequenceButton}) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Goes by the selection, not by the table's current cell, which can remain when nothing is
// selected. With whole-row, single selection any selected item gives the same row; -1 means none.
int CCommandPanel::CurrentRow() const
{
    const QList<QTableWidgetItem*> selected = Table->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->row();
}

void CCommandPanel::Reload(int current)
{
    // setItem below raises cellChanged; without this flag OnItemChanged would write ticks back to
    // the list while the rows are being built.
    Reloading = true;
    const QList<SavedCommand>& commands = List().GetCommands();
    Table->setRowCount(int(commands.size()));
    for (int row = 0; row < commands.size(); ++row) {
        const SavedCommand& command = commands[row];
        // Rows 0 to 8 show Ctrl+1 to Ctrl+9; row 9 and later show a tick without a shortcut.
        auto* key = new QTableWidgetItem(row < KeyedCommands ? QStringLiteral("Ctrl+%1").arg(row + 1) : QString());
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        key->setCheckState(command.Ticked ? Qt::Checked : Qt::Unchecked);
        key->setToolTip(tr("勾选后参与按顺序发送"));
        // Must keep the order of the Column values from ColumnName on, as the loop below looks
        // texts up by column - ColumnName: ColumnDelay is 5 and ColumnName 1, so the delay is
        // texts[4].
        const QString texts[] = {
            command.Name,
            command.Text,
            command.Hex ? QStringLiteral("HEX") : tr("文本"),
            LineEndingLabel(command.Ending),
            QString::number(command.Delay),
        };
        Table->setItem(row, ColumnKey, key);
        for (int column = ColumnName; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(texts[column - ColumnName]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setToolTip(command.Name.isEmpty() ? command.Text : tr("%1：%2").arg(command.Name, command.Text));
            Table->setItem(row, column, item);
        }
    }
    FitColumns();
    // A row out of range, such as the -1 left after deleting the last remaining command, clears
    // the selection.
    if (current >= 0 && current < Table->rowCount())
        Table->selectRow(current);
    else
        Table->clearSelection();
    Reloading = false;
    // Called outright because selecting the same row again raises no selection signal, though the
    // number of rows, and so what Add and Down allow, may have changed.
    UpdateButtons();
}

void CCommandPanel::RetranslateUi()
{
    Table->setHorizontalHeaderLabels({tr("快捷键"), tr("名称"), tr("内容"), tr("格式"), tr("结尾"), tr("延时(ms)")});
    Table->setAccessibleName(tr("命令列表"));
    Table->setAccessibleDescription(
        tr("双击或按回车发送一条命令；勾选的命令参与按顺序发送；前九条可用 Ctrl+1 至 Ctrl+9 发送"));
    AddButton->setText(tr("添加"));
    EditButton->setText(tr("编辑"));
    EditButton->setToolTip(tr("编辑选中的命令"));
    DeleteButton->setText(tr("删除"));
    DeleteButton->setToolTip(tr("删除选中的命令"));
    UpButton->setText(tr("上移"));
    UpButton->setToolTip(tr("把选中的命令上移一行"));
    DownButton->setText(tr("下移"));
    DownButton->setToolTip(tr("把选中的命令下移一行"));
    SendButton->setText(tr("发送"));
    SendButton->setToolTip(tr("发送选中的命令"));
    // The language can change while a sequence runs, so the text follows the actual state.
    ShowSequenceButton(Sequence->IsRunning());
    LoopCheck->setText(tr("循环"));
    LoopCheck->setToolTip(tr("发送完最后一条后从第一条重新开始，直到停止"));
    StatusLabel->setAccessibleName(tr("顺序发送状态"));
    // The Add button's tooltip depends on whether the list is full and is set there.
    UpdateButtons();
}

void CCommandPanel::ShowSequenceButton(bool running)
{
    SequenceButton->setText(running ? tr("停止") : tr("按顺序发送"));
    SequenceButton->setToolTip(running ? tr("停止按顺序发送") : tr("按各自的延时依次发送勾选的命令"));
}

void CCommandPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
        // The rows' texts ("文本", "无").
        Reload(CurrentRow());
    }
    QWidget::changeEvent(event);
}

// Up is off in the first row and Down in the last: with three commands, row 2 can move up but not
// down. Must run after a change of the selection, the row count or the language.
void CCommandPanel::UpdateButtons()
{
    const int row = CurrentRow();
    const bool selected = row >= 0;
    AddButton->setEnabled(!List().IsFull());
    AddButton->setToolTip(List().IsFull() ? tr("命令列表已满（最多 %1 条）").arg(CCommandList::MaxCommands)
                                          : tr("添加一条命令"));
    EditButton->setEnabled(selected);
    DeleteButton->setEnabled(selected);
    UpButton->setEnabled(selected && row > 0);
    DownButton->setEnabled(selected && row < List().Count() - 1);
    SendButton->setEnabled(selected);
}

bool CCommandPanel::RunEditor(SavedCommand& command, bool adding)
{
    CDlgCommand dialog(command, View.GetDisplayMode().Encoding, adding, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The tick belongs to the table and not to the editor, so it is carried over the dialog's
    // result. A cancelled dialog leaves the command untouched.
    const bool ticked = command.Ticked;
    command = dialog.GetCommand();
    command.Ticked = ticked;
    return true;
}

void CCommandPanel::AddCommand()
{
    if (List().IsFull())
        return;
    SavedCommand command;
    // As the send line sends now.
    command.Hex = View.GetHexSend();
    command.Ending = View.GetSendLineEnding();
    if (!RunEditor(command, true))
        return;
    // With row 2 selected the new command goes in at 3; with nothing selected it goes to the end.
    const int at = CurrentRow() >= 0 ? CurrentRow() + 1 : List().Count();
    if (List().Insert(at, command))
        Reload(at);
}

void CCommandPanel::EditCommand(int index)
{
    if (index < 0 || index >= List().Count())
        return;
    // A copy, so that the list stays as it was unless the editor is confirmed and Replace accepts
    // the result.
    SavedCommand command = List().GetCommands()[index];
    if (RunEditor(command, false) && List().Replace(index, command))
        Reload(index);
}

void CCommandPanel::DeleteCommand(int index)
{
    if (index < 0 || index >= List().Count())
        return;
    const QString name = ShownName(List().GetCommands()[index]);
    QMessageBox ask(QMessageBox::Question, tr("删除命令"), tr("删除命令“%1”？").arg(name),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    // Enter pressed by habit then keeps the command.
    ask.setDefaultButton(QMessageBox::Cancel);
    if (ask.exec() != QMessageBox::Ok)
        return;
    List().Remove(index);
    // Selects the command that moved up into the gap, or the new last one: of five commands,
    // deleting index 4 gives min(4, 3) = 3. Deleting the only one gives -1, no selection.
    Reload(std::min(index, List().Count() - 1));
}

// The selection follows the moved command, so repeated clicks carry the same one further. A
// refused move leaves the table alone.
void CCommandPanel::MoveCommand(int index, int step)
{
    if (List().Move(index, index + step))
        Reload(index + step);
}

void CCommandPanel::SendCommandAt(int index)
{
    if (index < 0 || index >= List().Count())
        return;
    // The command is not kept for later: once the port is open it has to be sent again.
    if (!Link.IsOpen()) {
        CUserMessageEvent::Post(window(), WM_PORT_OPEN_CLOSE, 0, 1);
        return;
    }
    const SavedCommand& command = List().GetCommands()[index];
    QByteArray bytes;
    QString error;
    if (!CSendEncoder::EncodeLine(command.Text, command.Hex, View.GetDisplayMode().Encoding, command.Ending, bytes,
                                  error)) {
        QMessageBox::warning(this, tr("无法发送"), tr("命令“%1”：%2").arg(ShownName(command), error));
        return;
    }
    // The text handed over includes the line ending, so that it matches what the bytes carry.
    View.QueueBytes(command.Text + QString::fromLatin1(LineEndingBytes(command.Ending)), std::move(bytes));
}

void CCommandPanel::StartSequence()
{
    if (!Link.IsOpen()) {
        CUserMessageEvent::Post(window(), WM_PORT_OPEN_CLOSE, 0, 1);
        return;
    }
    // Every ticked command is made before the first goes out, so that a bad
    // one stops nothing half way.
    QList<CCommandSequence::Step> steps;
    const QList<SavedCommand>& commands = List().GetCommands();
    for (int index = 0; index < commands.size(); ++index) {
        const SavedCommand& command = commands[index];
        if (!command.Ticked)
            continue;
        CCommandSequence::Step step;
        QString error;
        if (!CSendEncoder::EncodeLine(command.Text, command.Hex, View.GetDisplayMode().Encoding, command.Ending,
                                      step.Bytes, error)) {
            QMessageBox::warning(this, tr("无法按顺序发送"),
                                 tr("第 %1 条命令“%2”：%3").arg(index + 1).arg(ShownName(command), error));
            return;
        }
        step.Delay = command.Delay;
        // The row in the list, not the place among the steps: with rows 0 and 2 ticked, the second
        // step has Index 2, which the user knows as command 3.
        step.Index = index;
        steps.append(std::move(step));
    }
    if (steps.isEmpty()) {
        QMessageBox::information(this, tr("按顺序发送"), tr("没有勾选的命令。"));
        return;
    }
    Sequence->Start(std::move(steps), LoopCheck->isChecked());
    ShowSequenceButton(true);
    StatusLabel->setText(tr("按顺序发送中"));
}

void CCommandPanel::StopSequence()
{
    Sequence->Stop();
    OnSequenceEnded(true);
}

bool CCommandPanel::IsSequenceRunning() const
{
    return Sequence->IsRunning();
}

void CCommandPanel::OnStepSent(int index, int round)
{
    StatusLabel->setText(LoopCheck->isChecked() ? tr("第 %1 轮：已发送第 %2 条").arg(round).arg(index + 1)
                                                : tr("已发送第 %1 条").arg(index + 1));
}

// A closed port is looked at first and wins over stopped, so the flag only chooses between the two
// texts for an open port.
void CCommandPanel::OnSequenceEnded(bool stopped)
{
    ShowSequenceButton(false);
    if (!Link.IsOpen())
        StatusLabel->setText(tr("串口已关闭，按顺序发送已停止"));
    else
        StatusLabel->setText(stopped ? tr("按顺序发送已停止") : tr("按顺序发送已完成"));
}

void CCommandPanel::SetWide(bool wide)
{
    Layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Turning the layout changes the room the table has, so the columns are fitted again.
    FitColumns();
}

void CCommandPanel::FitColumns()
{
    // Each column as wide as what it holds, names within bounds (the row's
    // tooltip has them whole); the texts take the room left, and the table
    // scrolls only when there is none.
    QHeaderView* header = Table->horizontalHeader();
    // A header section in Stretch mode cannot be resized by code, and ColumnText is left in that
    // mode by the previous call. All go back to Interactive before measuring, and stretching is
    // set again last.
    header->setSectionResizeMode(QHeaderView::Interactive);
    Table->resizeColumnsToContents();
    // A name needing 200 pixels is cut to 120; one needing 80 keeps 80.
    Table->setColumnWidth(ColumnName, std::min(Table->columnWidth(ColumnName), 120));
    header->setSectionResizeMode(ColumnText, QHeaderView::Stretch);
}

void CCommandPanel::OnPortStateChanged(bool open)
{
    // Opening the port starts nothing here. On closing, false is passed since the user did not
    // stop the sequence.
    if (!open && IsSequenceRunning()) {
        Sequence->Stop();
        OnSequenceEnded(false);
    }
}

void CCommandPanel::OnItemChanged(int row, int column)
{
    // Only a tick changed outside a rebuild goes to the list, whether it came from the mouse or
    // from Space in eventFilter.
    if (Reloading || column != ColumnKey)
        return;
    List().SetTicked(row, Table->item(row, column)->checkState() == Qt::Checked);
}

bool CCommandPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Holding the key sends once, as its repeats are not taken here. Without a selection
        // CurrentRow gives -1 and SendCommandAt does nothing, but the key is still consumed.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            SendCommandAt(CurrentRow());
            return true;
        }
        // Space ticks or unticks the row, whichever of its cells is current.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && CurrentRow() >= 0) {
            QTableWidgetItem* tick = Table->item(CurrentRow(), ColumnKey);
            // This raises cellChanged, and OnItemChanged stores the tick. Returning true then
            // keeps the table from toggling the same box a second time when the tick's own cell is
            // current.
            tick->setCheckState(tick->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
