/*
 * Takes plain Up and Down presses before the edit sees them and moves Row through the history. The
 * first step of a walk saves the unsent text in Typed, Show puts an entry into the edit, and
 * stepping down past the last row restores Typed.
 */
#include "view/CSendLineHistory.h"

#include "view/CSendEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

CSendLineHistory::CSendLineHistory(CSendEdit& edit, QListWidget& history, QObject* parent)
    : QObject(parent)
    , Edit(edit)
    , History(history)
{
    Edit.installEventFilter(this);
    // textEdited stays silent for setText, so the entries a walk shows do not end it.
    connect(&Edit, &QLineEdit::textEdited, this, &CSendLineHistory::Reset);
}

void CSendLineHistory::Reset()
{
    Row = -1;
}

bool CSendLineHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &Edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad flag, which must not count as a modifier.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            Walk(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CSendLineHistory::Walk(int step)
{
    const int count = History.count();
    // A list that has shrunk below Row also starts a new walk.
    if (Row < 0 || Row > count) {
        Row = count;
        Typed = Edit.GetSendText();
    }
    const QString shown = Edit.GetSendText();
    for (int row = Row + step; row >= 0 && row < count; row += step) {
        if (EntryText(row) != shown) {
            Show(row);
            return;
        }
    }
    // Past the newest entry: back to what was typed.
    if (step > 0 && Row < count) {
        Row = count;
        History.clearSelection();
        Edit.SetSendText(Typed);
    }
}

void CSendLineHistory::Show(int row)
{
    Row = row;
    // The list's selection puts the entry into the send line.
    History.setCurrentRow(row);
    History.scrollToItem(History.item(row));
    // Set here as well, since the list signals no change when row was already current.
    Edit.SetSendText(EntryText(row));
}

QString CSendLineHistory::EntryText(int row) const
{
    return History.item(row)->data(Qt::UserRole).toString();
}
