#pragma once

#include "auth/Session.h"

#include <QDialog>

namespace Ui {
class LoginDialog;
}

// The login dialog "登录窗口".
// Window object name: TfrmOperLogin.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    enum Mode { FirstLogin = 0, ChangeOperator = 1 };
    // How the dialog ended: a session started, nothing changed, or the program must end.
    enum Outcome { LoggedIn, Cancelled, Terminate };

    // currentOperator: who is logged in now (empty at start-up); a failed
    // change of operator is logged under his name.
    LoginDialog(Mode mode, const QString &currentOperator, QWidget *parent = nullptr);
    ~LoginDialog() override;

    Outcome outcome() const { return m_outcome; }
    int failCount() const { return m_failCount; }
    // After LoggedIn: the new session, and the name box's text as typed.
    const Session &session() const { return m_session; }
    QString typedName() const { return m_typedName; }

    void tryLogin(); // "确定"
    void cancelLogin(); // "取消"

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void finishWith(Outcome o);

    Ui::LoginDialog *ui;
    Mode m_mode;
    QString m_currentOperator;
    Session m_session;
    QString m_typedName;
    int m_failCount = 0;
    Outcome m_outcome = Cancelled;
    bool m_closing = false;
};
