#pragma once

#include "data/ListPlan.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class RowReader;

// Rows of one SQL statement, one column per column of the statement.
//
// The row count comes from "select count(*)", so it is exact before any row is
// read, and decides how rows are read (data/ListPlan.h); pages in the second
// half of a long list are read from its end. A statement with at most
// fullLoadLimit() rows is read whole and sorted in memory; a larger one is read
// in pages as rows are asked for, and sorted by a new query with ORDER BY on
// validated column names. Text sorts in Chinese (pinyin) order in memory; in
// SQL, names through their kept key (data/NameKey.h), other text by the pinyin
// collation unless an index serves its own order. Blob columns are read only
// when value() asks for them.
class SqlRowModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class FieldKind { Text, Number, Integer, Bool, Date, Blob };
    struct SortKey
    {
        QString field;
        bool descending = false;
        bool operator==(const SortKey &) const = default;
    };

    explicit SqlRowModel(QObject *parent = nullptr);
    ~SqlRowModel() override;

    // Opens the statement (program dialect) with bound params. The sort stays,
    // less the keys whose fields the new statement lacks: a list rebuilt with
    // other filters keeps the order the user chose.
    // A statement that cannot be opened leaves the model closed and empty; one
    // whose rows cannot all be read (a damaged file) keeps the rows read before
    // the failure and returns false. Either is logged and reported through
    // readFailed(); the screen showing the rows tells the user.
    bool setQuery(const QString &sql, const QVariant &params = {});
    // The same, counted by countSql (one row, one value) instead of count(*) of
    // the statement: a cheaper way to the same number the caller knows of.
    bool setQuery(const QString &sql, const QVariant &params, const QString &countSql, const QVariantList &countParams);
    // Runs the same statement again with the same sort.
    bool refresh();
    void close();
    bool isOpen() const { return m_open; }
    QString sql() const { return m_sql; }

    void setFullLoadLimit(int rows) { m_fullLoadLimit = rows; }
    // A statement that seldom finds more than the full load: its rows are read
    // at once, up to one more than that, and counted as they come instead of
    // by a count first (a resident's change records, reminders). Planned: read
    // as a list of a large table with few matches is (a search that an index
    // of row ids narrows), not as written.
    enum class FewRows { AsWritten, Planned };
    void setFewRowsExpected(bool few, FewRows how = FewRows::AsWritten)
    {
        m_fewRows = few;
        m_fewRowsPlanned = how == FewRows::Planned;
    }
    int fullLoadLimit() const { return m_fullLoadLimit; }
    void setPageSize(int rows) { m_pageSize = qMax(1, rows); }
    // True when every row is held in memory (sorting needs no query).
    bool allLoaded() const { return m_full; }
    // How the rows are read, in a few words (for the benchmarks and the log).
    QString readingPlan() const;

    // A field whose value is computed from the row position (e.g. a row number).
    void setCalculatedField(const QString &name, std::function<QVariant(int row)> value);

    QStringList fieldNames() const;
    int fieldIndex(const QString &name) const; // case-insensitive, -1 when absent
    FieldKind fieldKind(int field) const;
    QString originTable(int field) const;

    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &field) const;
    // First row at or after `from` whose field equals value (text compared
    // without regard to case); -1 when none.
    int find(const QString &field, const QVariant &value, int from = 0) const;
    double sum(const QString &field) const;

    // Keys whose field is not a column of the statement are dropped. An empty
    // list restores the statement's own order. False when the query fails.
    bool setSort(const QList<SortKey> &keys);
    QList<SortKey> sort() const { return m_sort; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void sortChanged();
    // The message for the user (DbError::message) after a failed open or read;
    // a DataGrid shows it, a screen reading the model without one connects it.
    void readFailed(const QString &message);

private:
    QString countStatement() const;
    struct Field
    {
        QString name;
        FieldKind kind = FieldKind::Text;
        QString table;
        QString origin; // the column of table it comes from
        int loadedAt = -1; // position in a fetched row, -1 for blobs and calculated fields
        std::function<QVariant(int)> calc;
        QString keyColumn; // the column holding this one's pinyin sort key
    };
    using Row = QList<QVariant>;

    bool open();
    void clearState();
    void report(const QString &message);
    bool describe(QSqlError *error);
    QString selectList() const;
    void useSortKeys();
    QString source() const;
    QString orderClause() const;
    void choosePlan();
    QString pagedSql(const QString &columns, qint64 offset, qint64 limit, bool reversed = false) const;
    bool readReversed(qint64 start, int want, QList<Row> *rows, QSqlError *failed) const;
    QSqlError loadAll();
    // Reads the statement as written, up to limit rows; false when it holds more.
    bool loadFew(int limit, QSqlError *failed);
    void keepSortKeys();
    const Row *row(int r) const;
    void fetchPage(int page) const;
    void dropCursor() const;
    int loadedCount() const;
    void sortInMemory();
    void indexFields();

    QString m_sql;
    QVariant m_params;
    QString m_countSql; // empty: count(*) of m_sql
    QVariantList m_countParams;
    QList<Field> m_fields;
    // field by name as given and lowercased (the first of equal names); every
    // painted cell looks its field up by name
    QHash<QString, int> m_fieldByName;
    QHash<QString, std::function<QVariant(int)>> m_calculated;
    QList<SortKey> m_sort;
    // the statement with the sort keys of sorted names, and their names by field
    QString m_keyedSql;
    QHash<QString, QString> m_keyAliases;
    QSet<QString> m_pinyinFields; // sorted in SQL by the pinyin collation
    // the statement as its plan reads it, and the order of its rows; empty when
    // the statement is read as it is
    QString m_planSql;
    QList<ListPlan::Term> m_planOrder;
    bool m_open = false;
    int m_count = 0;
    double m_countMs = 0; // how long counting took: finding the rows again costs as much
    int m_fullLoadLimit = 200;
    bool m_fewRows = false;
    bool m_fewRowsPlanned = false;
    int m_pageSize = ListPlan::kPageRows;
    int m_maxPages = 64;

    bool m_full = false;
    mutable QList<Row> m_rows; // whole result in full mode, in the statement's order
    QList<int> m_order; // display row -> index in m_rows
    mutable QHash<int, QList<Row>> m_pages;
    mutable QList<int> m_pageAge; // least recently used first
    // A cursor left open after the last page read, so scrolling on reads on.
    mutable std::unique_ptr<RowReader> m_cursor;
    mutable qint64 m_cursorRow = -1;
    mutable qint64 m_cursorEnd = 0; // the row its limit ends before
    bool m_sortedPages = false; // the plan sorts the matches for each read
    mutable QHash<QString, double> m_sums;
    mutable bool m_readFailed = false; // reported once for each opening
    int m_generation = 0; // counts openings, so a late report knows it is stale
};
