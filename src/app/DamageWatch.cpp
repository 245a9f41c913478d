/*
 * Runs the full damage check of the open SQLite register on a low-priority thread and brings its
 * result back to the object's own thread. The constructor starts the thread, and a queued call
 * delivers a finished result to checked. tell shows the question only once there is both a result
 * with damage and a window, whichever comes second. A file found sound is stamped into Config.ini
 * so knownSound reports it sound while it stays unchanged; the destructor stops and joins the
 * thread.
 */
#include "app/DamageWatch.h"

#include "support/IniFile.h"
#include "app/Startup.h"
#include "data/Database.h"
#include "widgets/Messages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace {

// What changes with every write to a register file: its size and time, and
// the change counter SQLite keeps in its header.
QString fileStamp(const QString &file)
{
    const QFileInfo fi(file);
    QFile f(file);
    if (!fi.isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = f.read(100);
    if (header.size() < 100)
        return {};
    return QStringLiteral("%1|%2|%3|%4")
        .arg(fi.absoluteFilePath())
        .arg(fi.size())
        .arg(fi.lastModified().toMSecsSinceEpoch())
        .arg(QString::fromLatin1(header.mid(24, 4).toHex()));
}

} // namespace

bool DamageWatch::knownSound(const QString &file)
{
    const QString stamp = fileStamp(file);
    // A file that cannot be stamped is never known sound.
    return !stamp.isEmpty() && appConfig().readString(QStringLiteral("check"), QStringLiteral("sound")) == stamp;
}

void DamageWatch::markSound(const QString &file)
{
    if (const QString stamp = fileStamp(file); !stamp.isEmpty())
        appConfig().writeString(QStringLiteral("check"), QStringLiteral("sound"), stamp);
}

DamageWatch::DamageWatch()
{
    // Nothing to do when no file is open, the engine cannot check, the opening check already read
    // it all, or it already found damage.
    if (!Database::isOpen() || !Database::engineTraits().canCheckFileDamage() || Database::damageCheckedWhole()
        || !Database::damage().isEmpty())
        return;
    m_file = Database::filePath();
    m_thread = QThread::create([this] {
        bool whole = false;
        const QString damage = Database::checkWhole(
            m_file, [this] { return !m_stop.load(); }, &whole);
        // A check cut short by the stop request reports nothing, so partial reading is never taken
        // as sound.
        if (whole)
            QMetaObject::invokeMethod(
                this, [this, damage] { checked(damage); }, Qt::QueuedConnection);
    });
    m_thread->start(QThread::LowPriority);
}

DamageWatch::~DamageWatch()
{
    if (!m_thread)
        return;
    // Set before waiting so the check's go-on callback returns false and the thread ends soon; the
    // lambda uses this until then.
    m_stop = true;
    m_thread->wait();
    delete m_thread;
}

void DamageWatch::setWindow(QWidget *window)
{
    m_window = window;
    // asked from the window's event loop, whose end "choose another" may ask for
    QMetaObject::invokeMethod(this, &DamageWatch::tell, Qt::QueuedConnection);
}

void DamageWatch::checked(const QString &damage)
{
    m_done = true;
    m_found = damage;
    if (damage.isEmpty())
        markSound(m_file);
    tell();
    emit finished();
}

void DamageWatch::tell()
{
    // tell is called from both setWindow and checked; m_told keeps the question to a single
    // showing.
    if (!m_done || m_found.isEmpty() || !m_window || m_told)
        return;
    m_told = true;
    if (ShowMess(QStringLiteral("户口数据库 %1 已损坏（%2），读出的数据可能不完整。\r"
                                "请尽快用“数据备份恢复”从最近的备份（dp日期.back）恢复。\r\r"
                                "点“确定”继续使用，点“取消”另选数据库（下次启动时使用）。")
                     .arg(QDir::toNativeSeparators(m_file), m_found),
            MessQuestion)
        == MessOk)
        return;
    if (Startup::chooseDatabaseLocation(m_window) && m_otherChosen)
        m_otherChosen();
}
