#pragma once

#include "view/CPaneSearch.h"

#include <QPointer>
#include <QWidget>

#include "view/CEditEx.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

// The find bar over the receive pane: a text, "区分大小写", previous and
// next, the number of matches and a close button. Every match in sight is
// marked while the bar shows; going to one selects it in the pane, and the
// pane then stays where it is while text streams in, until the selection
// changes or the bar closes. Matches whose lines the pane drops are gone;
// the others stay found.
class CFindBar : public QWidget
{
    Q_OBJECT

public:
    explicit CFindBar(CEditEx& pane, QWidget* parent = nullptr);
    ~CFindBar() override;

    // Shows the bar with its text selected and focused. A selection in one
    // line of the pane, when not a match already, becomes the text.
    void Open();
    // Hides the bar and the marks; the focus goes back where it was.
    void Close();
    bool IsOpen() const { return !isHidden(); }

    // Selects the next or previous match, from the current one, else from
    // the top or the bottom of what the pane shows, going round at the
    // ends. An empty or refused text does nothing.
    void FindNext();
    void FindPrevious();

    // A match was gone to and is still the pane's selection: the pane
    // should not follow its end.
    bool HoldsPane() const;

    // "n / m", "? / m" before one is gone to, "未找到", or why the text
    // cannot be found; empty without a text.
    QString ResultText() const;
    const CPaneSearch& GetSearch() const { return Search; }
    QLineEdit* GetTextEdit() const { return TextEdit; }
    QCheckBox* GetCaseBox() const { return CaseBox; }
    QToolButton* GetPreviousButton() const { return PreviousButton; }
    QToolButton* GetNextButton() const { return NextButton; }
    QToolButton* GetCloseButton() const { return CloseButton; }
    QLabel* GetResultLabel() const { return ResultLabel; }

signals:
    // The bar was shown or hidden: the view lays its controls out again.
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows the texts anew in the language installed.
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RetranslateUi();
    // Searches the whole pane for the bar's text as it now is.
    void Restart();
    // A search waits while the text is typed, so that keys typed faster
    // than a full pane is searched cost one search.
    void RestartSoon();
    void RunPendingRestart();
    void OnPaneTextChanged();
    void Go(bool forward);
    void ShowResult();
    qint64 SelectionStart() const;

    CEditEx& Pane;
    QPointer<CEditEx> PaneAlive;
    CPaneSearch Search;
    // The start of the match gone to, -1 for none.
    qint64 Current = -1;
    QPointer<QWidget> FocusBeforeOpen;

    QLineEdit* TextEdit = nullptr;
    QCheckBox* CaseBox = nullptr;
    QToolButton* PreviousButton = nullptr;
    QToolButton* NextButton = nullptr;
    QLabel* ResultLabel = nullptr;
    QLabel* FindLabel = nullptr;
    QToolButton* CloseButton = nullptr;
    QTimer* RestartTimer = nullptr;
};
