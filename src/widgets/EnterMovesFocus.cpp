/*
 * Makes Enter move to the next field through an event filter whose QObject parent is the target
 * widget, so the filter lives as long as the target. For each Enter key press it first runs any
 * action registered for the focused widget or one of its ancestors, then clicks a button the
 * options allow, then stays in a multi-line box if asked. Otherwise it steps focus forward in the
 * target's window and swallows the key. Actions are checked in the order they were added, and the
 * first match wins.
 */
#include "widgets/EnterMovesFocus.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// focusNextPrevChild is protected; naming it through a subclass gives a
// pointer that may be called on any widget, and it stays virtual.
struct FocusStep : QWidget
{
    static bool next(QWidget *w)
    {
        // Taking the member pointer through FocusStep passes the access check, yet a call through
        // it still dispatches to the window's own override.
        bool (QWidget::*step)(bool) = &FocusStep::focusNextPrevChild;
        return (w->*step)(true);
    }
};

bool isMultiLine(const QWidget *w)
{
    return qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

} // namespace

EnterMovesFocus::EnterMovesFocus(QWidget *target, Options options)
    : QObject(target)
    , m_options(options)
{
    target->installEventFilter(this);
}

EnterMovesFocus *EnterMovesFocus::install(QWidget *target, Options options)
{
    return new EnterMovesFocus(target, options);
}

void EnterMovesFocus::setAction(QWidget *w, std::function<void()> action)
{
    m_actions.append({ QPointer<QWidget>(w), std::move(action) });
}

void EnterMovesFocus::clickOnEnter(QAbstractButton *button)
{
    setAction(button, [button] { button->click(); });
}

bool EnterMovesFocus::runAction(QWidget *focus)
{
    for (const auto &[w, action] : std::as_const(m_actions)) {
        // A QPointer turns null when its widget is destroyed, so dead entries are skipped rather
        // than removed. An entry for a container matches every field inside it.
        if (w && (w == focus || w->isAncestorOf(focus))) {
            if (action)
                action();
            return true;
        }
    }
    return false;
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    // Return and keypad Enter both count. With any modifier other than the keypad one, the key is
    // left to the widget unless AnyModifier is set.
    if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
        return false;
    // the keypad's Enter is Enter
    if (!m_options.testFlag(AnyModifier) && (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target)
        return false;
    QWidget *focus = target->window()->focusWidget();
    if (!focus)
        focus = target;
    if (runAction(focus))
        return true;
    if (auto *b = qobject_cast<QAbstractButton *>(focus)) {
        if (m_options.testFlag(ClickAnyButton)
            || (m_options.testFlag(ClickPushButtons) && qobject_cast<QPushButton *>(b))) {
            b->click();
            return true;
        }
    }
    if (m_options.testFlag(StayInMultiLine) && isMultiLine(focus))
        return true;
    FocusStep::next(target->window());
    return true;
}
