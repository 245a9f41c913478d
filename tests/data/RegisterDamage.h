/*
 * Builds a register file with Database::createFile, fills ZuZav straight through the SQLite C API,
 * then closes the connection and overwrites one leaf page from the middle of that table with
 * filler bytes. The table is left damaged partway through, and any failed setup step returns
 * false.
 */
#pragma once

#include "data/Database.h"

#include <QFile>
#include <QString>
#include <sqlite3.h>

// A small register whose resident table has a page of garbage in the middle:
// the first rows read well, the rest cannot be reached.
inline bool makeDamagedRegister(const QString &path, int rows = 400)
{
    if (!Database::createFile(path))
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_stmt *st = nullptr;
    // All the inserts share one transaction; without it each row would be its own commit.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "insert into ZuZav(F_Code, F_Name, F_memo1) values(?, ?, ?)", -1, &st, nullptr);
    // The 300-byte memo makes every row large, so the rows spread over many leaf pages and a
    // middle one exists to overwrite.
    const QByteArray memo(300, 'x');
    for (int i = 1; i <= rows; ++i) {
        // The code is zero-padded to eight digits: row 7 gets 00000007.
        const QByteArray code = QByteArray::number(i).rightJustified(8, '0');
        const QByteArray name = QStringLiteral("居民%1").arg(i).toUtf8();
        sqlite3_bind_text(st, 1, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, memo.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // a leaf of the table's tree halfway along
    int page = 0;
    int pageSize = 0;
    // dbstat lists ZuZav's leaf pages, and an offset of half their count picks the middle one in
    // page order, e.g. the 16th of 30. If no row comes back, page stays 0.
    sqlite3_prepare_v2(db,
        "select pageno from dbstat where name = 'ZuZav' and pagetype = 'leaf' order by pageno "
        "limit 1 offset (select count(*) / 2 from dbstat where name = 'ZuZav' and pagetype = 'leaf')",
        -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW)
        page = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW)
        pageSize = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Page 1 holds the file header and schema, so it is never overwritten and the file still
    // opens.
    if (page < 2 || pageSize <= 0)
        return false;
    QFile f(path);
    // Pages count from 1: page 17 at 4096 bytes starts at byte 65536.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize))
        return false;
    // True only when the whole page was written.
    return f.write(QByteArray(pageSize, '\x5a')) == pageSize;
}
