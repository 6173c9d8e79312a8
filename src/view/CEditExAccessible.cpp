#include "view/CEditExAccessible.h"

#include "view/CEditEx.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr auto ItemEdges = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;

}  // namespace

CEditExAccessible::CEditExAccessible(CEditEx* pane)
    : QAccessibleWidget(pane, QAccessible::EditableText)
{
}

QAccessibleInterface* CEditExAccessible::Create(const QString& className, QObject* object)
{
    if (className == QLatin1String("CEditEx")) {
        if (auto* pane = qobject_cast<CEditEx*>(object))
            return new CEditExAccessible(pane);
    }
    return nullptr;
}

CEditEx* CEditExAccessible::Pane() const
{
    return static_cast<CEditEx*>(widget());
}

void* CEditExAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CEditExAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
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
    setSelection(0, startOffset, endOffset);
}

void CEditExAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        Pane()->SetSelection(Pane()->CursorPosition(), Pane()->CursorPosition());
}

void CEditExAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        Pane()->SetSelection(startOffset, endOffset);
}

int CEditExAccessible::cursorPosition() const
{
    return Pane()->CursorPosition();
}

void CEditExAccessible::setCursorPosition(int position)
{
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

QString CEditExAccessible::WordAt(int offset, int* start, int* end) const
{
    int lineStart;
    int lineEnd;
    LineRange(Pane()->LineOfPosition(offset), &lineStart, &lineEnd);
    const QString line = Pane()->Text(lineStart, lineEnd);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, line);
    finder.setPosition(offset - lineStart);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    const int from = int(finder.position());
    const int to = int(finder.toNextBoundary());
    if (to < 0)
        return QString();
    *start = lineStart + from;
    *end = lineStart + to;
    return line.mid(from, to - from);
}

// Words never span a line end, so the item edges of the text are those of
// its lines taken one by one; these walk the lines away from offset until
// they have found the two edges of the item before or after it.
QString CEditExAccessible::WordBefore(int offset, int* start, int* end) const
{
    const CEditEx* pane = Pane();
    int edges[2];
    int found = 0;
    for (int line = pane->LineOfPosition(offset); line >= 0 && found < 2; --line) {
        int lineStart;
        int lineEnd;
        LineRange(line, &lineStart, &lineEnd);
        const QString text = pane->Text(lineStart, lineEnd);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
        finder.setPosition(std::min(offset, lineEnd) - lineStart);
        // The first edge may be offset itself; the second lies before it.
        if (found == 0 && !(finder.isAtBoundary() && (finder.boundaryReasons() & ItemEdges)))
            finder.toPreviousBoundary();
        while (finder.position() >= 0 && found < 2) {
            if (finder.boundaryReasons() & ItemEdges) {
                if (found == 0 || lineStart + int(finder.position()) < edges[0])
                    edges[found++] = lineStart + int(finder.position());
            }
            if (finder.position() == 0)
                break;
            finder.toPreviousBoundary();
        }
    }
    if (found == 0)
        return QString();
    *end = edges[0];
    *start = found == 2 ? edges[1] : 0;
    return pane->Text(*start, *end);
}

QString CEditExAccessible::WordAfter(int offset, int* start, int* end) const
{
    const CEditEx* pane = Pane();
    const int length = pane->TextLength();
    int edges[2];
    int found = 0;
    for (int line = pane->LineOfPosition(offset); line < pane->LineCount() && found < 2; ++line) {
        int lineStart;
        int lineEnd;
        LineRange(line, &lineStart, &lineEnd);
        const QString text = pane->Text(lineStart, lineEnd);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
        finder.setPosition(std::max(offset, lineStart) - lineStart);
        // Both edges lie after offset.
        if (found == 0 || finder.position() != 0 || !(finder.boundaryReasons() & ItemEdges))
            finder.toNextBoundary();
        while (finder.position() >= 0 && found < 2) {
            const int at = lineStart + int(finder.position());
            // The end of a line that is not the last is the next line's start.
            if (at == lineEnd && lineEnd < length)
                break;
            if (finder.boundaryReasons() & ItemEdges) {
                if (found == 0 || at > edges[0])
                    edges[found++] = at;
            }
            finder.toNextBoundary();
        }
    }
    if (found == 0)
        return QString();
    *start = edges[0];
    *end = found == 2 ? edges[1] : length;
    return pane->Text(*start, *end);
}

QString CEditExAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const
{
    const int length = characterCount();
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
        return WordAt(offset, startOffset, endOffset);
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
        return WordBefore(offset, startOffset, endOffset);
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    default: {
        const int line = Pane()->LineOfPosition(offset);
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
        if (offset + 1 >= length)
            return QString();
        *startOffset = offset + 1;
        *endOffset = offset + 2;
        return text(offset + 1, offset + 2);
    case QAccessible::WordBoundary:
        return WordAfter(offset, startOffset, endOffset);
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    default: {
        const int line = Pane()->LineOfPosition(offset);
        if (line + 1 >= Pane()->LineCount())
            return QString();
        LineRange(line + 1, startOffset, endOffset);
        return text(*startOffset, *endOffset);
    }
    }
}

QRect CEditExAccessible::characterRect(int offset) const
{
    const CEditEx* pane = Pane();
    if (offset < 0 || offset > pane->TextLength())
        return QRect();
    const QRect rect = pane->PositionRect(offset);
    return QRect(pane->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int CEditExAccessible::offsetAtPoint(const QPoint& point) const
{
    const CEditEx* pane = Pane();
    const QPoint local = pane->viewport()->mapFromGlobal(point);
    if (!pane->viewport()->rect().contains(local))
        return -1;
    return pane->PositionAt(local);
}

void CEditExAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Pane()->EnsureVisible(endIndex);
    Pane()->EnsureVisible(startIndex);
}

QString CEditExAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    // One font and colour throughout.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}
