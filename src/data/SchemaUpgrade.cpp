#include "data/SchemaUpgrade.h"

#include "data/DbError.h"
#include "data/NameKey.h"
#include "data/Schema.h"
#include "data/ValueCounts.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

namespace SchemaUpgrade {

namespace {

bool execRaw(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// True when st adds a column the table already has (a file whose version was
// set back by hand, or made by a later program): the step is then done.
bool hasAddedColumn(sqlite3 *db, const QString &st)
{
    static const QRegularExpression add(QStringLiteral("^\\s*ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+COLUMN\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = add.match(st);
    if (!m.hasMatch())
        return false;
    sqlite3_stmt *q = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(m.captured(1)).toUtf8();
    bool has = false;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &q, nullptr) == SQLITE_OK)
        while (!has && sqlite3_step(q) == SQLITE_ROW)
            has = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 1)))
                      .compare(m.captured(2), Qt::CaseInsensitive)
                == 0;
    sqlite3_finalize(q);
    return has;
}

// What the clerk is told a statement of the upgrade does.
QString stepName(const QString &st)
{
    const QString s = st.simplified().toUpper();
    if (s.startsWith(QLatin1String("ANALYZE")))
        return QStringLiteral("统计索引数据");
    if (s.startsWith(QLatin1String("CREATE INDEX")) || s.startsWith(QLatin1String("CREATE UNIQUE INDEX")))
        return QStringLiteral("建立查询索引");
    if (s.startsWith(QLatin1String("ALTER TABLE")))
        return QStringLiteral("增加数据字段");
    if (s.startsWith(QLatin1String("UPDATE ZUZAV ")))
        return QStringLiteral("更新户口记录");
    if (s.startsWith(QLatin1String("UPDATE ")))
        return QStringLiteral("修正系统文字");
    if (s.startsWith(QLatin1String("INSERT")) && s.contains(QLatin1String("INTO ZUZAVVALUECOUNT")))
        return QStringLiteral("统计检索数据");
    if (s.contains(QLatin1String("INSERT")) && s.contains(QLatin1String("FROM ZUZAV ")))
        return QStringLiteral("建立姓名检索表");
    return QStringLiteral("建立检索表");
}

// The statements that take a file of version from to the current one. Every
// ANALYZE of the steps reads every index of the file: one after all of them
// gives the same statistics, and those of a single new index besides.
QStringList upgradePlan(int from)
{
    QStringList plan;
    QStringList single;
    bool analyze = false;
    for (const QString &st : Schema::upgradeStatements(from)) {
        const QString s = st.simplified();
        if (s.compare(QLatin1String("ANALYZE"), Qt::CaseInsensitive) == 0)
            analyze = true;
        else if (s.startsWith(QLatin1String("ANALYZE "), Qt::CaseInsensitive))
            single << st;
        else
            plan << st;
    }
    if (analyze)
        plan << QStringLiteral("ANALYZE");
    else
        plan << single;
    return plan;
}

} // namespace

Result upgradeFile(const QString &path, const Database::UpgradeProgress &tell)
{
    Result r;
    sqlite3 *db = nullptr;
    const auto failed = [&r, &db](const QString &what) {
        r.code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
        r.error = what + QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open");
        if (r.code == SQLITE_OK)
            r.code = SQLITE_ERROR;
        qCWarning(lcSql).noquote() << "upgrade failed:" << r.error;
    };
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        failed({});
        sqlite3_close(db);
        return r;
    }
    sqlite3_busy_timeout(db, 10000);
    // the upgrade that adds the name key fills it with this function, the one
    // that keeps the numbers' pairs counts them with the other
    NameKey::registerFunction(db);
    ValueCounts::registerFunctions(db);
    // A rollback journal keeps the file as it was until COMMIT, also when the
    // program or the machine stops midway. SQLite's sorter sorts runs of keys
    // as large as the cache and merges them: its small default cache and a
    // temporary store in files sort faster than a large cache or memory, whose
    // one long run misses the processor's cache (measured: a quarter more time
    // at a million residents). With such short runs a worker thread sorts one
    // while the table is read for the next: an index built in a quarter less
    // time at a million residents on two cores.
    execRaw(db,
        QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-2000; "
                       "PRAGMA temp_store=FILE; PRAGMA threads=2"));
    // the version is read under the write lock: two workstations starting on an
    // old file upgrade it once
    sqlite3_stmt *q = nullptr;
    int version = -1;
    if (!execRaw(db, QStringLiteral("BEGIN IMMEDIATE"))) {
        failed({});
    } else if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &q, nullptr) == SQLITE_OK
        && sqlite3_step(q) == SQLITE_ROW) {
        version = sqlite3_column_int(q, 0);
    } else {
        failed({});
    }
    sqlite3_finalize(q);
    if (version >= 0 && version < Schema::kVersion) {
        const QStringList plan = upgradePlan(version);
        bool ok = true;
        for (qsizetype i = 0; ok && i < plan.size(); ++i) {
            if (tell)
                tell(int(i), int(plan.size()), stepName(plan.at(i)));
            if (!hasAddedColumn(db, plan.at(i)) && !execRaw(db, plan.at(i))) {
                failed(QStringLiteral("%1：").arg(stepName(plan.at(i))));
                ok = false;
            }
        }
        if (ok && !execRaw(db, QStringLiteral("PRAGMA user_version=%1").arg(Schema::kVersion)))
            failed({});
        else if (ok && !execRaw(db, QStringLiteral("COMMIT")))
            failed({});
        else if (ok && tell)
            tell(int(plan.size()), int(plan.size()), {});
    }
    if (!sqlite3_get_autocommit(db))
        execRaw(db, QStringLiteral("ROLLBACK"));
    sqlite3_close(db);
    return r;
}

} // namespace SchemaUpgrade
