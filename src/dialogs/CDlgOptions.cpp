#include "dialogs/CDlgOptions.h"

#include "config/CAppConfig.h"
#include "config/SharedText.h"
#include "dialogs/DialogKeys.h"

#include <QCheckBox>
#include <QPushButton>

CDlgOptions::CDlgOptions(CAppConfig& config, QWidget* parent)
    : QDialog(parent)
    , Config(config)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    EnterCharCheck = new QCheckBox(QStringLiteral("在字符串末端自动加回车(0x0D)"), this);
    LogReceivedCheck = new QCheckBox(QStringLiteral("记录接收数据到日志文件"), this);
    ConfirmButton = new QPushButton(this);
    CancelButton = new QPushButton(this);
    for (QPushButton* button : {ConfirmButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(ConfirmButton, &QPushButton::clicked, this, &CDlgOptions::OnConfirm);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(415, 130);
    const int w = width();
    const int h = height();
    // The check box takes the row across the top of the dialog.
    const int checkHeight = qMax(15, EnterCharCheck->sizeHint().height());
    EnterCharCheck->setGeometry(15, 15 - (checkHeight - 15) / 2, w - 30, checkHeight);
    // The next row down, the same height, between the first row and the buttons.
    LogReceivedCheck->setGeometry(15, 40 - (checkHeight - 15) / 2, w - 30, checkHeight);
    ConfirmButton->setGeometry(w - 180, h - 30, 90, 23);
    CancelButton->setGeometry(w - 85, h - 30, 75, 23);

    setWindowTitle(SharedText::OptionsCaption);
    ConfirmButton->setText(SharedText::Confirm);
    CancelButton->setText(SharedText::Cancel);

    EnterCharCheck->setChecked(Config.GetEnterChar());
    LogReceivedCheck->setChecked(Config.GetLogReceived());
}

CDlgOptions::~CDlgOptions() = default;

void CDlgOptions::OnConfirm()
{
    Config.SetEnterChar(EnterCharCheck->isChecked());
    Config.SetLogReceived(LogReceivedCheck->isChecked());
    accept();
}

void CDlgOptions::keyPressEvent(QKeyEvent* event)
{
    // Enter on a focused push button clicks it; elsewhere it ends the dialog
    // through the OK path, which leaves the option as it was.
    if (IsPlainEnterKey(event)) {
        if (QPushButton* button = FocusedPushButton(this))
            button->click();
        else
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
