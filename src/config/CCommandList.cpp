/*
 * Keeps an ordered, capped list of commands together with the state of its panel, and turns both
 * into one XML section and back. Edits check their index, and an incoming command its caps, before
 * they touch the list. Read starts from defaults and takes over what it can use, while Write
 * leaves the section out when there is nothing but defaults, so the two agree on what a missing
 * section means. Both use the same names and side table, so a change to one of these affects files
 * already saved.
 */
#include "config/CCommandList.h"

#include "config/CXmlWrapper.h"
#include "config/ExactText.h"
#include "config/SharedText.h"
#include "config/TextCompare.h"

#include <QDomElement>

#include <array>

namespace
{

const QString SectionName = QStringLiteral("Commands");
const QString ItemName = QStringLiteral("Item");
const QString IdName = QStringLiteral("ID");
const QString NameName = QStringLiteral("Name");
const QString NameUtf16Name = QStringLiteral("NameUtf16");
const QString TextName = QStringLiteral("Text");
const QString TextUtf16Name = QStringLiteral("TextUtf16");
const QString HexName = QStringLiteral("Hex");
const QString EndingName = QStringLiteral("Ending");
const QString DelayName = QStringLiteral("Delay");
const QString TickedName = QStringLiteral("Ticked");
const QString ShownName = QStringLiteral("Shown");
const QString SideAttributeName = QStringLiteral("Side");
const QString SizeName = QStringLiteral("Size");
const QString LoopName = QStringLiteral("Loop");

// Serves both directions: a side without a row here would be written as an empty text, and a word
// that matches no row leaves Side at its default when read.
constexpr std::array<std::pair<PanelSide, const char*>, 4> SideNames{{
    {PanelSide::Left, "Left"},
    {PanelSide::Right, "Right"},
    {PanelSide::Top, "Top"},
    {PanelSide::Bottom, "Bottom"},
}};

// A number from 0 to max, or fallback for anything else.
int ReadNumber(const QDomNode& node, const QString& name, int max, int fallback)
{
    // A missing attribute gives an empty text, which toInt refuses. Values out of range are not
    // clamped: with max 3600000 and fallback 100, "3600001" gives 100.
    bool ok = false;
    const int value = CXmlWrapper::GetAttribute(node, name).trimmed().toInt(&ok);
    return ok && value >= 0 && value <= max ? value : fallback;
}

const QString& BoolText(bool on)
{
    return on ? SharedText::True : SharedText::False;
}

}  // namespace

bool CCommandList::Fits(const SavedCommand& command)
{
    // QString::size counts UTF-16 units, so a character outside the basic plane counts twice: 33
    // emoji of one surrogate pair each make 66 and exceed the 64 of a name.
    return command.Name.size() <= MaxNameLength && command.Text.size() <= MaxTextLength && command.Delay >= 0
           && command.Delay <= MaxDelay;
}

bool CCommandList::Insert(int index, const SavedCommand& command)
{
    // An index equal to Count() is valid here and appends.
    if (IsFull() || !Fits(command) || index < 0 || index > Count())
        return false;
    Commands.insert(index, command);
    return true;
}

bool CCommandList::Replace(int index, const SavedCommand& command)
{
    // The count stays the same, so a full list can still be edited.
    if (!Fits(command) || index < 0 || index >= Count())
        return false;
    Commands[index] = command;
    return true;
}

bool CCommandList::Remove(int index)
{
    if (index < 0 || index >= Count())
        return false;
    Commands.removeAt(index);
    return true;
}

bool CCommandList::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count())
        return false;
    // The index to is where the command ends up after the move: moving 0 to 2 in A, B, C gives B,
    // C, A.
    Commands.move(from, to);
    return true;
}

void CCommandList::SetTicked(int index, bool ticked)
{
    if (index >= 0 && index < Count())
        Commands[index].Ticked = ticked;
}

QString CCommandList::SideName(PanelSide side)
{
    for (const auto& [value, name] : SideNames) {
        if (value == side)
            return QString::fromLatin1(name);
    }
    return {};
}

int CCommandList::Read(const QDomNode& section)
{
    *this = CCommandList();
    // The reset has already happened, so a missing section leaves an empty list with default panel
    // state, not the previous one.
    if (section.isNull())
        return 0;
    PanelShown = StrToBool(CXmlWrapper::GetAttribute(section, ShownName));
    const QString side = CXmlWrapper::GetAttribute(section, SideAttributeName);
    for (const auto& [value, name] : SideNames) {
        if (IsSameText(side, QString::fromLatin1(name)))
            Side = value;
    }
    PanelSize = ReadNumber(section, SizeName, 100000, 0);
    Loop = StrToBool(CXmlWrapper::GetAttribute(section, LoopName));

    // Only Item elements are commands; whatever else stands between them
    // (comments, text, other elements) is passed over.
    int leftOut = 0;
    for (QDomElement item = section.firstChildElement(ItemName); !item.isNull();
         item = item.nextSiblingElement(ItemName)) {
        SavedCommand command;
        command.Name = GetExactAttribute(item, NameName, NameUtf16Name);
        command.Text = GetExactAttribute(item, TextName, TextUtf16Name);
        command.Hex = StrToBool(CXmlWrapper::GetAttribute(item, HexName));
        command.Ending = LineEndingFromName(CXmlWrapper::GetAttribute(item, EndingName)).value_or(LineEnding::None);
        command.Delay = ReadNumber(item, DelayName, MaxDelay, SavedCommand().Delay);
        const QString ticked = CXmlWrapper::GetAttribute(item, TickedName);
        // A missing or blank attribute counts as ticked, matching the default in SavedCommand;
        // StrToBool decides only on a text that is there.
        command.Ticked = ticked.trimmed().isEmpty() || StrToBool(ticked);
        // The loop goes on after the list is full so that the rest is counted: 203 fitting items
        // keep the first 200 and return 3. A bad delay never drops a command, as ReadNumber has
        // already replaced it.
        if (IsFull() || !Fits(command))
            ++leftOut;
        else
            Commands.append(std::move(command));
    }
    return leftOut;
}

void CCommandList::Write(CXmlWrapper& doc, QDomNode parent) const
{
    const CCommandList defaults;
    // A new panel field must be compared here too, or a change to it alone would not be saved
    // while the list is empty.
    if (Commands.isEmpty() && PanelShown == defaults.PanelShown && Side == defaults.Side
        && PanelSize == defaults.PanelSize && Loop == defaults.Loop)
        return;
    QDomNode section = doc.CreateNode(SectionName, CXmlWrapper::ElementNode);
    doc.AppendChild(parent, section);
    doc.SetAttribute(section, ShownName, BoolText(PanelShown));
    doc.SetAttribute(section, SideAttributeName, SideName(Side));
    doc.SetAttribute(section, SizeName, PanelSize);
    doc.SetAttribute(section, LoopName, BoolText(Loop));
    int id = 0;
    for (const SavedCommand& command : Commands) {
        QDomNode item = doc.CreateNode(ItemName, CXmlWrapper::ElementNode);
        // Numbered from 1 for the file only; Read ignores it and takes the order from the position
        // of the items.
        doc.SetAttribute(item, IdName, ++id);
        SetExactAttribute(doc, item, NameName, NameUtf16Name, command.Name);
        SetExactAttribute(doc, item, TextName, TextUtf16Name, command.Text);
        doc.SetAttribute(item, HexName, BoolText(command.Hex));
        doc.SetAttribute(item, EndingName, LineEndingName(command.Ending));
        doc.SetAttribute(item, DelayName, command.Delay);
        doc.SetAttribute(item, TickedName, BoolText(command.Ticked));
        doc.AppendChild(section, item);
    }
}
