/*
 * Tells the columns a statement gives without reading any row. On a register file it prepares
 * "select * from (statement)" on the raw SQLite handle and reads SQLite's column metadata, and it
 * keeps each statement's answer in a SchemaCache until the schema stamp changes. On a server it
 * runs the wrapped statement for no rows and rebuilds each column's table, spelling, origin and
 * type from the result record, checking in pg_attribute that the table really has a column of that
 * name. describe() chooses the path by Database::engine().
 */
#include "data/StatementColumns.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/Schema.h"
#include "data/SchemaCache.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

namespace StatementColumns {

namespace {

// The statement as a subquery: a trailing ';' would end it early.
QString inner(const QString &sql)
{
    // Trimmed again after each chop, so "select 1 ; ;" becomes "(select 1)".
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.chopped(1).trimmed();
    return QLatin1Char('(') + s + QLatin1Char(')');
}

bool describeFile(const QString &sql, QList<Column> *columns, QSqlError *error)
{
    sqlite3 *db = Database::handle();
    if (!db) {
        *error = QSqlError(QStringLiteral("no connection"), {}, QSqlError::ConnectionError);
        return false;
    }
    // Translated to SQLite's dialect first; the statement is only prepared and never stepped, so
    // no row is read.
    const QString text = QStringLiteral("select * from ") + inner(Dialect::jetToSqlite(sql));
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt *st = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &st, nullptr);
        rc != SQLITE_OK) {
        *error = QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(db)),
            QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db)));
        DbError::log(text, *error);
        sqlite3_finalize(st);
        return false;
    }
    // SQLite gives null table, origin and declared type for a column that is an expression; those
    // are stored as empty strings.
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const char *table = sqlite3_column_table_name(st, i);
        const char *origin = sqlite3_column_origin_name(st, i);
        const char *decl = sqlite3_column_decltype(st, i);
        columns->append({ QString::fromUtf8(sqlite3_column_name(st, i)), table ? QString::fromUtf8(table) : QString(),
            origin ? QString::fromUtf8(origin) : QString(), decl ? QString::fromUtf8(decl) : QString() });
    }
    // The names were copied into QStrings above, since SQLite's pointers last only until the
    // statement is finalized.
    sqlite3_finalize(st);
    return true;
}

// Maps the Qt type of a server field to a name in SQLite's manner; strings and any type not listed
// read as TEXT, and times are given as DATETIME.
QString typeName(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QStringLiteral("INTEGER");
    case QMetaType::Double:
        return QStringLiteral("DOUBLE");
    case QMetaType::Bool:
        return QStringLiteral("BOOLEAN");
    case QMetaType::QDate:
        return QStringLiteral("DATE");
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return QStringLiteral("DATETIME");
    case QMetaType::QByteArray:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

// The columns of a server table, folded to lower case as the server keeps them.
QHash<QString, bool> serverColumns(const QString &table)
{
    // Used as a set of lower-case names; the bool is never read.
    QHash<QString, bool> out;
    QSqlQuery q;
    // to_regclass gives null for a name that is no table, so the query finds no rows and the set
    // stays empty instead of failing.
    if (Database::exec(q,
            QStringLiteral("select attname from pg_attribute where attrelid = to_regclass(?) and attnum > 0 "
                           "and not attisdropped"),
            QVariantList { table }))
        while (q.next())
            out.insert(q.value(0).toString().toLower(), true);
    return out;
}

// The server folds unquoted names to lower case; the statement's own spelling
// (or the table's declared one) is what the file gives.
QString spelling(const QString &name, const QString &sql, const Schema::Table *table)
{
    // The first word of the statement equal to name in any case wins: for "f_name" and "select
    // F_Name from ZuZav" the result is "F_Name".
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (auto it = word.globalMatch(sql); it.hasNext();) {
        const QString w = it.next().captured();
        if (w.compare(name, Qt::CaseInsensitive) == 0)
            return w;
    }
    // Falls back to the table's declared spelling, then to the name as the server returned it.
    if (table)
        for (const Schema::Column &c : table->columns)
            if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                return QLatin1String(c.name);
    return name;
}

bool describeServer(const QString &sql, const QVariant &params, QList<Column> *columns, QSqlError *error)
{
    QSqlQuery q;
    // "limit 0": the server still plans the statement and describes its result, but sends no row;
    // params are bound as the statement expects them.
    const QString text = QStringLiteral("select * from ") + inner(sql) + QStringLiteral(" limit 0");
    bool ok = Database::prepare(q, text, params);
    if (ok) {
        // only a scrollable result names the tables of its columns
        q.setForwardOnly(false);
        ok = q.exec();
    }
    if (!ok) {
        *error = q.lastError();
        // The statement as the driver last had it, or the text built here when it kept none.
        DbError::log(q.lastQuery().isEmpty() ? text : q.lastQuery(), *error);
        return false;
    }
    const QSqlRecord record = q.record();
    // Filled per table as first met, so pg_attribute is read once per table in one call.
    QHash<QString, QHash<QString, bool>> tableColumns;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        const Schema::Table *known = Schema::table(f.tableName());
        Column c;
        // A table the schema knows takes its declared spelling; an unknown one keeps the server's
        // name.
        c.table = known ? QLatin1String(known->name) : f.tableName();
        c.name = spelling(f.name(), sql, known);
        c.declaredType = typeName(f);
        if (!c.table.isEmpty()) {
            auto it = tableColumns.find(c.table);
            if (it == tableColumns.end())
                it = tableColumns.insert(c.table, serverColumns(f.tableName()));
            // Compared in lower case, as serverColumns() stored them.
            if (it->contains(f.name().toLower())) {
                const Schema::Column *declared = Schema::column(c.table, f.name());
                // The schema's spelling of the column when it declares it, else the statement's
                // spelling.
                c.origin = declared ? QLatin1String(declared->name) : c.name;
            }
        }
        columns->append(c);
    }
    return true;
}

} // namespace

bool describe(const QString &sql, const QVariant &params, QList<Column> *columns, QSqlError *error)
{
    // Cleared first, so a failed description leaves an empty list.
    columns->clear();
    if (Database::engine() == EngineKind::Postgres)
        return describeServer(sql, params, columns, error);
    // Preparing a wide statement costs as much as reading a small list; a
    // statement described once keeps its columns while the schema stands.
    static SchemaCache<QList<Column>> known(500);
    QSqlError failed;
    // The lambda runs only when the statement is not yet known; failed is filled only by it.
    const std::optional<QList<Column>> described = known.get(sql, [&]() -> std::optional<QList<Column>> {
        QList<Column> out;
        if (!describeFile(sql, &out, &failed))
            return std::nullopt;
        return out;
    });
    // A failed description is never kept, so the next call with the same statement prepares it
    // again.
    if (!described) {
        *error = failed;
        return false;
    }
    *columns = *described;
    return true;
}

} // namespace StatementColumns
