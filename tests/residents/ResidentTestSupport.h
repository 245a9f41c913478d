/*
 * Test cursor over every ZuZav row's F_ID, ordered by F_Code then F_ID. reload re-reads the list
 * and clamps the current row into range, or leaves it at -1 when the list is empty. reopenAt
 * reloads, points at the given id and records that id in reopenedAt so a test can check what was
 * reopened.
 */
#pragma once

#include "data/Database.h"
#include "residents/ResidentCursor.h"

#include <QSqlQuery>

// The resident list as the editor sees it: every person ordered by number.
class IdListCursor : public ResidentCursor
{
public:
    IdListCursor() { reload(); }
    void reload()
    {
        ids.clear();
        QSqlQuery q;
        Database::exec(q, QStringLiteral("select F_ID from ZuZav order by F_Code, F_ID"));
        while (q.next())
            ids << q.value(0).toLongLong();
        if (row >= ids.size())
            row = ids.size() - 1;
        if (row < 0 && !ids.isEmpty())
            row = 0;
    }
    int rowCount() const override { return ids.size(); }
    int currentRow() const override { return row; }
    void setCurrentRow(int r) override { row = r; }
    qint64 currentId() const override { return row >= 0 && row < ids.size() ? ids.at(row) : 0; }
    void reopenAt(qint64 id) override
    {
        reload();
        // indexOf yields -1 when the id is no longer listed, which leaves no current row, and
        // currentId then returns 0.
        row = ids.indexOf(id);
        reopenedAt = id;
    }
    void moveTo(qint64 id) { row = ids.indexOf(id); }

    QList<qint64> ids;
    int row = -1;
    qint64 reopenedAt = 0;
};
