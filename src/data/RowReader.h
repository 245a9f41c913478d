#pragma once

#include <QList>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <memory>

class QSqlQuery;
struct sqlite3_stmt;

// Reads the rows of a statement on the register, forwards, each as a list of
// values of the same types QSqlQuery gives. On a file it reads straight through
// SQLite: a page of a wide list costs several times less without the driver's
// conversion of every value to UTF-16. On a server it is a QSqlQuery.
//
// A reader left open holds a statement on the connection; Database::close()
// ends every one of them first (their next read then fails).
class RowReader
{
public:
    RowReader();
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // Prepares, binds (as Database::exec does) and runs the statement up to its
    // first row; a failure is logged and kept in lastError().
    bool exec(const QString &sql, const QVariant &params = {});
    // The next row's first `columns` values; false at the end or on a failure
    // (logged, and kept in lastError()).
    bool next(QList<QVariant> *row, int columns);
    QSqlError lastError() const { return m_error; }

    // Ends the reads of every open reader on the file (before it is closed).
    static void finishAll();

private:
    void finish();
    bool step();
    QSqlError fileError(const QString &what, int code) const;

    QString m_sql;
    QSqlError m_error;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_pending = false; // the first row, stepped to by exec
    std::unique_ptr<QSqlQuery> m_query;
};
