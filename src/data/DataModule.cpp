#include "DataModule.h"

#include "Database.h"
#include "DbError.h"
#include "support/LockWaitDialog.h"
#include "support/Messages.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QTime>
#include <QTreeWidget>
#include <algorithm>

namespace {

const QString kOpFailed = QStringLiteral("操作失败，请检查数据连接... ");

// Shows why a statement failed: a lock, a full disk, a read-only or damaged file
// get their own sentence, anything else the service's message.
void showFailure(const QSqlQuery &q, const QString &fallback)
{
    ShowMess(DbError::message(q.lastError(), fallback), MessError);
}

// A read that stops early (a damaged page, a failing share) reports it instead
// of passing off the rows read so far as the whole answer.
bool readFailed(const QSqlQuery &q)
{
    if (!q.lastError().isValid())
        return false;
    DbError::log(q);
    return true;
}

// First column of the first row; invalid when the statement fails.
bool firstValue(const QString &sql, const QVariant &params, QVariant *out)
{
    QSqlQuery q;
    if (!Database::exec(q, sql, params)) {
        showFailure(q, kOpFailed);
        return false;
    }
    *out = q.next() ? q.value(0) : QVariant();
    if (readFailed(q)) {
        showFailure(q, kOpFailed);
        *out = QVariant();
        return false;
    }
    return true;
}

} // namespace

bool DataModule::DeleteRecord(const QString &table, qint64 id)
{
    QSqlQuery q;
    // table names come from the program, never from the user
    if (!Database::exec(q, QStringLiteral("delete from %1 where F_ID = ?").arg(table), QVariantList { id })) {
        showFailure(q, QStringLiteral("删除操作失败，请检查数据连接... "));
        return false;
    }
    return true;
}

bool DataModule::ExecSql(const QString &sql, const QVariant &params)
{
    QSqlQuery q;
    if (!Database::exec(q, sql, params)) {
        showFailure(q, kOpFailed);
        return false;
    }
    return true;
}

QString DataModule::QueryText(const QString &sql, const QVariant &params)
{
    QVariant v;
    return firstValue(sql, params, &v) && !v.isNull() ? v.toString() : QString();
}

int DataModule::QueryInteger(const QString &sql, const QVariant &params)
{
    QVariant v;
    return firstValue(sql, params, &v) ? v.toInt() : 0;
}

bool DataModule::QueryBoolean(const QString &sql, const QVariant &params)
{
    QVariant v;
    if (!firstValue(sql, params, &v) || v.isNull())
        return false;
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("true") || v.toLongLong() != 0;
}

bool DataModule::OpenSql(const QString &sql, QSqlQuery &query, const QVariant &params)
{
    const QString failed = QStringLiteral("打开操作失败，请检查数据连接... ");
    if (!Database::prepare(query, sql, params)) {
        DbError::log(query.lastQuery().isEmpty() ? sql : query.lastQuery(), query.lastError());
        showFailure(query, failed);
        return false;
    }
    // Every row is read here, so that a page that cannot be read fails the
    // opening instead of ending the caller's list early.
    query.setForwardOnly(false);
    bool ok = query.exec();
    LockWait::finished();
    if (ok) {
        // the row cache stops at a failing row as if it were the last one
        query.last();
        ok = !readFailed(query);
    } else {
        DbError::log(query);
    }
    if (!ok) {
        showFailure(query, failed);
        return false;
    }
    query.seek(QSql::BeforeFirstRow);
    return true;
}

void DataModule::FillItems(const QString &sql, QComboBox *combo, const QVariant &params)
{
    QSqlQuery q;
    if (!Database::exec(q, sql, params)) {
        showFailure(q, kOpFailed);
        return;
    }
    QStringList items { QString() };
    while (q.next()) {
        const QString v = q.value(0).toString();
        if (!v.trimmed().isEmpty())
            items << v;
    }
    if (readFailed(q))
        showFailure(q, kOpFailed);
    combo->clear();
    combo->addItems(items);
}

void DataModule::SelectItemText(const QString &text, QComboBox *combo)
{
    const QString wanted = text.trimmed().toLower();
    int selected = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).trimmed().toLower() == wanted)
            selected = i;
    if (selected >= 0)
        combo->setCurrentIndex(selected);
    if (selected <= 0) {
        // a stored value missing from the list still shows
        combo->setEditable(true);
        combo->setCurrentIndex(selected);
        combo->setEditText(text);
    }
}

void DataModule::WriteLog(const QString &operatorName, const QString &operation)
{
    QSqlQuery q;
    Database::exec(q,
        QStringLiteral("insert into LogRec(F_EmpName,F_OperType,F_OperDate,F_OperTime) "
                       "values(:EmpName,:OperType,:OperDate,:OperTime)"),
        QVariantMap { { QStringLiteral("EmpName"), operatorName }, { QStringLiteral("OperType"), operation },
            { QStringLiteral("OperDate"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) },
            { QStringLiteral("OperTime"), QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) } });
}

QString DataModule::NextCodeAfter(const QString &highest, int width)
{
    QString head;
    QString tail;
    if (!highest.isEmpty()) {
        head = highest.size() > width ? highest.left(highest.size() - width) : QString();
        tail = highest.size() > width ? highest.right(width) : highest;
    } else {
        tail = QString(width, QLatin1Char('0'));
    }
    bool ok = false;
    const QString withOne = QLatin1Char('1') + tail;
    // the whole-number range of the original: a tail of 10 digits or more fails
    const qint64 n = withOne.toLongLong(&ok);
    if (!ok || withOne.size() > 10 || tail.isEmpty() || !std::all_of(tail.cbegin(), tail.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        throw DataError(QStringLiteral("“%1”不是有效的编号").arg(highest).toStdString());
    return head + QString::number(n + 1).mid(1);
}

QString DataModule::NextCode(const QString &sql, int width, const QVariant &params)
{
    QSqlQuery q;
    if (!Database::exec(q, sql, params))
        throw DataError(q.lastError().text().toStdString());
    const QString highest = q.next() && !q.value(0).isNull() ? q.value(0).toString() : QString();
    if (readFailed(q))
        throw DataError(DbError::message(q.lastError(), q.lastError().text()).toStdString());
    return NextCodeAfter(highest, width);
}

void DataModule::FillTypeTree(QTreeWidget *tree)
{
    QSqlQuery q;
    if (!Database::exec(q, QStringLiteral("select F_name from T_code where F_type = 'hktype' order by F_ID")))
        throw DataError(q.lastError().text().toStdString());
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    if (readFailed(q))
        throw DataError(DbError::message(q.lastError(), q.lastError().text()).toStdString());
    if (names.isEmpty())
        return;
    tree->clear();
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList { QStringLiteral("全部") }));
    for (const QString &n : names)
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList { n }));
}

QString DataModule::MoneyFormat(int decimals, int kind)
{
    if (kind == 1)
        return QStringLiteral("0.") + QString(qMax(0, decimals), QLatin1Char('#'));
    if (kind == 2 || kind == 3) {
        QString tail;
        for (int i = 0; i < decimals; ++i)
            tail += i < 2 ? QLatin1Char('0') : QLatin1Char('#');
        return QStringLiteral("￥,0.") + tail;
    }
    return {};
}

bool DataModule::HasPermission(const QString &operatorName, const QString &code)
{
    return QueryInteger(
               QStringLiteral("Select o.F_ID from OperLimit as O left join Limits as l On O.F_lmtName = L.F_name "
                              "Where (O.F_OperName = ?) And (l.F_code = ?)"),
               QVariantList { operatorName, code })
        > 0;
}

QString DataModule::backupFileName(const QDate &day)
{
    return QStringLiteral("dp") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".back");
}

void DataModule::AutoBackup()
{
    const QString folder = QueryText(QStringLiteral("select f_BakPath from sysInfo"));
    if (!QFileInfo(folder.trimmed()).isDir()) {
        if (ShowMess(QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"), MessQuestion)
            != MessOk)
            return;
        if (folder.trimmed().isEmpty() || !QDir().mkpath(folder)) {
            ShowMess(QStringLiteral("目录") + folder + QStringLiteral(" 创建失败,请检测路径是否合法!"), MessError);
            return;
        }
    }
    const QString target = QDir(folder).filePath(backupFileName(QDate::currentDate()));
    if (QFileInfo::exists(target))
        return;
    QString why;
    if (!Database::backupTo(target, &why))
        ShowMess(QStringLiteral("数据备份失败！\r") + why, MessError);
}
