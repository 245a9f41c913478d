/*
 * Builds the SQL and the rules of the address book kept on ZuZav rows: a resident is a member
 * while F_TXflag is true, and his contact data sits in the contact columns of that same row.
 * listStatement feeds the list's model. load fills an AddressEntry together with a RowSnapshot of
 * the contact columns and the flag. save checks lengths, compares that snapshot after opening a
 * transaction, then writes the contacts and sets the flag before committing. remove only clears
 * the flag, and the remaining helpers give widgets their message texts and URLs.
 */
#include "addressbook/AddressBookStore.h"

#include "data/DataModule.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Used for the snapshot and the schema sizes; the statements spell ZuZav out themselves.
const QString kTable = QStringLiteral("ZuZav");
const QString kFlag = QStringLiteral("F_TXflag");

} // namespace

// The list fills its combo in this order, so the combo index is the field index that listStatement
// takes.
const QList<QPair<QString, QString>> &AddressBookStore::filterFields()
{
    static const QList<QPair<QString, QString>> fields {
        { QStringLiteral("姓名"), QStringLiteral("F_name") },
        { QStringLiteral("楼(幢)号"), QStringLiteral("F_LDcode") },
        { QStringLiteral("户(室)号"), QStringLiteral("F_HScode") },
        { QStringLiteral("现住址"), QStringLiteral("F_ZZaddress") },
        { QStringLiteral("备注"), QStringLiteral("F_memo9") },
    };
    return fields;
}

// Only a column from filterFields enters the SQL text; the value is bound as a parameter after
// likeLiteral. Example: field 0 with " Li " adds "and F_name like ? escape '\'" with the parameter
// "%Li%". Any index outside 0–4, such as -1, adds no filter. The F_ID tie-break keeps residents
// with the same F_code in a fixed order.
ResidentStore::Statement AddressBookStore::listStatement(int field, const QString &value, bool includeCancelled)
{
    ResidentStore::Statement s;
    s.sql = QStringLiteral("select F_ID,F_code,F_name,F_LDcode,F_HScode,F_ZZaddress,F_TXhandphone,F_TXphone,"
                           "F_TXworkPhone,F_TXqq,F_TXfax,F_TXhomepage,F_TXemail,F_memo9,F_ZXflag,F_TXflag "
                           "from ZuZav where (F_TXflag=true) ");
    if (field >= 0 && field < filterFields().size()) {
        // an empty value still asks for a value in the column
        s.sql += QStringLiteral("and %1 like ? escape '\\' ").arg(filterFields().at(field).second);
        s.params << QStringLiteral("%") + ResidentStore::likeLiteral(value.trimmed()) + QStringLiteral("%");
    }
    if (!includeCancelled)
        s.sql += QStringLiteral("and F_ZXflag = false ");
    s.sql += QStringLiteral("order by F_code, F_ID");
    return s;
}

const QStringList &AddressBookStore::contactColumns()
{
    static const QStringList columns { QStringLiteral("F_TXhandphone"), QStringLiteral("F_TXphone"),
        QStringLiteral("F_TXworkPhone"), QStringLiteral("F_TXfax"), QStringLiteral("F_TXqq"),
        QStringLiteral("F_TXhomepage"), QStringLiteral("F_TXemail"), QStringLiteral("F_memo9") };
    return columns;
}

// The lookup is by lower case, so "F_TXqq" gives "QQ"; an unknown column is returned unchanged.
QString AddressBookStore::caption(const QString &column)
{
    static const QHash<QString, QString> captions {
        { QStringLiteral("f_txhandphone"), QStringLiteral("手机") },
        { QStringLiteral("f_txphone"), QStringLiteral("住宅电话") },
        { QStringLiteral("f_txworkphone"), QStringLiteral("办公电话") },
        { QStringLiteral("f_txfax"), QStringLiteral("传真") },
        { QStringLiteral("f_txqq"), QStringLiteral("QQ") },
        { QStringLiteral("f_txhomepage"), QStringLiteral("个人博客") },
        { QStringLiteral("f_txemail"), QStringLiteral("电子信箱") },
        { QStringLiteral("f_memo9"), QStringLiteral("备注") },
        { QStringLiteral("f_txflag"), QStringLiteral("通讯录成员") },
    };
    return captions.value(column.toLower(), column);
}

bool AddressBookStore::load(qint64 id, AddressEntry *out)
{
    // F_TXflag is appended after the eight contact columns, so result index 5 + i matches
    // snapshotColumns[i]. All nine values go into the snapshot, but only the first eight into
    // contacts.
    QStringList snapshotColumns = contactColumns();
    snapshotColumns << kFlag;
    QSqlQuery q;
    // A failed query or an unknown F_ID returns false before anything is written to out.
    if (!Database::exec(q,
            QStringLiteral("select F_ID,F_name,F_LDcode,F_HScode,F_ZZaddress,%1 from ZuZav where F_ID = ?")
                .arg(snapshotColumns.join(QLatin1Char(','))),
            QVariantList { id })
        || !q.next())
        return false;
    out->id = q.value(0).toLongLong();
    out->name = q.value(1).toString();
    out->building = q.value(2).toString();
    out->room = q.value(3).toString();
    out->address = q.value(4).toString();
    QVariantMap raw;
    out->contacts.clear();
    for (int i = 0; i < snapshotColumns.size(); ++i) {
        raw.insert(snapshotColumns.at(i), q.value(5 + i));
        if (i < contactColumns().size())
            out->contacts.insert(snapshotColumns.at(i), q.value(5 + i).toString());
    }
    out->read = RowSnapshot(kTable, QStringLiteral("F_ID"), out->id, raw);
    return true;
}

DbStatus AddressBookStore::remove(qint64 id)
{
    return DataModule::ExecSql(QStringLiteral("update ZuZav set F_TXflag = false where F_ID = ?"), QVariantList { id });
}

AddressBookStore::Outcome AddressBookStore::save(const AddressEntry &e)
{
    Outcome o;
    // An entry with no chosen resident (id -1) is refused before any database work.
    if (e.id <= 0) {
        o.result = Result::NoResident;
        o.message = notFoundMessage(e.name.trimmed(), e.building.trimmed(), e.room.trimmed());
        return o;
    }
    QVariantMap p;
    for (const QString &c : contactColumns()) {
        const QString v = e.contacts.value(c).trimmed();
        // A textSize of 0 or less places no limit on the column.
        const int size = Schema::textSize(kTable, c);
        if (size > 0 && v.size() > size) {
            o.result = Result::TooLong;
            o.column = c;
            o.message = QStringLiteral("“%1”太长，最多 %2 个字。").arg(caption(c)).arg(size);
            return o;
        }
        // Dropping the first two characters matches the placeholders: "F_TXqq" binds ":TXqq".
        p.insert(c.mid(2), v);
    }
    p.insert(QStringLiteral("iID"), e.id);

    Transaction t;
    bool ok = t.ok();
    // The snapshot is compared after the transaction has begun and before the update. A row
    // changed since load returns Changed together with its differences and current state.
    if (ok && e.read.isValid()) {
        switch (e.read.compare(&o.differences, &o.current)) {
        case RowSnapshot::Check::Unchanged:
            break;
        case RowSnapshot::Check::Changed:
            o.result = Result::Changed;
            o.message = QStringLiteral("这条通讯录记录在您打开之后已被别处修改。");
            return o;
        case RowSnapshot::Check::Missing:
            o.result = Result::NoResident;
            o.message = notFoundMessage(e.name.trimmed(), e.building.trimmed(), e.room.trimmed());
            return o;
        case RowSnapshot::Check::Failed:
            ok = false;
            break;
        }
    }
    QSqlQuery q;
    // The update runs only while ok holds, so a failed BEGIN or a failed comparison skips it.
    ok = ok
        && Database::exec(q,
            QStringLiteral("Update ZuZav Set F_TXhandphone = :TXhandphone,F_TXphone = :TXphone, "
                           "F_TXworkPhone = :TXworkPhone, F_TXfax = :TXfax,F_TXqq = :TXqq, "
                           "F_TXhomepage = :TXhomepage,F_TXemail = :TXemail,F_memo9 = :memo9, F_TXflag = true "
                           "Where F_ID = :iID"),
            p);
    // a refused BEGIN or COMMIT is told as what it was (a lock, a full disk)
    QSqlError failure = t.ok() ? q.lastError() : t.fault().error;
    // No affected row means no ZuZav row has this F_ID.
    if (ok && q.numRowsAffected() == 0) {
        o.result = Result::NoResident;
        o.message = notFoundMessage(e.name.trimmed(), e.building.trimmed(), e.room.trimmed());
        return o;
    }
    if (ok) {
        // A refused commit replaces the error to report with the commit's own.
        const DbStatus committed = t.commit();
        ok = committed.ok();
        failure = ok ? failure : committed.fault().error;
    }
    if (!ok) {
        o.result = Result::Failed;
        o.message = DbError::message(failure, QStringLiteral("保存失败，请检测数据库连接！"));
        return o;
    }
    o.result = Result::Saved;
    return o;
}

QString AddressBookStore::notFoundMessage(const QString &name, const QString &building, const QString &room)
{
    return QStringLiteral("当前户名为“%1”、楼(幢)号为“%2”、户(室)号为“%3”的居民记录不存在，请检查后再录入！")
        .arg(name, building, room);
}

QString AddressBookStore::deleteQuestion(const QString &name)
{
    return QStringLiteral("真的要删除当前户名为“%1”的通讯录记录吗？").arg(name);
}

QString AddressBookStore::countText(int rows)
{
    return QStringLiteral("记录数：%1").arg(rows);
}

// Any '@' counts, so "a@" passes.
bool AddressBookStore::isMailAddress(const QString &text)
{
    return text.trimmed().contains(QLatin1Char('@'));
}

QUrl AddressBookStore::mailUrl(const QString &address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address.trimmed());
    url.setQuery(QStringLiteral("subject"));
    return url;
}

QUrl AddressBookStore::homePageUrl(const QString &text)
{
    return QUrl::fromUserInput(text.trimmed());
}
