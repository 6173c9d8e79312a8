/*
 * Lets screen readers and other assistive tools read and drive the text pane through Qt's
 * accessibility interfaces. Qt obtains the adapter from the factory function, asks it for the text
 * interface, and each text, caret or selection call is then forwarded to the pane, so the answers
 * reflect its current content. Offsets are the pane's own positions, counted from the first
 * character still stored. Line queries use the pane's line positions, while word queries run Qt's
 * own boundary search over a small excerpt, so that a large text need not be copied for each word.
 */
#include "view/CEditExAccessible.h"

#include "view/CEditEx.h"

#include <algorithm>

CEditExAccessible::CEditExAccessible(CEditEx* pane)
    : QAccessibleWidget(pane, QAccessible::EditableText)
{}

// A null result tells Qt that this factory does not serve the object, so other factories or Qt's
// own interfaces can. Both the class name and the cast must match.
QAccessibleInterface* CEditExAccessible::Create(const QString& className, QObject* object)
{
    if (className == QLatin1String("CEditEx")) {
        if (auto* pane = qobject_cast<CEditEx*>(object))
            return new CEditExAccessible(pane);
    }
    return nullptr;
}

// The static cast holds because the constructor accepts nothing but a CEditEx as its widget.
CEditEx* CEditExAccessible::Pane() const
{
    return static_cast<CEditEx*>(widget());
}

void* CEditExAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a void pointer and casts it back to the text interface, so the pointer must
    // be adjusted to that base here; returning plain this could point at another base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CEditExAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The role given in the constructor says editable text, so the state has to say that the user
    // can't type into it.
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    state.focusable = true;
    state.selectableText = true;
    return state;
}

QString CEditExAccessible::text(QAccessible::Text type) const
{
    // The value would be the whole text: readers get it through the text
    // interface, a range at a time.
    if (type == QAccessible::Value)
        return QString();
    return QAccessibleWidget::text(type);
}

void CEditExAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // The pane has at most one selection, so only index 0 is valid; another index or no selection
    // gives the empty range 0 to 0.
    if (selectionIndex != 0 || !Pane()->hasSelection())
        return;
    *startOffset = Pane()->SelectionStart();
    *endOffset = Pane()->SelectionEnd();
}

int CEditExAccessible::selectionCount() const
{
    return Pane()->hasSelection() ? 1 : 0;
}

void CEditExAccessible::addSelection(int startOffset, int endOffset)
{
    // Adding replaces the present selection, as the pane can't hold a second one.
    setSelection(0, startOffset, endOffset);
}

void CEditExAccessible::removeSelection(int selectionIndex)
{
    // Collapses the selection onto the caret, which therefore stays where it is.
    if (selectionIndex == 0)
        Pane()->SetSelection(Pane()->CursorPosition(), Pane()->CursorPosition());
}

void CEditExAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The start becomes the anchor and the end the caret; the pane clamps both to its text.
    if (selectionIndex == 0)
        Pane()->SetSelection(startOffset, endOffset);
}

int CEditExAccessible::cursorPosition() const
{
    return Pane()->CursorPosition();
}

void CEditExAccessible::setCursorPosition(int position)
{
    // Equal anchor and caret mean no selection, so moving the caret this way drops the current
    // one.
    Pane()->SetSelection(position, position);
    Pane()->EnsureVisible(position);
}

QString CEditExAccessible::text(int startOffset, int endOffset) const
{
    return Pane()->Text(startOffset, endOffset);
}

int CEditExAccessible::characterCount() const
{
    return Pane()->TextLength();
}

void CEditExAccessible::LineRange(int line, int* start, int* end) const
{
    const CEditEx* pane = Pane();
    *start = pane->LineStartPosition(line);
    *end = line + 1 < pane->LineCount() ? pane->LineEndPosition(line) + 1 : pane->TextLength();
}

namespace
{

// A piece of text with Qt's own boundary queries over it.
class CTextWindow : public QAccessibleTextInterface
{
public:
    explicit CTextWindow(QString text)
        : Text(std::move(text))
    {}

    QString text(int startOffset, int endOffset) const override
    {
        return Text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Text.size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return QString();
    }

private:
    QString Text;
};

// Characters between an answer and a cut edge of its window; the finder's
// rules look no further than this around a boundary.
constexpr int CutMargin = 8;

}  // namespace

// Searches an excerpt around offset and widens it fourfold (256, 1024, 4096 characters each way)
// until the answer can't have been altered by a cut edge. It ends at the latest when the excerpt
// is the whole text. The caller must have checked offset against the text's length.
QString CEditExAccessible::WordQuery(Side side, int offset, int* start, int* end) const
{
    const int length = characterCount();
    for (int reach = 256;; reach *= 4) {
        const int from = std::max(0, offset - reach);
        const int to = std::min(length, offset + reach);
        const CTextWindow window(Pane()->Text(from, to));
        int windowStart = -1;
        int windowEnd = -1;
        QString found;
        switch (side) {
        case Side::Before:
            found = window.textBeforeOffset(offset - from, QAccessible::WordBoundary, &windowStart, &windowEnd);
            break;
        case Side::At:
            found = window.textAtOffset(offset - from, QAccessible::WordBoundary, &windowStart, &windowEnd);
            break;
        case Side::After:
            found = window.textAfterOffset(offset - from, QAccessible::WordBoundary, &windowStart, &windowEnd);
            break;
        }
        // An edge that is the text's real start or end can't mislead; a cut edge must lie at least
        // CutMargin away from the answer. With offset 1000 in 5000 characters the excerpt is 744
        // to 1256, so a word found at 250 to 256 passes and is returned as 994 to 1000. A result
        // of -1 at a cut edge fails and widens the search.
        const bool startClear = from == 0 || (windowStart >= CutMargin);
        const bool endClear = to == length || (windowEnd >= 0 && windowEnd <= (to - from) - CutMargin);
        if ((startClear && endClear) || (from == 0 && to == length)) {
            *start = windowStart < 0 ? -1 : from + windowStart;
            *end = windowEnd < 0 ? -1 : from + windowEnd;
            return found;
        }
    }
}

QString CEditExAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const
{
    const int length = characterCount();
    // An offset of -1 stands for the end of the text. The outputs are set to -1 next, so every
    // early return reports that nothing was found.
    if (offset == -1)
        offset = length;
    *startOffset = *endOffset = -1;
    if (length == 0 || offset < 0 || offset > length)
        return QString();

    switch (boundaryType) {
    case QAccessible::NoBoundary:
        *startOffset = 0;
        *endOffset = length;
        return text(0, length);
    case QAccessible::CharBoundary:
        if (offset == length)
            return QString();
        *startOffset = offset;
        *endOffset = offset + 1;
        return text(offset, offset + 1);
    case QAccessible::WordBoundary:
        if (offset == length)
            return QString();
        return WordQuery(Side::At, offset, startOffset, endOffset);
    // Sentences and paragraphs are answered as lines. Unlike characters and words, a line also
    // exists at the very end: after "ab\n", offset 3 yields the empty last line, 3 to 3.
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    default:
        LineRange(Pane()->LineOfPosition(offset), startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
}

QString CEditExAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    const int length = characterCount();
    if (offset == -1)
        offset = length;
    *startOffset = *endOffset = -1;
    // Nothing precedes offset 0, but the end of the text is valid here, since a character lies
    // before it.
    if (length == 0 || offset <= 0 || offset > length)
        return QString();

    switch (boundaryType) {
    case QAccessible::NoBoundary:
        return QString();
    case QAccessible::CharBoundary:
        *startOffset = offset - 1;
        *endOffset = offset;
        return text(offset - 1, offset);
    case QAccessible::WordBoundary:
        return WordQuery(Side::Before, offset, startOffset, endOffset);
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    default: {
        const int line = Pane()->LineOfPosition(offset);
        // The first line has no predecessor, so the outputs stay at -1.
        if (line == 0)
            return QString();
        LineRange(line - 1, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    }
}

QString CEditExAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const
{
    const int length = characterCount();
    if (offset == -1)
        offset = length;
    *startOffset = *endOffset = -1;
    if (length == 0 || offset < 0 || offset >= length)
        return QString();

    switch (boundaryType) {
    case QAccessible::NoBoundary:
        return QString();
    case QAccessible::CharBoundary:
        // At the last character there is no following one; otherwise the answer is the character
        // after the one at offset.
        if (offset + 1 >= length)
            return QString();
        *startOffset = offset + 1;
        *endOffset = offset + 2;
        return text(offset + 1, offset + 2);
    case QAccessible::WordBoundary:
        return WordQuery(Side::After, offset, startOffset, endOffset);
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    default: {
        const int line = Pane()->LineOfPosition(offset);
        if (line + 1 >= Pane()->LineCount())
            return QString();
        // The next line may be the empty one after a final '\n'; it then comes back as an empty
        // string with valid equal offsets rather than -1.
        LineRange(line + 1, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    }
}

QRect CEditExAccessible::characterRect(int offset) const
{
    const CEditEx* pane = Pane();
    // The offset just past the last character is accepted too, as the caret can stand there.
    if (offset < 0 || offset > pane->TextLength())
        return QRect();
    const QRect rect = pane->PositionRect(offset);
    // The pane answers in viewport coordinates while accessibility clients expect screen
    // coordinates; only the corner needs mapping, the size stays.
    return QRect(pane->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int CEditExAccessible::offsetAtPoint(const QPoint& point) const
{
    const CEditEx* pane = Pane();
    const QPoint local = pane->viewport()->mapFromGlobal(point);
    // PositionAt gives the nearest position for a point, so points outside the viewport must be
    // turned away first.
    if (!pane->viewport()->rect().contains(local))
        return -1;
    return pane->PositionAt(local);
}

void CEditExAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The end is shown first and the start last, so if both don't fit in the viewport, the start
    // is the one left in sight.
    Pane()->EnsureVisible(endIndex);
    Pane()->EnsureVisible(startIndex);
}

QString CEditExAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font throughout; received colours (ANSI) as a screen reader
    // reads text attributes.
    return Pane()->TextAttributes(offset, startOffset, endOffset);
}
