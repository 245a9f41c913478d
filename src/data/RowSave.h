#pragma once

#include "data/RowSnapshot.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// One record of a small editor written in its own transaction: an update of
// `id` when it is above 0 (refused when the row was changed elsewhere or is
// gone since `read`), else an insert.
struct RowWrite
{
    qint64 id = 0;
    RowSnapshot read;
    QString what; // the record as the operator knows it, e.g. "这条提醒记录"
    QString updateSql; // binds :ID besides params
    QString insertSql; // binds params and insertParams
    QVariantMap params;
    QVariantMap insertParams;
};

// What was found instead of the row as read.
struct RowWriteConflict
{
    QList<RowSnapshot::Difference> differences;
    RowSnapshot current;
};

// The row's id, or 0 with *error set (and *conflict when it was changed elsewhere).
qint64 writeRow(const RowWrite &w, QString *error, RowWriteConflict *conflict = nullptr);
