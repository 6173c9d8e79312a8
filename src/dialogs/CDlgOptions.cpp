#include "dialogs/CDlgOptions.h"

#include "config/CAppConfig.h"
#include "config/SharedText.h"
#include "dialogs/DialogKeys.h"

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>

CDlgOptions::CDlgOptions(CAppConfig& config, QWidget* parent)
    : QDialog(parent)
    , Config(config)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    EnterCharCheck = new QCheckBox(QStringLiteral("在字符串末端自动加回车(0x0D)"), this);
    LogReceivedCheck = new QCheckBox(QStringLiteral("记录接收数据到日志文件"), this);
    ClearAfterSendCheck = new QCheckBox(QStringLiteral("发送后清空"), this);
    ConfirmButton = new QPushButton(this);
    CancelButton = new QPushButton(this);
    for (QPushButton* button : {ConfirmButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(ConfirmButton, &QPushButton::clicked, this, &CDlgOptions::OnConfirm);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    LayOutRows({EnterCharCheck, LogReceivedCheck, ClearAfterSendCheck});

    setWindowTitle(SharedText::OptionsCaption);
    ConfirmButton->setText(SharedText::Confirm);
    CancelButton->setText(SharedText::Cancel);

    EnterCharCheck->setChecked(Config.GetEnterChar());
    LogReceivedCheck->setChecked(Config.GetLogReceived());
    ClearAfterSendCheck->setChecked(Config.GetClearAfterSend());
}

CDlgOptions::~CDlgOptions() = default;

void CDlgOptions::OnConfirm()
{
    Config.SetEnterChar(EnterCharCheck->isChecked());
    Config.SetLogReceived(LogReceivedCheck->isChecked());
    Config.SetClearAfterSend(ClearAfterSendCheck->isChecked());
    accept();
}

void CDlgOptions::LayOutRows(const QList<QWidget*>& rows)
{
    // Rows 15 pixels high, 25 apart from the top; 20 pixels below the last
    // one the buttons stand 30 pixels above the bottom edge.
    constexpr int RowTop = 15;
    constexpr int RowStep = 25;
    constexpr int RowHeight = 15;
    const int lastRowBottom = RowTop + RowStep * int(rows.size() - 1) + RowHeight;
    setFixedSize(415, std::max(130, lastRowBottom + 20 + 30));
    const int w = width();
    const int h = height();
    for (int i = 0; i < rows.size(); ++i) {
        // A control taller than its row is centred on it.
        const int controlHeight = std::max(RowHeight, rows[i]->sizeHint().height());
        rows[i]->setGeometry(15, RowTop + RowStep * i - (controlHeight - RowHeight) / 2, w - 30, controlHeight);
    }
    ConfirmButton->setGeometry(w - 180, h - 30, 90, 23);
    CancelButton->setGeometry(w - 85, h - 30, 75, 23);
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
