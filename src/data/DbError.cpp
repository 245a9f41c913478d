#include "DbError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

Q_LOGGING_CATEGORY(lcSql, "zuzav.sql", QtWarningMsg)

namespace DbError {

namespace {
QSqlError g_last;

// A server names its failures by SQLSTATE, five characters; read as an SQLite
// number, "42501" (no privilege) would pass for SQLITE_BUSY.
DbFailure classifyState(const QString &state)
{
    static const QStringList busy = { QStringLiteral("55P03"), QStringLiteral("40P01"), QStringLiteral("40001"),
        QStringLiteral("57014") }; // lock wait over, deadlock, serialization, statement timeout
    if (busy.contains(state))
        return DbFailure::Busy;
    if (state == QLatin1String("53100"))
        return DbFailure::Full;
    if (state == QLatin1String("25006"))
        return DbFailure::ReadOnly;
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))
        return DbFailure::Corrupt;
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("58030"))
        return DbFailure::Io; // the connection is gone, or the server's disk failed
    return DbFailure::Other;
}
} // namespace

DbFailure classify(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return DbFailure::None;
    const QString code = error.nativeErrorCode();
    if (code.size() == 5)
        return classifyState(code);
    bool ok = false;
    const int number = code.toInt(&ok);
    return ok ? classifyCode(number) : DbFailure::Other;
}

DbFailure classifyCode(int sqliteCode)
{
    // extended codes keep the primary one in the low byte
    switch (sqliteCode & 0xff) {
    case 0: // SQLITE_OK
    case 100: // SQLITE_ROW
    case 101: // SQLITE_DONE
        return DbFailure::None;
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return DbFailure::Busy;
    case 13: // SQLITE_FULL
        return DbFailure::Full;
    case 8: // SQLITE_READONLY
        return DbFailure::ReadOnly;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return DbFailure::Corrupt;
    case 10: // SQLITE_IOERR
    case 14: // SQLITE_CANTOPEN
        return DbFailure::Io;
    default:
        return DbFailure::Other;
    }
}

QString message(const QSqlError &error, const QString &fallback)
{
    switch (classify(error)) {
    case DbFailure::Busy:
        return QStringLiteral("另一台工作站正在写入户口数据库，请稍后再试。");
    case DbFailure::Full:
        return QStringLiteral("磁盘空间已满，数据没有保存。\r请腾出磁盘空间后再试。");
    case DbFailure::ReadOnly:
        return QStringLiteral("户口数据库是只读的（文件或所在文件夹没有写入权限），数据没有保存。");
    case DbFailure::Corrupt:
        return QStringLiteral("户口数据库已损坏，读出的数据不完整。\r请从最近的备份（dp日期.back）恢复数据库。");
    case DbFailure::Io:
        return QStringLiteral("读写户口数据库时磁盘或网络出错：%1").arg(error.databaseText());
    case DbFailure::None:
    case DbFailure::Other:
        break;
    }
    return fallback;
}

void log(const QString &sql, const QSqlError &error)
{
    g_last = error;
    qCWarning(lcSql).noquote() << "statement failed:" << error.nativeErrorCode() << error.databaseText()
                               << error.driverText() << "\n  " << sql;
}

void log(const QSqlQuery &query)
{
    log(query.lastQuery(), query.lastError());
}

QSqlError last()
{
    return g_last;
}

void clearLast()
{
    g_last = QSqlError();
}

} // namespace DbError
