/*
 * Tests EnterMovesFocus by pressing Enter in a small dialog and checking where focus lands,
 * whether a button was clicked, and that the dialog stayed open. Each test builds a Form: a line
 * edit, the widget under test, a second line edit and a default OK button wired to accept. An
 * Enter that falls through to the dialog would therefore close it. The enter table crosses widget
 * kinds with Options flags and modifiers. The remaining tests cover a per-field action and
 * installing on one widget instead of the dialog.
 */
#include "widgets/EnterMovesFocus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using Options = EnterMovesFocus::Options;

class TestEnterMovesFocus : public QObject
{
    Q_OBJECT
private:
    // first field, the widget under test, a field after it and an OK button
    // that would end the dialog if Enter reached it
    struct Form
    {
        // The dialog owns every widget; the pointers below only refer to its children.
        QDialog dialog;
        QLineEdit *first = nullptr;
        QWidget *field = nullptr;
        QLineEdit *after = nullptr;
        QPushButton *ok = nullptr;
    };

    // Creates the widget named by kind as a child of parent; an unknown kind aborts the whole run
    // through qFatal.
    static QWidget *make(const QString &kind, QWidget *parent)
    {
        if (kind == "line edit")
            return new QLineEdit(parent);
        if (kind == "spin box")
            return new QSpinBox(parent);
        if (kind == "date edit")
            return new QDateEdit(parent);
        if (kind == "editable combo" || kind == "combo") {
            auto *c = new QComboBox(parent);
            c->addItems({ "甲", "乙" });
            c->setEditable(kind == "editable combo");
            return c;
        }
        if (kind == "check box")
            return new QCheckBox(QStringLiteral("标记"), parent);
        if (kind == "push button") {
            auto *b = new QPushButton(QStringLiteral("选择"), parent);
            // Without this the focused button would become the dialog's default and click on Enter
            // by itself, hiding what EnterMovesFocus does.
            b->setAutoDefault(false);
            return b;
        }
        if (kind == "tool button") {
            auto *b = new QToolButton(parent);
            // Lets the tool button take keyboard focus like the other fields.
            b->setFocusPolicy(Qt::StrongFocus);
            return b;
        }
        if (kind == "multi-line" || kind == "read-only multi-line") {
            auto *m = new QPlainTextEdit(parent);
            // The read-only variant lets Enter move on unless StayInMultiLine is set, as the table
            // expects.
            m->setReadOnly(kind == "read-only multi-line");
            return m;
        }
        if (kind == "list") {
            auto *l = new QListWidget(parent);
            l->addItems({ "一", "二" });
            // A current row gives the list something Enter could activate.
            l->setCurrentRow(0);
            return l;
        }
        qFatal("unknown kind");
    }

    static void build(Form &f, const QString &kind)
    {
        auto *layout = new QVBoxLayout(&f.dialog);
        // Widgets are created in this order, so the focus chain runs first, field, after, OK, and
        // moving on from field means reaching after.
        f.first = new QLineEdit(&f.dialog);
        f.field = make(kind, &f.dialog);
        f.after = new QLineEdit(&f.dialog);
        f.ok = new QPushButton(QStringLiteral("确定"), &f.dialog);
        // As default button wired to accept, OK ends the dialog on any Enter that reaches the
        // dialog's own key handling.
        f.ok->setDefault(true);
        QObject::connect(f.ok, &QPushButton::clicked, &f.dialog, &QDialog::accept);
        for (QWidget *w :
            { static_cast<QWidget *>(f.first), f.field, static_cast<QWidget *>(f.after), static_cast<QWidget *>(f.ok) })
            layout->addWidget(w);
    }

    static bool show(Form &f)
    {
        f.dialog.show();
        f.dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&f.dialog))
            return false;
        f.field->setFocus();
        // Focus may settle on a child of the field rather than the field itself, so either counts;
        // false also covers a window that never became active.
        return f.field->hasFocus() || f.field->isAncestorOf(QApplication::focusWidget());
    }

private slots:
    void enter_data()
    {
        QTest::addColumn<QString>("kind");
        // Options and modifiers are stored as int to fit the table and are converted back in
        // enter().
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("modifiers");
        // "next" means focus moved to after, "stays" means focus is unchanged, and "clicked" means
        // focus is unchanged and the button fired once.
        QTest::addColumn<QString>("outcome"); // next, stays, clicked

        const int none = 0;
        const int push = EnterMovesFocus::ClickPushButtons;
        const int any = EnterMovesFocus::ClickAnyButton;
        const int plain = Qt::NoModifier;
        QTest::newRow("line edit") << "line edit" << none << plain << "next";
        QTest::newRow("keypad Enter") << "line edit" << none << int(Qt::KeypadModifier) << "next";
        // Without AnyModifier, Ctrl+Enter is left alone and the dialog's default button ignores it
        // too, so nothing moves.
        QTest::newRow("Ctrl+Enter left to the dialog") << "line edit" << none << int(Qt::ControlModifier) << "stays";
        QTest::newRow("Ctrl+Enter, any modifier")
            << "line edit" << int(EnterMovesFocus::AnyModifier) << int(Qt::ControlModifier) << "next";
        QTest::newRow("spin box") << "spin box" << none << plain << "next";
        QTest::newRow("date edit") << "date edit" << none << plain << "next";
        QTest::newRow("editable combo") << "editable combo" << none << plain << "next";
        QTest::newRow("combo") << "combo" << none << plain << "next";
        QTest::newRow("list") << "list" << none << plain << "next";
        QTest::newRow("check box") << "check box" << none << plain << "next";
        QTest::newRow("check box, push buttons click") << "check box" << push << plain << "next";
        // ClickPushButtons clicks only push buttons, while ClickAnyButton also clicks check boxes
        // and tool buttons.
        QTest::newRow("check box, any button clicks") << "check box" << any << plain << "clicked";
        QTest::newRow("push button") << "push button" << none << plain << "next";
        QTest::newRow("push button, push buttons click") << "push button" << push << plain << "clicked";
        QTest::newRow("tool button, push buttons click") << "tool button" << push << plain << "next";
        QTest::newRow("tool button, any button clicks") << "tool button" << any << plain << "clicked";
        QTest::newRow("multi-line keeps its new line") << "multi-line" << none << plain << "stays";
        QTest::newRow("read-only multi-line") << "read-only multi-line" << none << plain << "next";
        QTest::newRow("read-only multi-line, stay")
            << "read-only multi-line" << int(EnterMovesFocus::StayInMultiLine) << plain << "stays";
    }
    void enter()
    {
        QFETCH(QString, kind);
        QFETCH(int, options);
        QFETCH(int, modifiers);
        QFETCH(QString, outcome);
        Form f;
        build(f, kind);
        EnterMovesFocus::install(&f.dialog, Options(options));
        // Only button fields have their clicks counted; for other kinds the spy watches the dialog
        // and its count is never compared.
        auto *button = qobject_cast<QAbstractButton *>(f.field);
        QSignalSpy clicked(
            button ? static_cast<QObject *>(button) : &f.dialog, button ? SIGNAL(clicked()) : SIGNAL(finished(int)));
        QVERIFY(show(f));
        QWidget *focus = QApplication::focusWidget();
        // The keypad modifier selects Key_Enter, otherwise Key_Return; the key goes to whichever
        // widget actually holds focus.
        QTest::keyClick(
            focus, modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QVERIFY2(f.dialog.isVisible(), "Enter ended the dialog");
        if (outcome == "next")
            QCOMPARE(QApplication::focusWidget(), f.after);
        else
            QCOMPARE(QApplication::focusWidget(), focus);
        // A non-button field always compares 0 against an outcome of "next" or "stays".
        QCOMPARE(button ? clicked.count() : 0, outcome == "clicked" ? 1 : 0);
    }

    // Enter on a field with an action runs it and leaves the focus there
    void action()
    {
        Form f;
        build(f, "line edit");
        int runs = 0;
        // install returns the helper, whose setAction binds a callback to one field in place of
        // moving focus.
        EnterMovesFocus::install(&f.dialog)->setAction(f.field, [&runs] { ++runs; });
        QVERIFY(show(f));
        QTest::keyClick(f.field, Qt::Key_Return);
        QCOMPARE(runs, 1);
        QCOMPARE(QApplication::focusWidget(), f.field);
        f.first->setFocus();
        QTest::keyClick(f.first, Qt::Key_Return); // others still move on
        QCOMPARE(runs, 1);
        // Enter on first moves focus to field, the next in the chain, without running field's
        // action.
        QCOMPARE(QApplication::focusWidget(), f.field);
    }

    // on a single list it comes before the list, which would report the row as chosen
    void onOneField()
    {
        Form f;
        build(f, "list");
        auto *list = static_cast<QListWidget *>(f.field);
        QSignalSpy activated(list, &QListWidget::activated);
        // Installed on the list alone, so the line edit after it keeps plain dialog behaviour.
        EnterMovesFocus::install(list);
        QVERIFY(show(f));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.after);
        // No activation means the key never reached the list.
        QCOMPARE(activated.count(), 0);
        QTest::keyClick(f.after, Qt::Key_Return); // elsewhere the dialog's default button
        // Return in after reaches the dialog, whose default OK button accepts it.
        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestEnterMovesFocus)
#include "tst_entermovesfocus.moc"
