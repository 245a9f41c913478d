#include "data/SchemaUpgrade.h"

#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/NameKey.h"
#include "data/Schema.h"
#include "data/ValueCounts.h"

#include <QFile>
#include <QStringList>
#include <optional>
#include <sqlite3.h>

namespace SchemaUpgrade {

namespace {

bool execRaw(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// True when the table already has the column (a file whose version was set
// back by hand, or made by a later program): the step adding it is then done.
bool hasColumn(sqlite3 *db, const QString &table, const QString &column)
{
    sqlite3_stmt *q = nullptr;
    bool has = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE", -1, &q, nullptr)
        == SQLITE_OK) {
        const QByteArray t = table.toUtf8();
        const QByteArray c = column.toUtf8();
        sqlite3_bind_text(q, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(q, 2, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        has = sqlite3_step(q) == SQLITE_ROW;
    }
    sqlite3_finalize(q);
    return has;
}

} // namespace

QList<Statement> plan(int from, EngineKind engine)
{
    using A = Schema::UpgradeStep::Action;
    const bool server = engine == EngineKind::Postgres;
    QList<Statement> out;
    QList<Statement> single;
    std::optional<Statement> whole;
    for (const Schema::UpgradeStep &step : Schema::upgradeSteps(from, engine)) {
        switch (step.action) {
        case A::Run:
            for (const QString &st : step.statements)
                out << Statement { step.label, server ? Dialect::jetToPostgres(st) : st };
            break;
        case A::AddColumn:
            if (const Schema::Table *t = Schema::table(step.table))
                if (const Schema::Column *c = Schema::column(step.table, step.column))
                    out << Statement { step.label,
                        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                            .arg(QLatin1String(t->name), Schema::columnDefinition(*t, *c, engine)),
                        step.table, step.column };
            break;
        case A::CreateIndexes:
            for (const QString &name : step.statements)
                if (const Schema::Index *ix = Schema::index(name))
                    out << Statement { step.label, Schema::createIndexStatement(*ix, engine, true) };
            break;
        case A::Analyze:
            // a server analyzes tables, each time a step asks
            if (server)
                out << Statement { step.label, QStringLiteral("ANALYZE") };
            else if (step.statements.isEmpty())
                whole = Statement { step.label, QStringLiteral("ANALYZE") };
            else
                for (const QString &name : step.statements)
                    single << Statement { step.label, QStringLiteral("ANALYZE ") + name };
            break;
        }
    }
    // Every ANALYZE of a file reads every index of it: one after all the steps
    // gives the same statistics, and those of a single new index besides.
    if (whole)
        out << *whole;
    else
        out << single;
    return out;
}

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
        const QList<Statement> steps = plan(version, EngineKind::Sqlite);
        bool ok = true;
        for (qsizetype i = 0; ok && i < steps.size(); ++i) {
            const Statement &st = steps.at(i);
            if (tell)
                tell(int(i), int(steps.size()), st.label);
            if (!(st.addsColumn() && hasColumn(db, st.table, st.column)) && !execRaw(db, st.sql)) {
                failed(QStringLiteral("%1：").arg(st.label));
                ok = false;
            }
        }
        if (ok && !execRaw(db, QStringLiteral("PRAGMA user_version=%1").arg(Schema::kVersion)))
            failed({});
        else if (ok && !execRaw(db, QStringLiteral("COMMIT")))
            failed({});
        else if (ok && tell)
            tell(int(steps.size()), int(steps.size()), {});
    }
    if (!sqlite3_get_autocommit(db))
        execRaw(db, QStringLiteral("ROLLBACK"));
    sqlite3_close(db);
    return r;
}

} // namespace SchemaUpgrade
