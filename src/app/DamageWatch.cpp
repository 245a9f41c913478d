#include "DamageWatch.h"

#include "Startup.h"
#include "data/Database.h"
#include "support/Messages.h"

#include <QDir>
#include <QWidget>

DamageWatch::DamageWatch()
{
    if (!Database::isOpen() || Database::engine() != EngineKind::Sqlite || Database::damageCheckedWhole()
        || !Database::damage().isEmpty())
        return;
    m_file = Database::filePath();
    m_thread = QThread::create([this] {
        bool whole = false;
        const QString damage = Database::checkWhole(
            m_file, [this] { return !m_stop.load(); }, &whole);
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
    tell();
    emit finished();
}

void DamageWatch::tell()
{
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
