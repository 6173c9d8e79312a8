#pragma once

#include "dialogs/SystemPortList.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class CAppConfig;
class CCommLink;
class CSeparatorComboBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
struct CommSetting;

// The modal dialog in which the user picks the serial port and its line
// parameters and asks the main window to open or close the port. The picked
// setting goes into the settings; the connection tells whether the port is
// open.
class CDlgCommSetting : public QDialog
{
    Q_OBJECT

public:
    using PortSource = std::function<QList<SystemPortInfo>()>;

    // portWindow receives the open and close requests (the main window).
    CDlgCommSetting(CAppConfig& config, CCommLink& link, QObject* portWindow, QWidget* parent = nullptr);
    ~CDlgCommSetting() override;

    // Where the system's ports come from; an empty source restores the
    // operating system's list.
    static void SetPortSource(PortSource source);

    CSeparatorComboBox* GetPortCombo() const { return PortCombo; }
    QComboBox* GetBaudRateCombo() const { return BaudRateCombo; }
    QComboBox* GetDataBitsCombo() const { return DataBitsCombo; }
    QComboBox* GetParityCombo() const { return ParityCombo; }
    QComboBox* GetStopBitsCombo() const { return StopBitsCombo; }
    QComboBox* GetFlowControlCombo() const { return FlowControlCombo; }
    QPushButton* GetOpenCloseButton() const { return OpenCloseButton; }
    QPushButton* GetExitButton() const { return ExitButton; }
    QRadioButton* GetSerialRadio() const { return SerialRadio; }
    QRadioButton* GetNetworkRadio() const { return NetworkRadio; }
    QLabel* GetNoteLabel() const { return NoteLabel; }

    // Why the port is closed (it would not open, its device went away),
    // shown in a strip that the dialog grows at its bottom for it. While
    // there is no such reason, the strip tells which device the selected
    // system port is, and is hidden when nothing is known of it.
    void SetNoteText(const QString& text);

    // The dialog's size without the note strip: one row taller than the five
    // lists it had before the flow list.
    static constexpr int BaseWidth = 415;
    static constexpr int BaseHeight = 308;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateControls();
    void LayoutControls();
    void SetTexts();
    void FillLists();
    // The system's ports, each with its description as tooltip and
    // accessible description, then the separator, then COM1 to COM256.
    void FillPortList(const QList<SystemPortInfo>& systemPorts);
    // Reads the system's ports again as the port list drops down, keeping the
    // chosen entry and the text shown.
    void RefreshPortList();
    // Selects the listed rate, or shows one off the list in the field.
    void SelectBaudRate(const QString& rate);
    // Selects the stored port where it is listed, else shows it as typed.
    void ShowStoredPort(const QString& port);
    // The data bits, parity, stop bits and flow control lists as stored.
    void SelectStoredLists(const CommSetting& stored);
    void OnPortActivated();
    void OnOpenClose();
    bool IsPortOpen() const;
    // Whether widget is one of the six lists or their edit fields.
    bool IsInList(const QWidget* widget) const;
    void PostOpenClose(bool open);
    void OnPortStateChanged(bool open);
    // "关闭串口" with the lists disabled, or "打开串口" with them enabled.
    void ShowPortState(bool open);
    // The reason the port is closed, else the selected port's description.
    void ShowNote();

    CAppConfig& Config;
    CCommLink& Link;
    QObject* const PortWindow;

    QGroupBox* ConnectionGroup = nullptr;
    QRadioButton* SerialRadio = nullptr;
    QRadioButton* NetworkRadio = nullptr;
    QGroupBox* ParameterGroup = nullptr;
    QLabel* Labels[6] = {};
    CSeparatorComboBox* PortCombo = nullptr;
    QComboBox* BaudRateCombo = nullptr;
    QComboBox* DataBitsCombo = nullptr;
    QComboBox* ParityCombo = nullptr;
    QComboBox* StopBitsCombo = nullptr;
    QComboBox* FlowControlCombo = nullptr;
    QPushButton* OpenCloseButton = nullptr;
    QPushButton* ExitButton = nullptr;
    // The system's ports at the head of the port list.
    QList<SystemPortInfo> SystemPorts;
    QLabel* NoteLabel = nullptr;
    QString PortNote;
};
