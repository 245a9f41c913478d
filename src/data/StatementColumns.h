#pragma once

#include <QList>
#include <QSqlError>
#include <QString>
#include <QVariant>

// The columns a statement (program dialect) gives, learned without reading its
// rows, on either engine: a list needs them before the first page to know which
// columns a table holds, their kinds and where a sort key can come from.
namespace StatementColumns {

struct Column
{
    QString name; // as the statement spells it
    QString table; // the table a plain column comes from; empty for an expression
    QString origin; // that table's column; empty when it cannot be told
    QString declaredType; // as the table declares it, or the engine's type of the value
};

// On a register file, SQLite's own description of the prepared statement. On a
// server, the statement's result description (run for no rows, with params
// bound): the server names a column's table, and its origin is the table's
// column of the same name (one renamed with "as" has no origin there).
bool describe(const QString &sql, const QVariant &params, QList<Column> *columns, QSqlError *error);

} // namespace StatementColumns
