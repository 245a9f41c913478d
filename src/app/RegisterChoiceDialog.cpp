/*
 * Lets the user pick where the register lives, either a folder holding ZuZav.db or a PostgreSQL
 * server, and returns it through choice. The constructor fills the fields from the current
 * location, and showKind enables only the fields of the chosen kind. browse and testConnection
 * help fill the fields, and accept keeps the dialog open until the chosen kind has what it needs.
 * choice reads the fields afresh on each call, trimmed and with the folder normalised.
 */
#include "app/RegisterChoiceDialog.h"

#include "support/AppPaths.h"
#include "app/ServerChoice.h"
#include "ui_RegisterChoiceDialog.h"

#include "data/Database.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kFilter = QStringLiteral("数据库文件 (ZuZav.db *.db);;所有文件 (*)");

// Trims, turns native separators into '/' and ends the folder with one; for example, 'D:\data'
// becomes 'D:/data/'. An empty folder stays empty so accept can reject it.
QString withSeparator(QString folder)
{
    folder = QDir::fromNativeSeparators(folder.trimmed());
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

RegisterChoiceDialog::RegisterChoiceDialog(
    const RegisterLocation &current, const QString &reason, bool atStartUp, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::RegisterChoiceDialog)
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickAnyButton | EnterMovesFocus::AnyModifier);
    ui->reasonLabel->setText(reason);
    ui->reasonLabel->setVisible(!reason.isEmpty());
    ui->laterNote->setVisible(!atStartUp);
    ui->folderEdit->setText(QDir::toNativeSeparators(current.folder));
    ui->hostEdit->setText(current.server.host);
    ui->portSpin->setValue(current.server.port);
    ui->databaseEdit->setText(current.server.database);
    ui->userEdit->setText(current.server.user);
    (current.onServer ? ui->serverRadio : ui->fileRadio)->setChecked(true);
    showKind();

    // Only fileRadio is connected: its toggled signal fires both when it is checked and when it is
    // unchecked.
    connect(ui->fileRadio, &QRadioButton::toggled, this, &RegisterChoiceDialog::showKind);
    connect(ui->browseButton, &QPushButton::clicked, this, &RegisterChoiceDialog::browse);
    connect(ui->testButton, &QPushButton::clicked, this, &RegisterChoiceDialog::testConnection);
    connect(ui->okButton, &QPushButton::clicked, this, &RegisterChoiceDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    (current.onServer ? ui->hostEdit : ui->folderEdit)->setFocus();
}

RegisterChoiceDialog::~RegisterChoiceDialog()
{
    delete ui;
}

RegisterLocation RegisterChoiceDialog::choice() const
{
    RegisterLocation l;
    l.onServer = ui->serverRadio->isChecked();
    l.folder = withSeparator(ui->folderEdit->text());
    l.server.host = ui->hostEdit->text().trimmed();
    l.server.port = ui->portSpin->value();
    l.server.database = ui->databaseEdit->text().trimmed();
    l.server.user = ui->userEdit->text().trimmed();
    return l;
}

void RegisterChoiceDialog::showKind()
{
    const bool server = ui->serverRadio->isChecked();
    for (QWidget *w : { static_cast<QWidget *>(ui->folderEdit), static_cast<QWidget *>(ui->browseButton) })
        w->setEnabled(!server);
    for (QWidget *w : { static_cast<QWidget *>(ui->hostEdit), static_cast<QWidget *>(ui->portSpin),
             static_cast<QWidget *>(ui->databaseEdit), static_cast<QWidget *>(ui->userEdit),
             static_cast<QWidget *>(ui->testButton) })
        w->setEnabled(server);
}

void RegisterChoiceDialog::browse()
{
    const QString start = ui->folderEdit->text().trimmed();
    // Starts in the typed folder when it exists, else in the program folder.
    const QString file = chooseOpenFile(
        this, windowTitle(), start.isEmpty() || !QFileInfo(start).isDir() ? AppPaths::programFolder() : start, kFilter);
    if (file.isEmpty())
        return;
    // whatever file is picked, the register is the ZuZav.db in its folder
    ui->folderEdit->setText(QDir::toNativeSeparators(withSeparator(QFileInfo(file).absolutePath())));
    ui->okButton->setFocus();
}

void RegisterChoiceDialog::testConnection()
{
    const PgServer server = choice().server;
    if (!server.isValid()) {
        ShowMess(QStringLiteral("请填写服务器上的数据库名。"), MessWarning);
        ui->databaseEdit->setFocus();
        return;
    }
    QString error;
    // The wait cursor covers only the probe and is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ServerChoice::Contents found = ServerChoice::probe(server, &error, this);
    QApplication::restoreOverrideCursor();
    const QString name = server.displayName();
    // Each probe outcome gets its own message; only an unreachable server goes through
    // whyNotOpened, with the probe's error text.
    switch (found) {
    case ServerChoice::Contents::Register:
        ShowMess(QStringLiteral("连接成功：%1 中有户口资料。").arg(name), MessInfo);
        break;
    case ServerChoice::Contents::Empty:
        ShowMess(QStringLiteral("连接成功：%1 是空数据库，连接时可以在其中建立新的户口数据库。").arg(name), MessInfo);
        break;
    case ServerChoice::Contents::OtherTables:
        ShowMess(QStringLiteral("已连接到 %1，但其中已有其他数据表，不是空数据库，不能用作户口数据库。").arg(name),
            MessWarning);
        break;
    case ServerChoice::Contents::Unreachable:
        ShowMess(ServerChoice::whyNotOpened(server, Database::OpenResult::Failed, error), MessWarning);
        break;
    }
}

void RegisterChoiceDialog::accept()
{
    const RegisterLocation l = choice();
    // A server choice needs what PgServer::isValid asks for, and a file choice needs a folder. If
    // either is missing, the dialog stays open with focus on the field to fill.
    if (l.onServer && !l.server.isValid()) {
        ShowMess(QStringLiteral("请填写服务器上的数据库名。"), MessWarning);
        ui->databaseEdit->setFocus();
        return;
    }
    if (!l.onServer && l.folder.isEmpty()) {
        ShowMess(QStringLiteral("请填写或选择户口数据库 ZuZav.db 所在的文件夹。"), MessWarning);
        ui->folderEdit->setFocus();
        return;
    }
    QDialog::accept();
}
