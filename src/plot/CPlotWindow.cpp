/*
 * Feeds received bytes to a recorder and shows the result as a live plot with a legend, controls
 * and a status line. Both AppendReceived overloads end in Received, which only marks that there is
 * something new and wakes the frame timer; OnFrame then adds legend rows, repaints the canvas and
 * now and then refreshes the counts. The canvas draws from the feed's store, so the history length
 * and clearing act on the store and are followed by a repaint. Settings pass in and out through
 * SetSettings and GetSettings, with the canvas holding the Y range in force and the two edit
 * fields only mirroring it.
 */
#include "plot/CPlotWindow.h"

#include "plot/CPlotCanvas.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QShowEvent>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>

namespace
{
// Status and the pointer's values are told a few times a second, not at
// every frame.
constexpr int FramesPerStatus = 8;
// Once nothing has arrived for this many frames the frame timer stops.
constexpr int IdleFramesBeforeSleep = 30;

QString NumberText(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, result.ptr - text);
}

// A bar 12 wide and 4 high in a 14 by 14 transparent square, with 5 rows free above and below it,
// so that it sits in the middle of the legend row.
QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(1, 5, 12, 4), colour);
    return QIcon(pixmap);
}
}  // namespace

// The order matters: RetranslateUi and SetSettings use the widgets that CreateControls makes, and
// the default size is set before SetSettings so that a saved geometry can replace it. The timer
// interval is a whole division, 1000 / 30 = 33 ms.
CPlotWindow::CPlotWindow(const PlotSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , Feed(settings.Normalized().History)
    , ExportFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
    CreateControls();
    RetranslateUi();
    FrameTimer = new QTimer(this);
    FrameTimer->setInterval(1000 / FramesPerSecond);
    connect(FrameTimer, &QTimer::timeout, this, &CPlotWindow::OnFrame);
    resize(980, 620);
    SetSettings(settings);
    UpdateStatus();
}

CPlotWindow::~CPlotWindow() = default;

void CPlotWindow::CreateControls()
{
    Canvas = new CPlotCanvas(Feed.Store(), this);

    PauseButton = new QPushButton(this);
    PauseButton->setCheckable(true);
    connect(PauseButton, &QPushButton::toggled, this, &CPlotWindow::SetPaused);

    FollowButton = new QPushButton(this);
    FollowButton->setEnabled(false);
    connect(FollowButton, &QPushButton::clicked, Canvas, &CPlotCanvas::ResetView);
    // While paused the button stays enabled even when the view follows, as it then serves to show
    // everything.
    connect(Canvas, &CPlotCanvas::followingChanged, this,
            [this](bool following) { FollowButton->setEnabled(!following || Paused); });

    auto* axisLabel = new QLabel(this);
    AxisLabel = axisLabel;
    AxisBox = new QComboBox(this);
    AxisBox->addItems({QString(), QString()});
    axisLabel->setBuddy(AxisBox);
    // Connected after the two items are added, so the choice of item 0 that adding them brings
    // does not reach the canvas. Any index but 1 means the line number axis.
    connect(AxisBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { Canvas->SetAxis(index == 1 ? PlotSettings::Axis::Time : PlotSettings::Axis::Index); });

    AutoScaleBox = new QCheckBox(this);
    YMinEdit = new QLineEdit(this);
    YMaxEdit = new QLineEdit(this);
    auto* yToLabel = new QLabel(this);
    YToLabel = yToLabel;
    for (QLineEdit* edit : {YMinEdit, YMaxEdit}) {
        edit->setMaximumWidth(90);
        connect(edit, &QLineEdit::editingFinished, this, &CPlotWindow::OnYRangeEdited);
    }
    // On switching off, the range in sight is read before the canvas leaves automatic scaling,
    // then goes through the edit fields, so that they and the canvas take up the same numbers.
    connect(AutoScaleBox, &QCheckBox::toggled, this, [this](bool on) {
        YMinEdit->setEnabled(!on);
        YMaxEdit->setEnabled(!on);
        if (!on) {
            // The range in sight stays, now fixed.
            const CPlotCanvas::View shown = Canvas->GetShownRange();
            ShowYRange(shown.Y0, shown.Y1);
            OnYRangeEdited();
        }
        Canvas->SetAutoScale(on);
    });
    // The canvas already has its new range here. With the box's signals blocked the toggled
    // handler does not run and set the range again, so the fields have to be enabled by hand.
    connect(Canvas, &CPlotCanvas::yRangeChangedByUser, this, [this](double low, double high) {
        ShowYRange(low, high);
        const QSignalBlocker block(AutoScaleBox);
        AutoScaleBox->setChecked(false);
        YMinEdit->setEnabled(true);
        YMaxEdit->setEnabled(true);
    });

    auto* historyLabel = new QLabel(this);
    HistoryLabel = historyLabel;
    HistoryBox = new QSpinBox(this);
    HistoryBox->setRange(PlotSettings::MinHistory, PlotSettings::MaxHistory);
    HistoryBox->setSingleStep(1000);
    HistoryBox->setGroupSeparatorShown(true);
    // Without this, typing 50000 would pass through 5000, which is already a valid value, and the
    // history would be cut to 5000 points on the way.
    HistoryBox->setKeyboardTracking(false);
    historyLabel->setBuddy(HistoryBox);
    connect(HistoryBox, &QSpinBox::valueChanged, this, [this](int points) {
        Feed.Store().SetHistory(points);
        Canvas->update();
    });

    ClearButton = new QPushButton(this);
    connect(ClearButton, &QPushButton::clicked, this, &CPlotWindow::Clear);
    CsvButton = new QPushButton(this);
    connect(CsvButton, &QPushButton::clicked, this, [this]() { ChooseAndExport(true); });
    PngButton = new QPushButton(this);
    connect(PngButton, &QPushButton::clicked, this, [this]() { ChooseAndExport(false); });

    Legend = new QListWidget(this);
    Legend->setMaximumWidth(190);
    Legend->setMinimumWidth(120);
    connect(Legend, &QListWidget::itemChanged, this, &CPlotWindow::OnLegendItemChanged);

    CursorLabel = new QLabel(this);
    CursorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CursorLabel->setMinimumWidth(100);
    connect(Canvas, &CPlotCanvas::cursorTextChanged, CursorLabel, &QLabel::setText);
    StatusLabel = new QLabel(this);
    Notice = new QLabel(this);
    Notice->setWordWrap(true);
    Notice->setStyleSheet(QStringLiteral("color: #a33;"));
    Notice->hide();

    auto* controls = new QHBoxLayout;
    controls->addWidget(PauseButton);
    controls->addWidget(FollowButton);
    controls->addSpacing(12);
    controls->addWidget(axisLabel);
    controls->addWidget(AxisBox);
    controls->addSpacing(12);
    controls->addWidget(AutoScaleBox);
    controls->addWidget(YMinEdit);
    controls->addWidget(yToLabel);
    controls->addWidget(YMaxEdit);
    controls->addSpacing(12);
    controls->addWidget(historyLabel);
    controls->addWidget(HistoryBox);
    controls->addStretch(1);
    controls->addWidget(ClearButton);
    controls->addWidget(CsvButton);
    controls->addWidget(PngButton);

    auto* middle = new QHBoxLayout;
    middle->addWidget(Canvas, 1);
    middle->addWidget(Legend);

    auto* status = new QHBoxLayout;
    status->addWidget(CursorLabel, 1);
    status->addWidget(StatusLabel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(middle, 1);
    layout->addWidget(Notice);
    layout->addLayout(status);

    // Each call puts its second widget right after its first, so the chain must be built from
    // front to back. A new control needs its place both here and in the layout.
    setTabOrder(PauseButton, FollowButton);
    setTabOrder(FollowButton, AxisBox);
    setTabOrder(AxisBox, AutoScaleBox);
    setTabOrder(AutoScaleBox, YMinEdit);
    setTabOrder(YMinEdit, YMaxEdit);
    setTabOrder(YMaxEdit, HistoryBox);
    setTabOrder(HistoryBox, ClearButton);
    setTabOrder(ClearButton, CsvButton);
    setTabOrder(CsvButton, PngButton);
    setTabOrder(PngButton, Canvas);
    setTabOrder(Canvas, Legend);
}

// An empty block returns early too, so that it does not wake the timer. A minimised window still
// counts as visible to Qt and goes on recording.
void CPlotWindow::AppendReceived(const char* data, std::size_t size, Clock::time_point arrival)
{
    if (!isVisible() || size == 0)
        return;
    Feed.AppendReceived(data, size, arrival);
    Received();
}

void CPlotWindow::AppendReceived(QStringView bytes, Clock::time_point arrival)
{
    if (!isVisible() || bytes.isEmpty())
        return;
    Feed.AppendReceived(bytes, arrival);
    Received();
}

// Asks for one more frame. Many blocks between two frames thus cost one repaint, and SetPaused can
// use it without any new bytes.
void CPlotWindow::Received()
{
    NewData = true;
    if (!FrameTimer->isActive())
        FrameTimer->start();
}

// With data in every frame the status is refreshed each 8 frames, about every 264 ms. After 30
// quiet frames, about a second, the timer stops, and the last UpdateStatus shows counts that came
// in since the previous refresh. While paused the legend and status still move on; only the
// repaint is left out.
void CPlotWindow::OnFrame()
{
    if (!NewData) {
        if (++IdleFrames >= IdleFramesBeforeSleep) {
            FrameTimer->stop();
            IdleFrames = 0;
            UpdateStatus();
        }
        return;
    }
    NewData = false;
    IdleFrames = 0;
    SyncLegend();
    if (!Paused)
        Canvas->update();
    if (++FramesSinceStatus >= FramesPerStatus) {
        FramesSinceStatus = 0;
        UpdateStatus();
    }
}

void CPlotWindow::RetranslateUi()
{
    setWindowTitle(tr("实时曲线"));
    setAccessibleName(tr("实时曲线"));
    PauseButton->setText(tr("暂停"));
    PauseButton->setAccessibleName(tr("暂停"));
    PauseButton->setToolTip(tr("画面停住，数据照常记录"));
    // SetPaused chooses between the same two texts; the two places must stay in step.
    FollowButton->setText(Paused ? tr("显示全部") : tr("跟随最新"));
    FollowButton->setAccessibleName(tr("跟随最新"));
    FollowButton->setToolTip(tr("回到显示全部记录并跟随最新数据（双击曲线或按 Home 键同样）"));
    AxisLabel->setText(tr("横轴"));
    AxisBox->setItemText(0, tr("序号"));
    AxisBox->setItemText(1, tr("到达时间"));
    AxisBox->setAccessibleName(tr("横轴"));
    AutoScaleBox->setText(tr("自动纵轴"));
    AutoScaleBox->setAccessibleName(tr("自动纵轴"));
    YToLabel->setText(tr("至"));
    YMinEdit->setAccessibleName(tr("纵轴下限"));
    YMaxEdit->setAccessibleName(tr("纵轴上限"));
    HistoryLabel->setText(tr("每条保留"));
    HistoryBox->setSuffix(tr(" 点"));
    HistoryBox->setAccessibleName(tr("每条曲线保留的点数"));
    ClearButton->setText(tr("清除"));
    ClearButton->setAccessibleName(tr("清除全部曲线"));
    CsvButton->setText(tr("导出 CSV…"));
    CsvButton->setAccessibleName(tr("导出 CSV"));
    PngButton->setText(tr("导出 PNG…"));
    PngButton->setAccessibleName(tr("导出 PNG"));
    Legend->setAccessibleName(tr("图例"));
    Legend->setAccessibleDescription(tr("勾选的曲线才画出；空格键切换"));
    const CPlotSeriesStore& store = Feed.Store();
    for (int s = 0; s < Legend->count(); ++s)
        Legend->item(s)->setToolTip(tr("勾选则画出“%1”").arg(store.Name(s)));
    CursorLabel->setAccessibleName(tr("光标处的值"));
    StatusLabel->setAccessibleName(tr("接收统计"));
    Notice->setAccessibleName(tr("提示"));
}

// The status line and the notice contain counts, so RetranslateUi leaves them to UpdateStatus.
void CPlotWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
        UpdateStatus();
    }
    QWidget::changeEvent(event);
}

// Row number and series index are the same, so only the missing rows are added at the end: with 2
// rows and 5 series, rows 2, 3 and 4. Signals are blocked because setFlags alone would report a
// change while the item has no check state yet; that reads as unchecked and would hide the series.
void CPlotWindow::SyncLegend()
{
    const CPlotSeriesStore& store = Feed.Store();
    const QSignalBlocker block(Legend);
    for (int s = Legend->count(); s < store.SeriesCount(); ++s) {
        auto* item = new QListWidgetItem(Swatch(CPlotCanvas::SeriesColor(s)), store.Name(s), Legend);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Canvas->IsSeriesVisible(s) ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(tr("勾选则画出“%1”").arg(store.Name(s)));
    }
}

// Runs for any change to an item, such as a new tool tip from RetranslateUi; it then just applies
// the same check state again.
void CPlotWindow::OnLegendItemChanged(QListWidgetItem* item)
{
    Canvas->SetSeriesVisible(Legend->row(item), item->checkState() == Qt::Checked);
}

void CPlotWindow::UpdateStatus()
{
    const CPlotFeed::Counters& count = Feed.GetCounters();
    const QLocale locale;
    QString text = tr("%1 行，%2 行含数字").arg(locale.toString(count.Lines), locale.toString(count.NumericLines));
    if (count.LongLines > 0)
        text += tr("，%1 行过长未读").arg(locale.toString(count.LongLines));
    StatusLabel->setText(text);
    if (count.DroppedValues > 0) {
        // The last two texts go in with a single arg call, so a series name that itself contains
        // something like %2 is shown as it is and not filled in.
        Notice->setText(tr("曲线已达 %1 条上限：另有 %2 个数值未画出（最先的一个属于“%3”）。")
                            .arg(CPlotSeriesStore::MaxSeries)
                            .arg(locale.toString(count.DroppedValues), count.FirstDropped));
        Notice->show();
    } else {
        Notice->hide();
    }
}

// Reached from the button and from other code. The early return ends repeated calls, and blocking
// the button keeps setChecked from calling back in. Paused is set before the canvas is touched,
// since the followingChanged handler reads it. On resuming, Received asks for a frame so that the
// picture catches up even if no more data arrives.
void CPlotWindow::SetPaused(bool paused)
{
    if (paused == Paused)
        return;
    Paused = paused;
    {
        const QSignalBlocker block(PauseButton);
        PauseButton->setChecked(paused);
    }
    Canvas->SetFrozen(paused);
    FollowButton->setEnabled(paused || !Canvas->IsFollowing());
    FollowButton->setText(paused ? tr("显示全部") : tr("跟随最新"));
    if (!paused)
        Received();
}

// The legend must be emptied along with the feed, because SyncLegend counts on from the rows
// present and old names would otherwise stand for new series. Visibility is reset for every
// possible index, or a new series would inherit the hidden state of the one that had its index
// before. The pause state is left alone.
void CPlotWindow::Clear()
{
    Feed.Clear();
    {
        const QSignalBlocker block(Legend);
        Legend->clear();
    }
    for (int s = 0; s < CPlotSeriesStore::MaxSeries; ++s)
        Canvas->SetSeriesVisible(s, true);
    Canvas->ResetView();
    UpdateStatus();
    Canvas->update();
}

PlotSettings CPlotWindow::GetSettings() const
{
    PlotSettings settings;
    settings.XAxis = Canvas->GetAxis();
    settings.AutoScale = AutoScaleBox->isChecked();
    // Taken from the canvas and not from the edit fields, which may hold half-typed text.
    settings.YMin = Canvas->GetYLow();
    settings.YMax = Canvas->GetYHigh();
    settings.History = Feed.Store().GetHistory();
    // A window never shown has no place of its own yet.
    settings.Geometry = EverShown ? saveGeometry() : Geometry;
    return settings;
}

// The axis and the history are also set directly, because the boxes emit nothing when their value
// does not change. The automatic scaling box is blocked: its handler would replace the given range
// by the one in sight, so a stored 0 to 100 could become 3 to 7.
void CPlotWindow::SetSettings(const PlotSettings& given)
{
    const PlotSettings settings = given.Normalized();
    AxisBox->setCurrentIndex(settings.XAxis == PlotSettings::Axis::Time ? 1 : 0);
    Canvas->SetAxis(settings.XAxis);
    Canvas->SetYRange(settings.YMin, settings.YMax);
    ShowYRange(settings.YMin, settings.YMax);
    {
        const QSignalBlocker block(AutoScaleBox);
        AutoScaleBox->setChecked(settings.AutoScale);
    }
    YMinEdit->setEnabled(!settings.AutoScale);
    YMaxEdit->setEnabled(!settings.AutoScale);
    Canvas->SetAutoScale(settings.AutoScale);
    HistoryBox->setValue(settings.History);
    Feed.Store().SetHistory(settings.History);
    Geometry = settings.Geometry;
    if (!Geometry.isEmpty())
        restoreGeometry(Geometry);
}

void CPlotWindow::ShowYRange(double low, double high)
{
    YMinEdit->setText(NumberText(low));
    YMaxEdit->setText(NumberText(high));
}

// Both fields are judged together, and an unreadable number or a low end not below the high one
// restores both. With 0 to 100 in force, entering 150 as the low end brings back 0 and 100; the
// high end has to be raised first.
void CPlotWindow::OnYRangeEdited()
{
    double low = 0.0;
    double high = 0.0;
    const bool valid = CPlotLineParser::ParseNumber(YMinEdit->text().trimmed().toStdString(), low)
                       && CPlotLineParser::ParseNumber(YMaxEdit->text().trimmed().toStdString(), high) && low < high;
    if (!valid) {
        // Back to the range in force.
        ShowYRange(Canvas->GetYLow(), Canvas->GetYHigh());
        return;
    }
    Canvas->SetYRange(low, high);
}

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failure at any
// step leaves an existing file at path as it was.
bool CPlotWindow::ExportCsv(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !Feed.Store().WriteCsv(file) || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool CPlotWindow::ExportPng(const QString& path, QString* error) const
{
    QSaveFile file(path);
    QImageWriter writer(&file, "png");
    if (!file.open(QIODevice::WriteOnly) || !writer.write(Canvas->RenderImage()) || !file.commit()) {
        // The image may fail to encode without any file error; the reason then comes from the
        // writer.
        if (error)
            *error = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        return false;
    }
    return true;
}

// The dialog runs its own event loop, so samples that arrive while the user chooses can still be
// part of the export. The chosen folder is kept for the next export even if this one fails, but it
// is not part of the settings.
void CPlotWindow::ChooseAndExport(bool csv)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suggested = QDir(ExportFolder).filePath(tr("实时曲线-%1.%2").arg(stamp, csv ? u"csv" : u"png"));
    const QString path =
        csv ? QFileDialog::getSaveFileName(this, tr("导出 CSV"), suggested, tr("CSV 文件 (*.csv);;所有文件 (*)"))
            : QFileDialog::getSaveFileName(this, tr("导出 PNG"), suggested, tr("PNG 图像 (*.png);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    ExportFolder = QFileInfo(path).absolutePath();
    QString error;
    if (!(csv ? ExportCsv(path, &error) : ExportPng(path, &error)))
        QMessageBox::warning(this, tr("导出失败"), tr("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), error));
}

// From here on GetSettings reports the window's real geometry instead of the one it was given.
void CPlotWindow::showEvent(QShowEvent* event)
{
    EverShown = true;
    QWidget::showEvent(event);
}

// Qt hides the window only after this handler returns, so IsReading() is still true for slots
// called directly by closed().
void CPlotWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    FrameTimer->stop();
    emit closed();
}
