#include "dialogs/CDlgCommSetting.h"

#include "app/CUserMessageEvent.h"
#include "config/CAppConfig.h"
#include "config/CommSetting.h"
#include "config/SharedText.h"
#include "dialogs/CSeparatorComboBox.h"
#include "dialogs/DialogFont.h"
#include "dialogs/DialogKeys.h"
#include "dialogs/SystemPortList.h"
#include "serial/CCommLink.h"

#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

namespace
{
CDlgCommSetting::PortSource& PortSourceHook()
{
    static CDlgCommSetting::PortSource source;
    return source;
}

QList<SystemPortInfo> ReadSystemPorts()
{
    const CDlgCommSetting::PortSource& source = PortSourceHook();
    return source ? source() : ListSystemPortInfos();
}

int IndexOfPort(const QList<SystemPortInfo>& ports, const QString& name)
{
    for (int i = 0; i < ports.size(); ++i) {
        if (ports[i].Name == name)
            return i;
    }
    return -1;
}

// Selects the first entry whose text equals text exactly.
bool SelectByText(QComboBox* combo, const QString& text)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// The entry the field names: the selected one while the field shows it, else
// the entry whose text was typed (in any letter case); empty for none.
QString ChosenEntry(const QComboBox* combo)
{
    const QString shown = combo->currentText().trimmed();
    if (combo->currentIndex() >= 0 && combo->itemText(combo->currentIndex()) == shown)
        return shown;
    const int typed = combo->findText(shown, Qt::MatchFixedString);
    return typed >= 0 ? combo->itemText(typed) : QString();
}

// The flow control of an entry of FlowControlList.
FlowControl FlowControlFromIndex(int index)
{
    const FlowControl flows[] = {FlowControl::None, FlowControl::RtsCts, FlowControl::XonXoff};
    return index >= 0 && index < 3 ? flows[index] : FlowControl::Untouched;
}

void FillList(QComboBox* combo, const QStringList& entries)
{
    combo->clear();
    combo->addItems(entries);
    // Appending to an empty combo box selects its first entry; nothing is
    // selected until the stored setting says so.
    combo->setCurrentIndex(-1);
}

// Places a control on its row; a control whose font needs more height than
// the row grows about the row's centre line instead of being cut.
void PlaceOnRow(QWidget* widget, int left, int top, int width, int height)
{
    const int needed = widget->sizeHint().height();
    if (needed > height) {
        top -= (needed - height) / 2;
        height = needed;
    }
    widget->setGeometry(left, top, width, height);
}
}  // namespace

CDlgCommSetting::CDlgCommSetting(CAppConfig& config, CCommLink& link, QObject* portWindow, QWidget* parent)
    : QDialog(parent)
    , Config(config)
    , Link(link)
    , PortWindow(portWindow)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    CreateControls();
    LayoutControls();
    SetTexts();
    FillLists();
    ShowPortState(IsPortOpen());
}

CDlgCommSetting::~CDlgCommSetting() = default;

void CDlgCommSetting::SetPortSource(PortSource source)
{
    PortSourceHook() = std::move(source);
}

bool CDlgCommSetting::IsPortOpen() const
{
    return Link.IsOpen();
}

void CDlgCommSetting::PostOpenClose(bool open)
{
    if (PortWindow)
        CUserMessageEvent::Post(PortWindow, WM_PORT_OPEN_CLOSE, 0, open ? 1 : 0);
}

void CDlgCommSetting::CreateControls()
{
    // Created in tab order: the checked serial radio button takes the focus.
    ConnectionGroup = new QGroupBox(this);
    SerialRadio = new QRadioButton(this);
    NetworkRadio = new QRadioButton(this);
    ParameterGroup = new QGroupBox(this);
    for (QLabel*& label : Labels) {
        label = new QLabel(this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Each editable list gets its line edit before the next control exists:
    // the edit joins the focus chain where it is made, and Shift+Tab follows
    // the chain through it to its list.
    const auto editable = [](QComboBox* combo) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        return combo;
    };
    PortCombo = new CSeparatorComboBox(this);
    editable(PortCombo);
    BaudRateCombo = editable(new QComboBox(this));
    DataBitsCombo = editable(new QComboBox(this));
    ParityCombo = editable(new QComboBox(this));
    StopBitsCombo = editable(new QComboBox(this));
    FlowControlCombo = new QComboBox(this);
    PortCombo->setMaxVisibleItems(10);
    // A typed port or rate is often the start of a listed one (/dev/pts/1 of
    // /dev/pts/10, COM1 of COM12): suggest the listed ones, never complete
    // the text in place, which Enter would then accept.
    for (QComboBox* combo : {static_cast<QComboBox*>(PortCombo), BaudRateCombo}) {
        combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
        combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    }
    // Screen readers name each list by its label.
    QComboBox* const lists[] = {PortCombo, BaudRateCombo, DataBitsCombo, ParityCombo, StopBitsCombo, FlowControlCombo};
    for (int i = 0; i < 6; ++i)
        Labels[i]->setBuddy(lists[i]);
    OpenCloseButton = new QPushButton(this);
    ExitButton = new QPushButton(this);
    for (QPushButton* button : {OpenCloseButton, ExitButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    NoteLabel = new QLabel(this);
    NoteLabel->setWordWrap(true);
    NoteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    NoteLabel->hide();

    connect(PortCombo, &QComboBox::activated, this, &CDlgCommSetting::OnPortActivated);
    connect(PortCombo, &QComboBox::currentIndexChanged, this, &CDlgCommSetting::ShowNote);
    connect(PortCombo, &CSeparatorComboBox::popupAboutToShow, this, &CDlgCommSetting::RefreshPortList);
    connect(OpenCloseButton, &QPushButton::clicked, this, &CDlgCommSetting::OnOpenClose);
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgCommSetting::LayoutControls()
{
    setFixedSize(BaseWidth, BaseHeight);
    const int w = width();
    const int h = height();

    ConnectionGroup->setGeometry(10, 50, 100, h - 85);
    ParameterGroup->setGeometry(120, 50, w - 130, h - 85);

    const QPoint params = ParameterGroup->pos();
    for (int i = 0; i < 6; ++i)
        PlaceOnRow(Labels[i], params.x() + 5, params.y() + 27 + 28 * i, 80, 15);
    // A combo box's given height is that of its drop-down list; the field
    // keeps the height its font needs.
    PortCombo->setGeometry(params.x() + 90, params.y() + 24, 180, PortCombo->sizeHint().height());
    QComboBox* const lists[] = {BaudRateCombo, DataBitsCombo, ParityCombo, StopBitsCombo, FlowControlCombo};
    for (int i = 0; i < 5; ++i)
        lists[i]->setGeometry(params.x() + 90, params.y() + 52 + 28 * i, 180, lists[i]->sizeHint().height());

    const QRect connection = ConnectionGroup->geometry();
    PlaceOnRow(SerialRadio, connection.x() + 10, connection.y() + 35, connection.width() - 15, 15);
    PlaceOnRow(NetworkRadio, connection.x() + 10, connection.y() + 65, connection.width() - 15, 15);

    OpenCloseButton->setGeometry(w - 180, h - 30, 90, 25);
    ExitButton->setGeometry(w - 85, h - 30, 75, 25);
}

void CDlgCommSetting::SetNoteText(const QString& text)
{
    PortNote = text;
    ShowNote();
}

void CDlgCommSetting::ShowNote()
{
    constexpr int Width = BaseWidth;
    constexpr int Height = BaseHeight;
    constexpr int Margin = 10;
    // A reason the port is closed stands until the port's state next
    // changes; only then does the strip go back to describing the selection.
    const bool isReason = !PortNote.isEmpty();
    const int selected = PortCombo->currentIndex();
    const QString text = isReason ? PortNote : PortCombo->itemData(selected, Qt::ToolTipRole).toString();
    NoteLabel->setStyleSheet(isReason ? QStringLiteral("color: #a00000") : QString());
    NoteLabel->setText(text);
    if (text.isEmpty()) {
        NoteLabel->hide();
        setFixedSize(Width, Height);
        return;
    }
    const int noteWidth = Width - 2 * Margin;
    const int noteHeight = NoteLabel->heightForWidth(noteWidth);
    NoteLabel->setGeometry(Margin, Height, noteWidth, noteHeight);
    NoteLabel->show();
    setFixedSize(Width, Height + noteHeight + Margin);
}

void CDlgCommSetting::SetTexts()
{
    setWindowTitle(SharedText::CommSettingCaption());
    ConnectionGroup->setTitle(QString());
    SerialRadio->setText(tr("串口"));
    NetworkRadio->setText(QStringLiteral("Telnet"));
    ParameterGroup->setTitle(QString());
    const QString labels[] = {tr("端口 ："),  tr("波特率："), tr("数据位："),
                              tr("校验位："), tr("停止位："), tr("流控：")};
    for (int i = 0; i < 6; ++i)
        Labels[i]->setText(labels[i]);
    ExitButton->setText(tr("退出"));

    SerialRadio->setChecked(true);
    // Nothing reads the connection type and there is no network connection.
    NetworkRadio->setEnabled(false);
}

void CDlgCommSetting::FillLists()
{
    FillList(BaudRateCombo, BaudRateList());
    FillList(DataBitsCombo, DataBitsList());
    FillList(ParityCombo, ParityList());
    FillList(StopBitsCombo, StopBitsList());
    FillList(FlowControlCombo, FlowControlList());

    const CommSetting stored = Config.GetCommSetting();
    FillPortList(ReadSystemPorts());
    // A pty, a by-id link or an unplugged device is shown as it is stored,
    // with its line settings, so that opening it again is one key away.
    ShowStoredPort(stored.Port);
    SelectBaudRate(stored.BaudRate);
    SelectStoredLists(stored);
}

void CDlgCommSetting::ShowStoredPort(const QString& port)
{
    const int found = PortCombo->findText(port, Qt::MatchExactly | Qt::MatchCaseSensitive);
    PortCombo->setCurrentIndex(found);
    if (found < 0)
        PortCombo->setEditText(port);
}

void CDlgCommSetting::SelectStoredLists(const CommSetting& stored)
{
    SelectByText(DataBitsCombo, stored.DataBits);
    SelectByText(ParityCombo, stored.Parity);
    SelectByText(StopBitsCombo, stored.StopBits);
    // Without a stored choice the list stays blank and the port's flow
    // control is left as it is.
    FlowControlCombo->setCurrentIndex(int(FlowControlList().indexOf(FlowControlText(stored.Flow))));
}

void CDlgCommSetting::FillPortList(const QList<SystemPortInfo>& systemPorts)
{
    SystemPorts = systemPorts;
    PortCombo->ClearSeparators();
    QStringList names;
    for (const SystemPortInfo& port : systemPorts)
        names.append(port.Name);
    FillList(PortCombo, names);
    for (int i = 0; i < systemPorts.size(); ++i) {
        const QString description = FormatPortDescription(systemPorts[i]);
        if (description.isEmpty())
            continue;
        PortCombo->setItemData(i, description, Qt::ToolTipRole);
        PortCombo->setItemData(i, description, Qt::AccessibleDescriptionRole);
    }
    if (!systemPorts.isEmpty()) {
        PortCombo->AddSeparator(int(systemPorts.size()) - 1);
        PortCombo->PenStyle = Qt::SolidLine;
        PortCombo->PenColor = palette().color(QPalette::Button);
        PortCombo->HorizontalInset = 1;
    }

    QStringList generated;
    generated.reserve(256);
    for (int i = 1; i <= 256; ++i)
        generated.append(QStringLiteral("COM%1").arg(i));
    PortCombo->addItems(generated);
    // Appending to an empty list selects its first entry.
    PortCombo->setCurrentIndex(-1);
}

void CDlgCommSetting::RefreshPortList()
{
    // Whole entries: another adapter under a known name brings its own
    // description.
    const QList<SystemPortInfo> systemPorts = ReadSystemPorts();
    if (systemPorts == SystemPorts)
        return;

    const int oldCount = int(SystemPorts.size());
    const int selected = PortCombo->currentIndex();
    const QString selectedText = selected >= 0 ? PortCombo->itemText(selected) : QString();
    const QString shownText = PortCombo->currentText();
    FillPortList(systemPorts);

    // The same entry again: a system port by its name, a generated one by
    // its place among the generated names.
    int index = -1;
    if (selected >= oldCount)
        index = int(systemPorts.size()) + selected - oldCount;
    else if (selected >= 0)
        index = PortCombo->findText(selectedText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    PortCombo->setCurrentIndex(index);
    PortCombo->setEditText(shownText);

    // Nothing chosen yet and the stored port back among the system's: it is
    // preselected as it would have been had it been there at the start.
    const CommSetting stored = Config.GetCommSetting();
    const int found = IndexOfPort(SystemPorts, stored.Port);
    if (index == -1 && found >= 0 && (shownText.isEmpty() || shownText == stored.Port)) {
        PortCombo->setCurrentIndex(found);
        const std::pair<QComboBox*, QString> lists[] = {
            {DataBitsCombo, stored.DataBits}, {ParityCombo, stored.Parity}, {StopBitsCombo, stored.StopBits}};
        for (const auto& [combo, text] : lists) {
            if (combo->currentIndex() == -1)
                SelectByText(combo, text);
        }
        if (BaudRateCombo->currentText().isEmpty())
            SelectBaudRate(stored.BaudRate);
    }
}

void CDlgCommSetting::SelectBaudRate(const QString& rate)
{
    // A rate off the list stands in the field as it was typed.
    if (!SelectByText(BaudRateCombo, rate))
        BaudRateCombo->setEditText(rate);
}

void CDlgCommSetting::OnPortActivated()
{
    if (PortCombo->currentIndex() == -1)
        return;
    SelectByText(BaudRateCombo, QStringLiteral("115200"));
    SelectByText(DataBitsCombo, QStringLiteral("8"));
    SelectByText(ParityCombo, QStringLiteral("None"));
    SelectByText(StopBitsCombo, QStringLiteral("1"));
}

void CDlgCommSetting::OnOpenClose()
{
    if (IsPortOpen()) {
        PostOpenClose(false);
    } else {
        // The port box takes a typed device path or name as well as a
        // listed one.
        const QString port = PortCombo->currentText().trimmed();
        const QString dataBits = ChosenEntry(DataBitsCombo);
        const QString parity = ChosenEntry(ParityCombo);
        const QString stopBits = ChosenEntry(StopBitsCombo);
        if (port.isEmpty() || dataBits.isEmpty() || parity.isEmpty() || stopBits.isEmpty()) {
            QMessageBox::critical(this, SharedText::ProductName,
                                  tr("参数无效：请在端口、波特率、数据位、校验位和停止位中各选一项。"));
            return;
        }
        // The rate box takes any rate typed into it. One that is no rate is
        // stored as typed, and the open refuses it, saying why in the note
        // and the status bar, as for any port that will not open.
        CommSetting setting = Config.GetCommSetting();
        setting.Port = port;
        setting.BaudRate = BaudRateCombo->currentText().trimmed();
        setting.DataBits = dataBits;
        setting.StopBits = stopBits;
        setting.Parity = parity;
        if (FlowControlCombo->currentIndex() >= 0)
            setting.Flow = FlowControlFromIndex(FlowControlCombo->currentIndex());
        Config.SetCommSetting(setting);
        PostOpenClose(true);
    }
    // The request is pending; the state notice settles the final state.
    ShowPortState(true);
}

void CDlgCommSetting::OnPortStateChanged(bool open)
{
    if (open)
        accept();
    ShowPortState(open);
}

void CDlgCommSetting::ShowPortState(bool open)
{
    OpenCloseButton->setText(open ? tr("关闭串口") : tr("打开串口"));
    for (QComboBox* combo : {static_cast<QComboBox*>(PortCombo), BaudRateCombo, DataBitsCombo, ParityCombo,
                             StopBitsCombo, FlowControlCombo})
        combo->setEnabled(!open);
}

bool CDlgCommSetting::IsInList(const QWidget* widget) const
{
    for (const QComboBox* combo : {static_cast<QComboBox*>(PortCombo), BaudRateCombo, DataBitsCombo, ParityCombo,
                                   StopBitsCombo, FlowControlCombo}) {
        if (widget && (widget == combo || combo->isAncestorOf(widget)))
            return true;
    }
    return false;
}

bool CDlgCommSetting::event(QEvent* event)
{
    if (event->type() == QEvent::Type(WM_PORT_STATE_CHANGED)) {
        OnPortStateChanged(static_cast<CUserMessageEvent*>(event)->LParam() == 1);
        return true;
    }
    return QDialog::event(event);
}

void CDlgCommSetting::keyPressEvent(QKeyEvent* event)
{
    // Enter on a focused push button clicks it; in a list it presses the
    // main button, as the list's choice is what the user means to apply;
    // elsewhere it ends the dialog through the OK path, which stores nothing.
    if (IsPlainEnterKey(event)) {
        if (QPushButton* button = FocusedPushButton(this))
            button->click();
        else if (IsInList(focusWidget()) && OpenCloseButton->isEnabled())
            OpenCloseButton->click();
        else
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgCommSetting::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    const int w = width();
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    // A stroked rectangle is one pixel wider and taller than its size; the
    // outline covers (10, 5) up to, not including, (w - 10, 45).
    painter.drawRect(10, 5, w - 21, 39);
    painter.setFont(MakeDialogFont(13, QFont::Normal));
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(QRect(QPoint(30, 13), QPoint(w - 11, 25)),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, tr("设置串口的参数"));
}
