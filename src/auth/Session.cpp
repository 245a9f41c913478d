/*
 * Builds the login session from the database: the auto-numbering flag from the first SysInfo row
 * and up to twelve custom values from KeyValue. setCustomValues is the one place that turns slot
 * values into amountFormat, so load and any later change of values both go through it.
 */
#include "auth/Session.h"

#include "auth/Permissions.h"
#include "data/DataModule.h"
#include "data/Database.h"

#include <QSqlQuery>

Session Session::load(const QString &operatorName)
{
    Session s;
    s.operatorName = operatorName.trimmed();

    QSqlQuery q;
    // Only the first SysInfo row by F_ID counts; if the query fails or returns no row,
    // autoNumbering stays false.
    if (Database::exec(q, QStringLiteral("select F_code,F_ZDhkcode from SysInfo order by F_ID")) && q.next())
        s.autoNumbering = q.value(1).toInt() != 0;

    CustomValues values;
    if (Database::exec(q, QStringLiteral("select F_Value from KeyValue where F_flag = 1 order by F_ID"))) {
        // Rows fill slots 1 to 12 in F_ID order; extra rows are ignored and unfilled slots stay
        // empty.
        for (int k = 1; k <= kCustomSlots && q.next(); ++k)
            values[k] = q.value(0).toString();
    }
    s.setCustomValues(values);
    return s;
}

void Session::setCustomValues(const CustomValues &values)
{
    customValues = values;
    // A missing or malformed decimals slot falls back to two places.
    bool ok = false;
    int decimals = customValues[kCustomSlots].trimmed().toInt(&ok);
    // For example, "3" gives three places, while "abc" or "11" gives two.
    if (!ok || decimals < 0 || decimals > 10)
        decimals = 2;
    amountFormat = DataModule::MoneyFormat(decimals, 3);
}

bool Session::isAdministrator() const
{
    return Permissions::isAdministrator(operatorName);
}
