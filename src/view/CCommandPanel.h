#pragma once

#include <QWidget>

class CAppConfig;
class CCommLink;
class CCommandList;
class CCommandSequence;
class CQuillonView;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
struct SavedCommand;

// The command list's panel: the saved commands in a table, with buttons to
// add, edit, delete and move them, to send one, and to send the ticked ones
// in order. A command sent on its own goes through the view's send queue,
// as a typed string does; a sequence goes straight to the port on its
// commands' own delays.
class CCommandPanel : public QWidget
{
    Q_OBJECT

public:
    // The table's columns.
    enum Column : int
    {
        ColumnKey,  // the tick for sequences, and Ctrl+1 to Ctrl+9
        ColumnName,
        ColumnText,
        ColumnHex,
        ColumnEnding,
        ColumnDelay,
        ColumnCount,
    };

    CCommandPanel(CAppConfig& config, CCommLink& link, CQuillonView& view, QWidget* parent = nullptr);
    ~CCommandPanel() override;

    QSize sizeHint() const override;

    // Sends the command at index through the view's send queue; asks for the
    // port to be opened instead while it is closed. Nothing for an index
    // without a command.
    void SendCommandAt(int index);
    // Runs the ticked commands in order, looping when "循环" is ticked.
    void StartSequence();
    void StopSequence();
    bool IsSequenceRunning() const;

    // Opens the editor for a new command, placed after the current one.
    void AddCommand();
    void EditCommand(int index);
    // Asks first.
    void DeleteCommand(int index);
    void MoveCommand(int index, int step);

    // The port opened or closed; a sequence ends when it closes.
    void OnPortStateChanged(bool open);

    // Lays the buttons out beside the table (a panel above or below the
    // pane) or under it (a panel beside the pane).
    void SetWide(bool wide);

    QTableWidget* GetTable() const { return Table; }
    QPushButton* GetButton(const QString& text) const;
    QCheckBox* GetLoopCheck() const { return LoopCheck; }
    QLabel* GetStatusLabel() const { return StatusLabel; }
    CCommandSequence& GetSequence() { return *Sequence; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows the texts anew in the language installed.
    void changeEvent(QEvent* event) override;

private:
    void RetranslateUi();
    // "按顺序发送", or "停止" while the sequence runs.
    void ShowSequenceButton(bool running);
    CCommandList& List();
    void Reload(int current);
    int CurrentRow() const;
    void UpdateButtons();
    void FitColumns();
    // Opens the editor; true, with the command, when it was confirmed.
    bool RunEditor(SavedCommand& command, bool adding);
    void OnItemChanged(int row, int column);
    void OnStepSent(int index, int round);
    // Says how the sequence ended: the user stopped it, or it ended by itself.
    void OnSequenceEnded(bool stopped);

    CAppConfig& Config;
    CCommLink& Link;
    CQuillonView& View;
    CCommandSequence* Sequence = nullptr;
    QTableWidget* Table = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* EditButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* UpButton = nullptr;
    QPushButton* DownButton = nullptr;
    QPushButton* SendButton = nullptr;
    QPushButton* SequenceButton = nullptr;
    QCheckBox* LoopCheck = nullptr;
    QLabel* StatusLabel = nullptr;
    QBoxLayout* Layout = nullptr;
    bool Reloading = false;
};
