/*
 * Shows the sending and logging options and writes them back to the shared configuration. The
 * constructor fills the controls from Config, which must outlive the dialog because only a
 * reference is kept. Changes stay in the controls until the confirm button is clicked; OnConfirm()
 * then stores all four values before accepting, while the cancel button rejects and leaves Config
 * untouched. Rows are placed by hand in LayOutRows(), which also fixes the dialog's size from the
 * height the controls ask for.
 */
#include "dialogs/CDlgOptions.h"

#include "config/CAppConfig.h"
#include "config/SharedText.h"
#include "dialogs/DialogKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace
{
// The order shown in both lists. Each value travels as item data, so reordering the entries does
// not change what gets stored.
constexpr LineEnding Endings[] = {LineEnding::None, LineEnding::Cr, LineEnding::Lf, LineEnding::CrLf};

QComboBox* NewEndingList(const QString& name, LineEnding current, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setAccessibleName(name);
    for (LineEnding ending : Endings) {
        list->addItem(LineEndingLabel(ending), int(ending));
        if (ending == current)
            list->setCurrentIndex(list->count() - 1);
    }
    return list;
}

// Reads back the int that NewEndingList() attached to the item. A list without a current item
// would give invalid data, which toInt() turns into 0.
LineEnding EndingOf(const QComboBox* list)
{
    return static_cast<LineEnding>(list->currentData().toInt());
}
}  // namespace

CDlgOptions::CDlgOptions(CAppConfig& config, QWidget* parent)
    : QDialog(parent)
    , Config(config)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Both endings share the first row.
    auto* endingRow = new QWidget(this);
    SendEndingList = NewEndingList(tr("发送结尾"), Config.GetSendEnding(), endingRow);
    HexEndingList = NewEndingList(tr("十六进制结尾"), Config.GetHexEnding(), endingRow);
    auto* sendLabel = new QLabel(tr("发送结尾："), endingRow);
    sendLabel->setBuddy(SendEndingList);
    auto* hexLabel = new QLabel(tr("十六进制结尾："), endingRow);
    hexLabel->setBuddy(HexEndingList);
    auto* endingLayout = new QHBoxLayout(endingRow);
    endingLayout->setContentsMargins(0, 0, 0, 0);
    endingLayout->addWidget(sendLabel);
    endingLayout->addWidget(SendEndingList);
    endingLayout->addSpacing(20);
    endingLayout->addWidget(hexLabel);
    endingLayout->addWidget(HexEndingList);
    endingLayout->addStretch();
    LogReceivedCheck = new QCheckBox(tr("记录接收数据到日志文件"), this);
    ClearAfterSendCheck = new QCheckBox(tr("发送后清空"), this);
    ConfirmButton = new QPushButton(this);
    CancelButton = new QPushButton(this);
    for (QPushButton* button : {ConfirmButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(ConfirmButton, &QPushButton::clicked, this, &CDlgOptions::OnConfirm);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Comes after the ending row's layout is filled and the buttons exist, because it measures
    // each row's size hint and positions both buttons.
    LayOutRows({endingRow, LogReceivedCheck, ClearAfterSendCheck});

    setWindowTitle(SharedText::OptionsCaption());
    ConfirmButton->setText(SharedText::Confirm());
    CancelButton->setText(SharedText::Cancel());

    LogReceivedCheck->setChecked(Config.GetLogReceived());
    ClearAfterSendCheck->setChecked(Config.GetClearAfterSend());
}

CDlgOptions::~CDlgOptions() = default;

void CDlgOptions::OnConfirm()
{
    Config.SetSendEnding(EndingOf(SendEndingList));
    Config.SetHexEnding(EndingOf(HexEndingList));
    Config.SetLogReceived(LogReceivedCheck->isChecked());
    Config.SetClearAfterSend(ClearAfterSendCheck->isChecked());
    accept();
}

void CDlgOptions::LayOutRows(const QList<QWidget*>& rows)
{
    // Rows 15 pixels high, 25 apart from the top; 20 pixels below the last
    // one the buttons stand 30 pixels above the bottom edge. A control
    // taller than its row is centred on it, and one taller than the step
    // between rows moves the rows after it down by the excess.
    constexpr int RowTop = 15;
    constexpr int RowStep = 25;
    constexpr int RowHeight = 15;
    QList<int> tops;
    QList<int> heights;
    int line = RowTop;
    for (QWidget* row : rows) {
        const int controlHeight = std::max(RowHeight, row->sizeHint().height());
        // A 23 pixel row has no excess: it starts at 15 - 4 = 11 and the next line is 40. A 30
        // pixel row has 30 - 24 = 6: it starts at 15 + 3 - 7 = 11, ends at 41, and the next line
        // moves to 46.
        const int excess = std::max(0, controlHeight - (RowStep - 1));
        tops.append(line + excess / 2 - (controlHeight - RowHeight) / 2);
        heights.append(controlHeight);
        line += RowStep + excess;
    }
    // The loop leaves line one step past the last row, so that step is taken back. Three rows
    // without excess end with line at 90 and a bottom of 80, and 80 + 50 gives exactly the minimum
    // of 130; a fourth makes it 155.
    const int lastRowBottom = line - RowStep + RowHeight;
    setFixedSize(415, std::max(130, lastRowBottom + 20 + 30));
    const int w = width();
    const int h = height();
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setGeometry(15, tops[i], w - 30, heights[i]);
    // With a width of 415 the buttons span 235 to 325 and 330 to 405, leaving 5 pixels between
    // them and 10 at the right edge.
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
