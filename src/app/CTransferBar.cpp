/*
 * Lays out a row of file label, progress bar, figures and cancel button, and refills it from the
 * transfer whenever ShowProgress is called. It keeps no reference to the transfer, so what is
 * shown is as fresh as the last call. A click or Enter on the button ends in cancelRequested;
 * stopping the transfer is left to whoever is connected to it.
 */
#include "app/CTransferBar.h"

#include "transfer/CFileTransfer.h"
#include "transfer/TransferText.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

CTransferBar::CTransferBar(QWidget* parent)
    : QWidget(parent)
{
    FileLabel = new QLabel(this);
    Progress = new QProgressBar(this);
    Figures = new QLabel(this);
    CancelButton = new QPushButton(this);

    Progress->setRange(0, 1000);
    Progress->setFixedWidth(ProgressWidth);
    Progress->setTextVisible(true);
    RetranslateUi();
    CancelButton->setAutoDefault(false);
    CancelButton->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(FileLabel);
    layout->addWidget(Progress);
    layout->addWidget(Figures);
    layout->addWidget(CancelButton);

    connect(CancelButton, &QPushButton::clicked, this, &CTransferBar::cancelRequested);
}

// Covers the fixed texts, and needs the widgets to exist already. The file label and the figures
// take a new language at the next ShowProgress.
void CTransferBar::RetranslateUi()
{
    CancelButton->setText(tr("取消"));
    Progress->setAccessibleName(tr("文件发送进度"));
    CancelButton->setAccessibleName(tr("取消文件发送"));
    CancelButton->setToolTip(tr("停止发送文件"));
}

void CTransferBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QWidget::changeEvent(event);
}

void CTransferBar::ShowProgress(const CFileTransfer& transfer)
{
    const QString kind = CFileTransfer::KindName(transfer.GetKind());
    const QString file = transfer.GetFileName();
    // The two-argument arg fills both places in one pass, so a %1 or %2 inside a file name stays
    // as it is.
    FileLabel->setText(kind.isEmpty() ? file : QStringLiteral("%1  %2").arg(kind, file));
    FileLabel->setToolTip(QDir::toNativeSeparators(transfer.GetPath()));

    const std::uint64_t total = transfer.GetTotal();
    // Capped so that the value cannot pass the bar's maximum: 1536 of 4096 bytes gives 375 of
    // 1000. A total of 0 must skip the division, and shows an empty bar while running and a full
    // one afterwards.
    const std::uint64_t done = std::min(transfer.GetDone(), total);
    Progress->setValue(total == 0 ? (transfer.IsRunning() ? 0 : 1000) : static_cast<int>(done * 1000 / total));

    QString figures;
    if (transfer.IsWaitingForReceiver()) {
        figures = tr("等待接收方请求数据…");
    } else {
        figures = QStringLiteral("%1 / %2").arg(TransferText::Size(done), TransferText::Size(total));
        // The rate and the time left may each be absent, and are then left out.
        if (const auto rate = transfer.GetRate())
            figures += QStringLiteral("  %1").arg(TransferText::Rate(*rate));
        if (const auto left = transfer.GetTimeLeft())
            figures += tr("  剩余 %1").arg(TransferText::Clock(left->count()));
    }
    Figures->setText(figures);
    Progress->setAccessibleDescription(tr("%1，%2").arg(FileLabel->text(), figures));
}

bool CTransferBar::eventFilter(QObject* watched, QEvent* event)
{
    // Outside a dialog a push button ignores Enter; this one takes it.
    if (watched == CancelButton && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key held down clicks once; its repeats go on to the base class.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            CancelButton->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
