#pragma once

#include "data/DbError.h"

#include <QSqlError>
#include <QString>
#include <utility>

// A failed statement as the caller gets it: the statement and SQLite's own text
// went to the log already; message is what the operator is told.
struct DbFault
{
    QString statement;
    QSqlError error; // SQLite's code and text; invalid for a rule of the program
    QString message;

    DbFailure kind() const { return DbError::classify(error); }
    QString sqliteText() const { return error.databaseText(); }

    // message is the screen's own sentence unless the failure is one the user
    // can act on (a lock, a full disk, ...), which gets its own.
    // The same failure told with another screen's sentence.
    DbFault withFallback(const QString &fallback) const { return fromError(statement, error, fallback); }

    static DbFault fromError(const QString &statement, const QSqlError &error, const QString &fallback)
    {
        return { statement, error, DbError::message(error, fallback) };
    }
};

// A value, or why it could not be had. On failure value() is the empty value
// of T, which is what the register's services always answered then.
template <class T> class DbResult
{
public:
    DbResult() = default;
    DbResult(T value)
        : m_value(std::move(value))
    {
    }
    DbResult(DbFault fault)
        : m_fault(std::move(fault))
        , m_failed(true)
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const T &value() const { return m_value; }
    const DbFault &fault() const { return m_fault; }
    const QString &message() const { return m_fault.message; }

private:
    T m_value {};
    DbFault m_fault;
    bool m_failed = false;
};

// The outcome of a statement that yields no value.
template <> class DbResult<void>
{
public:
    DbResult() = default;
    DbResult(DbFault fault)
        : m_fault(std::move(fault))
        , m_failed(true)
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const DbFault &fault() const { return m_fault; }
    const QString &message() const { return m_fault.message; }

private:
    DbFault m_fault;
    bool m_failed = false;
};

using DbStatus = DbResult<void>;
