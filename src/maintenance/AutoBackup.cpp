/*
 * Makes the day's copy of the register in the stored backup folder. It asks before creating a
 * missing folder, and does nothing when a file with today's name is already there.
 */
#include "maintenance/AutoBackup.h"

#include "maintenance/BackupStore.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "widgets/Messages.h"
#include "widgets/FaultMessage.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace AutoBackup {

void run()
{
    const QString folder = reported(BackupStore::backupFolder());
    if (!QFileInfo(folder.trimmed()).isDir()) {
        if (ShowMess(QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"), MessQuestion)
            != MessOk)
            return;
        // A blank name is refused even after the user agrees, because no folder can be made from
        // it.
        if (folder.trimmed().isEmpty() || !QDir().mkpath(folder)) {
            ShowMess(QStringLiteral("目录") + folder + QStringLiteral(" 创建失败,请检测路径是否合法!"), MessError);
            return;
        }
    }
    const QString target = QDir(folder).filePath(DataModule::backupFileName(QDate::currentDate()));
    // An existing file for today ends the run silently, so a second start on the same day makes no
    // new copy.
    if (QFileInfo::exists(target))
        return;
    QString why;
    if (!Database::backupTo(target, &why))
        ShowMess(QStringLiteral("数据备份失败！\r") + why, MessError);
}

} // namespace AutoBackup
