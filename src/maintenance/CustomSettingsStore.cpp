/*
 * Reads and writes the custom settings that the session carries in its custom-values slots, and
 * renumbers every resident. current() copies slots 1 to 11 into the captions and turns slot 12
 * into the money decimals. save() writes those same slots to the flagged KeyValue rows, and the
 * numbering flag to SysInfo, all in one transaction; it changes the session only after the commit,
 * so a failed save leaves the session as it was. renumberResidents() rewrites every F_code in one
 * transaction, dropping and rebuilding the value counts around it when the engine keeps them.
 */
#include "maintenance/CustomSettingsStore.h"

#include "auth/Session.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/ValueCounts.h"

#include <QSqlQuery>
#include <QVariantList>

namespace {

// Keys of the twelve flagged rows, by slot, for a database that lacks some.
const char *const kSlotKeys[] = { "ZF1", "ZF2", "ZF3", "ZF4", "ZF5", "SZ1", "SZ2", "SZ3", "RQ1", "RQ2", "RQ3", "XS" };
// Captions for rows inserted for missing slots, in the same slot order as kSlotKeys: index k-1
// serves slot k.
const char *const kSlotNames[] = { "字符项一", "字符项二", "字符项三", "字符项四", "字符项五", "数值项一", "数值项二",
    "数值项三", "日期项一", "日期项二", "日期项三", "金额小数位数" };

// Logs the failed query, hands its error to the caller when one is asked for, and returns false,
// so a caller can return fail(q, error) before its commit.
bool fail(QSqlQuery &q, QSqlError *error)
{
    DbError::log(q);
    if (error)
        *error = q.lastError();
    return false;
}

} // namespace

int CustomSettingsStore::decimalsOf(const QString &slot)
{
    bool ok = false;
    const int n = slot.trimmed().toInt(&ok);
    // Only a whole number from 0 to kMaxDecimals is taken after trimming: " 4 " gives 4, while
    // "9", "abc" or an empty slot give 2.
    return ok && n >= 0 && n <= kMaxDecimals ? n : 2;
}

CustomSettingsStore::Settings CustomSettingsStore::current(const Session &session)
{
    Settings s;
    // Slot 0 is not read: captions[0] comes from customValues[1], and so on up to captions[10]
    // from customValues[11].
    for (int i = 0; i < kCaptionCount; ++i)
        s.captions[i] = session.customValues[i + 1];
    s.decimals = decimalsOf(session.customValues[12]);
    s.autoNumbering = session.autoNumbering;
    return s;
}

bool CustomSettingsStore::save(const Settings &s, Session &session, QSqlError *error)
{
    Session::CustomValues values;
    for (int i = 0; i < kCaptionCount; ++i)
        values[i + 1] = s.captions[i];
    // Slot 12 holds the decimals as text, read back through decimalsOf().
    values[12] = QString::number(s.decimals);

    Transaction t;
    QSqlQuery q(Database::db());
    if (!t.ok()) {
        if (error)
            *error = t.fault().error;
        return false;
    }
    // No where clause, so every SysInfo row gets the flag.
    if (!Database::exec(q, QStringLiteral("update SysInfo set F_ZDhkcode = ?"), QVariantList { s.autoNumbering }))
        return fail(q, error);

    QList<qint64> ids;
    // Slots match flagged rows by position in F_ID order, not by KeyID: the flagged row with the
    // lowest id is slot 1, whatever its key.
    if (!Database::exec(q, QStringLiteral("select F_ID from KeyValue where F_flag = 1 order by F_ID")))
        return fail(q, error);
    while (q.next())
        ids << q.value(0).toLongLong();
    // rows past the twelfth have no slot and stay as they are
    for (int k = 1; k <= 12; ++k) {
        // With only 10 flagged rows, slots 1 to 10 update them and slots 11 and 12 insert new rows
        // keyed RQ3 and XS.
        const bool ok = k <= ids.size()
            ? Database::exec(q, QStringLiteral("update KeyValue set F_Value = ? where F_ID = ?"),
                QVariantList { values[k], ids.at(k - 1) })
            : Database::exec(q,
                QStringLiteral("insert into KeyValue(KeyID, F_name, F_Value, F_flag, F_from, F_to) "
                               "values(?, ?, ?, 1, 0, 0)"),
                QVariantList {
                    QString::fromLatin1(kSlotKeys[k - 1]), QString::fromUtf8(kSlotNames[k - 1]), values[k] });
        if (!ok)
            return fail(q, error);
    }
    if (const DbStatus committed = t.commit(); !committed) {
        if (error)
            *error = committed.fault().error;
        return false;
    }

    // Reached only after a successful commit, so the session never holds values the database
    // refused.
    session.setCustomValues(values);
    session.autoNumbering = s.autoNumbering;
    return true;
}

bool CustomSettingsStore::renumberResidents(QSqlError *error)
{
    Transaction t;
    QSqlQuery q(Database::db());
    if (!t.ok()) {
        if (error)
            *error = t.fault().error;
        return false;
    }
    // Every number changes: the value counts are made anew after it rather
    // than kept row by row by their triggers (ten times the work).
    const bool counted = Database::engineTraits().hasSearchAids() && ValueCounts::available();
    if (counted && !Database::execSchema(ValueCounts::dropTriggerStatements(), error))
        return false;
    // Eight zeros are put in front of the id and the last eight characters are kept: id 42 gives
    // 00000042, and id 123456789 gives 23456789.
    if (!Database::exec(q, QStringLiteral("update ZuZav set F_code = substr('00000000' || F_ID, -8)")))
        return fail(q, error);
    // Recounts on F_Code and then recreates the triggers, inside the same transaction; a failure
    // returns before the commit.
    if (counted
        && !Database::execSchema(
            ValueCounts::recountStatements(QStringLiteral("F_Code")) + ValueCounts::triggerStatements(), error))
        return false;
    if (const DbStatus committed = t.commit(); !committed) {
        if (error)
            *error = committed.fault().error;
        return false;
    }
    return true;
}
