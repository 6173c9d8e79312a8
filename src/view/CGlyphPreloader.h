#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QObject>

class QWidget;

// Loads, a little at a time while the window is idle, the fallback fonts
// that decoded text may need in a pane's font: U+FFFD and a character of
// every block of the Basic Multilingual Plane are laid out and drawn once
// off screen. Qt loads a fallback font the first time a character needs it,
// which for the large CJK fonts takes tens of milliseconds each; without
// this, the first receive steps of random bytes shown as UTF-8 paid for all
// of them at once.
class CGlyphPreloader : public QObject
{
public:
    explicit CGlyphPreloader(QWidget* pane);

    // Starts over for the pane's font as it is now.
    void Start();
    void Stop();
    bool IsDone() const { return !Timer.isActive(); }

    // The characters drawn, in order.
    static const QString& Sample();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QWidget* Pane;
    QFont Font;
    qsizetype Next = 0;
    QBasicTimer Timer;
};
