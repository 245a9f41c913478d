#pragma once

#include "data/RowSave.h"

#include <QString>
#include <QVariant>

// One household change record of a person (table t_BGrec).
struct ChangeRecord
{
    qint64 id = 0; // 0 for a new record
    qint64 mainId = 0;
    QString date; // yyyy-MM-dd
    QString type;
    QString before;
    QString after;
    QString remark;
    QString handler;
    QString editDate; // yyyy-MM-dd hh:mm:ss, set once on insert
    RowSnapshot read; // the stored row as loaded; an edit is checked against it
};

// An edited change record that was changed elsewhere since it was read.
using ChangeConflict = RowWriteConflict;

class ChangeRecordStore
{
public:
    static bool load(qint64 id, ChangeRecord *out);
    // Inserts (id 0) or updates in one transaction; returns the row's key or 0.
    // error receives why a save failed. An update whose row changed since
    // record.read was taken writes nothing and fills conflict.
    static qint64 save(const ChangeRecord &record, QString *error = nullptr, ChangeConflict *conflict = nullptr);
    // Caption of a column for messages, such as "变更类型".
    static QString caption(const QString &column);
};
