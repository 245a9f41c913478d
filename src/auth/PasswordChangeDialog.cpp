/*
 * Lets the logged-in operator change his own password. The name comes from the session, and
 * confirm hands the three boxes to OperatorStore::changePassword and acts on the result.
 */
#include "auth/PasswordChangeDialog.h"

#include "auth/OperatorStore.h"
#include "auth/Session.h"
#include "ui_PasswordChangeDialog.h"

#include "data/DbError.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"

#include <QSqlError>

PasswordChangeDialog::PasswordChangeDialog(const Session &session, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::PasswordChangeDialog)
    , m_session(session)
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier);
    ui->lblOperator->setText(QStringLiteral("当前操作员：") + m_session.operatorName + QLatin1Char(' '));
    connect(ui->btnOK, &QPushButton::clicked, this, &PasswordChangeDialog::confirm);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

PasswordChangeDialog::~PasswordChangeDialog()
{
    delete ui;
}

void PasswordChangeDialog::confirm()
{
    using R = OperatorStore::PasswordResult;
    // Cleared before the call, so a Failed message reports only an error from this attempt.
    DbError::clearLast();
    const R r = OperatorStore::changePassword(
        m_session.operatorName, ui->edtOldPass->text(), ui->edtNewPass->text(), ui->edtRepPass->text());
    // A typing mistake keeps the dialog open at the box to correct, so that the
    // clerk does not start over from the menu.
    switch (r) {
    case R::NoOperator:
        // With no operator under the session's name, the dialog closes as rejected, without a
        // message.
        reject();
        return;
    case R::WrongOld:
        ShowMess(QStringLiteral("旧口令输入错误，不能更改！"), MessWarning);
        ui->edtOldPass->setFocus();
        ui->edtOldPass->selectAll();
        return;
    case R::Mismatch:
        ShowMess(QStringLiteral("新口令错误，不能更改！"), MessInfo);
        // Both new boxes are cleared, since either could hold the mistake, while the old password
        // stays.
        ui->edtNewPass->clear();
        ui->edtRepPass->clear();
        ui->edtNewPass->setFocus();
        return;
    case R::Failed:
        ShowMess(DbError::message(DbError::last(), QStringLiteral("操作失败，请检查数据连接... ")), MessError);
        return;
    case R::Changed:
        ShowMess(QStringLiteral("更改口令成功！"), MessInfo);
        accept();
        return;
    }
}

void showPasswordChange(const Session &session, QWidget *parent)
{
    PasswordChangeDialog dlg(session, parent);
    // Places the dialog with DispFormPos, then runs it modally until confirm accepts or the user
    // cancels.
    DispFormPos(&dlg, 1);
    dlg.exec();
}
