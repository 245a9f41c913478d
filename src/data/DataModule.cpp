/*
 * Implements the static data services on top of Database::exec and Database::prepare. Each service
 * runs one statement on the shared connection and checks both the run and the reading of its rows.
 * Any failure becomes a DbFault carrying the operator's message. The scalar queries share
 * firstValue and differ only in how they convert the first cell. NextCode reads the highest
 * existing code and hands it to NextCodeAfter; these two throw DataError instead of returning a
 * fault.
 */
#include "data/DataModule.h"

#include "data/DataHooks.h"
#include "data/Database.h"
#include "data/DbError.h"

#include <QDate>
#include <QSqlError>
#include <QTime>
#include <algorithm>

namespace {

const QString kDeleteFailed = QStringLiteral("删除操作失败，请检查数据连接... ");
const QString kOpenFailed = QStringLiteral("打开操作失败，请检查数据连接... ");

DbFault faultOf(const QSqlQuery &q, const QString &sql, const QString &message)
{
    // Prefers the text the query actually ran, which after Database::prepare is the
    // dialect-rewritten form, and falls back to the caller's sql when nothing was prepared.
    return DbFault::fromError(q.lastQuery().isEmpty() ? sql : q.lastQuery(), q.lastError(), message);
}

// A read that stops early (a damaged page, a failing share) reports it instead
// of passing off the rows read so far as the whole answer.
bool readFailed(const QSqlQuery &q)
{
    if (!q.lastError().isValid())
        return false;
    DbError::log(q);
    return true;
}

// First column of the first row; invalid when there is no row.
DbResult<QVariant> firstValue(const QString &sql, const QVariant &params)
{
    QSqlQuery q;
    if (!Database::exec(q, sql, params))
        return faultOf(q, sql, DbError::kOperationFailed);
    // A query with no rows yields an invalid QVariant, which QueryText turns into an empty string,
    // QueryInteger into 0 and QueryBoolean into false.
    const QVariant v = q.next() ? q.value(0) : QVariant();
    if (readFailed(q))
        return faultOf(q, sql, DbError::kOperationFailed);
    return v;
}

} // namespace

DbStatus DataModule::DeleteRecord(const QString &table, qint64 id)
{
    QSqlQuery q;
    // table names come from the program, never from the user
    const QString sql = QStringLiteral("delete from %1 where F_ID = ?").arg(table);
    if (!Database::exec(q, sql, QVariantList { id }))
        return faultOf(q, sql, kDeleteFailed);
    return {};
}

DbStatus DataModule::ExecSql(const QString &sql, const QVariant &params)
{
    QSqlQuery q;
    if (!Database::exec(q, sql, params))
        return faultOf(q, sql, DbError::kOperationFailed);
    return {};
}

DbResult<QString> DataModule::QueryText(const QString &sql, const QVariant &params)
{
    const DbResult<QVariant> v = firstValue(sql, params);
    if (!v)
        return v.fault();
    return v.value().isNull() ? QString() : v.value().toString();
}

DbResult<int> DataModule::QueryInteger(const QString &sql, const QVariant &params)
{
    const DbResult<QVariant> v = firstValue(sql, params);
    if (!v)
        return v.fault();
    return v.value().toInt();
}

DbResult<bool> DataModule::QueryBoolean(const QString &sql, const QVariant &params)
{
    const DbResult<QVariant> v = firstValue(sql, params);
    if (!v)
        return v.fault();
    if (v.value().isNull())
        return false;
    const QString t = v.value().toString().trimmed().toLower();
    // A text cell such as " TRUE " counts as true, and so does any nonzero number; "yes" converts
    // to 0 and counts as false.
    return t == QLatin1String("true") || v.value().toLongLong() != 0;
}

DbStatus DataModule::OpenSql(const QString &sql, QSqlQuery &query, const QVariant &params)
{
    if (!Database::prepare(query, sql, params)) {
        DbError::log(query.lastQuery().isEmpty() ? sql : query.lastQuery(), query.lastError());
        return faultOf(query, sql, kOpenFailed);
    }
    // Every row is read here, so that a page that cannot be read fails the
    // opening instead of ending the caller's list early.
    query.setForwardOnly(false);
    bool ok = query.exec();
    // The lock-wait hook is told the statement is through whether exec succeeded or not, just as
    // Database::exec does.
    DataHooks::lockWaitOver();
    if (ok) {
        // the row cache stops at a failing row as if it were the last one
        query.last();
        ok = !readFailed(query);
    } else {
        DbError::log(query);
    }
    if (!ok)
        return faultOf(query, sql, kOpenFailed);
    // Moving back before the first row lets the caller's usual while (next()) loop start at row
    // one.
    query.seek(QSql::BeforeFirstRow);
    return {};
}

DbResult<QStringList> DataModule::QueryColumn(const QString &sql, const QVariant &params)
{
    QSqlQuery q;
    if (!Database::exec(q, sql, params))
        return faultOf(q, sql, DbError::kOperationFailed);
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    if (readFailed(q))
        return faultOf(q, sql, DbError::kOperationFailed);
    return values;
}

void DataModule::WriteLog(const QString &operatorName, const QString &operation)
{
    QSqlQuery q;
    // Date and time are stored as text in the same yyyy-MM-dd and hh:mm:ss forms that
    // Database::storable uses. A failure is logged by Database::exec and goes no further.
    Database::exec(q,
        QStringLiteral("insert into LogRec(F_EmpName,F_OperType,F_OperDate,F_OperTime) "
                       "values(:EmpName,:OperType,:OperDate,:OperTime)"),
        QVariantMap { { QStringLiteral("EmpName"), operatorName }, { QStringLiteral("OperType"), operation },
            { QStringLiteral("OperDate"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) },
            { QStringLiteral("OperTime"), QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) } });
}

QString DataModule::NextCodeAfter(const QString &highest, int width)
{
    QString head;
    QString tail;
    if (!highest.isEmpty()) {
        // Example: highest "AB0099" with width 4 gives head "AB" and tail "0099"; a code no longer
        // than width is all tail.
        head = highest.size() > width ? highest.left(highest.size() - width) : QString();
        tail = highest.size() > width ? highest.right(width) : highest;
    } else {
        tail = QString(width, QLatin1Char('0'));
    }
    bool ok = false;
    // Prefixing 1 keeps leading zeros through the arithmetic: "10099" + 1 = 10100, dropping the 1
    // gives "0100", and the result is "AB0100".
    const QString withOne = QLatin1Char('1') + tail;
    // the whole-number range of the original: a tail of 10 digits or more fails
    const qint64 n = withOne.toLongLong(&ok);
    // Tails of more than nine digits are rejected, and so are signs, letters and an empty tail
    // (empty highest with width 0). With width 9 and an empty register the result is "000000001".
    if (!ok || withOne.size() > 10 || tail.isEmpty() || !std::all_of(tail.cbegin(), tail.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        throw DataError(QStringLiteral("“%1”不是有效的编号").arg(highest).toStdString());
    return head + QString::number(n + 1).mid(1);
}

QString DataModule::NextCode(const QString &sql, int width, const QVariant &params)
{
    QSqlQuery q;
    if (!Database::exec(q, sql, params))
        throw DataError(DbError::message(q.lastError(), q.lastError().text()).toStdString());
    // A null value, as MAX gives on an empty table, becomes the empty string. NextCodeAfter then
    // starts from width zeros, so width 4 yields "0001".
    const QString highest = q.next() && !q.value(0).isNull() ? q.value(0).toString() : QString();
    if (readFailed(q))
        throw DataError(DbError::message(q.lastError(), q.lastError().text()).toStdString());
    return NextCodeAfter(highest, width);
}

QString DataModule::MoneyFormat(int decimals, int kind)
{
    if (kind == 1)
        return QStringLiteral("0.") + QString(qMax(0, decimals), QLatin1Char('#'));
    if (kind == 2 || kind == 3) {
        QString tail;
        // The first two decimal places are fixed zeros and the rest optional: decimals 4 gives
        // "00##" after the prefix. Any kind other than 1, 2 or 3 returns an empty pattern.
        for (int i = 0; i < decimals; ++i)
            tail += i < 2 ? QLatin1Char('0') : QLatin1Char('#');
        return QStringLiteral("￥,0.") + tail;
    }
    return {};
}

QString DataModule::backupFileName(const QDate &day)
{
    return QStringLiteral("dp") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".back");
}
