#pragma once

#include <QDialog>
#include <functional>

class QButtonGroup;
class Session;

namespace Ui {
class BackupDialog;
}

// "系统备份及恢复" (TFrmDataBack): manual backup, restore, the backup folder and the
// automatic-backup mode.
class BackupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BackupDialog(const Session &session, QWidget *parent = nullptr);
    ~BackupDialog() override;

    void backupNow(); // 备份
    void saveSettings(); // 确定
    void chooseFolder(); // SpeedButton1
    void restoreBackup(); // 恢复

    // Asks for the operator's password; false when cancelled. Tests replace it.
    using PasswordAsker = std::function<bool(QWidget *parent, QString *password)>;
    static void setPasswordAsker(PasswordAsker asker);

signals:
    // The register was replaced and the program goes on with it.
    void restored();

private:
    bool ensureFolder(const QString &folder);

    Ui::BackupDialog *ui;
    const Session &m_session;
    QButtonGroup *m_modes;
};

// Main window's "数据备份恢复"; afterRestore runs when the program goes on with a
// restored register.
void showBackupRestore(const Session &session, QWidget *parent, const std::function<void()> &afterRestore = {});
