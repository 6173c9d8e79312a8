#pragma once

#include <QDialog>

class CAppConfig;
class QCheckBox;
class QPushButton;

// The modal dialog that turns the carriage return after every sent string,
// and the capture of received bytes to the run's log file, on or off, in the
// settings.
class CDlgOptions : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgOptions(CAppConfig& config, QWidget* parent = nullptr);
    ~CDlgOptions() override;

    QCheckBox* GetEnterCharCheck() const { return EnterCharCheck; }
    QCheckBox* GetLogReceivedCheck() const { return LogReceivedCheck; }
    QPushButton* GetConfirmButton() const { return ConfirmButton; }
    QPushButton* GetCancelButton() const { return CancelButton; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnConfirm();

    CAppConfig& Config;
    QCheckBox* EnterCharCheck = nullptr;
    QCheckBox* LogReceivedCheck = nullptr;
    QPushButton* ConfirmButton = nullptr;
    QPushButton* CancelButton = nullptr;
};
