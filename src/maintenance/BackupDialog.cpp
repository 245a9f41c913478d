/*
 * Dialog for backing up and restoring the register, and for storing the backup folder and
 * schedule. The four mode radio buttons are grouped with ids 0 to 3. The stored mode picks the
 * checked button at opening, and the checked id is the mode that is saved. Backing up writes
 * today's file and may then compact the database. Restoring first checks a password through a
 * replaceable asker, then lets BackupStore::restore make a safety copy, and reports each outcome.
 * showBackupRestore runs the dialog modally and connects a caller's handler to restored().
 */
#include "maintenance/BackupDialog.h"

#include "maintenance/BackupStore.h"
#include "ui_BackupDialog.h"

#include "auth/Session.h"
#include "data/Database.h"
#include "widgets/FileDialogs.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FaultMessage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QTimer>

namespace {

// The default asker returns false when the input dialog is cancelled.
bool askPassword(QWidget *parent, QString *password)
{
    bool ok = false;
    *password = QInputDialog::getText(
        parent, QStringLiteral("密码提示"), QStringLiteral("请输入恢复密码"), QLineEdit::Password, QString(), &ok);
    return ok;
}

// A function-local static, so the asker set through setPasswordAsker is shared by every
// BackupDialog and outlives any one of them.
BackupDialog::PasswordAsker &passwordAsker()
{
    static BackupDialog::PasswordAsker asker = askPassword;
    return asker;
}

// Adds the reason on its own line only when there is one; for example, ("失败", "") gives just "失败".
QString withReason(const QString &text, const QString &why)
{
    return why.isEmpty() ? text : text + QLatin1Char('\n') + why;
}

} // namespace

BackupDialog::BackupDialog(const Session &session, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::BackupDialog)
    , m_session(session)
    , m_modes(new QButtonGroup(this))
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickAnyButton | EnterMovesFocus::AnyModifier);
    const QList<QRadioButton *> modes
        = { ui->neverBackupRadio, ui->backupAtStartRadio, ui->weeklyBackupRadio, ui->monthlyBackupRadio };
    // Ids are list positions, so "never" is 0 and "monthly" is 3. storedMode is used as an id
    // directly and must fall in that range.
    for (int i = 0; i < modes.size(); ++i)
        m_modes->addButton(modes[i], i);
    m_modes->button(BackupStore::storedMode())->setChecked(true);
    ui->edtBackPath->setText(reported(BackupStore::backupFolder()));
    if (!Database::engineTraits().backupIsFileCopy())
        // pg_dump runs here and writes here; the server's own disks are out of reach
        ui->noteLabel->setText(
            QStringLiteral("注意：户口数据库在数据库服务器上，备份文件由本机写入本机（或共享）的目录"));

    connect(ui->BackData, &QPushButton::clicked, this, &BackupDialog::backupNow);
    connect(ui->RecoverData, &QPushButton::clicked, this, &BackupDialog::restoreBackup);
    connect(ui->Button1, &QPushButton::clicked, this, &BackupDialog::saveSettings);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &BackupDialog::chooseFolder);
}

BackupDialog::~BackupDialog()
{
    delete ui;
}

void BackupDialog::setPasswordAsker(PasswordAsker asker)
{
    // An empty asker puts back the input-dialog default, so restoreBackup never calls an empty
    // function.
    passwordAsker() = asker ? std::move(asker) : PasswordAsker(askPassword);
}

// True when folder is already a directory, or when the user agreed and mkpath made it. An empty
// name always ends false, and the question is still asked first.
bool BackupDialog::ensureFolder(const QString &folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return true;
    if (ShowMess(QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"), MessQuestion) != MessOk)
        return false;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        ShowMess(QStringLiteral("目录") + folder + QStringLiteral(" 创建失败,请检测路径是否合法!"), MessError);
        return false;
    }
    return true;
}

void BackupDialog::backupNow()
{
    // A blank field is filled with the default folder, so the user can see where the copy went.
    if (ui->edtBackPath->text().trimmed().isEmpty())
        ui->edtBackPath->setText(BackupStore::defaultFolder());
    const QString folder = ui->edtBackPath->text().trimmed();
    if (!ensureFolder(folder))
        return;
    const QString target = BackupStore::backupPath(folder, QDate::currentDate());
    // Only an existing file for today asks before it is overwritten; declining ends the backup
    // with nothing written.
    if (QFileInfo::exists(target)
        && ShowMess(QStringLiteral("备份文件 \"") + QDir::toNativeSeparators(target)
                   + QStringLiteral("\" 已经存在，\n真的要复盖当前备份吗？"),
               MessQuestion)
            != MessOk)
        return;
    QString why;
    if (!BackupStore::backup(target, &why)) {
        ShowMess(withReason(QStringLiteral("数据备份失败！"), why), MessError);
        return;
    }
    // Compaction is offered only after a successful copy. When the engine reopens the database to
    // compact, a failure means the connection is gone, so the message asks for a restart instead
    // of giving a reason.
    if (ShowMess(QStringLiteral("是否需要压缩当前数据库！"), MessQuestion) == MessOk && !BackupStore::compact(&why)) {
        ShowMess(Database::engineTraits().compactionReopens() ? QStringLiteral("数据库重新连接失败，请重新启动程序！")
                                                              : withReason(QStringLiteral("压缩数据库失败！"), why),
            MessError);
        return;
    }
    ShowMess(QStringLiteral("数据备份成功！"), MessInfo);
}

void BackupDialog::saveSettings()
{
    const QString folder = ui->edtBackPath->text().trimmed();
    // Unlike ensureFolder, an empty folder is accepted and saved as it is. A declined question
    // returns focus to the path field.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()
        && ShowMess(QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"), MessQuestion)
            != MessOk) {
        ui->edtBackPath->setFocus();
        return;
    }
    // mkpath returns true for a directory that already exists, so this fails only when the folder
    // could not be made.
    if (!folder.isEmpty() && !QDir().mkpath(folder)) {
        ShowMess(QStringLiteral("目录") + folder + QStringLiteral("创建失败,请检测路径是否合法!"), MessError);
        return;
    }
    QString why;
    // checkedId is the id given in the constructor, which is the mode number.
    if (!BackupStore::saveSettings(folder, m_modes->checkedId(), &why)) {
        ShowMess(withReason(QStringLiteral("当前软件设置更改失败！"), why), MessError);
        return;
    }
    ShowMess(QStringLiteral("当前软件设置更改成功！"), MessInfo);
    accept();
}

void BackupDialog::chooseFolder()
{
    const QString current = ui->edtBackPath->text().trimmed();
    const QString chosen = chooseDirectory(this, QStringLiteral("选择文件路径"), current).trimmed();
    // A cancelled or unchanged choice leaves the field as typed.
    if (!chosen.isEmpty() && chosen != current)
        ui->edtBackPath->setText(QDir::toNativeSeparators(chosen));
}

void BackupDialog::restoreBackup()
{
    QString password;
    // A cancelled password prompt ends the restore before anything is touched.
    if (!passwordAsker()(this, &password))
        return;
    if (!BackupStore::mayRestore(m_session.operatorName, password)) {
        ShowMess(QStringLiteral("对不起,恢复密码错误，你没有恢复数据的权限！"), MessError);
        return;
    }
    // The button and title are reset at the end for every path except a confirmed restart, which
    // closes the dialog instead.
    ui->RecoverData->setEnabled(false);
    setWindowTitle(QStringLiteral("正在恢复数据...."));
    const QString folder = ui->edtBackPath->text().trimmed();
    const QString source = chooseOpenFile(
        this, QStringLiteral("选择备份文件"), folder, QStringLiteral("备份文件 (*.back);;所有文件 (*)"));
    if (!source.isEmpty()
        && ShowMess(QStringLiteral("此操作将使上次备份以来的所有数据丢失，是否继续？"), MessQuestion) == MessOk) {
        // the safety copy goes beside the backups, or beside the register when there is no backup folder
        QString copyFolder = folder;
        // When the folder is blank or cannot be made, a file-copy engine puts the safety copy
        // beside the database file, and a server engine puts it beside the chosen backup.
        if (copyFolder.isEmpty() || !QDir().mkpath(copyFolder))
            copyFolder = QFileInfo(Database::engineTraits().backupIsFileCopy() ? BackupStore::databasePath() : source)
                             .absolutePath();
        QString why;
        // The wait cursor covers only the restore call and is removed before any message appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const BackupStore::RestoreResult result
            = BackupStore::restore(source, BackupStore::safetyCopyPath(copyFolder, QDate::currentDate()), &why);
        QApplication::restoreOverrideCursor();
        switch (result) {
        case BackupStore::RestoreResult::Restored:
            // Emitted before the restart question, so the caller's handler runs even when the user
            // chooses to stay.
            emit restored();
            if (ShowMess(QStringLiteral("数据恢复成功,重新启动当前程序吗？"), MessQuestion) == MessOk) {
                reject();
                // Quitting is queued, so it runs once control returns to the event loop, after
                // this method has finished.
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                return;
            }
            break;
        case BackupStore::RestoreResult::NotABackup:
            ShowMess(withReason(QStringLiteral("所选文件不是本软件的数据备份，或已经损坏，数据未作任何更改。"), why),
                MessError);
            break;
        case BackupStore::RestoreResult::SafetyCopyFailed:
            ShowMess(withReason(QStringLiteral("无法先保存当前数据的副本，数据未作任何更改。"), why), MessError);
            break;
        case BackupStore::RestoreResult::InUse:
            // An engine in use gets two messages: a warning about other programs, then the failure
            // itself.
            ShowMess(QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！"), MessWarning);
            ShowMess(QStringLiteral("恢复失败！"), MessError);
            break;
        case BackupStore::RestoreResult::Failed:
            ShowMess(withReason(QStringLiteral("恢复失败！数据未作任何更改。"), why), MessError);
            break;
        case BackupStore::RestoreResult::ReopenFailed:
            ShowMess(withReason(QStringLiteral("恢复失败,数据文件已破坏，请联系技术人员处理..."), why), MessError);
            break;
        }
    }
    // usable again at once, also after an abandoned choice
    ui->RecoverData->setEnabled(true);
    setWindowTitle(QStringLiteral("数据备份及恢复"));
}

void showBackupRestore(const Session &session, QWidget *parent, const std::function<void()> &afterRestore)
{
    BackupDialog dlg(session, parent);
    // The dialog is the connection's context, so the handler is disconnected when dlg is destroyed
    // at the end of this function.
    if (afterRestore)
        QObject::connect(&dlg, &BackupDialog::restored, &dlg, afterRestore);
    DispFormPos(&dlg, 1);
    dlg.exec();
}
