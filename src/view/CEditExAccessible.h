#pragma once

#include <QAccessibleWidget>

class CEditEx;

// What screen readers see of the receive pane: read-only multi-line text
// with a caret and a selection. Every answer is worked out from the lines
// near the offset asked about; the whole text is never put together unless
// a caller asks for all of it.
class CEditExAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit CEditExAccessible(CEditEx* pane);

    // The factory installed with QAccessible::installFactory.
    static QAccessibleInterface* Create(const QString& className, QObject* object);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    CEditEx* Pane() const;
    // The line holding offset, from its start to just past its '\n'.
    void LineRange(int line, int* start, int* end) const;
    // Word segments (words, runs of spaces, punctuation) of the line that
    // holds offset: the one at offset, or an item before or after it.
    QString WordAt(int offset, int* start, int* end) const;
    QString WordBefore(int offset, int* start, int* end) const;
    QString WordAfter(int offset, int* start, int* end) const;
};
