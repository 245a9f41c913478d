/*
 * Operator login dialog, used at start-up and to change operator. The OK and cancel buttons run
 * tryLogin and cancelLogin. Every ending goes through finishWith, which sets m_closing; closeEvent
 * and reject let the dialog close only after that. The outcome is LoggedIn, Cancelled or
 * Terminate, and which failure outcome applies depends on m_mode.
 */
#include "auth/LoginDialog.h"

#include "ui_LoginDialog.h"

#include "support/IniFile.h"
#include "data/DataModule.h"
#include "widgets/Messages.h"
#include "support/Passwords.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FaultMessage.h"
#include "widgets/ItemLists.h"

#include <QCloseEvent>
#include <QKeyEvent>

LoginDialog::LoginDialog(Mode mode, const QString &currentOperator, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(new Ui::LoginDialog)
    , m_mode(mode)
    , m_currentOperator(currentOperator)
{
    ui->setupUi(this);
    auto *keys = EnterMovesFocus::install(this, EnterMovesFocus::AnyModifier);
    keys->clickOnEnter(ui->btnOk);
    keys->clickOnEnter(ui->btnCancel);
    keys->setAction(ui->edtPassWord, [this] { ui->btnOk->setFocus(); });
    connect(ui->btnOk, &QPushButton::clicked, this, &LoginDialog::tryLogin);
    connect(ui->btnCancel, &QPushButton::clicked, this, &LoginDialog::cancelLogin);
    ItemLists::FillItems(
        QStringLiteral("select F_name from OperList where F_name <> '' order by F_ID"), ui->cbbOperName);
    // The operator name stored at the last login is filled in, so focus goes straight to the
    // password when there is one.
    ui->cbbOperName->setEditText(appConfig().readString(QStringLiteral("Config"), QStringLiteral("CurOperName")));
    if (ui->cbbOperName->currentText().isEmpty())
        ui->cbbOperName->setFocus();
    else
        ui->edtPassWord->setFocus();
}

LoginDialog::~LoginDialog()
{
    delete ui;
}

void LoginDialog::tryLogin()
{
    const QString name = ui->cbbOperName->currentText().trimmed();
    if (name.isEmpty()) {
        ShowMess(QStringLiteral("请选择用户！"), MessInfo);
        ui->cbbOperName->setFocus();
        return;
    }
    // A name whose F_ID query yields zero or less is refused before any password is compared.
    if (reported(DataModule::QueryInteger(
            QStringLiteral("select F_ID from OperList where F_name = ?"), QVariantList { name }))
        <= 0) {
        ShowMess(QStringLiteral("此操作员并不存在，请重新选择操作员！"), MessInfo);
        ui->cbbOperName->setFocus();
        return;
    }
    const QString stored = reported(DataModule::QueryText(
        QStringLiteral("select f_PassWord from OperList Where F_Name = ?"), QVariantList { name }));
    if (CheckPass(stored, ui->edtPassWord->text())) {
        m_typedName = ui->cbbOperName->currentText();
        m_session = Session::load(m_typedName);
        // The session's operator name is stored, so the next dialog starts with it filled in.
        appConfig().writeString(QStringLiteral("Config"), QStringLiteral("CurOperName"), m_session.operatorName);
        finishWith(LoggedIn);
        return;
    }
    ++m_failCount;
    // A wrong password with the count at 1 to 3 lets the clerk retry. On the fourth failure
    // m_failCount reaches 4 and the dialog ends.
    if (m_failCount < 4) {
        ShowMess(QStringLiteral("用户名或密码不正确，请重新输入！"), MessInfo);
        ui->edtPassWord->selectAll();
        ui->edtPassWord->setFocus();
        return;
    }
    // A failed change of operator only cancels the change, while a failed start-up login yields
    // Terminate.
    if (m_mode == ChangeOperator) {
        DataModule::WriteLog(m_currentOperator, QStringLiteral("更换操作员失败！"));
        ShowMess(QStringLiteral("更换操作员失败!"), MessError);
        finishWith(Cancelled);
    } else {
        DataModule::WriteLog(m_currentOperator, QStringLiteral("登录失败！"));
        ShowMess(QStringLiteral("非法操作员!"), MessError);
        finishWith(Terminate);
    }
}

void LoginDialog::cancelLogin()
{
    finishWith(m_mode == ChangeOperator ? Cancelled : Terminate);
}

void LoginDialog::finishWith(Outcome o)
{
    m_outcome = o;
    m_closing = true;
    // Only LoggedIn maps to Accepted; both other outcomes reject.
    done(o == LoggedIn ? QDialog::Accepted : QDialog::Rejected);
}

void LoginDialog::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Esc backs out of a change of operator; at start-up only "取消" ends the program
        if (m_mode == ChangeOperator)
            cancelLogin();
        return;
    }
    QDialog::keyPressEvent(e);
}

void LoginDialog::closeEvent(QCloseEvent *e)
{
    // The title-bar close is ignored until finishWith has chosen an outcome.
    if (m_closing)
        e->accept();
    else
        e->ignore();
}

void LoginDialog::reject()
{
    // Calls to reject from elsewhere are ignored until finishWith has set m_closing.
    if (m_closing)
        QDialog::reject();
}
