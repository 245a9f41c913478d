/*
 * Builds the SQL that empties each part of the register and runs the chosen parts in one
 * transaction. clear() walks Part in enum order. Residents go through clearResidents(), which
 * drops the triggers of the search tables, deletes the residents, then empties those tables and
 * recreates the triggers. Every other part is the single statement from statement(). A failure at
 * any step returns before the commit.
 */
#include "maintenance/DataClearStore.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/NamePairs.h"
#include "data/TextGrams.h"
#include "data/ValueCounts.h"

#include <QSqlQuery>

namespace {

// Every resident goes: the tables their triggers keep beside them (name pairs,
// trigrams, value counts) are emptied at once after, instead of row by row,
// which takes minutes at a million. The same transaction holds it all.
bool clearResidents(QSqlQuery &q, QSqlError *error)
{
    // All three lists stay empty when the engine has no search aids, and then only the delete of
    // the residents runs.
    QStringList drops, empties, triggers;
    // a register file that can be written holds them all: opening upgrades it
    if (Database::engineTraits().hasSearchAids()) {
        drops = NamePairs::dropTriggerStatements() + TextGrams::dropTriggerStatements()
            + ValueCounts::dropTriggerStatements();
        empties = { QStringLiteral("DELETE FROM ZuZavNamePair"),
            QStringLiteral("INSERT INTO ZuZavGrams (ZuZavGrams) VALUES ('delete-all')"),
            QStringLiteral("DELETE FROM ZuZavValueCount") };
        triggers = NamePairs::triggerStatements() + TextGrams::triggerStatements() + ValueCounts::triggerStatements();
    }
    // The triggers go before the delete, so deleting the residents fires no per-row upkeep.
    if (!Database::execSchema(drops, error))
        return false;
    if (!Database::exec(q, DataClearStore::statement(DataClearStore::Residents))) {
        DbError::log(q);
        if (error)
            *error = q.lastError();
        return false;
    }
    // The tables are emptied before their triggers are recreated, so the emptying fires none of
    // them.
    return Database::execSchema(empties + triggers, error);
}

} // namespace

QString DataClearStore::statement(Part part)
{
    switch (part) {
    case Residents:
        return QStringLiteral("delete from ZuZav");
    case ChangeRecords:
        return QStringLiteral("delete from T_BGrec");
    case AddressBook:
        // The address book and relief memberships are flags on the resident row, so clearing them
        // keeps the residents themselves.
        return QStringLiteral("update ZuZav set F_TXflag = false");
    case Relief:
        return QStringLiteral("update ZuZav set F_DBflag = false,F_SYflag = false,F_YFflag = false, "
                              "F_LLflag = false,F_LNflag = false,F_CJflag = false");
    case Codes:
        return QStringLiteral("delete from t_code ");
    // PartCount only counts the parts; it falls through to an empty statement.
    case PartCount:
        break;
    }
    return {};
}

bool DataClearStore::clear(const Selection &parts, QSqlError *error)
{
    Transaction t;
    QSqlQuery q(Database::db());
    if (!t.ok()) {
        if (error)
            *error = t.fault().error;
        return false;
    }
    // Parts run in enum order. With Residents and AddressBook both ticked, the residents are
    // deleted first and the AddressBook update then finds no rows.
    for (int p = 0; p < PartCount; ++p) {
        if (!parts[p])
            continue;
        if (p == Residents) {
            if (!clearResidents(q, error))
                return false;
            continue;
        }
        // Any failed statement returns before the commit, so nothing of the earlier parts is
        // committed.
        if (!Database::exec(q, statement(Part(p)))) {
            DbError::log(q);
            if (error)
                *error = q.lastError();
            return false;
        }
    }
    if (const DbStatus committed = t.commit(); !committed) {
        if (error)
            *error = committed.fault().error;
        return false;
    }
    return true;
}
