#pragma once

#include <QString>
#include <QStringMatcher>
#include <QStringView>
#include <QtGlobal>

#include <deque>
#include <vector>

class CPaneText;

// Finds a text in the receive pane's shown text and keeps track of where it
// occurs while text is appended and the oldest lines are dropped. Matches
// lie within a line and do not overlap: each line is searched from its
// start, a match going on after the one before it ends.
//
// Only the number of matches in each line that has any is kept, so that
// memory stays within one entry a stored line however often the text
// occurs; a match's place is found again in its line when asked for.
class CPaneSearch
{
public:
    enum class Status
    {
        Off,               // no text to find
        Searching,         // a text is being found
        ControlCharacter,  // refused: the pane shows control characters in caret notation
    };

    explicit CPaneSearch(const CPaneText& text);

    // Finds text in everything stored; an empty text switches the search
    // off. Tab is allowed; any other control character is refused.
    void SetPattern(const QString& text, Qt::CaseSensitivity sensitivity);
    // Stops searching; the pattern is kept for the next Resume.
    void Suspend();
    // Searches everything stored again with the kept pattern.
    void Resume();

    Status GetStatus() const { return State; }
    bool IsActive() const { return State == Status::Searching; }
    const QString& Pattern() const { return Needle; }
    Qt::CaseSensitivity Sensitivity() const { return CaseSensitivity; }
    // Characters of every match.
    qsizetype Length() const { return Needle.size(); }

    // Drops the matches of dropped lines and searches what was appended
    // since the last call.
    void Update();

    qint64 Count() const { return Total; }
    // The first match that starts after offset, or the last one that starts
    // before it; -1 when there is none.
    qint64 Next(qint64 offset) const;
    qint64 Previous(qint64 offset) const;
    // Where a match starting at offset stands among all matches, from 0;
    // -1 when none starts there.
    qint64 IndexOf(qint64 offset) const;

    // The matches in one line's text, as offsets from its start.
    void MatchesIn(QStringView line, std::vector<qsizetype>& starts) const;

private:
    struct LineMatches
    {
        qint64 LineStart;
        int Count;
    };

    void SearchAll();
    // Searches lines [from, to) and adds the lines with matches.
    void SearchLines(qsizetype from, qsizetype to);
    int CountIn(QStringView line) const;
    // text as searched: case-folded when case does not count, into buffer.
    QStringView Searched(QStringView text, QString& buffer) const;
    // The matches of a stored line, as offsets from its start.
    void MatchesOfLine(qint64 lineStart, std::vector<qsizetype>& starts) const;

    const CPaneText& Text;
    Status State = Status::Off;
    QString Needle;
    Qt::CaseSensitivity CaseSensitivity = Qt::CaseInsensitive;
    // Of the needle as searched, always matching case.
    QStringMatcher Matcher;

    std::deque<LineMatches> Lines;
    qint64 Total = 0;
    // The line in progress at the last search, searched again next time.
    qint64 OpenLineStart = 0;
};
