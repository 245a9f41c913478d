#pragma once

#include "data/DbResult.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <stdexcept>

// Raised where a service lets errors reach the caller (NextCode).
class DataError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The data services every screen uses instead of talking to the connection.
// Statements are in the program's dialect; user values go in params (a
// QVariantList for ?, a QVariantMap for :name), never into the text.
// A failed statement is logged (zuzav.sql) and comes back as the result's
// fault, carrying the operator's message; the screen decides what to show.
class DataModule
{
public:
    static DbStatus DeleteRecord(const QString &table, qint64 id);
    static DbStatus ExecSql(const QString &sql, const QVariant &params = {});
    static DbResult<QString> QueryText(const QString &sql, const QVariant &params = {});
    static DbResult<int> QueryInteger(const QString &sql, const QVariant &params = {});
    static DbResult<bool> QueryBoolean(const QString &sql, const QVariant &params = {});
    // Opens a statement into query, scrollable, every row already read and
    // positioned before the first.
    static DbStatus OpenSql(const QString &sql, QSqlQuery &query, const QVariant &params = {});
    // The first column of every row, in row order.
    static DbResult<QStringList> QueryColumn(const QString &sql, const QVariant &params = {});
    // operatorName: whoever is logged in at that moment, empty before the first login.
    static void WriteLog(const QString &operatorName, const QString &operation);
    // Next code after the highest one the statement selects; throws DataError.
    static QString NextCode(const QString &sql, int width, const QVariant &params = {});
    static QString NextCodeAfter(const QString &highest, int width);
    static QString MoneyFormat(int decimals, int kind);
    // Name of the day's backup copy (AutoBackup, the backup screen).
    static QString backupFileName(const QDate &day);
};
