#include "ValueCounts.h"

#include "Database.h"
#include "SchemaCache.h"

#include <QSet>
#include <QSqlQuery>

namespace ValueCounts {

namespace {

const char *const kTable = "ZuZavValueCount";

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
    return QStringLiteral("INSERT INTO ZuZavValueCount (col, flag, val, n) SELECT '%1', NEW.F_ZXflag, NEW.%1, 1 "
                          "WHERE NEW.%1 IS NOT NULL%2 ON CONFLICT (col, flag, val) DO UPDATE SET n = n + 1;")
        .arg(column, when);
}

QString removed(const QString &column, const QString &when = {})
{
    const QString key = QStringLiteral("col = '%1' AND flag = OLD.F_ZXflag AND val = OLD.%1%2").arg(column, when);
    return QStringLiteral("UPDATE ZuZavValueCount SET n = n - 1 WHERE %1; "
                          "DELETE FROM ZuZavValueCount WHERE %1 AND n <= 0;")
        .arg(key);
}

// the list's own condition on the flag
QString flagTerm(bool includeCancelled)
{
    return includeCancelled ? QString() : QStringLiteral(" and flag = false");
}

} // namespace

bool available()
{
    static SchemaCache<bool> known(4);
    return known
        .get(QStringLiteral("table"),
            []() -> std::optional<bool> {
                QSqlQuery q;
                if (!Database::exec(q,
                        QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"),
                        QVariantList { QLatin1String(kTable) })
                    || !q.next())
                    return std::nullopt;
                return q.value(0).toInt() == 1;
            })
        .value_or(false);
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
    return QStringList { QStringLiteral(
               "CREATE TABLE IF NOT EXISTS ZuZavValueCount (col TEXT NOT NULL, flag INTEGER NOT NULL, "
               "val TEXT COLLATE NOCASE NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (col, flag, val)) WITHOUT ROWID") }
    + triggerStatements();
}

QString fillStatement()
{
    // grouped as the column compares (NOCASE), as the key does
    QStringList selects;
    for (const QString &c : columns())
        selects << QStringLiteral("SELECT '%1', F_ZXflag, %1, count(*) FROM ZuZav WHERE %1 IS NOT NULL "
                                  "GROUP BY F_ZXflag, %1")
                       .arg(c);
    // the counts anew over any the table holds
    return QStringLiteral("INSERT OR REPLACE INTO ZuZavValueCount (col, flag, val, n) ") + selects.join(QStringLiteral(" UNION ALL "));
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
    for (const QString &c : columns()) {
        insert += added(c);
        remove += removed(c);
        // only what changed: the editor writes every column on each save
        const QString changed = QStringLiteral(" AND (OLD.%1 IS NOT NEW.%1 OR OLD.F_ZXflag IS NOT NEW.F_ZXflag)").arg(c);
        update += removed(c, changed) + added(c, changed);
    }
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_valuecount_insert AFTER INSERT ON ZuZav BEGIN %1 END")
            .arg(insert),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_valuecount_delete AFTER DELETE ON ZuZav BEGIN %1 END")
            .arg(remove),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_valuecount_update AFTER UPDATE OF F_ZXflag, %1 ON ZuZav "
                       "BEGIN %2 END")
            .arg(columns().join(QStringLiteral(", ")), update),
    };
}

std::optional<QVariantList> matching(const QString &column, const QString &pattern, bool includeCancelled, int most)
{
    const QString c = canonical(column);
    if (c.isEmpty() || !available())
        return std::nullopt;
    QSqlQuery q;
    if (!Database::exec(q,
            QStringLiteral("select val from ZuZavValueCount where col = ?%1 and val like ? escape '\\' limit ?")
                .arg(flagTerm(includeCancelled)),
            QVariantList { c, pattern, most + 1 }))
        return std::nullopt;
    QVariantList values;
    QSet<QString> kept; // the same value under each flag, listed once
    int seen = 0;
    while (q.next()) {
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
    return { QStringLiteral("select coalesce(sum(n), 0) from ZuZavValueCount where col = ?%1 and val like ? escape '\\'")
                 .arg(flagTerm(includeCancelled)),
        { canonical(column), pattern } };
}

} // namespace ValueCounts
