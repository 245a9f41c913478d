#include "grid/SqlRowModel.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/NameKey.h"
#include "data/RowReader.h"
#include "data/Schema.h"
#include "data/SchemaCache.h"
#include "data/StatementColumns.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <sqlite3.h>

namespace {

const QString kOpenFailed = QStringLiteral("打开操作失败，请检查数据连接... ");
const QString kReadFailed = QStringLiteral("读取数据时出错，列表不完整，请检查数据连接... ");

QString quoted(const QString &name)
{
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`');
}

// The caller's statement as a subquery: a trailing ';' would end it early.
QString inner(const QString &sql)
{
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.chopped(1).trimmed();
    return QLatin1Char('(') + s + QLatin1Char(')');
}

// The statement without a final top-level "order by": counting never needs the
// order, and SQLite counts an ordered subquery by building every row.
QString withoutOrder(const QString &sql)
{
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.chopped(1).trimmed();
    int depth = 0;
    qsizetype last = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype j = s.indexOf(c, i + 1);
            if (j < 0)
                return s;
            i = j;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (c == QLatin1Char('o') || c == QLatin1Char('O')) && (i == 0 || s.at(i - 1).isSpace())
            && QStringView(s).mid(i).startsWith(QLatin1String("order"), Qt::CaseInsensitive)) {
            qsizetype j = i + 5;
            while (j < s.size() && s.at(j).isSpace())
                ++j;
            if (j > i + 5 && QStringView(s).mid(j).startsWith(QLatin1String("by"), Qt::CaseInsensitive))
                last = i;
        }
    }
    // "limit" after the order changes which rows count: keep such statements whole
    if (last < 0 || QStringView(s).mid(last).contains(QLatin1String("limit"), Qt::CaseInsensitive))
        return s;
    return s.left(last).trimmed();
}

SqlRowModel::FieldKind kindFromSchema(Schema::Kind k)
{
    using K = Schema::Kind;
    switch (k) {
    case K::AutoKey:
    case K::Integer:
        return SqlRowModel::FieldKind::Integer;
    case K::Float:
        return SqlRowModel::FieldKind::Number;
    case K::Date:
    case K::DateText:
        return SqlRowModel::FieldKind::Date;
    case K::Bool:
        return SqlRowModel::FieldKind::Bool;
    case K::Binary:
        return SqlRowModel::FieldKind::Blob;
    case K::Text:
    case K::Memo:
        break;
    }
    return SqlRowModel::FieldKind::Text;
}

SqlRowModel::FieldKind kindFromDecl(const QString &decl)
{
    const QString d = decl.toUpper();
    using F = SqlRowModel::FieldKind;
    if (d.contains(QLatin1String("BOOL")))
        return F::Bool;
    if (d.contains(QLatin1String("INT")))
        return F::Integer;
    for (const char *w : { "REAL", "FLOA", "DOUB", "NUM", "DEC", "MONEY", "CURR" })
        if (d.contains(QLatin1String(w)))
            return F::Number;
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        return F::Date;
    if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("BINARY")) || d.contains(QLatin1String("IMAGE")))
        return F::Blob;
    return F::Text;
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// SQLite's order of values: null, numbers, text, blobs; text without regard to
// case, and in Chinese order for text columns.
int compareValues(const QVariant &a, const QVariant &b, bool chinese)
{
    auto rank = [](const QVariant &v) {
        if (v.isNull())
            return 0;
        if (isNumber(v))
            return 1;
        return v.typeId() == QMetaType::QByteArray ? 3 : 2;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ra == 2)
        return chinese ? NameKey::collator().compare(a.toString(), b.toString())
                       : a.toString().compare(b.toString(), Qt::CaseInsensitive);
    return 0;
}

// The statement with one more leading column, or empty when it does not start
// with a plain "select" (a distinct or compound statement is left alone).
QString withLeadingColumn(const QString &sql, const QString &column)
{
    static const QRegularExpression head(
        QStringLiteral("^\\s*select\\s+(?!distinct\\b|all\\b)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        return {};
    return sql.left(m.capturedEnd()) + column + QStringLiteral(", ") + sql.mid(m.capturedEnd());
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

} // namespace

SqlRowModel::SqlRowModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

SqlRowModel::~SqlRowModel() = default;

void SqlRowModel::setCalculatedField(const QString &name, std::function<QVariant(int)> value)
{
    beginResetModel();
    m_calculated.insert(name.toLower(), value);
    const int i = fieldIndex(name);
    if (i >= 0 && m_fields[i].calc)
        m_fields[i].calc = value;
    else if (m_open)
        m_fields.append({ name, FieldKind::Integer, {}, {}, -1, value, {} });
    indexFields();
    endResetModel();
}

bool SqlRowModel::setQuery(const QString &sql, const QVariant &params)
{
    return setQuery(sql, params, QString(), QVariantList());
}

bool SqlRowModel::setQuery(
    const QString &sql, const QVariant &params, const QString &countSql, const QVariantList &countParams)
{
    m_sql = sql;
    m_params = params;
    m_countSql = countSql;
    m_countParams = countParams;
    return refresh();
}

bool SqlRowModel::refresh()
{
    beginResetModel();
    const bool ok = open();
    endResetModel();
    return ok;
}

void SqlRowModel::close()
{
    beginResetModel();
    clearState();
    endResetModel();
}

// Forgets the statement's result: rows, pages, sums and fields.
void SqlRowModel::clearState()
{
    dropCursor();
    ++m_generation;
    m_readFailed = false;
    m_open = false;
    m_count = 0;
    m_full = false;
    m_rows.clear();
    m_order.clear();
    m_pages.clear();
    m_pageAge.clear();
    m_sums.clear();
    m_fields.clear();
    m_fieldByName.clear();
    m_keyedSql.clear();
    m_keyAliases.clear();
    m_pinyinFields.clear();
    m_planSql.clear();
    m_planOrder.clear();
    m_sortedPages = false;
}

bool SqlRowModel::open()
{
    const SchemaStampHold stamp;
    clearState();

    QSqlError error;
    QSqlQuery q;
    bool ok = describe(&error);
    if (ok && m_fewRows && m_countSql.isEmpty()) {
        QSqlError failed;
        if (m_fewRowsPlanned) {
            // planned as a list that few rows match
            m_count = 0;
            keepSortKeys();
            choosePlan();
        }
        if (loadFew(m_fullLoadLimit, &failed)) {
            m_open = true;
            keepSortKeys();
            sortInMemory();
            return true;
        }
        if (failed.type() != QSqlError::NoError) {
            m_readFailed = true;
            report(DbError::message(failed, kReadFailed));
            return false;
        }
        // more than a full load: counted and planned as any list
        m_rows.clear();
        m_full = false;
        m_planSql.clear();
        m_planOrder.clear();
        m_sortedPages = false;
    }
    if (ok) {
        QElapsedTimer counting;
        counting.start();
        ok = (m_countSql.isEmpty() ? Database::exec(q, countStatement(), m_params)
                                   : Database::exec(q, m_countSql, m_countParams))
            && q.next();
        m_countMs = counting.nsecsElapsed() / 1e6;
        if (ok) {
            m_count = q.value(0).toInt();
        } else {
            error = q.lastError();
            DbError::log(q);
        }
    }
    if (!ok) {
        m_fields.clear();
        m_fieldByName.clear();
        report(DbError::message(error, kOpenFailed));
        return false;
    }
    m_open = true;
    keepSortKeys();
    if (m_count > m_fullLoadLimit)
        useSortKeys();
    choosePlan();
    if (m_count <= m_fullLoadLimit) {
        m_full = true;
        const QSqlError failed = loadAll();
        sortInMemory();
        if (failed.type() != QSqlError::NoError) {
            m_readFailed = true;
            report(DbError::message(failed, kReadFailed));
            return false;
        }
    }
    return true;
}

// a sort field may be gone after the statement changed
void SqlRowModel::keepSortKeys()
{
    QList<SortKey> keys;
    for (const SortKey &k : std::as_const(m_sort)) {
        const int f = fieldIndex(k.field);
        if (f >= 0 && m_fields[f].loadedAt >= 0)
            keys << SortKey { m_fields[f].name, k.descending };
    }
    m_sort = keys;
}

// A list's columns are many: parsed for a count too, they would cost as much
// as the count itself when few rows match.
QString SqlRowModel::countStatement() const
{
    ListPlan plan;
    const QString sql = withoutOrder(m_sql);
    if (plan.parse(sql)) {
        const QString narrow = plan.countSql();
        if (!narrow.isEmpty())
            return narrow;
    }
    return QStringLiteral("select count(*) from ") + inner(sql);
}

bool SqlRowModel::loadFew(int limit, QSqlError *failed)
{
    RowReader reader;
    const int n = loadedCount();
    m_rows.clear();
    m_full = true;
    const QString sql = m_planSql.isEmpty()
        ? QStringLiteral("select %1 from %2 limit %3").arg(selectList(), inner(m_sql)).arg(limit + 1)
        : pagedSql(selectList(), 0, limit + 1);
    if (reader.exec(sql, m_params)) {
        Row r;
        while (reader.next(&r, n))
            m_rows << r;
    }
    *failed = reader.lastError();
    m_count = static_cast<int>(m_rows.size());
    return failed->type() == QSqlError::NoError && m_count <= limit;
}

void SqlRowModel::report(const QString &message)
{
    emit readFailed(message);
}

bool SqlRowModel::describe(QSqlError *error)
{
    QList<StatementColumns::Column> columns;
    if (!StatementColumns::describe(m_sql, m_params, &columns, error))
        return false;
    int loaded = 0;
    for (const StatementColumns::Column &c : std::as_const(columns)) {
        Field f;
        f.name = c.name;
        f.table = c.table;
        f.origin = c.origin;
        const Schema::Column *known
            = f.table.isEmpty() || f.origin.isEmpty() ? nullptr : Schema::column(f.table, f.origin);
        f.kind = known ? kindFromSchema(known->kind) : kindFromDecl(c.declaredType);
        if (known)
            f.keyColumn = NameKey::keyColumn(f.table, f.origin);
        if (f.kind != FieldKind::Blob)
            f.loadedAt = loaded++;
        m_fields.append(f);
    }
    for (auto it = m_calculated.cbegin(); it != m_calculated.cend(); ++it) {
        const int i = fieldIndex(it.key());
        if (i >= 0) {
            m_fields[i].calc = it.value();
            m_fields[i].loadedAt = -1;
        } else {
            m_fields.append({ it.key(), FieldKind::Integer, {}, {}, -1, it.value(), {} });
        }
    }
    // positions in a fetched row follow the select list, so renumber after calculated ones
    loaded = 0;
    for (Field &f : m_fields)
        f.loadedAt = (f.calc || f.kind == FieldKind::Blob) ? -1 : loaded++;
    indexFields();
    return true;
}

void SqlRowModel::indexFields()
{
    m_fieldByName.clear();
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString lower = m_fields.at(i).name.toLower();
        if (m_fieldByName.contains(lower))
            continue;
        m_fieldByName.insert(lower, i);
        m_fieldByName.insert(m_fields.at(i).name, i);
    }
}

QString SqlRowModel::selectList() const
{
    QStringList cols;
    for (const Field &f : m_fields)
        if (f.loadedAt >= 0)
            cols << quoted(f.name);
    return cols.isEmpty() ? QStringLiteral("1") : cols.join(QLatin1Char(','));
}

// What the file's schema says about its tables and the plans it can carry out.
QString schemaFact(const QString &question, const std::function<std::optional<QString>()> &answer)
{
    static SchemaCache<QString> facts(2000);
    return facts.get(question, answer).value_or(QString());
}

// Whether an index of the table is led by the column: ordering such a column by
// another collation than its own would trade the index for a sort of every row.
bool isIndexed(const QString &table, const QString &column)
{
    if (Database::engineTraits().readsSchemaByPragma())
        return !schemaFact(
            QStringLiteral("indexed|%1|%2").arg(table.toLower(), column.toLower()), [&]() -> std::optional<QString> {
                QSqlQuery q;
                if (!Database::exec(q,
                        QStringLiteral("select 1 from pragma_index_list(?) il join pragma_index_info(il.name) ii "
                                       "where ii.seqno = 0 and ii.name = ? collate nocase limit 1"),
                        QVariantList { table, column }))
                    return std::nullopt;
                return q.next() ? QStringLiteral("1") : QString();
            }).isEmpty();
    QSqlQuery q;
    return Database::exec(q,
               QStringLiteral("select 1 from pg_index i join pg_attribute a on a.attrelid = i.indrelid "
                              "and a.attnum = i.indkey[0] where i.indrelid = to_regclass(?) "
                              "and a.attname = lower(?) limit 1"),
               QVariantList { table, column })
        && q.next();
}

void SqlRowModel::useSortKeys()
{
    // Other text sorts in pinyin order too, where no index would be given up for
    // it (an unindexed column is sorted row by row anyway, at the same cost).
    for (const SortKey &k : std::as_const(m_sort)) {
        const Field &f = m_fields.at(fieldIndex(k.field));
        if (f.kind == FieldKind::Text && f.keyColumn.isEmpty() && !f.table.isEmpty() && !f.origin.isEmpty()
            && !isIndexed(f.table, f.origin))
            m_pinyinFields.insert(f.name.toLower());
    }

    // A name sorted in SQL orders by its pinyin key, a column the statement gains
    // for it, so that the key's index gives the order of a large list.
    QString sql = m_sql;
    QHash<QString, QString> aliases;
    for (const SortKey &k : std::as_const(m_sort)) {
        const Field &f = m_fields.at(fieldIndex(k.field));
        if (f.keyColumn.isEmpty() || aliases.contains(f.name.toLower()))
            continue;
        const QString alias = QStringLiteral("zz_sortkey_%1").arg(aliases.size());
        const QString keyed = withLeadingColumn(sql, quoted(f.keyColumn) + QStringLiteral(" as ") + alias);
        if (keyed.isEmpty())
            break;
        sql = keyed;
        aliases.insert(f.name.toLower(), alias);
    }
    if (aliases.isEmpty())
        return;
    // the key must come from the name's own row: anything else keeps the plain order
    QList<StatementColumns::Column> columns;
    QSqlError failed;
    bool ok = StatementColumns::describe(sql, m_params, &columns, &failed) && columns.size() >= aliases.size();
    for (int i = 0; ok && i < aliases.size(); ++i) {
        const StatementColumns::Column &c = columns.at(i);
        const int field = fieldIndex(aliases.key(c.name.toLower()));
        ok = field >= 0 && !c.table.isEmpty()
            && m_fields.at(field).table.compare(c.table, Qt::CaseInsensitive) == 0
            // a server names the key's table, but not its column under another name
            && (c.origin.isEmpty() ? !Database::engineTraits().namesColumnOrigins()
                                   : m_fields.at(field).keyColumn.compare(c.origin, Qt::CaseInsensitive) == 0);
    }
    if (!ok)
        return;
    m_keyedSql = sql;
    m_keyAliases = aliases;
}

QString SqlRowModel::source() const
{
    return inner(m_keyedSql.isEmpty() ? m_sql : m_keyedSql);
}

QString SqlRowModel::orderClause() const
{
    QList<ListPlan::Term> terms;
    for (const SortKey &k : m_sort) {
        const QString alias = m_keyAliases.value(k.field.toLower());
        const QString collation = m_pinyinFields.contains(k.field.toLower()) ? QStringLiteral(" COLLATE pinyin")
                                                                             : QStringLiteral(" COLLATE NOCASE");
        terms << ListPlan::Term { alias.isEmpty() ? quoted(k.field) + collation : alias, k.descending };
    }
    return ListPlan::orderBy(terms, false, Database::engineTraits());
}

namespace {

qint64 singleInt(const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q;
    return Database::exec(q, sql, params) && q.next() ? q.value(0).toLongLong() : -1;
}

// The index led by column with the fewest columns; empty when none.
QString orderIndex(const QString &table, const QString &column)
{
    return schemaFact(
        QStringLiteral("order|%1|%2").arg(table.toLower(), column.toLower()), [&]() -> std::optional<QString> {
            QSqlQuery q;
            if (!Database::exec(q,
                    QStringLiteral("select il.name from pragma_index_list(?) il join pragma_index_info(il.name) ii "
                                   "where il.partial = 0 and ii.seqno = 0 and ii.name = ? collate nocase "
                                   "order by (select count(*) from pragma_index_info(il.name)) limit 1"),
                    QVariantList { table, column }))
                return std::nullopt;
            return q.next() ? q.value(0).toString() : QString();
        });
}

// The table's INTEGER PRIMARY KEY column (its rowid), empty when it has none.
QString rowidColumn(const QString &table)
{
    return schemaFact(QStringLiteral("rowid|%1").arg(table.toLower()), [&]() -> std::optional<QString> {
        QSqlQuery q;
        if (!Database::exec(q,
                QStringLiteral("select name from pragma_table_info(?) where pk = 1 and upper(type) = 'INTEGER' "
                               "and (select count(*) from pragma_table_info(?) where pk > 0) = 1"),
                QVariantList { table, table }))
            return std::nullopt;
        return q.next() ? q.value(0).toString() : QString();
    });
}

// On a server, the table's one-column integer primary key; empty when it has none.
QString primaryKey(const QString &table)
{
    QSqlQuery q;
    if (!Database::exec(q,
            QStringLiteral("select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid "
                           "and a.attnum = i.indkey[0] where i.indrelid = to_regclass(?) and i.indisprimary "
                           "and i.indnatts = 1 and a.atttypid in ('int8'::regtype, 'int4'::regtype)"),
            QVariantList { table })
        || !q.next())
        return {};
    return q.value(0).toString();
}

} // namespace

// Plans only what is read in pages or from a table large enough to matter; the
// rows keep the order the statement or the user gives, ties by row id, so that
// a page read from the end holds the same rows as one read from the start.
void SqlRowModel::choosePlan()
{
    ListPlan plan;
    const QString statement = m_keyedSql.isEmpty() ? m_sql : m_keyedSql;
    if (!plan.parse(statement))
        return;
    QList<ListPlan::Term> terms;
    QString firstColumn; // the table's column the first term orders by
    if (m_full || m_count <= m_fullLoadLimit || m_sort.isEmpty()) {
        // a column the statement orders by without showing it comes along under another name
        QStringList hidden;
        for (const ListPlan::Term &t : plan.order()) {
            const int f = fieldIndex(t.expr);
            if (f >= 0 && m_fields.at(f).loadedAt >= 0) {
                terms << t;
                if (terms.size() == 1 && m_fields.at(f).table.compare(plan.table(), Qt::CaseInsensitive) == 0)
                    firstColumn = m_fields.at(f).origin;
            } else {
                const QString alias = QStringLiteral("zz_order_%1").arg(hidden.size());
                hidden << t.expr + QStringLiteral(" as ") + alias;
                terms << ListPlan::Term { alias, t.descending };
                if (terms.size() == 1)
                    firstColumn = t.expr;
            }
        }
        if (!hidden.isEmpty() && !plan.parse(withLeadingColumn(statement, hidden.join(QStringLiteral(", ")))))
            return;
    } else {
        for (const SortKey &k : std::as_const(m_sort)) {
            const Field &f = m_fields.at(fieldIndex(k.field));
            const QString alias = m_keyAliases.value(k.field.toLower());
            const bool pinyin = m_pinyinFields.contains(k.field.toLower());
            terms << ListPlan::Term { alias.isEmpty()
                    ? quoted(f.name) + (pinyin ? QStringLiteral(" COLLATE pinyin") : QStringLiteral(" COLLATE NOCASE"))
                    : alias,
                k.descending };
            if (terms.size() == 1 && !pinyin && f.table.compare(plan.table(), Qt::CaseInsensitive) == 0)
                firstColumn = alias.isEmpty() ? f.origin : f.keyColumn;
        }
    }
    const EngineTraits &engine = Database::engineTraits();
    const QString rowid = engine.readsInRowIdOrder() ? rowidColumn(plan.table()) : primaryKey(plan.table());
    // A file's table without an order is read in row id order; a server's rows
    // move as they are updated, so there the key gives that order.
    if (terms.isEmpty() && (engine.readsInRowIdOrder() || rowid.isEmpty()))
        return;
    const int idField = rowid.isEmpty() ? -1 : fieldIndex(rowid);
    if (idField >= 0 && m_fields.at(idField).loadedAt >= 0
        && m_fields.at(idField).table.compare(plan.table(), Qt::CaseInsensitive) == 0
        && m_fields.at(idField).origin.compare(rowid, Qt::CaseInsensitive) == 0) {
        terms << ListPlan::Term { quoted(m_fields.at(idField).name), false };
    } else if (terms.isEmpty()) {
        if (!plan.parse(withLeadingColumn(statement, rowid + QStringLiteral(" as zz_rowkey"))))
            return;
        terms << ListPlan::Term { QStringLiteral("zz_rowkey"), false };
    }

    if (engine.choosesIndexesItself()) {
        // the server's planner picks the index, forwards or backwards, for each page
        const QString sql = plan.sparseSql(engine);
        QSqlQuery q;
        if (!Database::prepare(
                q, QStringLiteral("select 1 from ") + inner(sql) + ListPlan::orderBy(terms, false, engine), m_params))
            return;
        m_planSql = sql;
        m_planOrder = terms;
        return;
    }
    // the span of row ids, from both ends of the table: counting it would cost a
    // scan; no rows counted (yet) read sparse whatever the span
    const qint64 tableRows = m_count <= 0 ? 0
                                          : singleInt(QStringLiteral("select (select max(rowid) from %1) - "
                                                                     "(select min(rowid) from %1) + 1")
                                                          .arg(plan.table()));
    const QString index = firstColumn.isEmpty() || m_count <= 0 ? QString() : orderIndex(plan.table(), firstColumn);
    const bool dense = !index.isEmpty() && ListPlan::preferDense(m_count, tableRows, m_pageSize, m_countMs);
    const QString sql = dense ? plan.denseSql(index) : plan.sparseSql();

    // a plan SQLite cannot carry out leaves the statement as it is
    const QString planned
        = QStringLiteral("select 1 from ") + inner(Dialect::jetToSqlite(sql)) + ListPlan::orderBy(terms, false);
    const bool ok = !schemaFact(QStringLiteral("plan|") + planned, [&planned]() -> std::optional<QString> {
        sqlite3 *db = Database::handle();
        if (!db)
            return std::nullopt;
        const QByteArray text = planned.toUtf8();
        sqlite3_stmt *st = nullptr;
        const bool prepared
            = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr) == SQLITE_OK;
        sqlite3_finalize(st);
        return prepared ? QStringLiteral("1") : QString();
    }).isEmpty();
    if (!ok)
        return;
    m_planSql = sql;
    m_planOrder = terms;
    m_sortedPages = !dense;
}

QString SqlRowModel::readingPlan() const
{
    if (m_planSql.isEmpty())
        return QStringLiteral("as written");
    if (Database::engineTraits().choosesIndexesItself())
        return QStringLiteral("server: limit and offset, ties by key");
    static const QRegularExpression index(QStringLiteral("indexed by (\\w+)"));
    const QRegularExpressionMatch m = index.match(m_planSql);
    return m.hasMatch() ? QStringLiteral("dense: walk %1").arg(m.captured(1))
                        : QStringLiteral("sparse: sort the matches");
}

QString SqlRowModel::pagedSql(const QString &columns, qint64 offset, qint64 limit, bool reversed) const
{
    const QString rows = Database::engineTraits().limitText(limit);
    if (!m_planSql.isEmpty())
        return QStringLiteral("select %1 from %2%3 limit %4 offset %5")
            .arg(columns, inner(m_planSql), ListPlan::orderBy(m_planOrder, reversed, Database::engineTraits()), rows)
            .arg(offset);
    return QStringLiteral("select %1 from %2%3 limit %4 offset %5")
        .arg(columns, m_full ? inner(m_sql) : source(), m_full ? QString() : orderClause(), rows)
        .arg(offset);
}

QSqlError SqlRowModel::loadAll()
{
    RowReader reader;
    const int n = loadedCount();
    m_rows.clear();
    m_rows.reserve(m_count);
    if (reader.exec(pagedSql(selectList(), 0, -1), m_params)) {
        Row r;
        while (reader.next(&r, n))
            m_rows << r;
    }
    // The table may have changed between the count and the read; a damaged page
    // ends the read with an error, which must not pass for the end of the list.
    m_count = static_cast<int>(m_rows.size());
    return reader.lastError();
}

bool SqlRowModel::readReversed(qint64 start, int want, QList<Row> *rows, QSqlError *failed) const
{
    const int n = loadedCount();
    RowReader reader;
    if (reader.exec(pagedSql(selectList(), m_count - start - want, want, true), m_params)) {
        Row r;
        while (rows->size() < want && reader.next(&r, n))
            *rows << r;
    }
    if (rows->size() == want) {
        std::reverse(rows->begin(), rows->end());
        return true;
    }
    // the data changed since the count: the forward read sorts it out
    *failed = reader.lastError();
    rows->clear();
    return false;
}

int SqlRowModel::loadedCount() const
{
    return static_cast<int>(
        std::count_if(m_fields.cbegin(), m_fields.cend(), [](const Field &f) { return f.loadedAt >= 0; }));
}

void SqlRowModel::dropCursor() const
{
    m_cursor.reset();
    m_cursorRow = -1;
}

void SqlRowModel::fetchPage(int page) const
{
    const qint64 start = static_cast<qint64>(page) * m_pageSize;
    const int want = static_cast<int>(qMin<qint64>(m_pageSize, m_count - start));
    const int n = loadedCount();
    QList<Row> rows;
    rows.reserve(want);
    QSqlError failed;
    // Ctrl+End and the scroll bar's lower half: counted from the end, the page is near
    // (not once a read failed: the count then ends at the damage, not at the last row)
    if (!m_planSql.isEmpty() && !m_readFailed && start >= m_count / 2)
        readReversed(start, want, &rows, &failed);
    // A server's connection runs one statement at a time: the next one would make
    // the driver fetch the rest of an open read. There a page is read and closed.
    const bool keepsOpen = Database::engineTraits().keepsReadsOpen();
    for (int attempt = 0; attempt < 2 && rows.isEmpty(); ++attempt) {
        const bool reuse = attempt == 0 && keepsOpen && m_cursor && m_cursorRow <= start
            && start - m_cursorRow <= 2 * m_pageSize && start + want <= m_cursorEnd;
        if (!reuse) {
            // Sorted matches are read a few pages at a time: SQLite then keeps
            // only those in its sorter instead of every matching row whole.
            const qint64 limit = !keepsOpen ? want : m_sortedPages ? want + 2 * m_pageSize : -1;
            m_cursor = std::make_unique<RowReader>();
            if (!m_cursor->exec(pagedSql(selectList(), start, limit), m_params)) {
                failed = m_cursor->lastError();
                dropCursor();
                break;
            }
            m_cursorRow = start;
            m_cursorEnd = limit < 0 ? std::numeric_limits<qint64>::max() : start + limit;
        }
        Row r;
        while (m_cursorRow < start && m_cursor->next(&r, 0))
            ++m_cursorRow;
        while (rows.size() < want && m_cursorRow == start + rows.size() && m_cursor->next(&r, n)) {
            rows << r;
            ++m_cursorRow;
        }
        if (rows.size() < want) {
            // ended early: the data changed, the cursor was aborted, or a page is damaged
            failed = m_cursor->lastError();
            dropCursor();
        }
    }
    if (rows.size() < want && failed.type() != QSqlError::NoError && !m_readFailed) {
        // Rows past what could be read go from the list instead of showing blank;
        // the view may be painting, so that and the message wait for the event loop.
        m_readFailed = true;
        const int readable = static_cast<int>(start + rows.size());
        const QString message = DbError::message(failed, kReadFailed);
        QTimer::singleShot(0, const_cast<SqlRowModel *>(this),
            [self = const_cast<SqlRowModel *>(this), generation = m_generation, readable, message] {
                if (self->m_generation != generation)
                    return;
                self->beginResetModel();
                self->m_count = qMin(self->m_count, readable);
                self->m_pages.clear();
                self->m_pageAge.clear();
                self->m_sums.clear();
                self->dropCursor();
                self->endResetModel();
                self->report(message);
            });
    }
    rows.resize(want);
    if (!keepsOpen)
        dropCursor();
    if (m_cursor) {
        // an idle cursor keeps a read open on the file; let it go soon
        QTimer::singleShot(2000, this, [this, row = m_cursorRow] {
            if (m_cursorRow == row)
                dropCursor();
        });
    }
    m_pages.insert(page, rows);
    m_pageAge.removeOne(page);
    m_pageAge.append(page);
    while (m_pageAge.size() > m_maxPages)
        m_pages.remove(m_pageAge.takeFirst());
}

const SqlRowModel::Row *SqlRowModel::row(int r) const
{
    if (!m_open || r < 0 || r >= m_count)
        return nullptr;
    if (m_full)
        return &m_rows.at(m_order.at(r));
    const int page = r / m_pageSize;
    auto it = m_pages.constFind(page);
    if (it == m_pages.cend()) {
        fetchPage(page);
        it = m_pages.constFind(page);
    } else if (m_pageAge.last() != page) {
        m_pageAge.removeOne(page);
        m_pageAge.append(page);
    }
    return &it->at(r % m_pageSize);
}

QStringList SqlRowModel::fieldNames() const
{
    QStringList out;
    for (const Field &f : m_fields)
        out << f.name;
    return out;
}

int SqlRowModel::fieldIndex(const QString &name) const
{
    const auto it = m_fieldByName.constFind(name);
    if (it != m_fieldByName.cend())
        return *it;
    return m_fieldByName.value(name.toLower(), -1);
}

SqlRowModel::FieldKind SqlRowModel::fieldKind(int field) const
{
    return field >= 0 && field < m_fields.size() ? m_fields.at(field).kind : FieldKind::Text;
}

QString SqlRowModel::originTable(int field) const
{
    return field >= 0 && field < m_fields.size() ? m_fields.at(field).table : QString();
}

QVariant SqlRowModel::value(int r, int field) const
{
    if (!m_open || field < 0 || field >= m_fields.size() || r < 0 || r >= m_count)
        return {};
    const Field &f = m_fields.at(field);
    if (f.calc)
        return f.calc(r);
    if (f.loadedAt < 0) {
        // a blob, read for this one row only
        QSqlQuery q;
        const int at = m_full ? m_order.value(r, r) : r;
        if (Database::exec(q, pagedSql(quoted(f.name), at, 1), m_params) && q.next())
            return q.value(0);
        if (q.lastError().type() != QSqlError::NoError)
            DbError::log(q);
        return {};
    }
    const Row *row = this->row(r);
    return row && f.loadedAt < row->size() ? row->at(f.loadedAt) : QVariant();
}

QVariant SqlRowModel::value(int r, const QString &field) const
{
    return value(r, fieldIndex(field));
}

int SqlRowModel::find(const QString &field, const QVariant &wanted, int from) const
{
    const int f = fieldIndex(field);
    if (!m_open || f < 0)
        return -1;
    from = qMax(0, from);
    if (!m_full && m_fields.at(f).loadedAt >= 0) {
        // ask the database for the position, then make sure the page agrees
        QSqlQuery q;
        const QString sql = QStringLiteral("select rn from (select row_number() over (%1) - 1 as rn, %2 as v from %3) "
                                           "where v = ? and rn >= %4 limit 1")
                                .arg(orderClause().trimmed(), quoted(m_fields.at(f).name), source())
                                .arg(from);
        QVariantList params = m_params.typeId() == QMetaType::QVariantList ? m_params.toList() : QVariantList();
        const bool positional = m_params.typeId() != QMetaType::QVariantMap;
        if (positional) {
            if (m_params.isValid() && m_params.typeId() != QMetaType::QVariantList)
                params << m_params;
            params << wanted;
            if (Database::exec(q, sql, params) && q.next()) {
                const int r = q.value(0).toInt();
                if (sameValue(value(r, f), wanted))
                    return r;
            }
        }
    }
    for (int r = from; r < m_count; ++r)
        if (sameValue(value(r, f), wanted))
            return r;
    return -1;
}

double SqlRowModel::sum(const QString &field) const
{
    const int f = fieldIndex(field);
    if (!m_open || f < 0)
        return 0;
    const QString key = m_fields.at(f).name.toLower();
    if (auto it = m_sums.constFind(key); it != m_sums.cend())
        return *it;
    double total = 0;
    if (m_full || m_fields.at(f).calc) {
        for (int r = 0; r < m_count; ++r)
            total += value(r, f).toDouble();
    } else {
        QSqlQuery q;
        if (Database::exec(
                q, QStringLiteral("select total(%1) from %2").arg(quoted(m_fields.at(f).name), inner(m_sql)), m_params)
            && q.next())
            total = q.value(0).toDouble();
        else
            DbError::log(q);
    }
    m_sums.insert(key, total);
    return total;
}

bool SqlRowModel::setSort(const QList<SortKey> &keys)
{
    QList<SortKey> valid;
    for (const SortKey &k : keys) {
        const int f = fieldIndex(k.field);
        if (f >= 0 && m_fields.at(f).loadedAt >= 0)
            valid << SortKey { m_fields.at(f).name, k.descending };
    }
    if (!m_open) {
        m_sort = valid;
        emit sortChanged();
        return false;
    }
    if (m_full) {
        emit layoutAboutToBeChanged();
        m_sort = valid;
        sortInMemory();
        emit layoutChanged();
        emit sortChanged();
        return true;
    }
    m_sort = valid;
    const bool ok = refresh();
    emit sortChanged();
    return ok;
}

void SqlRowModel::sortInMemory()
{
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    QList<int> keys, desc, chinese;
    for (const SortKey &k : std::as_const(m_sort)) {
        const Field &f = m_fields.at(fieldIndex(k.field));
        keys << f.loadedAt;
        desc << k.descending;
        chinese << (f.kind == FieldKind::Text);
    }
    if (keys.isEmpty())
        return;
    std::stable_sort(m_order.begin(), m_order.end(), [&](int ia, int ib) {
        const Row &a = m_rows.at(ia), &b = m_rows.at(ib);
        for (int i = 0; i < keys.size(); ++i) {
            const int c = compareValues(a.value(keys[i]), b.value(keys[i]), chinese[i]);
            if (c != 0)
                return desc[i] ? c > 0 : c < 0;
        }
        return false;
    });
}

int SqlRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int SqlRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant SqlRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return value(index.row(), index.column());
}

QVariant SqlRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section).name;
    return QAbstractTableModel::headerData(section, orientation, role);
}
