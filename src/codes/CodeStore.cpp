/*
 * Holds the SQL for t_code: the fixed list of code types the manager shows, the query that fills
 * drop-downs, single-row add and remove, and apply. apply writes a batch of renames and inserts in
 * one transaction, after checking that each renamed row still matches what was read. Callers read
 * with rows, edit their own copies, and pass the edited rows together with the read copies back to
 * apply. nameLimit comes from the schema's text size of F_name and drives both tooLong and its
 * message.
 */
#include "codes/CodeStore.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/RowSnapshot.h"
#include "data/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

QString CodeType::tabName() const
{
    // For example, key minzu gives the tab name tminzu.
    return QLatin1Char('t') + key;
}

const QList<CodeType> &CodeStore::managedTypes()
{
    // Captions keep their padding: they line the tab labels up and are shown
    // as the grid's title.
    static const QList<CodeType> types {
        { QStringLiteral("hzguanxi"), QStringLiteral("与户主关系") },
        { QStringLiteral("hktype"), QStringLiteral(" 户口类别 ") },
        { QStringLiteral("xx"), QStringLiteral(" 血    型 ") },
        { QStringLiteral("jkmem"), QStringLiteral(" 健康状况 ") },
        { QStringLiteral("minzu"), QStringLiteral(" 民    族 ") },
        { QStringLiteral("whchengdu"), QStringLiteral(" 文化程度 ") },
        { QStringLiteral("hymem"), QStringLiteral(" 婚姻状况 ") },
        { QStringLiteral("bymem"), QStringLiteral(" 兵役状况 ") },
        { QStringLiteral("zjxinyang"), QStringLiteral(" 宗教信仰 ") },
        { QStringLiteral("zzmianmao"), QStringLiteral(" 政治面貌 ") },
        { QStringLiteral("work"), QStringLiteral(" 职    业 ") },
        { QStringLiteral("qrtype"), QStringLiteral(" 迁移类别 ") },
        { QStringLiteral("hjstatus"), QStringLiteral(" 户籍状况 ") },
        { QStringLiteral("jjstatus"), QStringLiteral(" 经济状况 ") },
        { QStringLiteral("zstype"), QStringLiteral(" 住所类型 ") },
        { QStringLiteral("dbreason"), QStringLiteral(" 低保原因 ") },
        { QStringLiteral("jystatus"), QStringLiteral(" 就业状况 ") },
        { QStringLiteral("yftype"), QStringLiteral(" 优抚类型 ") },
        { QStringLiteral("ldnengli"), QStringLiteral(" 劳动能力 ") },
        { QStringLiteral("shnengli"), QStringLiteral(" 生活能力 ") },
        { QStringLiteral("gystatus"), QStringLiteral(" 供养情况 ") },
        { QStringLiteral("jzmem"), QStringLiteral(" 居住情况 ") },
        { QStringLiteral("pomem"), QStringLiteral(" 配偶情况 ") },
        { QStringLiteral("mtmem"), QStringLiteral(" 目前情况 ") },
        { QStringLiteral("jjlaiyuan"), QStringLiteral(" 经济来源 ") },
        { QStringLiteral("tsmem"), QStringLiteral(" 特殊人员 ") },
        { QStringLiteral("cjstatus"), QStringLiteral(" 残疾人员 ") },
        { QStringLiteral("bgtype"), QStringLiteral(" 变更类型 ") },
        { QStringLiteral("empname"), QStringLiteral(" 经 手 人 ") },
        { QStringLiteral("awoketime"), QStringLiteral(" 提醒时间 ") },
        { QStringLiteral("txcaption"), QStringLiteral(" 提醒主题 ") },
        { QStringLiteral("hkxingzhi"), QStringLiteral(" 户口性质 ") },
        { QStringLiteral("JNtechang"), QStringLiteral(" 技能特长 ") },
        { QStringLiteral("WAZreason"), QStringLiteral("未安置原因") },
        { QStringLiteral("abSheet1"), QStringLiteral(" 特殊字符 ") },
    };
    return types;
}

QString CodeStore::itemsSql()
{
    // Each name once, spelt and placed as first stored: a plain DISTINCT comes
    // back in the file's order on SQLite but sorted on a server.
    return QStringLiteral("select c.F_name from t_code c where (c.F_name <> '') and c.F_type = ? and not exists "
                          "(select 1 from t_code d where d.F_type = c.F_type and d.F_name = c.F_name "
                          "and d.F_ID < c.F_ID) order by c.F_ID");
}

int CodeStore::nameLimit()
{
    return Schema::textSize(QStringLiteral("t_code"), QStringLiteral("F_name"));
}

bool CodeStore::tooLong(const QString &name)
{
    // The limit counts characters, and an emoji is one character but two UTF-16 units.
    const int limit = nameLimit();
    // A limit of 0 or less means no size is known, so no name is too long. With a limit of 10, an
    // emoji counts as one character, not two.
    return limit > 0 && name.toUcs4().size() > limit;
}

QString CodeStore::tooLongMessage()
{
    return QStringLiteral("名称不能超过%1个字符！").arg(nameLimit());
}

std::optional<QList<CodeRow>> CodeStore::rows(const QString &key)
{
    QSqlQuery q;
    // The nullopt tells a failed read apart from a type that has no rows.
    if (!Database::exec(q, QStringLiteral("select F_ID, F_name, F_type from t_code where F_type = ? order by F_ID"),
            QVariantList { key }))
        return std::nullopt;
    QList<CodeRow> out;
    while (q.next())
        out.append({ q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString() });
    return out;
}

qint64 CodeStore::add(const QString &key, const QString &name)
{
    QSqlQuery q;
    if (!Database::exec(
            q, QStringLiteral("insert into t_code(F_type, F_name) values(?, ?)"), QVariantList { key, name }))
        return 0;
    // The id 0 returned on failure matches CodeRow's 0 for a row not yet stored.
    return q.lastInsertId().toLongLong();
}

bool CodeStore::remove(qint64 id)
{
    QSqlQuery q;
    return Database::exec(q, QStringLiteral("delete from t_code where F_ID = ?"), QVariantList { id });
}

CodeStore::ApplyResult CodeStore::apply(const QString &key, QList<CodeRow> &inserted, const QList<CodeRow> &renamed,
    const QList<CodeRow> &asRead, QList<CodeConflict> *conflicts, QSqlError *error)
{
    // Every early return below comes before the commit.
    Transaction t;
    if (!t.ok())
        return ApplyResult::Failed;
    // inside the transaction: nobody can write between this look and the updates
    QList<CodeConflict> found;
    for (const CodeRow &r : asRead) {
        // The snapshot holds the name and type as they were read; compare checks them against the
        // row as it is now.
        const RowSnapshot read(QStringLiteral("t_code"), QStringLiteral("F_ID"), r.id,
            { { QStringLiteral("F_name"), r.name }, { QStringLiteral("F_type"), r.type } });
        RowSnapshot now;
        switch (read.compare(nullptr, &now)) {
        case RowSnapshot::Check::Unchanged:
            break;
        case RowSnapshot::Check::Failed:
            return ApplyResult::Failed;
        case RowSnapshot::Check::Missing:
            // A deleted row is flagged as missing and carries no current values.
            found.append({ r.id, r.name, true, {}, {} });
            break;
        case RowSnapshot::Check::Changed:
            // The row's current values are kept so the conflict can show what it was changed to.
            found.append({ r.id, r.name, false, now.value(QStringLiteral("F_name")).toString(),
                now.value(QStringLiteral("F_type")).toString() });
            break;
        }
    }
    // A single conflict stops the whole batch before any write; the list is handed out only when
    // the caller gave a pointer.
    if (!found.isEmpty()) {
        if (conflicts)
            *conflicts = found;
        return ApplyResult::Changed;
    }
    QSqlQuery q;
    // Logs the failing statement and copies its error for the caller.
    const auto statementFailed = [error](const QSqlQuery &failed) {
        DbError::log(failed);
        if (error)
            *error = failed.lastError();
        return ApplyResult::Failed;
    };
    for (const CodeRow &r : renamed) {
        // F_type is set to key as well, so the row is stored under the type being saved.
        if (!Database::exec(q, QStringLiteral("update t_code set F_name = ?, F_type = ? where F_ID = ?"),
                QVariantList { r.name, key, r.id }))
            return statementFailed(q);
    }
    QList<qint64> ids;
    for (const CodeRow &r : inserted) {
        if (!Database::exec(
                q, QStringLiteral("insert into t_code(F_type, F_name) values(?, ?)"), QVariantList { key, r.name }))
            return statementFailed(q);
        // The ids are collected in insert order, matching the rows in inserted.
        ids << q.lastInsertId().toLongLong();
    }
    if (!t.commit())
        return ApplyResult::Failed;
    // The ids are written back only after the commit succeeds; a failed apply leaves inserted as
    // the caller passed it, so a retry inserts the same rows.
    for (int i = 0; i < inserted.size(); ++i) {
        inserted[i].id = ids.at(i);
        inserted[i].type = key;
    }
    return ApplyResult::Applied;
}
