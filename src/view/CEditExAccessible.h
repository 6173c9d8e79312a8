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
    enum class Side
    {
        Before,
        At,
        After,
    };
    // The word segment at, before or after offset as Qt's boundary finder
    // sees the whole text, worked out on a window around offset that grows
    // until the answer lies clear of its cut edges.
    QString WordQuery(Side side, int offset, int* start, int* end) const;
};
