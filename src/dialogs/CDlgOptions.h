#pragma once

#include <QDialog>

class CAppConfig;
class QCheckBox;
class QComboBox;
class QPushButton;

// The modal dialog of the options: the ending after every sent string and
// after a line of hex digits, the capture of received bytes to the run's log
// file, and emptying the send line after a send. Its options
// stand in rows 25 pixels apart from the top; the dialog keeps its 415 by
// 130 pixels while they fit above the buttons and grows by a row for each
// row beyond.
class CDlgOptions : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgOptions(CAppConfig& config, QWidget* parent = nullptr);
    ~CDlgOptions() override;

    QComboBox* GetSendEndingList() const { return SendEndingList; }
    QComboBox* GetHexEndingList() const { return HexEndingList; }
    QCheckBox* GetLogReceivedCheck() const { return LogReceivedCheck; }
    QCheckBox* GetClearAfterSendCheck() const { return ClearAfterSendCheck; }
    QPushButton* GetConfirmButton() const { return ConfirmButton; }
    QPushButton* GetCancelButton() const { return CancelButton; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnConfirm();
    // Fixes the dialog's size for rows and places them, then the buttons.
    void LayOutRows(const QList<QWidget*>& rows);

    CAppConfig& Config;
    QComboBox* SendEndingList = nullptr;
    QComboBox* HexEndingList = nullptr;
    QCheckBox* LogReceivedCheck = nullptr;
    QCheckBox* ClearAfterSendCheck = nullptr;
    QPushButton* ConfirmButton = nullptr;
    QPushButton* CancelButton = nullptr;
};
