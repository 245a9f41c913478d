/*
 * Maps a key press on a list screen to one of that screen's toolbar buttons, or tells the caller
 * to move focus on or leave the key alone. Ctrl shortcuts are checked first and need Ctrl as the
 * only modifier. The other keys count only with no modifier or with the keypad modifier alone.
 */
#include "widgets/ListKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

ListKey press(QAbstractButton *b)
{
    // A missing button leaves the key to the widget; a disabled one still swallows the key without
    // clicking.
    if (!b)
        return ListKey::NotTaken;
    if (b->isEnabled())
        b->click();
    return ListKey::Taken;
}

} // namespace

ListKey listKey(QObject *watched, const QKeyEvent *ke, const ListKeyButtons &b)
{
    const bool ctrl = ke->modifiers() == Qt::ControlModifier;
    const bool plain = ke->modifiers() == Qt::NoModifier || ke->modifiers() == Qt::KeypadModifier;
    // keys that edit the filter text stay with it
    const bool typing = qobject_cast<QLineEdit *>(watched) || qobject_cast<QPlainTextEdit *>(watched);
    if (ctrl) {
        switch (ke->key()) {
        case Qt::Key_A:
            return press(b.add);
        case Qt::Key_E:
            return press(b.edit);
        case Qt::Key_Q:
            return press(b.query);
        default:
            return ListKey::NotTaken;
        }
    }
    if (!plain)
        return ListKey::NotTaken;
    switch (ke->key()) {
    case Qt::Key_Escape:
        return press(b.exit);
    case Qt::Key_PageUp:
        return press(b.prior);
    case Qt::Key_PageDown:
        return press(b.next);
    case Qt::Key_Home:
        return typing ? ListKey::NotTaken : press(b.first);
    case Qt::Key_End:
        return typing ? ListKey::NotTaken : press(b.last);
    case Qt::Key_Delete:
        return typing ? ListKey::NotTaken : press(b.remove);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in a grid stays with the view; anywhere else the caller moves focus on.
        return qobject_cast<QAbstractItemView *>(watched) ? ListKey::NotTaken : ListKey::FocusNext;
    default:
        return ListKey::NotTaken;
    }
}
