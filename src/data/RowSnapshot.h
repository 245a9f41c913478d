#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

// One stored row as an editor read it. An editor that writes the whole row
// back compares this with the row as it stands inside the saving transaction,
// so that what another workstation (or another window) saved meanwhile is
// never overwritten unseen.
//
// How an editor uses it: read() the columns it writes when it loads the row;
// in the save, inside its Transaction, compare(); on Changed write nothing and
// hand the differences to RowConflict::ask(). Overwrite: save again against
// the row as it stands now (compare()'s now). Reload: read the row again and
// put back on top what the user changed himself.
class RowSnapshot
{
public:
    struct Difference
    {
        QString column;
        QVariant read; // as the editor read it
        QVariant stored; // as it stands now
    };
    enum class Check { Unchanged, Changed, Missing, Failed };

    RowSnapshot() = default;
    // Values the caller read by other means; columns are the map's keys.
    RowSnapshot(const QString &table, const QString &keyColumn, const QVariant &key, const QVariantMap &values);

    // Reads the columns of the row whose keyColumn is key on the shared connection.
    // Invalid when there is no such row or the read failed (failed tells which).
    static RowSnapshot read(const QString &table, const QString &keyColumn, const QVariant &key,
        const QStringList &columns, bool *failed = nullptr);

    bool isValid() const { return !m_table.isEmpty(); }
    QString table() const { return m_table; }
    QVariant key() const { return m_key; }
    QStringList columns() const { return m_columns; }
    QVariant value(const QString &column) const;
    QVariantMap values() const;

    // Reads the row again and lists the columns that differ from what was read.
    // Run it inside the saving transaction, so nothing can slip in between.
    // now receives the row as it stands (to overwrite against, or to reload).
    Check compare(QList<Difference> *differences = nullptr, RowSnapshot *now = nullptr) const;

    // Equal as the file keeps them: numbers by value, null and empty text alike.
    static bool sameValue(const QVariant &a, const QVariant &b);

private:
    QString m_table;
    QString m_keyColumn;
    QVariant m_key;
    QStringList m_columns;
    QVariantList m_values;
};

// What an editor tells the user when the row it is saving was changed since it read it.
namespace RowConflict {

// A value as the user knows it: "（空）" for nothing, 是/否 for flags, the null date blank.
QString displayText(const QString &table, const QString &column, const QVariant &value);

// One line per difference: "caption：stored value → new value".
QString describe(const QString &table, const QList<RowSnapshot::Difference> &differences,
    const std::function<QString(const QString &column)> &caption);

enum class Choice { Overwrite, Reload };
// Asks the clerk (DataHooks::ask): yes overwrites with the form's content, no reloads
// the stored row (the editor keeps what the user changed himself).
Choice ask(const QString &what, const QString &details);

// The message of ask(), for tests and for editors that word it themselves.
QString question(const QString &what, const QString &details);

// For a row that another workstation deleted meanwhile.
QString missingMessage(const QString &what);

} // namespace RowConflict
