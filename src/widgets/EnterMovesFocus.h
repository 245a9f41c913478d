#pragma once

#include <QFlags>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QWidget;

// Enter moves on to the next field, as the clerks' keyboards have always done,
// instead of closing the dialog. Installed on a dialog it sees the Enter that
// the focused field leaves alone; installed on a single field it takes Enter
// before that field does (a list that would otherwise end the dialog).
class EnterMovesFocus : public QObject
{
    Q_OBJECT
public:
    enum Option {
        ClickPushButtons = 0x1, // Enter on a focused push button presses it
        ClickAnyButton = 0x2, // ... and on a tool button, check box or radio button too
        StayInMultiLine = 0x4, // Enter in a multi-line text box never leaves it
        AnyModifier = 0x8, // Ctrl, Shift or Alt with Enter moves on as well
    };
    Q_DECLARE_FLAGS(Options, Option)

    static EnterMovesFocus *install(QWidget *target, Options options = {});

    // Enter on w (or inside it) runs action instead of moving on; an empty
    // action keeps the focus where it is.
    void setAction(QWidget *w, std::function<void()> action);
    void stayOn(QWidget *w) { setAction(w, {}); }
    void clickOnEnter(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EnterMovesFocus(QWidget *target, Options options);
    bool runAction(QWidget *focus);

    Options m_options;
    QList<QPair<QPointer<QWidget>, std::function<void()>>> m_actions;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(EnterMovesFocus::Options)
