#pragma once

#include "data/PgServer.h"

#include <QDialog>

namespace Ui {
class RegisterChoiceDialog;
}

// Where the register lives: the folder holding ZuZav.db, or a PostgreSQL server.
struct RegisterLocation
{
    bool onServer = false;
    QString folder; // with its last separator
    PgServer server;
};

// "连接网络数据库": the folder of ZuZav.db or a PostgreSQL server (主机, 端口,
// 数据库, 用户). The password is never asked for here, only when connecting.
class RegisterChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    // reason, when given, says why the last location could not be opened;
    // atStartUp hides the note that the choice waits for the next start.
    RegisterChoiceDialog(
        const RegisterLocation &current, const QString &reason, bool atStartUp, QWidget *parent = nullptr);
    ~RegisterChoiceDialog() override;

    RegisterLocation choice() const;

    void browse(); // 浏览…
    void testConnection(); // 测试连接
    void accept() override;

private:
    void showKind();

    Ui::RegisterChoiceDialog *ui;
};
