/*
 * Reads and writes the community office's fields in SysInfo, and turns typed home page and mail
 * text into QUrls. load takes the first row by F_ID. save updates the row inside a Transaction and
 * inserts one when no row was changed. The url helpers work on text alone and are used when the
 * dialog opens an address.
 */
#include "maintenance/CommunityInfoStore.h"

#include "data/Database.h"
#include "data/DbError.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariantMap>

namespace {

// Logs the failed query and hands its error to the caller when one is asked for; it always returns
// false, so callers can return its result directly.
bool fail(QSqlQuery &q, QSqlError *error)
{
    DbError::log(q);
    if (error)
        *error = q.lastError();
    return false;
}

} // namespace

bool CommunityInfoStore::load(Info *info, QSqlError *error)
{
    QSqlQuery q(Database::db());
    if (!Database::exec(q,
            QStringLiteral("select F_Code,F_Name,F_Manager,F_Phone,F_HandPhone,F_Homepage,F_Email,F_Enroler,F_Mem "
                           "from SysInfo order by F_ID")))
        return fail(q, error);
    *info = Info();
    if (q.next()) {
        // The pointers follow the select's column order, so result column i fills fields[i].
        QString *fields[] = { &info->code, &info->name, &info->manager, &info->phone, &info->handPhone, &info->homepage,
            &info->email, &info->enroler, &info->mem };
        for (int i = 0; i < 9; ++i)
            *fields[i] = q.value(i).toString();
    }
    return true;
}

bool CommunityInfoStore::save(const Info &info, QSqlError *error)
{
    // Named placeholders let one map serve both the update and the fallback insert.
    const QVariantMap values {
        { QStringLiteral(":code"), info.code.trimmed() },
        { QStringLiteral(":name"), info.name.trimmed() },
        { QStringLiteral(":manager"), info.manager.trimmed() },
        { QStringLiteral(":phone"), info.phone.trimmed() },
        { QStringLiteral(":handPhone"), info.handPhone.trimmed() },
        { QStringLiteral(":homepage"), info.homepage.trimmed() },
        { QStringLiteral(":email"), info.email.trimmed() },
        { QStringLiteral(":enroler"), info.enroler.trimmed() },
        { QStringLiteral(":mem"), info.mem.trimmed() },
    };
    // The transaction starts before either statement runs, so the update and the insert are
    // committed together; an early return never reaches commit.
    Transaction t;
    QSqlQuery q(Database::db());
    // If the transaction could not start, its own error is reported and nothing is written.
    if (!t.ok()) {
        if (error)
            *error = t.fault().error;
        return false;
    }
    if (!Database::exec(q,
            QStringLiteral("update SysInfo set F_Code = :code,F_Name = :name,F_Manager = :manager,F_Phone = :phone,"
                           "F_HandPhone = :handPhone,F_HomePage = :homepage,F_Email = :email,"
                           "F_Enroler = :enroler,F_Mem = :mem"),
            values))
        return fail(q, error);
    // a file without the row would otherwise report a save that kept nothing
    if (q.numRowsAffected() == 0
        && !Database::exec(q,
            QStringLiteral("insert into SysInfo(F_Code,F_Name,F_Manager,F_Phone,F_HandPhone,F_Homepage,F_Email,"
                           "F_Enroler,F_Mem,F_BakPath,F_ZDhkcode) values(:code,:name,:manager,:phone,:handPhone,"
                           ":homepage,:email,:enroler,:mem,'',0)"),
            values))
        return fail(q, error);
    // A failed commit reports the commit's own error, and save returns false even though both
    // statements ran.
    if (const DbStatus committed = t.commit(); !committed) {
        if (error)
            *error = committed.fault().error;
        return false;
    }
    return true;
}

QUrl CommunityInfoStore::homepageUrl(const QString &text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    static const QRegularExpression withScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    // typed the Windows way, http:\\host
    static const QRegularExpression webScheme(
        QStringLiteral("^(https?):[\\\\/]*"), QRegularExpression::CaseInsensitiveOption);
    if (!withScheme.match(s).hasMatch()) {
        const QRegularExpressionMatch m = webScheme.match(s);
        if (m.hasMatch())
            s = m.captured(1).toLower() + QStringLiteral("://") + s.mid(m.capturedLength());
        else
            s.prepend(QStringLiteral("http://"));
    }
    // TolerantMode lets QUrl repair common mistakes in typed text, such as spaces, instead of
    // rejecting it.
    return QUrl(s, QUrl::TolerantMode);
}

bool CommunityInfoStore::isMailAddress(const QString &text)
{
    // Only letters, digits, dot, dash, underscore and @ are accepted, with at least one @ and
    // never two dots in a row.
    static const QRegularExpression allowed(QStringLiteral("^[-.0-9@A-Za-z_]+$"));
    if (!allowed.match(text).hasMatch() || !text.contains(QLatin1Char('@')) || text.contains(QStringLiteral("..")))
        return false;
    // The text is split at the first @, so any later @ ends up in the domain.
    const int at = text.indexOf(QLatin1Char('@'));
    const QString local = text.left(at);
    const QString domain = text.mid(at + 1);
    if (local.isEmpty() || domain.size() < 4)
        return false;
    const int dot = domain.indexOf(QLatin1Char('.'));
    return dot >= 0 && domain.size() - dot - 1 >= 3;
}

QUrl CommunityInfoStore::mailUrl(const QString &text)
{
    const QString address = text.trimmed();
    if (!isMailAddress(address))
        return {};
    // The address is appended unchanged, followed by an empty subject query.
    return QUrl(QStringLiteral("mailto:") + address + QStringLiteral("?subject"));
}
