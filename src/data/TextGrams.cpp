/*
 * Builds the SQL that keeps an FTS5 trigram index over ZuZav's free-text columns, and the search
 * condition that uses it. The table and its three triggers are built from the one column list in
 * the same order, so insert, delete and update give the index the same values it holds;
 * fillStatement() rebuilds it from ZuZav. containsCondition() probes the index with a bounded
 * count before handing the caller an IN subquery.
 */
#include "data/TextGrams.h"

#include "data/Database.h"

#include <QSqlQuery>
#include <algorithm>

namespace TextGrams {

namespace {

// E.g. "NEW" gives "NEW.F_SFZcode, NEW.F_ZYname, …", in the order of columns(), so the values line
// up with the insert's column list.
QString prefixed(const char *row)
{
    QStringList out;
    for (const QString &c : columns())
        out << QLatin1String(row) + QLatin1Char('.') + c;
    return out.join(QStringLiteral(", "));
}

QString insertRow()
{
    // The index's rowid is ZuZav's F_ID, as content_rowid declares.
    return QStringLiteral("INSERT INTO ZuZavGrams (rowid, %1) VALUES (NEW.F_ID, %2);")
        .arg(columns().join(QStringLiteral(", ")), prefixed("NEW"));
}

// An external-content index forgets a row only when told the values it indexed.
QString deleteRow()
{
    // The hidden column named as the table takes the 'delete' command; it must be given OLD's
    // values, or the index keeps entries for text no longer there.
    return QStringLiteral("INSERT INTO ZuZavGrams (ZuZavGrams, rowid, %1) VALUES ('delete', OLD.F_ID, %2);")
        .arg(columns().join(QStringLiteral(", ")), prefixed("OLD"));
}

} // namespace

const QStringList &columns()
{
    // The FTS table's columns and every trigger are built from this list in this order.
    static const QStringList all { QStringLiteral("F_SFZcode"), QStringLiteral("F_ZYname"), QStringLiteral("F_HZname"),
        QStringLiteral("F_QFwork"), QStringLiteral("F_CSaddress"), QStringLiteral("F_HJaddress"),
        QStringLiteral("F_JGaddress"), QStringLiteral("F_ZZaddress"), QStringLiteral("F_QTaddress"),
        QStringLiteral("F_workAddress"), QStringLiteral("F_memo1") };
    return all;
}

bool isIndexed(const QString &column)
{
    // Case-insensitive, as SQLite compares column names.
    return columns().contains(column, Qt::CaseInsensitive);
}

QStringList createStatements()
{
    // detail=full keeps positions: a phrase of trigrams must lie in a row as one
    // run, which finds a long fragment from its rarest runs in a few reads.
    return QStringList { QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS ZuZavGrams USING fts5(%1, "
                                        "content='ZuZav', content_rowid='F_ID', tokenize='trigram', "
                                        "detail=full, columnsize=0)")
                             .arg(columns().join(QStringLiteral(", "))) }
    + triggerStatements();
}

QString fillStatement()
{
    // 'rebuild' drops every entry and reads every row of the content table again.
    return QStringLiteral("INSERT INTO ZuZavGrams (ZuZavGrams) VALUES ('rebuild')");
}

QStringList dropTriggerStatements()
{
    return { QStringLiteral("DROP TRIGGER IF EXISTS zuzav_grams_insert"),
        QStringLiteral("DROP TRIGGER IF EXISTS zuzav_grams_delete"),
        QStringLiteral("DROP TRIGGER IF EXISTS zuzav_grams_update") };
}

QStringList triggerStatements()
{
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_grams_insert AFTER INSERT ON ZuZav BEGIN %1 END")
            .arg(insertRow()),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_grams_delete AFTER DELETE ON ZuZav BEGIN %1 END")
            .arg(deleteRow()),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS zuzav_grams_update AFTER UPDATE OF F_ID, %1 ON ZuZav "
                       "BEGIN %2 %3 END")
            .arg(columns().join(QStringLiteral(", ")), deleteRow(), insertRow()),
    };
}

QString containsCondition(const QString &column, const QString &value, const QString &idColumn, qint64 most,
    QVariantList &params, qint64 *rows)
{
    // Found case-insensitively to get the file's own spelling for the column filter.
    const auto it = std::find_if(columns().cbegin(), columns().cend(),
        [&](const QString &c) { return c.compare(column, Qt::CaseInsensitive) == 0; });
    // Characters are counted in UCS-4, so a character outside the BMP counts once; under three
    // characters a trigram index has nothing to match.
    if (it == columns().cend() || value.toUcs4().size() < 3)
        return {};
    // the value as one phrase of the query language, quotes doubled; bound, never in the statement
    const QString phrase
        = QStringLiteral("{%1} : \"%2\"").arg(*it, QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
    QSqlQuery q;
    // The count stops reading at most + 1 rows: with most 1000, finding 1001 means too many, and
    // the search gets no condition.
    if (!Database::exec(q,
            QStringLiteral("select count(*) from (select rowid from ZuZavGrams where ZuZavGrams match ? limit ?)"),
            QVariantList { phrase, most + 1 })
        || !q.next() || q.value(0).toLongLong() > most)
        return {};
    if (rows)
        *rows = q.value(0).toLongLong();
    // Only the phrase goes to params, for the condition's one placeholder; the count's bound
    // values stay here.
    params << phrase;
    return QStringLiteral("%1 in (select rowid from ZuZavGrams where ZuZavGrams match ?)").arg(idColumn);
}

} // namespace TextGrams
