#pragma once

#include <QObject>
#include <QString>

class CSendEdit;
class QListWidget;

// Up and Down in the send line walk the send history as a shell's do: Up
// shows the entry before the one shown (at first the newest), Down the one
// after it, and Down past the newest brings back what was typed before the
// walk began. Entries equal to the text shown are passed over, so a command
// sent many times takes one key. The history list follows the walk with its
// selection. Typing in the line ends the walk.
class CSendLineHistory : public QObject
{
    Q_OBJECT

public:
    CSendLineHistory(CSendEdit& edit, QListWidget& history, QObject* parent = nullptr);

    // Ends the walk: the next Up starts again from the newest entry.
    void Reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Walk(int step);
    void Show(int row);
    // An entry's whole text (the list shows long ones cut).
    QString EntryText(int row) const;

    CSendEdit& Edit;
    QListWidget& History;
    // The row shown; the list's count while the typed text is shown; -1
    // outside a walk.
    int Row = -1;
    QString Typed;
};
