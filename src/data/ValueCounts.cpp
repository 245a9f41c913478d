/*
 * Keeps ZuZavValueCount, a count per F_ZXflag of how many residents hold each value of a few ZuZav
 * columns, along with derived keys: values with digits masked, single characters of names, and
 * pairs of characters of codes. Triggers built from the same statement texts add and subtract as
 * rows are inserted, deleted and updated, and the fill statements compute the counts anew from the
 * data, partly through the zuzav_grams aggregate registered here. matching(), countOf() and
 * quickCount() answer list searches from the counts once cached sqlite_master probes show the
 * table and the newest triggers exist.
 */
#include "data/ValueCounts.h"

#include "data/Database.h"
#include "data/NamePairs.h"
#include "data/SchemaCache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace ValueCounts {

namespace {

// Used for the existence probe; the statements spell the table's name in their text.
const char *const kTable = "ZuZavValueCount";

// The columns() spelling of column in any case, or empty when it is not counted; callers treat
// empty as "not counted".
QString canonical(const QString &column)
{
    for (const QString &c : columns())
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

// One more resident of row's (NEW or OLD) value of column; when is the
// statement's condition besides a value being there.
QString added(const QString &column, const QString &when = {})
{
    // An upsert: the first resident with a (col, flag, val) makes its row with n = 1, each later
    // one adds 1; a null value counts nothing. when, if given, starts with " AND".
    return QStringLiteral("INSERT INTO ZuZavValueCount (col, flag, val, n) SELECT '%1', NEW.F_ZXflag, NEW.%1, 1 "
                          "WHERE NEW.%1 IS NOT NULL%2 ON CONFLICT (col, flag, val) DO UPDATE SET n = n + 1;")
        .arg(column, when);
}

QString removed(const QString &column, const QString &when = {})
{
    // The one key serves both statements: the UPDATE takes one off, and the DELETE drops rows that
    // reach zero, so only values some resident holds remain.
    const QString key = QStringLiteral("col = '%1' AND flag = OLD.F_ZXflag AND val = OLD.%1%2").arg(column, when);
    return QStringLiteral("UPDATE ZuZavValueCount SET n = n - 1 WHERE %1; "
                          "DELETE FROM ZuZavValueCount WHERE %1 AND n <= 0;")
        .arg(key);
}

// expr with each digit written '#', as long as it was
QString masked(const QString &expr)
{
    // Ten nested replace() calls, one for each digit: "12号" becomes "##号", the same length.
    QString out = expr;
    for (char d = '0'; d <= '9'; ++d)
        out = QStringLiteral("replace(%1, '%2', '#')").arg(out, QChar::fromLatin1(d));
    return out;
}

int gramLength(Kind kind)
{
    // A pair is two characters; single characters and masked values use one.
    return kind == Kind::Pairs ? 2 : 1;
}

// the positions of row's value where a character or pair starts (positions from data/NamePairs.h)
QString gramsFrom(const Kept &k, const QString &row)
{
    // A run of length n fits at a start k only when k ≤ length − (n − 1): a five-character value
    // gives pair starts up to 4 and single-character starts up to 5.
    return QStringLiteral("FROM ZuZavNamePos WHERE k <= length(%1.%2) - %3")
        .arg(row, k.column)
        .arg(gramLength(k.kind) - 1);
}

// substr() counts characters, not bytes, from a start of 1.
QString gram(const Kept &k, const QString &row)
{
    return QStringLiteral("substr(%1.%2, k, %3)").arg(row, k.column).arg(gramLength(k.kind));
}

QString keptAdded(const Kept &k, const QString &when = {})
{
    // A masked value is counted under its own key, such as "F_HJaddress#", so it never mixes with
    // the plain value counts of F_HJaddress.
    if (k.kind == Kind::Masked)
        return QStringLiteral("INSERT INTO ZuZavValueCount (col, flag, val, n) SELECT '%1', NEW.F_ZXflag, %2, 1 "
                              "WHERE NEW.%3 IS NOT NULL%4 ON CONFLICT (col, flag, val) DO UPDATE SET n = n + 1;")
            .arg(k.key, masked(QStringLiteral("NEW.") + k.column), k.column, when);
    // each character once per resident, as the key compares them
    return QStringLiteral("INSERT INTO ZuZavValueCount (col, flag, val, n) SELECT DISTINCT '%1', NEW.F_ZXflag, "
                          "%2 COLLATE NOCASE, 1 %3%4 ON CONFLICT (col, flag, val) DO UPDATE SET n = n + 1;")
        .arg(k.key, gram(k, QStringLiteral("NEW")), gramsFrom(k, QStringLiteral("NEW")), when);
}

QString keptRemoved(const Kept &k, const QString &when = {})
{
    // Every run the old value held loses one; an UPDATE touches each matching row once, so a run
    // that appeared twice loses one, as DISTINCT added one. The IN compares under val's NOCASE
    // collation.
    const QString values = k.kind == Kind::Masked
        ? QStringLiteral("val = %1").arg(masked(QStringLiteral("OLD.") + k.column))
        : QStringLiteral("val IN (SELECT %1 %2)").arg(gram(k, QStringLiteral("OLD")), gramsFrom(k, QStringLiteral("OLD")));
    const QString key = QStringLiteral("col = '%1' AND flag = OLD.F_ZXflag AND %2%3").arg(k.key, values, when);
    return QStringLiteral("UPDATE ZuZavValueCount SET n = n - 1 WHERE %1; "
                          "DELETE FROM ZuZavValueCount WHERE %1 AND n <= 0;")
        .arg(key);
}

// every column a trigger follows
QStringList followed()
{
    // F_Code is kept but not counted as a value, so it is added to the list here.
    QStringList out = columns();
    for (const Kept &k : kept())
        if (!out.contains(k.column))
            out << k.column;
    return out;
}

// the list's own condition on the flag
QString flagTerm(bool includeCancelled)
{
    // Starts with a space and "and", to be appended to a WHERE; with cancelled residents included
    // there is no term.
    return includeCancelled ? QString() : QStringLiteral(" and flag = false");
}

// Whether a count over the file's schema is 1, known until the schema changes.
bool schemaHas(const QString &key, const QString &sql, const QVariant &param)
{
    // Shared by every call; the two keys used are "table" and "kept". A failed probe gives false
    // and is not kept, so the next call asks again.
    static SchemaCache<bool> known(4);
    return known
        .get(key,
            [&]() -> std::optional<bool> {
                QSqlQuery q;
                if (!Database::exec(q, sql, QVariantList { param }) || !q.next())
                    return std::nullopt;
                // Only a count of exactly one answers yes.
                return q.value(0).toInt() == 1;
            })
        .value_or(false);
}

// Whether the file keeps what kept() names: its triggers do (a file of an
// earlier version keeps only the values).
bool keptAvailable()
{
    // The last kept key, "F_Code:2", appears as a literal in the insert trigger's text only when
    // it was built with the whole list of kept kinds.
    return schemaHas(QStringLiteral("kept"),
        QStringLiteral("select count(*) from sqlite_master where type = 'trigger' "
                       "and name = 'zuzav_valuecount_insert' and instr(sql, ?) > 0"),
        kept().constLast().key);
}

} // namespace

bool available()
{
    return schemaHas(QStringLiteral("table"),
        QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"),
        QLatin1String(kTable));
}

const QStringList &columns()
{
    static const QStringList all { QStringLiteral("F_Name"), QStringLiteral("F_HZname"),
        QStringLiteral("F_HJaddress"), QStringLiteral("F_ZZaddress") };
    return all;
}

bool isCounted(const QString &column)
{
    return !canonical(column).isEmpty();
}

QStringList createStatements()
{
    // WITHOUT ROWID with (col, flag, val) as its key, and val compared NOCASE: values that differ
    // only in ASCII case share one row.
    return QStringList { QStringLiteral(
               "CREATE TABLE IF NOT EXISTS ZuZavValueCount (col TEXT NOT NULL, flag INTEGER NOT NULL, "
               "val TEXT COLLATE NOCASE NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (col, flag, val)) WITHOUT ROWID") }
    + triggerStatements();
}

const QList<Kept> &kept()
{
    static const QList<Kept> all {
        { Kind::Masked, QStringLiteral("F_HJaddress"), QStringLiteral("F_HJaddress#") },
        { Kind::Masked, QStringLiteral("F_ZZaddress"), QStringLiteral("F_ZZaddress#") },
        { Kind::Characters, QStringLiteral("F_Name"), QStringLiteral("F_Name:1") },
        { Kind::Pairs, QStringLiteral("F_Code"), QStringLiteral("F_Code:2") },
    };
    return all;
}

// Values first: the masked kinds and the characters of a counted column are filled from the value
// rows.
QStringList fillStatements()
{
    return QStringList { valuesFillStatement() } + keptFillStatements();
}

namespace {

// the counts of one kept kind anew
QString keptFill(const Kept &k)
{
    // Sums the counts of values sharing a mask: "1号" with n 3 and "2号" with n 4 give "#号" with n
    // 7.
    if (k.kind == Kind::Masked)
        // from the values, a few hundred thousand where there are a million residents
        return QStringLiteral("INSERT OR REPLACE INTO ZuZavValueCount (col, flag, val, n) "
                              "SELECT '%1', flag, %2 COLLATE NOCASE AS m, sum(n) FROM ZuZavValueCount "
                              "WHERE col = '%3' GROUP BY flag, m")
            .arg(k.key, masked(QStringLiteral("val")), k.column);
    // For a counted column the runs come from the value rows; DISTINCT keeps one row per run of
    // each value, so "aba" with n 2 and "ab" with n 5 give 'a' 7 and 'b' 7.
    if (columns().contains(k.column))
        return QStringLiteral("INSERT OR REPLACE INTO ZuZavValueCount (col, flag, val, n) "
                              "SELECT '%1', flag, g, sum(n) FROM (SELECT DISTINCT v.flag, v.val, "
                              "substr(v.val, p.k, %2) COLLATE NOCASE AS g, v.n FROM ZuZavValueCount v "
                              "JOIN ZuZavNamePos p ON p.k <= length(v.val) - %3 WHERE v.col = '%4') "
                              "GROUP BY flag, g COLLATE NOCASE")
            .arg(k.key)
            .arg(gramLength(k.kind))
            .arg(gramLength(k.kind) - 1)
            .arg(k.column);
    // A column of unique values: from the residents, in one pass. In SQL each
    // row's runs made rows to sort (seven million at a million residents).
    return QStringLiteral("INSERT OR REPLACE INTO ZuZavValueCount (col, flag, val, n) "
                          "SELECT '%1', json_extract(j.value, '$[0]'), json_extract(j.value, '$[1]'), "
                          "json_extract(j.value, '$[2]') FROM json_each((SELECT zuzav_grams(%2, F_ZXflag, %3) "
                          "FROM ZuZav)) j")
        .arg(k.key, k.column)
        .arg(gramLength(k.kind));
}

// zuzav_grams(value, flag, n): per flag, the rows holding each run of n characters.
struct GramTally
{
    // key: the flag (null apart), then the run with ASCII letters in lower case
    std::map<std::pair<std::optional<qint64>, std::string>, std::pair<std::string, qint64>> runs;
    // one row's character starts and runs, kept between rows: a million rows, no allocation each
    std::vector<int> starts;
    std::vector<std::string> seen;
};

void gramsStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The aggregate context holds only a pointer, zeroed by SQLite when first allocated; the tally
    // is made at the first row and deleted in gramsFinal.
    auto **slot = static_cast<GramTally **>(sqlite3_aggregate_context(ctx, sizeof(GramTally *)));
    if (!slot)
        return sqlite3_result_error_nomem(ctx);
    if (!*slot)
        *slot = new GramTally;
    // A null value adds nothing.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const int n = sqlite3_value_int(argv[2]);
    const std::optional<qint64> flag = sqlite3_value_type(argv[1]) == SQLITE_NULL
        ? std::nullopt
        : std::optional<qint64>(sqlite3_value_int64(argv[1]));
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    // where each character starts, as substr() counts them: at every byte that
    // does not continue a UTF-8 sequence
    std::vector<int> &starts = (*slot)->starts;
    starts.clear();
    // E.g. a three-byte character followed by 'a' gives starts 0 and 3, the end mark 4 is added
    // next, and chars is 2.
    for (int i = 0; i < bytes; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(bytes);
    const int chars = static_cast<int>(starts.size()) - 1;
    std::vector<std::string> &seen = (*slot)->seen;
    seen.clear();
    // runs start at the positions the fill's SQL used (data/NamePairs.h)
    for (int k = 0; n > 0 && k + n <= chars && k + 1 < NamePairs::kMaxLength; ++k) {
        std::string run(text + starts[k], static_cast<size_t>(starts[k + n] - starts[k]));
        std::string key = run;
        for (char &c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // A short linear search over this row's runs: each run counts once per resident, like the
        // trigger's DISTINCT.
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(key);
        // try_emplace leaves the existing entry's spelling and count alone; either way the count
        // rises by one.
        auto it = (*slot)->runs.try_emplace({ flag, std::move(key) }, std::move(run), 0).first;
        ++it->second.second;
    }
}

void gramsFinal(sqlite3_context *ctx)
{
    // Size 0 returns the context without making one: null when no row was stepped, and the result
    // is then "[]".
    auto **slot = static_cast<GramTally **>(sqlite3_aggregate_context(ctx, 0));
    QJsonArray out;
    if (slot && *slot) {
        for (const auto &[key, value] : (*slot)->runs)
            out.append(QJsonArray { key.first ? QJsonValue(*key.first) : QJsonValue(QJsonValue::Null),
                QString::fromUtf8(value.first), value.second });
        delete *slot;
        *slot = nullptr;
    }
    const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
    // SQLITE_TRANSIENT makes SQLite copy the text before the QByteArray goes.
    sqlite3_result_text(ctx, json.constData(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
}

// No conflict clause of its own: it runs after recountStatements' DELETE, or inside the INSERT OR
// REPLACE of valuesFillStatement().
QString valuesFill(const QString &column)
{
    // grouped as the column compares (NOCASE), as the key does
    return QStringLiteral("SELECT '%1', F_ZXflag, %1, count(*) FROM ZuZav WHERE %1 IS NOT NULL GROUP BY F_ZXflag, %1")
        .arg(column);
}

} // namespace

QStringList keptFillStatements()
{
    QStringList out;
    for (const Kept &k : kept())
        out << keptFill(k);
    return out;
}

QStringList recountStatements(const QString &column)
{
    // E.g. "F_HJaddress" clears and refills 'F_HJaddress' and 'F_HJaddress#', values before mask;
    // "F_Code" gives only 'F_Code:2'; a column neither counted nor kept gives nothing.
    QStringList keys, out;
    const QString c = canonical(column);
    if (!c.isEmpty()) {
        keys << QStringLiteral("'%1'").arg(c);
        out << QStringLiteral("INSERT INTO ZuZavValueCount (col, flag, val, n) ") + valuesFill(c);
    }
    for (const Kept &k : kept())
        if (k.column.compare(column, Qt::CaseInsensitive) == 0) {
            keys << QStringLiteral("'%1'").arg(k.key);
            out << keptFill(k);
        }
    if (keys.isEmpty())
        return {};
    return QStringList { QStringLiteral("DELETE FROM ZuZavValueCount WHERE col IN (%1)").arg(keys.join(QLatin1Char(','))) }
    + out;
}

QString valuesFillStatement()
{
    QStringList selects;
    for (const QString &c : columns())
        selects << valuesFill(c);
    // the counts anew over any the table holds
    return QStringLiteral("INSERT OR REPLACE INTO ZuZavValueCount (col, flag, val, n) ") + selects.join(QStringLiteral(" UNION ALL "));
}

bool registerFunctions(sqlite3 *db)
{
    // False for a null handle or when SQLite refuses the function; it takes three arguments.
    return db
        && sqlite3_create_function_v2(db, "zuzav_grams", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
               gramsStep, gramsFinal, nullptr)
        == SQLITE_OK;
}

QStringList dropTriggerStatements()
{
    return { QStringLiteral("DROP TRIGGER IF EXISTS zuzav_valuecount_insert"),
        QStringLiteral("DROP TRIGGER IF EXISTS zuzav_valuecount_delete"),
        QStringLiteral("DROP TRIGGER IF EXISTS zuzav_valuecount_update") };
}

QStringList triggerStatements()
{
    QString insert, remove, update;
    // only what changed: the editor writes every column on each save
    const auto changed = [](const QString &c) {
        return QStringLiteral(" AND (OLD.%1 IS NOT NEW.%1 OR OLD.F_ZXflag IS NOT NEW.F_ZXflag)").arg(c);
    };
    for (const QString &c : columns()) {
        insert += added(c);
        remove += removed(c);
        // The old value is taken off before the new one is added, each only when that column or
        // the flag changed.
        update += removed(c, changed(c)) + added(c, changed(c));
    }
    for (const Kept &k : kept()) {
        insert += keptAdded(k);
        remove += keptRemoved(k);
        update += keptRemoved(k, changed(k.column)) + keptAdded(k, changed(k.column));
    }
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_valuecount_insert AFTER INSERT ON ZuZav BEGIN %1 END")
            .arg(insert),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_valuecount_delete AFTER DELETE ON ZuZav BEGIN %1 END")
            .arg(remove),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_valuecount_update AFTER UPDATE OF F_ZXflag, %1 ON ZuZav "
                       "BEGIN %2 END")
            .arg(followed().join(QStringLiteral(", ")), update),
    };
}

std::optional<QVariantList> matching(const QString &column, const QString &pattern, bool includeCancelled, int most)
{
    const QString c = canonical(column);
    if (c.isEmpty() || !available())
        return std::nullopt;
    QSqlQuery q;
    // The pattern is a LIKE pattern with backslash as escape; asking for most + 1 rows shows when
    // there are too many.
    if (!Database::exec(q,
            QStringLiteral("select val from ZuZavValueCount where col = ?%1 and val like ? escape '\\' limit ?")
                .arg(flagTerm(includeCancelled)),
            QVariantList { c, pattern, most + 1 }))
        return std::nullopt;
    QVariantList values;
    QSet<QString> kept; // the same value under each flag, listed once
    int seen = 0;
    while (q.next()) {
        // More than most rows gives no answer: with most 50, the 51st row ends it. Rows are
        // counted before duplicates drop, so one value under two flags counts twice here.
        if (++seen > most)
            return std::nullopt;
        const QString v = q.value(0).toString();
        if (!kept.contains(v)) {
            kept.insert(v);
            values << v;
        }
    }
    return values;
}

Count countOf(const QString &column, const QString &pattern, bool includeCancelled)
{
    // Only built here, not run; coalesce gives 0 when no row matches.
    return { QStringLiteral("select coalesce(sum(n), 0) from ZuZavValueCount where col = ?%1 and val like ? escape '\\'")
                 .arg(flagTerm(includeCancelled)),
        { canonical(column), pattern } };
}

std::optional<Count> quickCount(
    const QString &column, const QString &text, const QString &pattern, bool includeCancelled)
{
    // Needs the table and triggers that keep every kept kind.
    if (text.isEmpty() || !available() || !keptAvailable())
        return std::nullopt;
    // Characters in UCS-4, to compare with a run's length.
    const qsizetype chars = text.toUcs4().size();
    static const QRegularExpression digits(QStringLiteral("[0-9#]"));
    for (const Kept &k : kept()) {
        if (k.column.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        // Masking changes only digits, so a text with no digit or '#' matches the masked values as
        // it matches the plain ones, with fewer rows to sum: e.g. "路" in F_HJaddress.
        if (k.kind == Kind::Masked && !text.contains(digits))
            return Count { QStringLiteral("select coalesce(sum(n), 0) from ZuZavValueCount where col = ?%1 "
                                          "and val like ? escape '\\'")
                               .arg(flagTerm(includeCancelled)),
                { k.key, pattern } };
        // A text exactly as long as a run (one character, or two for F_Code) is itself a key: its
        // row counts every resident holding it anywhere in the value.
        if (k.kind != Kind::Masked && chars == gramLength(k.kind))
            return Count { QStringLiteral("select coalesce(sum(n), 0) from ZuZavValueCount where col = ?%1 and val = ?")
                               .arg(flagTerm(includeCancelled)),
                { k.key, text } };
    }
    // No kept kind of the column can answer quickly.
    return std::nullopt;
}

} // namespace ValueCounts
