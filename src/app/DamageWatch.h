#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

class QWidget;

// The check of a whole register file, on a thread of its own while the clerk
// logs in and works: the check at opening stops after a short budget, so that a
// large register opens at once. Damage found is told to the clerk once the
// main window is up, with the start-up question (go on, or choose another
// register for the next start).
class DamageWatch : public QObject
{
    Q_OBJECT
public:
    // Starts on the open register file when its check at opening did not read
    // it all; otherwise does nothing.
    DamageWatch();
    ~DamageWatch() override; // stops the check

    // Where the question is shown; it waits until one is given.
    void setWindow(QWidget *window);
    // What "choose another" does after the chooser stored a choice (quit, in the program).
    void onOtherChosen(std::function<void()> action) { m_otherChosen = std::move(action); }

    // A whole check of the file found it sound, and it has not changed since:
    // same size, time and SQLite's change counter (kept in Config.ini).
    static bool knownSound(const QString &file);
    static void markSound(const QString &file);

    bool isRunning() const { return m_thread != nullptr && !m_done; }
    // Damage the whole check found; empty while it runs or when none.
    QString found() const { return m_found; }

signals:
    void finished();

private:
    void checked(const QString &damage);
    void tell();

    QThread *m_thread = nullptr;
    std::atomic<bool> m_stop { false };
    bool m_done = false;
    bool m_told = false;
    QString m_file;
    QString m_found;
    QPointer<QWidget> m_window;
    std::function<void()> m_otherChosen;
};
