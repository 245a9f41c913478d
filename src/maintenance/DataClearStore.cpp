#include "DataClearStore.h"

#include "data/Database.h"
#include "data/DbError.h"

#include <QSqlQuery>

QString DataClearStore::statement(Part part)
{
    switch (part) {
    case Residents:
        return QStringLiteral("delete from ZuZav");
    case ChangeRecords:
        return QStringLiteral("delete from T_BGrec");
    case AddressBook:
        return QStringLiteral("update ZuZav set F_TXflag = false");
    case Relief:
        return QStringLiteral("update ZuZav set F_DBflag = false,F_SYflag = false,F_YFflag = false, "
                              "F_LLflag = false,F_LNflag = false,F_CJflag = false");
    case Codes:
        return QStringLiteral("delete from t_code ");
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
    for (int p = 0; p < PartCount; ++p) {
        if (!parts[p])
            continue;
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
