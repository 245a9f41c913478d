#include "data/DbError.h"

#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcSql, "zuzav.sql", QtWarningMsg)

namespace DbError {

namespace {

QSqlError g_last;
bool g_connectionLost = false;

// A SQLSTATE is five digits or capitals; SQLite's codes, even extended, have at most four digits.
bool isSqlState(const QString &code)
{
    if (code.size() != 5)
        return false;
    for (const QChar c : code)
        if (!(c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return true;
}

// libpq says a connection broke without a SQLSTATE: the server never answered.
bool saysConnectionLost(const QSqlError &error)
{
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    for (const char *said :
        { "server closed the connection unexpectedly", "no connection to the server", "terminating connection",
            "could not receive data from server", "could not send data to server", "connection to server was lost" })
        if (text.contains(QLatin1String(said), Qt::CaseInsensitive))
            return true;
    return false;
}

bool fromServer(const QSqlError &error)
{
    return isSqlState(error.nativeErrorCode()) || saysConnectionLost(error);
}

} // namespace

DbFailure classify(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return DbFailure::None;
    const QString code = error.nativeErrorCode();
    if (isSqlState(code))
        return classifySqlState(code);
    bool ok = false;
    const int sqliteCode = code.toInt(&ok);
    if (ok)
        return classifyCode(sqliteCode);
    return saysConnectionLost(error) ? DbFailure::Disconnected : DbFailure::Other;
}

DbFailure classifySqlState(const QString &sqlState)
{
    const QString state = sqlState.toUpper();
    const QString cls = state.left(2);
    if (state == QLatin1String("00000"))
        return DbFailure::None;
    // a deadlock, a serialization conflict, a lock not had in time, a statement
    // given up on: another workstation's work, try again
    if (state == QLatin1String("40P01") || state == QLatin1String("40001") || state == QLatin1String("55P03")
        || state == QLatin1String("57014"))
        return DbFailure::Busy;
    if (state == QLatin1String("53100"))
        return DbFailure::Full;
    // no privilege on the register, or a server that only reads (a standby)
    if (state == QLatin1String("42501") || state == QLatin1String("25006"))
        return DbFailure::ReadOnly;
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))
        return DbFailure::Corrupt;
    if (cls == QLatin1String("58"))
        return DbFailure::Io;
    // connection exceptions, and the server shutting down or restarting under us
    if (cls == QLatin1String("08") || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03"))
        return DbFailure::Disconnected;
    // constraint violations (23xxx) keep the screen's own sentence, as on SQLite
    return DbFailure::Other;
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
    DbFailure failure = classify(error);
    // while the server connection is gone, statements fail without saying why
    if (g_connectionLost && (failure == DbFailure::None || failure == DbFailure::Other))
        failure = DbFailure::Disconnected;
    switch (failure) {
    case DbFailure::Busy:
        return QStringLiteral("另一台工作站正在写入户口数据库，请稍后再试。");
    case DbFailure::Full:
        if (fromServer(error))
            return QStringLiteral("数据库服务器的磁盘空间已满，数据没有保存。\r请通知服务器管理员腾出磁盘空间后再试。");
        return QStringLiteral("磁盘空间已满，数据没有保存。\r请腾出磁盘空间后再试。");
    case DbFailure::ReadOnly:
        if (fromServer(error))
            return QStringLiteral("数据库服务器不允许当前用户修改户口资料（没有写入权限），数据没有保存。");
        return QStringLiteral("户口数据库是只读的（文件或所在文件夹没有写入权限），数据没有保存。");
    case DbFailure::Disconnected:
        return QStringLiteral("与数据库服务器的连接已断开，数据没有保存。\r填写的内容仍在：请检查网络和服务器，"
                              "服务器恢复后再保存一次即可（程序会自动重新连接）。");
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
    if (classify(error) == DbFailure::Disconnected)
        g_connectionLost = true;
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

bool connectionLost()
{
    return g_connectionLost;
}

void clearConnectionLost()
{
    g_connectionLost = false;
}

} // namespace DbError
