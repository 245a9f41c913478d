#pragma once

#include "data/EngineTraits.h"

#include <QList>
#include <QString>

// How a long list of one table reads its pages, chosen once its exact count is
// known.
//
// Dense (many rows match): walk the index of the order and stop after a page;
// a condition index that SQLite might prefer would make it sort every match
// first. Sparse (few match): find the row ids through the condition's own index
// (or a narrow covering one), then read and sort only those rows.
//
// Only plain statements are planned: "select … from <table> [alias] [where …]
// [order by …]" without joins, grouping, compounds or limits; for anything else
// parse() is false and the caller reads the statement as it is.
class ListPlan
{
public:
    struct Term
    {
        QString expr; // a column of the statement's result, with its collation if any
        bool descending = false;
    };

    bool parse(const QString &sql);
    QString table() const { return m_table; }
    // The statement's own order, each term a plain column name.
    const QList<Term> &order() const { return m_order; }

    // Its rows counted without building its columns; empty when a column is
    // more than a name (an aggregate would make the statement one row, a
    // parameter there would shift the condition's).
    QString countSql() const;
    // The statement without its order, reading the table through index.
    QString denseSql(const QString &index) const;
    // The statement without its order, reading only the rows its condition finds.
    // A server's planner chooses its indexes itself: there it is the statement as written.
    QString sparseSql(const EngineTraits &engine = EngineTraits::file()) const;

    // Dense pays about pageRows × tableRows / count index steps for a page, sparse
    // about two steps for each match, and finding the matches again: as long as
    // counting them took (countMs; long when the condition cannot seek). Dense
    // when that is cheaper.
    // rows the row model reads at a time, unless told otherwise
    static constexpr int kPageRows = 100;
    static bool preferDense(qint64 count, qint64 tableRows, int pageRows, double countMs = 0);

    // On a server, nulls placed as SQLite places them: first going up, last going down.
    static QString orderBy(const QList<Term> &terms, bool reversed, const EngineTraits &engine = EngineTraits::file());

private:
    QString m_select; // "select …" up to the table
    QString m_table;
    QString m_alias;
    QString m_where; // the condition, empty when none
    QList<Term> m_order;
};
