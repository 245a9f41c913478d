#pragma once

#include <QDialog>

class Session;

namespace Ui {
class PasswordChangeDialog;
}

// "更改密码": the logged-in operator changes his own password.
// Window object name: TfrmModPass.
class PasswordChangeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordChangeDialog(const Session &session, QWidget *parent = nullptr);
    ~PasswordChangeDialog() override;

    void confirm(); // 确定(&O)

private:
    Ui::PasswordChangeDialog *ui;
    const Session &m_session;
};

// Main window's "更改密码".
void showPasswordChange(const Session &session, QWidget *parent);
