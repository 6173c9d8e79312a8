#pragma once

#include "config/LineEnding.h"

#include <QDomNode>
#include <QList>
#include <QString>

class CXmlWrapper;

// One saved command of the command list.
struct SavedCommand
{
    QString Name;  // may be empty; the list then shows the text
    QString Text;
    bool Hex = false;  // the text is hex digits, one pair per byte
    LineEnding Ending = LineEnding::None;
    // In a sequence, the wait in ms before it is sent, counted from the
    // send before it (for the first, from the start).
    int Delay = 100;
    // Takes part in a sequence.
    bool Ticked = true;

    bool operator==(const SavedCommand&) const = default;
};

// Where the command list's panel stands beside the receive pane.
enum class PanelSide
{
    Left,
    Right,
    Top,
    Bottom,
};

// The command list: the saved commands, in the user's order, and the state of
// its panel. Its size is capped so that config.xml always stays well within
// what a start reads, whatever the commands hold.
class CCommandList
{
public:
    static constexpr int MaxCommands = 200;
    static constexpr int MaxNameLength = 64;
    static constexpr int MaxTextLength = 1024;
    static constexpr int MaxDelay = 3600000;

    const QList<SavedCommand>& GetCommands() const { return Commands; }
    int Count() const { return int(Commands.size()); }
    bool IsFull() const { return Count() >= MaxCommands; }
    // Whether a command is within the caps on its name, text and delay.
    static bool Fits(const SavedCommand& command);

    // Each fails, changing nothing, on a command that does not fit, on a full
    // list, or on an index out of range.
    bool Insert(int index, const SavedCommand& command);
    bool Replace(int index, const SavedCommand& command);
    bool Remove(int index);
    bool Move(int from, int to);
    void SetTicked(int index, bool ticked);

    // The panel: shown or not, its side, and its width (left or right) or
    // height (top or bottom) in pixels; 0 leaves the size to the window.
    bool PanelShown = false;
    PanelSide Side = PanelSide::Right;
    int PanelSize = 0;
    // Whether a sequence starts again after its last command.
    bool Loop = false;

    // Reads the section written by Write, replacing the list; commands
    // beyond the cap on their number, or beyond the caps on their own size,
    // are left out. Returns how many were.
    int Read(const QDomNode& section);
    // Appends the section to parent, unless everything is at its default.
    void Write(CXmlWrapper& doc, QDomNode parent) const;

    static QString SideName(PanelSide side);

private:
    QList<SavedCommand> Commands;
};
