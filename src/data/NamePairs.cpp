/*
 * Produces the SQL that builds and uses the pair index ZuZavNamePair. ZuZavNamePos holds positions
 * 1 to kMaxLength - 1, and joining it to a name on k < length() yields substr(name, k, 2) for each
 * pair of adjacent characters. Stored triggers add the pairs of NEW on insert, remove the pairs of
 * OLD on delete, and on a rename or id change remove the old pairs before adding the new ones. A
 * search intersects the id sets of at most three distinct pairs of the value, and candidates()
 * counts that set up to a cap so the caller can judge how narrow it is.
 */
#include "data/NamePairs.h"

#include "data/Database.h"

#include <QSqlQuery>
#include <QVariantList>

namespace NamePairs {

namespace {

// The pairs of a name, as substr() counts characters (code points).
QString pairsOf(const char *name)
{
    // The last position taken is length - 1, so "欧阳明" gives k = 1 and 2, and a one-character name
    // gives no pairs.
    return QStringLiteral("SELECT substr(%1.F_Name, k, 2) FROM ZuZavNamePos WHERE k < length(%1.F_Name)")
        .arg(QLatin1String(name));
}

QString insertPairs()
{
    // OR IGNORE absorbs a pair that occurs twice in one name, such as "abab" (which has "ab" at k
    // = 1 and 3), and pairs that differ only in letter case, because the key (pair, id) compares
    // with NOCASE.
    return QStringLiteral("INSERT OR IGNORE INTO ZuZavNamePair (pair, id) SELECT substr(NEW.F_Name, k, 2), NEW.F_ID "
                          "FROM ZuZavNamePos WHERE k < length(NEW.F_Name);");
}

QString deletePairs()
{
    // Only the rows of OLD.F_ID whose pair occurs in the old name are removed.
    return QStringLiteral("DELETE FROM ZuZavNamePair WHERE id = OLD.F_ID AND pair IN (%1);").arg(pairsOf("OLD"));
}

} // namespace

QStringList createStatements()
{
    return QStringList {
        // NOCASE as every text of the file: a pair matches as LIKE compares letters
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZuZavNamePair (pair TEXT COLLATE NOCASE NOT NULL, "
                       "id INTEGER NOT NULL, PRIMARY KEY (pair, id)) WITHOUT ROWID"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ZuZavNamePos (k INTEGER PRIMARY KEY)"),
        QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
                       "INSERT OR IGNORE INTO ZuZavNamePos (k) SELECT k FROM n")
            .arg(kMaxLength - 1),
    }
    + triggerStatements();
}

QString fillStatement()
{
    // Every name is joined with every position below its length, which is the same set the insert
    // trigger produces row by row.
    return QStringLiteral("INSERT OR IGNORE INTO ZuZavNamePair (pair, id) SELECT substr(z.F_Name, p.k, 2), z.F_ID "
                          "FROM ZuZav z JOIN ZuZavNamePos p ON p.k < length(z.F_Name)");
}

QStringList dropTriggerStatements()
{
    return { QStringLiteral("DROP TRIGGER IF EXISTS zuzav_namepair_insert"),
        QStringLiteral("DROP TRIGGER IF EXISTS zuzav_namepair_delete"),
        QStringLiteral("DROP TRIGGER IF EXISTS zuzav_namepair_rename") };
}

QStringList triggerStatements()
{
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_namepair_insert AFTER INSERT ON ZuZav BEGIN %1 END")
            .arg(insertPairs()),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_namepair_delete AFTER DELETE ON ZuZav BEGIN %1 END")
            .arg(deletePairs()),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_namepair_rename AFTER UPDATE OF F_Name, F_ID ON ZuZav "
                       "BEGIN %1 %2 END")
            .arg(deletePairs(), insertPairs()),
    };
}

namespace {

// The rows holding value's first few pairs, the pairs appended to params.
QString idSelect(const QString &value, QVariantList &params)
{
    // Characters are counted as code points, as substr() counts them, so a character outside the
    // BMP is one character here too.
    const QList<uint> chars = value.toUcs4();
    if (chars.size() < 2 || chars.size() > kMaxLength)
        return {};
    // A few pairs narrow enough; each one's rows are read, so not every pair.
    QStringList pairs;
    // Collects at most three pairs, skipping repeats without regard to case. "abAb" gives "ab" and
    // "bA"; the third pair "Ab" matches the first and is dropped.
    for (qsizetype i = 0; i + 1 < chars.size() && pairs.size() < 3; ++i) {
        const char32_t two[2] = { chars.at(i), chars.at(i + 1) };
        const QString pair = QString::fromUcs4(two, 2);
        if (!pairs.contains(pair, Qt::CaseInsensitive))
            pairs << pair;
    }
    QStringList selects;
    for (const QString &p : std::as_const(pairs)) {
        selects << QStringLiteral("select id from ZuZavNamePair where pair = ?");
        params << p;
    }
    // Each pair reads its own rows from the primary key and INTERSECT keeps the ids found under
    // all of them; the parameters are appended in the same order as the placeholders.
    return selects.join(QStringLiteral(" intersect "));
}

} // namespace

QString containsCondition(const QString &value, const QString &idColumn, QVariantList &params)
{
    const QString ids = idSelect(value, params);
    // Only an empty id query leaves params untouched, so an empty condition never carries stray
    // bound values.
    return ids.isEmpty() ? QString() : QStringLiteral("%1 in (%2)").arg(idColumn, ids);
}

qint64 candidates(const QString &value, qint64 most)
{
    QVariantList params;
    const QString ids = idSelect(value, params);
    QSqlQuery q;
    if (ids.isEmpty()
        || !Database::exec(q, QStringLiteral("select count(*) from (%1 limit ?)").arg(ids), params << most + 1)
        || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace NamePairs
