/*
 * Reads a statement's results row by row, either straight through the SQLite C API on the open
 * file or through a QSqlQuery built by Database::exec when the engine is not SQLite or no handle
 * is open. exec prepares, binds and steps to the first row. next hands out that pending row first
 * and then steps further. step finalizes the statement as soon as it reaches the end or fails. A
 * static set of live readers lets finishAll end every open statement before the file closes; each
 * affected reader is left with an SQLITE_ABORT error.
 */
#include "data/RowReader.h"

#include "data/DataHooks.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Dialect.h"

#include <QSet>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

// the readers holding a statement on the file
QSet<RowReader *> &openReaders()
{
    // exec adds a reader once its statement is prepared, and step or finish removes it when the
    // statement is finalized. The set holds pointers only and owns nothing.
    static QSet<RowReader *> readers;
    return readers;
}

// Binds as the driver binds what Database::storable() gives it, so that a
// statement finds the same rows either way.
int bind(sqlite3_stmt *st, int at, const QVariant &given)
{
    // Returns SQLite's result code. SQLITE_TRANSIENT makes SQLite copy blob and text values, since
    // the local copies here die on return.
    const QVariant v = Database::storable(given);
    // a null string or byte array is NULL to the driver, though not to QVariant
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull())
        || (v.typeId() == QMetaType::QByteArray && v.toByteArray().isNull()))
        return sqlite3_bind_null(st, at);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob(st, at, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        // A Bool is bound as 0 or 1.
        return sqlite3_bind_int(st, at, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(st, at, v.toDouble());
    // A UInt goes as a 64-bit value, since values above INT_MAX do not fit sqlite3_bind_int.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, at, v.toLongLong());
    // Any other type, such as strings and dates, is bound as its toString() text in UTF-16. The
    // byte length is the character count times two.
    default: {
        const QString text = v.toString();
        return sqlite3_bind_text16(
            st, at, text.utf16(), static_cast<int>(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

RowReader::RowReader() = default;

RowReader::~RowReader()
{
    finish();
}

void RowReader::finish()
{
    // Calling finish again once the statement is gone only clears the flag and the query.
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        openReaders().remove(this);
    }
    m_pending = false;
    m_query.reset();
}

void RowReader::finishAll()
{
    // The loop runs over a copy, because finish removes each reader from the set. The error is set
    // after finish so that fileError sees no statement and reports the closed register.
    const QSet<RowReader *> readers = openReaders();
    for (RowReader *r : readers) {
        r->finish();
        r->m_error = r->fileError(QStringLiteral("Unable to fetch row"), SQLITE_ABORT);
    }
}

QSqlError RowReader::fileError(const QString &what, int code) const
{
    sqlite3 *db = Database::handle();
    // With SQLITE_ABORT and no statement, the register was closed. Otherwise the connection's last
    // message is used when a handle exists, and the generic text for the code when it does not.
    const QString text = code == SQLITE_ABORT && !m_stmt ? QStringLiteral("the register was closed")
        : db                                             ? QString::fromUtf8(sqlite3_errmsg(db))
                                                         : QString::fromUtf8(sqlite3_errstr(code));
    return QSqlError(what, text, QSqlError::StatementError, QString::number(code));
}

bool RowReader::exec(const QString &sql, const QVariant &params)
{
    finish();
    m_sql = sql;
    m_error = QSqlError();
    // On a server, or with no open file handle, the QSqlQuery path is used.
    sqlite3 *db = Database::engine() == EngineKind::Sqlite ? Database::handle() : nullptr;
    if (!db) {
        m_query = std::make_unique<QSqlQuery>();
        if (Database::exec(*m_query, sql, params))
            return true;
        m_error = m_query->lastError();
        return false;
    }
    // The SQL passes through Dialect before being prepared directly, as the driver path would.
    const QString text = Dialect::forEngine(sql, EngineKind::Sqlite);
    int rc = sqlite3_prepare16_v2(db, text.utf16(), static_cast<int>(text.size() * sizeof(QChar)), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_error = fileError(QStringLiteral("Unable to execute statement"), rc);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        DbError::log(sql, m_error);
        return false;
    }
    openReaders().insert(this);
    if (params.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = params.toMap();
        for (auto it = m.cbegin(); rc == SQLITE_OK && it != m.cend(); ++it) {
            // Map keys work with or without their leading ':'.
            const QString key = it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
            // a name the statement does not have is passed over, as the driver does
            const int at = sqlite3_bind_parameter_index(m_stmt, key.toUtf8().constData());
            if (at > 0)
                rc = bind(m_stmt, at, it.value());
        }
    } else if (params.isValid()) {
        const QVariantList list
            = params.typeId() == QMetaType::QVariantList ? params.toList() : QVariantList { params };
        // A positional list must match the parameter count exactly, and a single value counts as a
        // list of one. Example: two '?' with one value gives SQLITE_RANGE.
        if (list.size() != sqlite3_bind_parameter_count(m_stmt))
            rc = SQLITE_RANGE;
        for (int i = 0; rc == SQLITE_OK && i < list.size(); ++i)
            rc = bind(m_stmt, i + 1, list.at(i));
    }
    if (rc != SQLITE_OK) {
        m_error = QSqlError(QStringLiteral("Parameter count mismatch"), QString::fromUtf8(sqlite3_errstr(rc)),
            QSqlError::StatementError, QString::number(rc));
        finish();
        DbError::log(sql, m_error);
        return false;
    }
    // as the driver does, the first row is read here: a lock or a damaged page
    // fails the statement, not its first row
    m_pending = step();
    DataHooks::lockWaitOver();
    return m_error.type() == QSqlError::NoError;
}

bool RowReader::step()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_error = fileError(QStringLiteral("Unable to fetch row"), rc);
        DbError::log(m_sql, m_error);
    }
    // done or failed: the statement lets go of the file at once
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    openReaders().remove(this);
    return false;
}

bool RowReader::next(QList<QVariant> *row, int columns)
{
    row->clear();
    if (m_query) {
        if (!m_query->next()) {
            m_error = m_query->lastError();
            if (m_error.type() != QSqlError::NoError)
                DbError::log(*m_query);
            return false;
        }
        row->reserve(columns);
        for (int i = 0; i < columns; ++i)
            *row << m_query->value(i);
        return true;
    }
    // The row exec stepped to is handed out first, without stepping again.
    if (m_pending)
        m_pending = false;
    else if (!step())
        return false;
    row->reserve(columns);
    // Requested columns beyond the statement's own are filled with invalid variants.
    const int available = sqlite3_column_count(m_stmt);
    for (int i = 0; i < columns; ++i) {
        if (i >= available) {
            *row << QVariant();
            continue;
        }
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            *row << QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, i)));
            break;
        case SQLITE_FLOAT:
            *row << QVariant(sqlite3_column_double(m_stmt, i));
            break;
        case SQLITE_NULL:
            *row << QVariant(QMetaType::fromType<QString>());
            break;
        case SQLITE_BLOB: {
            const char *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
            *row << QVariant(QByteArray(bytes, sqlite3_column_bytes(m_stmt, i)));
            break;
        }
        default: {
            // Text and any other storage class are read as UTF-8. The length comes from
            // sqlite3_column_bytes, taken after sqlite3_column_text, so embedded zero bytes are
            // kept.
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            *row << QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i)));
            break;
        }
        }
    }
    return true;
}
