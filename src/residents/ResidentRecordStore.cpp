/*
 * Reads and writes people of the ZuZav register for the record editor. The edited column list
 * comes from the column catalogue once, and both the read and the write follow its order:
 * selectList and savedColumns share one layout, so load can take values by position. load keeps a
 * raw copy of the row as a RowSnapshot. save later compares that snapshot, inside a single
 * transaction, before writing anything. The duplicate lookups take an F_ID to leave out, so a
 * person being edited never counts as a clash with himself.
 */
#include "residents/ResidentRecordStore.h"

#include "data/ColumnCatalogue.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/DbError.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kTable = QStringLiteral("ZuZav");

// A column the catalogue does not know is handled as plain text.
Schema::Kind kindOf(const QString &column)
{
    const ColumnCatalogue::Column *c = ColumnCatalogue::residentColumn(column);
    return c ? c->kind : Schema::Kind::Text;
}

// Only text and date-text columns have a length limit; every other kind gives 0, which
// tooLongColumn reads as "no check".
int sizeOf(const QString &column)
{
    const ColumnCatalogue::Column *c = ColumnCatalogue::residentColumn(column);
    return c && (c->kind == Schema::Kind::Text || c->kind == Schema::Kind::DateText) ? c->size : 0;
}

// Converts an editor value to what the column holds: booleans become 1 or 0, and kinds with no
// case here are stored as trimmed text. For example, " 张三 " is stored as "张三".
QVariant valueToStore(const QString &column, const QVariant &v)
{
    switch (kindOf(column)) {
    case Schema::Kind::Bool:
        return v.toBool() ? 1 : 0;
    case Schema::Kind::Float:
        return v.toDouble();
    case Schema::Kind::Integer:
        return v.toLongLong();
    default:
        return v.toString().trimmed();
    }
}

// Column positions matter: 0 is F_ID, 1 is F_mainID, 2 to n+1 are columns(), n+2 is the image and
// n+3 is its path. With 30 edited columns, the image is at 32 and the path at 33.
QString selectList()
{
    return QStringLiteral("F_ID,F_mainID,") + ResidentRecordStore::columns().join(QLatin1Char(','))
        + QStringLiteral(",F_EmpImage,F_imagePath");
}

// The caller holds the transaction; these reads see what it will commit against.
qint64 other(const char *column, const QString &value, qint64 exceptId, bool *ok = nullptr)
{
    // Returns the first matching F_ID, or 0. When ok is given, it tells a failed read apart from
    // "nobody", since both return 0.
    QSqlQuery q;
    const bool done = Database::exec(q,
        QStringLiteral("select F_ID from ZuZav where %1 = ? and F_ID <> ? limit 1").arg(QLatin1String(column)),
        QVariantList { value, exceptId });
    if (ok)
        *ok = done;
    return done && q.next() ? q.value(0).toLongLong() : 0;
}

} // namespace

// Built on the first call and shared afterwards; its order fixes the positions load reads and the
// parameters save binds.
const QStringList &ResidentRecordStore::columns()
{
    static const QStringList list = ColumnCatalogue::residentColumnNames(ColumnCatalogue::Edited);
    return list;
}

// The same order as selectList without F_ID, so the insert lists columns and parameters in step
// with the read.
QStringList ResidentRecordStore::savedColumns()
{
    QStringList all = columns();
    all.prepend(QStringLiteral("F_mainID"));
    all << QStringLiteral("F_EmpImage") << QStringLiteral("F_imagePath");
    return all;
}

QString ResidentRecordStore::caption(const QString &column)
{
    return ColumnCatalogue::residentCaption(column);
}

// Returns false, leaving *out untouched, when the statement fails or no row has this F_ID.
// Booleans come from nonzero integers. Floats become doubles. Every other kind, integers included,
// becomes a string, with NULL as an empty string.
bool ResidentRecordStore::load(qint64 id, ResidentRecord *out)
{
    QSqlQuery q;
    if (!Database::exec(q, QStringLiteral("select ") + selectList() + QStringLiteral(" from ZuZav where F_ID = ?"),
            QVariantList { id })
        || !q.next())
        return false;
    ResidentRecord r;
    r.id = q.value(0).toLongLong();
    r.mainId = q.value(1).toLongLong();
    const QStringList &cols = columns();
    for (int i = 0; i < cols.size(); ++i) {
        const QVariant v = q.value(i + 2);
        switch (kindOf(cols.at(i))) {
        case Schema::Kind::Bool:
            r.values.insert(cols.at(i), v.toInt() != 0);
            break;
        case Schema::Kind::Float:
            r.values.insert(cols.at(i), v.toDouble());
            break;
        default:
            r.values.insert(cols.at(i), v.isNull() ? QString() : v.toString());
        }
    }
    r.photo = Photo::fromStored(q.value(cols.size() + 2).toByteArray(), q.value(cols.size() + 3).toString());
    // The snapshot keeps the unconverted database values, so save's comparison sees what the row
    // actually held, not the editor's converted forms.
    QVariantMap raw;
    raw.insert(QStringLiteral("F_mainID"), q.value(1));
    for (int i = 0; i < cols.size(); ++i)
        raw.insert(cols.at(i), q.value(i + 2));
    raw.insert(QStringLiteral("F_EmpImage"), q.value(cols.size() + 2));
    raw.insert(QStringLiteral("F_imagePath"), q.value(cols.size() + 3));
    r.read = RowSnapshot(kTable, QStringLiteral("F_ID"), r.id, raw);
    *out = r;
    return true;
}

// A failed read is passed on as the fault; otherwise the result is the highest serial plus one.
DbResult<qint64> ResidentRecordStore::nextMainId()
{
    const DbResult<int> highest = DataModule::QueryInteger(QStringLiteral("select max(F_mainID) from ZuZav"));
    if (!highest)
        return highest.fault();
    return qint64(highest.value()) + 1;
}

QString ResidentRecordStore::nextCode()
{
    return DataModule::NextCode(QStringLiteral("select max(F_code) from ZuZav "), 8);
}

qint64 ResidentRecordStore::otherWithCode(const QString &code, qint64 exceptId)
{
    return other("F_Code", code.trimmed(), exceptId);
}

qint64 ResidentRecordStore::otherWithName(const QString &name, qint64 exceptId)
{
    return other("F_Name", name.trimmed(), exceptId);
}

// A blank or all-space number returns an empty Holder (id 0) without a query, as does a failed
// read. Only rows with F_ZXflag false count, and the lowest F_ID is chosen.
ResidentRecordStore::Holder ResidentRecordStore::otherWithIdentity(const QString &number, qint64 exceptId)
{
    Holder h;
    QSqlQuery q;
    if (number.trimmed().isEmpty()
        || !Database::exec(q,
            QStringLiteral("select F_ID, F_Name, F_Code from ZuZav where F_SFZcode = ? and F_ID <> ? "
                           "and F_ZXflag = false order by F_ID limit 1"),
            QVariantList { number.trimmed(), exceptId })
        || !q.next())
        return h;
    h.id = q.value(0).toLongLong();
    h.name = q.value(1).toString();
    h.code = q.value(2).toString();
    return h;
}

// Checks columns in columns() order and reports the first that is too long; the photo's stored
// name is checked last, against F_imagePath.
QString ResidentRecordStore::tooLongColumn(const ResidentRecord &r)
{
    for (const QString &c : columns()) {
        const int size = sizeOf(c);
        if (size > 0 && r.text(c).trimmed().size() > size)
            return c;
    }
    if (r.photo.storedName().size() > sizeOf(QStringLiteral("F_imagePath")))
        return QStringLiteral("F_imagePath");
    return {};
}

QString ResidentRecordStore::tooLongMessage(const QString &column)
{
    return QStringLiteral("“%1”太长，最多 %2 个字。").arg(caption(column)).arg(sizeOf(column));
}

// The order is snapshot check, then number recheck, then serial, then write, then commit. Every
// early return leaves before t.commit(), with o.result still Failed unless set otherwise.
ResidentRecordStore::Outcome ResidentRecordStore::save(const ResidentRecord &r, bool autoNumber)
{
    Outcome o;
    const QString failed = QStringLiteral("保存失败，请检测数据库连接！");
    Transaction t;
    if (!t.ok()) {
        o.message = DbError::message(t.fault().error, failed);
        return o;
    }
    // inside the transaction: nobody can write between this look and the update
    if (r.id != 0 && r.read.isValid()) {
        switch (r.read.compare(&o.differences, &o.current)) {
        case RowSnapshot::Check::Unchanged:
            break;
        case RowSnapshot::Check::Changed:
            o.result = Result::Changed;
            o.message = QStringLiteral("这条户口记录在您打开之后已被别处修改。");
            return o;
        case RowSnapshot::Check::Missing:
            o.message = QStringLiteral("要修改的户口记录已不存在，可能已被删除！");
            return o;
        case RowSnapshot::Check::Failed:
            o.message = failed;
            return o;
        }
    }
    // An empty number skips the duplicate check and is written as empty.
    o.code = r.text(QStringLiteral("F_Code")).trimmed();
    // rechecked here: another workstation may have taken the number since the form asked
    if (!o.code.isEmpty()) {
        bool ok = false;
        const bool taken = other("F_Code", o.code, r.id, &ok) != 0;
        if (!ok) {
            o.message = failed;
            return o;
        }
        // A taken number is refused without autoNumber. With autoNumber it is replaced by
        // nextCode(), and a DataError from that becomes NoNextCode.
        if (taken && !autoNumber) {
            o.result = Result::CodeTaken;
            o.message = QStringLiteral("户口编号重复，请重新输入！");
            return o;
        }
        if (taken) {
            try {
                o.code = nextCode();
            } catch (const DataError &e) {
                o.result = Result::NoNextCode;
                o.message = QStringLiteral("无法生成下一个户口编号：%1").arg(QString::fromStdString(e.what()));
                return o;
            }
        }
    }

    o.mainId = r.mainId;
    // A new person's serial is computed inside the transaction; coalesce makes an empty table give
    // 1. An existing row with no serial gets its own F_ID: id 57 with mainId 0 writes 57.
    if (r.id == 0) {
        QSqlQuery q;
        const QString sql = QStringLiteral("select coalesce(max(F_mainID),0) + 1 from ZuZav");
        if (!Database::exec(q, sql) || !q.next()) {
            o.message = DbError::message(q.lastError(), failed);
            return o;
        }
        o.mainId = q.value(0).toLongLong();
    } else if (o.mainId < 1) {
        o.mainId = r.id;
    }

    // Untouched columns go back exactly as read; edited ones pass through valueToStore.
    QVariantMap p;
    for (const QString &c : columns())
        p.insert(c, r.asStored.contains(c) ? r.asStored.value(c) : valueToStore(c, r.values.value(c)));
    // The stored spelling of the number is kept when its trimmed form equals o.code. For example,
    // stored "00000012 " stays as it is when o.code is "00000012". A number that was edited or
    // replaced is written as o.code.
    const bool codeAsTyped = r.asStored.contains(QStringLiteral("F_Code"))
        && r.asStored.value(QStringLiteral("F_Code")).toString().trimmed() == o.code;
    if (!codeAsTyped)
        p.insert(QStringLiteral("F_Code"), o.code);
    p.insert(QStringLiteral("F_mainID"), o.mainId);
    // A missing photo binds a NULL typed as a byte array. The asStored loop below then restores
    // the image columns the user left alone.
    p.insert(QStringLiteral("F_EmpImage"),
        r.photo.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(r.photo.bytes()));
    p.insert(QStringLiteral("F_imagePath"), r.photo.storedName());
    for (const QString &c : { QStringLiteral("F_EmpImage"), QStringLiteral("F_imagePath") })
        if (r.asStored.contains(c))
            p.insert(c, r.asStored.value(c));

    const QStringList all = savedColumns();
    QString sql;
    // Parameters are named after savedColumns, so each saved column is bound from p; the update
    // also binds F_ID.
    if (r.id == 0) {
        QStringList params;
        for (const QString &c : all)
            params << QLatin1Char(':') + c;
        sql = QStringLiteral("insert into ZuZav(%1) values(%2)")
                  .arg(all.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
    } else {
        QStringList sets;
        for (const QString &c : all)
            sets << c + QStringLiteral(" = :") + c;
        sql = QStringLiteral("update ZuZav set %1 where F_ID = :F_ID").arg(sets.join(QLatin1Char(',')));
        p.insert(QStringLiteral("F_ID"), r.id);
    }
    QSqlQuery q;
    if (!Database::exec(q, sql, p)) {
        o.message = DbError::message(q.lastError(), failed);
        return o;
    }
    // An update that touched no row is reported as a deleted record and is not committed.
    if (r.id != 0 && q.numRowsAffected() == 0) {
        o.message = QStringLiteral("要修改的户口记录已不存在，可能已被删除！");
        return o;
    }
    // A new row's F_ID comes from the driver's lastInsertId.
    o.id = r.id == 0 ? q.lastInsertId().toLongLong() : r.id;
    if (const DbStatus committed = t.commit(); !committed) {
        o.message = DbError::message(committed.fault().error, failed);
        return o;
    }
    o.result = Result::Saved;
    return o;
}
