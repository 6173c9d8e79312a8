#pragma once

#include "config/CCommandList.h"
#include "view/TextEncoding.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Edits one saved command of the command list: its name, text, whether the
// text is hex digits, its ending and its delay in a sequence. A command that
// could not be sent is refused when it is confirmed, with the reason, and
// the dialog stays open with everything as typed: hex digits that do not make
// bytes, or a text the encoding has no bytes for.
class CDlgCommand : public QDialog
{
    Q_OBJECT

public:
    // encoding: the one the text would be sent in now.
    CDlgCommand(const SavedCommand& command, TextEncoding encoding, bool adding, QWidget* parent = nullptr);
    ~CDlgCommand() override;

    // The command as the controls hold it.
    SavedCommand GetCommand() const;

    QLineEdit* GetNameEdit() const { return NameEdit; }
    QLineEdit* GetTextEdit() const { return TextEdit; }
    QCheckBox* GetHexCheck() const { return HexCheck; }
    QComboBox* GetEndingList() const { return EndingList; }
    QSpinBox* GetDelayBox() const { return DelayBox; }
    QPushButton* GetConfirmButton() const { return ConfirmButton; }
    QPushButton* GetCancelButton() const { return CancelButton; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnConfirm();

    TextEncoding Encoding;
    QLineEdit* NameEdit = nullptr;
    QLineEdit* TextEdit = nullptr;
    QCheckBox* HexCheck = nullptr;
    QComboBox* EndingList = nullptr;
    QSpinBox* DelayBox = nullptr;
    QPushButton* ConfirmButton = nullptr;
    QPushButton* CancelButton = nullptr;
};
