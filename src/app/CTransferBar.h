#pragma once

#include <QWidget>

class CFileTransfer;
class QLabel;
class QProgressBar;
class QPushButton;

// The status bar's part for a file being sent: what goes out and how, a
// progress bar, the bytes sent of the total, the rate, the time left, and a
// "取消" button. Shown only while a file is being sent.
class CTransferBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ProgressWidth = 160;

    explicit CTransferBar(QWidget* parent = nullptr);

    // Takes the transfer's state into the texts and the bar.
    void ShowProgress(const CFileTransfer& transfer);

    QLabel* GetFileLabel() const { return FileLabel; }
    QProgressBar* GetProgressBar() const { return Progress; }
    QLabel* GetFiguresLabel() const { return Figures; }
    QPushButton* GetCancelButton() const { return CancelButton; }

signals:
    void cancelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows the texts anew in the language installed.
    void changeEvent(QEvent* event) override;

private:
    void RetranslateUi();
    QLabel* FileLabel = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* Figures = nullptr;
    QPushButton* CancelButton = nullptr;
};
