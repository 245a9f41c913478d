#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

// A program folder of its own for each test: Config.ini, data/ZuZav.db.
class TestHome
{
public:
    explicit TestHome(bool openDatabase = true);
    ~TestHome();
    QString folder() const; // with trailing slash
    QString dataFolder() const;

private:
    QTemporaryDir m_dir;
};

// Records every ShowMess and answers questions from a queue (OK when empty).
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    struct Entry
    {
        QString text;
        int kind;
    };
    QList<Entry> messages;
    QList<int> answers; // answers for questions, taken in order
    QStringList texts() const;
    void clear() { messages.clear(); }
};

// Answers file dialogs from a queue of paths (empty string = cancel).
class FileDialogAnswers
{
public:
    FileDialogAnswers();
    ~FileDialogAnswers();
    QStringList answers;
    QStringList titles;
};

void initTestResources();

class QDialog;
class SqlRowModel;

// A fixture statement; its failure ends the run, as every later check would mislead.
void exec(const QString &sql, const QVariant &params = {});
// The first column of the first row; invalid when there is none or the statement fails.
QVariant valueOf(const QString &sql, const QVariant &params = {});
// The same as a number, -1 when the statement fails.
int count(const QString &sql, const QVariant &params = {});

// Rows in which the kept value counts (data/ValueCounts.h) differ from
// counting the residents afresh; -1 when they cannot be read.
int valueCountMismatches();

// The F_name of every row the model holds.
QStringList namesOf(const SqlRowModel *rows);

// Another workstation: a connection of its own to the same file, writing while
// a screen on the shared connection holds what it read.
bool writeFromElsewhere(const QString &sql, const QVariantList &values = {});

// Writes to the file as another SQLite tool would: a connection of its own,
// no function and no trigger of ours.
bool runOutside(const QString &file, const QString &sql);

// One member of a zip file (an .xlsx part); empty when either is missing.
QByteArray zipEntry(const QString &zip, const char *name);

// Runs act on the first visible T once it is shown (a modal dialog's loop is running).
// Looks for a minute: on a busy machine a large dialog can take seconds to appear,
// and giving up would leave its modal loop running until the test times out.
template <class T> void whenShown(std::function<void(T *)> act, int triesLeft = 6000)
{
    QTimer::singleShot(10, [act, triesLeft] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) {
                act(t);
                return;
            }
        }
        if (triesLeft > 0)
            whenShown<T>(act, triesLeft - 1);
    });
}

// Runs act on the next modal dialog once it is up (a modal exec blocks the test otherwise).
void whenModal(std::function<void(QDialog *)> act, QDeadlineTimer deadline = QDeadlineTimer(10000));

// A widget the test needs; its absence is a fault of the screen under test.
template <class W> W *child(QWidget *parent, const char *name)
{
    W *w = parent->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Clicks the named button with the mouse; it has to be enabled.
void click(QWidget *parent, const char *name);
