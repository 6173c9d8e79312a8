/*
 * Builds a form around one saved command and hands the edited values back through GetCommand(),
 * leaving storage to the caller. The constructor copies the command into the controls, which from
 * then on hold the edited state. Confirming encodes that state as a trial, in the encoding given
 * at construction: an error is shown and the dialog stays open, otherwise the dialog is accepted.
 * The confirm button and a plain Enter off the buttons share that path.
 */
#include "dialogs/CDlgCommand.h"

#include "config/SharedText.h"
#include "dialogs/DialogKeys.h"
#include "view/CSendEncoder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
constexpr LineEnding Endings[] = {LineEnding::None, LineEnding::Cr, LineEnding::Lf, LineEnding::CrLf};
}

CDlgCommand::CDlgCommand(const SavedCommand& command, TextEncoding encoding, bool adding, QWidget* parent)
    : QDialog(parent)
    , Encoding(encoding)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(adding ? tr("添加命令") : tr("编辑命令"));

    NameEdit = new QLineEdit(command.Name, this);
    // A longer stored name is cut here, since a line edit truncates the text it already holds to a
    // new limit.
    NameEdit->setMaxLength(CCommandList::MaxNameLength);
    NameEdit->setPlaceholderText(tr("可不填"));
    NameEdit->setAccessibleName(tr("名称"));
    TextEdit = new QLineEdit(command.Text, this);
    TextEdit->setMaxLength(CCommandList::MaxTextLength);
    TextEdit->setMinimumWidth(320);
    TextEdit->setAccessibleName(tr("内容"));
    HexCheck = new QCheckBox(tr("十六进制（如 01 03 00 0A）"), this);
    HexCheck->setChecked(command.Hex);
    EndingList = new QComboBox(this);
    EndingList->setAccessibleName(tr("结尾"));
    for (LineEnding ending : Endings) {
        EndingList->addItem(LineEndingLabel(ending), int(ending));
        // The first item added becomes current by itself, so an ending missing from Endings would
        // show as None.
        if (ending == command.Ending)
            EndingList->setCurrentIndex(EndingList->count() - 1);
    }
    DelayBox = new QSpinBox(this);
    // The range has to come before the value: a new spin box stops at 99, so a delay of 500 would
    // be clamped to 99.
    DelayBox->setRange(0, CCommandList::MaxDelay);
    DelayBox->setSuffix(QStringLiteral(" ms"));
    DelayBox->setValue(command.Delay);
    DelayBox->setAccessibleName(tr("延时（毫秒）"));
    DelayBox->setToolTip(tr("按顺序发送时，距上一条发送后等待的时间"));

    auto* form = new QFormLayout;
    form->addRow(tr("名称："), NameEdit);
    form->addRow(tr("内容："), TextEdit);
    form->addRow(QString(), HexCheck);
    form->addRow(tr("结尾："), EndingList);
    form->addRow(tr("延时："), DelayBox);

    ConfirmButton = new QPushButton(SharedText::Confirm(), this);
    CancelButton = new QPushButton(SharedText::Cancel(), this);
    for (QPushButton* button : {ConfirmButton, CancelButton}) {
        // Push buttons in a dialog are auto-default, which would let QDialog click one on Enter;
        // keyPressEvent() decides that instead.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(ConfirmButton, &QPushButton::clicked, this, &CDlgCommand::OnConfirm);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ConfirmButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Needs both layouts filled, as the hint is computed from their contents.
    setFixedSize(sizeHint());
    TextEdit->setFocus();
}

CDlgCommand::~CDlgCommand() = default;

SavedCommand CDlgCommand::GetCommand() const
{
    SavedCommand command;
    command.Name = NameEdit->text();
    command.Text = TextEdit->text();
    command.Hex = HexCheck->isChecked();
    command.Ending = static_cast<LineEnding>(EndingList->currentData().toInt());
    command.Delay = DelayBox->value();
    return command;
}

void CDlgCommand::OnConfirm()
{
    const SavedCommand command = GetCommand();
    QByteArray bytes;
    QString error;
    // The bytes serve only as a test and are dropped afterwards. An encoding that succeeds with no
    // bytes gets its own message; whether the command is refused depends on error being non-empty.
    if (CSendEncoder::EncodeLine(command.Text, command.Hex, Encoding, command.Ending, bytes, error) && bytes.isEmpty())
        error = tr("命令没有要发送的内容：请填写内容或选择结尾。");
    if (!error.isEmpty()) {
        QMessageBox::warning(this, tr("无法保存命令"), error);
        TextEdit->setFocus();
        return;
    }
    accept();
}

void CDlgCommand::keyPressEvent(QKeyEvent* event)
{
    // Enter confirms, as in the other dialogs; on a focused button it clicks it.
    if (IsPlainEnterKey(event)) {
        if (QPushButton* button = FocusedPushButton(this))
            button->click();
        else
            OnConfirm();
        return;
    }
    QDialog::keyPressEvent(event);
}
