#pragma once

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

// Return or Enter without modifiers (the keypad's Enter included): the key
// that ends a dialog through its OK path whichever control has the focus.
inline bool IsPlainEnterKey(const QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier
                       || (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    return plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

// The push button that has the focus in dialog, when it can be clicked: Enter
// clicks a focused push button, as in a Windows dialog, and takes the OK path
// only elsewhere.
inline QPushButton* FocusedPushButton(const QWidget* dialog)
{
    auto* button = qobject_cast<QPushButton*>(dialog->focusWidget());
    return button && button->isEnabled() && button->isVisible() ? button : nullptr;
}
