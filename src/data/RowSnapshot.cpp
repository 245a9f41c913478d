/*
 * Captures a row's values under its key and later re-reads the same columns to report the row as
 * unchanged, changed, missing or unreadable, with a list of the columns that differ. Equality is
 * loose: null and empty text match, numbers compare by value across types, and anything else
 * compares as bytes or as text. RowConflict turns the differences into short lines, using the
 * schema's column kinds, and asks the overwrite-or-reload question through DataHooks.
 */
#include "data/RowSnapshot.h"

#include "data/DataHooks.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Bool counts as a number, so a flag read as true equals a stored 1 (both become 1 through
// toLongLong).
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Zero is not empty, so a null and a stored 0 differ.
bool isEmpty(const QVariant &v)
{
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().isEmpty();
    return false;
}

} // namespace

RowSnapshot::RowSnapshot(const QString &table, const QString &keyColumn, const QVariant &key, const QVariantMap &values)
    : m_table(table)
    , m_keyColumn(keyColumn)
    , m_key(key)
{
    // QVariantMap iterates in key order, so the columns are kept sorted by name, not in the order
    // the caller built the map.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        m_columns << it.key();
        m_values << it.value();
    }
}

RowSnapshot RowSnapshot::read(
    const QString &table, const QString &keyColumn, const QVariant &key, const QStringList &columns, bool *failed)
{
    if (failed)
        *failed = false;
    QSqlQuery q;
    const QString sql
        = QStringLiteral("select %1 from %2 where %3 = ?").arg(columns.join(QLatin1Char(',')), table, keyColumn);
    if (!Database::exec(q, sql, QVariantList { key })) {
        DbError::log(sql, q.lastError());
        if (failed)
            *failed = true;
        return {};
    }
    // No matching row is not a failure: failed stays false, and the invalid snapshot tells the
    // caller the row is missing.
    if (!q.next())
        return {};
    RowSnapshot s;
    s.m_table = table;
    s.m_keyColumn = keyColumn;
    s.m_key = key;
    s.m_columns = columns;
    for (int i = 0; i < columns.size(); ++i)
        s.m_values << q.value(i);
    return s;
}

QVariant RowSnapshot::value(const QString &column) const
{
    // Matching ignores case; an unknown column gives a null QVariant.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return m_values.at(i);
    return {};
}

QVariantMap RowSnapshot::values() const
{
    QVariantMap m;
    for (int i = 0; i < m_columns.size(); ++i)
        m.insert(m_columns.at(i), m_values.at(i));
    return m;
}

RowSnapshot::Check RowSnapshot::compare(QList<Difference> *differences, RowSnapshot *now) const
{
    if (differences)
        differences->clear();
    bool failed = false;
    const RowSnapshot current = read(m_table, m_keyColumn, m_key, m_columns, &failed);
    // now is filled before the checks, so on Missing or Failed it holds an invalid snapshot.
    if (now)
        *now = current;
    if (failed)
        return Check::Failed;
    if (!current.isValid())
        return Check::Missing;
    bool changed = false;
    // current was read with this same column list, so index i names the same column in both
    // snapshots.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (sameValue(m_values.at(i), current.m_values.at(i)))
            continue;
        changed = true;
        if (differences)
            differences->append({ m_columns.at(i), m_values.at(i), current.m_values.at(i) });
    }
    return changed ? Check::Changed : Check::Unchanged;
}

bool RowSnapshot::sameValue(const QVariant &a, const QVariant &b)
{
    // Example: null and "" are equal; null and 0 are not, since 0 is not empty.
    if (isEmpty(a) || isEmpty(b))
        return isEmpty(a) && isEmpty(b);
    if (isNumber(a) && isNumber(b)) {
        // Example: int 3 and double 3.0 compare as doubles and match; longlong 5 and bool true
        // become 5 and 1 and differ.
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double || a.typeId() == QMetaType::Float
            || b.typeId() == QMetaType::Float)
            return a.toDouble() == b.toDouble();
        return a.toLongLong() == b.toLongLong();
    }
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    // SQLite hands back what was written: a number written as text stays text
    return a.toString() == b.toString();
}

namespace RowConflict {

QString displayText(const QString &table, const QString &column, const QVariant &value)
{
    const Schema::Column *c = Schema::column(table, column);
    // A column the schema does not know is shown as plain text.
    const Schema::Kind kind = c ? c->kind : Schema::Kind::Text;
    switch (kind) {
    case Schema::Kind::Bool:
        return value.toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否");
    case Schema::Kind::Binary:
        return isEmpty(value) ? QStringLiteral("（无）") : QStringLiteral("（图片）");
    case Schema::Kind::Float:
        // Example: 2.50 prints as "2.5", the shortest form that reads back as the same double.
        if (!isEmpty(value))
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    default:
        break;
    }
    // the null date, also where a text column holds the date (F_ZXdate)
    static const QRegularExpression datePattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    // Comparing the first ten characters as text orders yyyy-mm-dd values correctly; Memo is left
    // out, so free text that begins with a date shows as written.
    if (kind != Schema::Kind::Memo && datePattern.match(value.toString()).hasMatch()
        && value.toString().left(10) < QLatin1String("1901-08-14"))
        return QStringLiteral("（空）");
    if (isEmpty(value))
        return QStringLiteral("（空）");
    QString text = value.toString();
    if (kind == Schema::Kind::Date)
        text = text.left(10);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Newlines become spaces and anything past 40 characters is cut and ends in an ellipsis, so
    // one difference stays on one line.
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

QString describe(const QString &table, const QList<RowSnapshot::Difference> &differences,
    const std::function<QString(const QString &column)> &caption)
{
    // a message box cannot hold a whole row's worth of lines
    constexpr int kMostLines = 15;
    QStringList lines;
    // Example: 20 differences give 15 lines plus one saying 5 more remain; without a caption
    // function the bare column name is shown.
    for (const RowSnapshot::Difference &d : differences.mid(0, kMostLines))
        lines << QStringLiteral("%1：%2 → %3")
                     .arg(caption ? caption(d.column) : d.column, displayText(table, d.column, d.read),
                         displayText(table, d.column, d.stored));
    if (differences.size() > kMostLines)
        lines << QStringLiteral("……另有 %1 项").arg(differences.size() - kMostLines);
    return lines.join(QLatin1Char('\n'));
}

QString question(const QString &what, const QString &details)
{
    return QStringLiteral("%1在您打开之后已被别处修改并保存：\n%2\n\n"
                          "按“确定”用本窗口的内容覆盖保存；\n"
                          "按“取消”不保存，重新读取已保存的内容（您改过的项目保留），核对后再保存。")
        .arg(what, details);
}

Choice ask(const QString &what, const QString &details)
{
    // A yes from the hook means Overwrite, anything else Reload.
    return DataHooks::ask(question(what, details)) ? Choice::Overwrite : Choice::Reload;
}

QString missingMessage(const QString &what)
{
    return QStringLiteral("%1已不存在，可能已被别处删除！").arg(what);
}

} // namespace RowConflict
