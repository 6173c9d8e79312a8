#pragma once

#include <QKeyEvent>

// Return or Enter without modifiers (the keypad's Enter included): the key
// that ends a dialog through its OK path whichever control has the focus.
inline bool IsPlainEnterKey(const QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier
        || (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    return plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}
