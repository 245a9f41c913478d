#pragma once

#include "data/EngineKind.h"

#include <QString>

// What the register's engine does differently, each asked by what it is for:
// code above the data layer asks these, never which engine it runs on.
class EngineTraits
{
public:
    static const EngineTraits &of(EngineKind kind);
    // the register file of one office (SQLite)
    static const EngineTraits &file();
    // a register on a PostgreSQL server
    static const EngineTraits &server();

    // The planner picks its indexes itself: a list statement is left as written
    // instead of being steered to an index.
    bool choosesIndexesItself() const { return m_choosesIndexesItself; }
    // Nulls come first going up without being told; elsewhere an order says so,
    // and an index that serves it is made so.
    bool sortsNullsFirst() const { return m_sortsNullsFirst; }
    // A read may stay open while other statements run on the connection, and go
    // on to the next page; elsewhere each page is read and closed.
    bool keepsReadsOpen() const { return m_keepsReadsOpen; }
    // A table read without an order comes in row id order; a server's rows move
    // as they are updated, so there only the key gives an order.
    bool readsInRowIdOrder() const { return m_readsInRowIdOrder; }
    // How a statement's limit says "no limit" (a negative limit).
    QString limitText(qint64 limit) const;
    // A statement's columns name the table column they come from also under
    // another name; a server names only the table.
    bool namesColumnOrigins() const { return m_namesColumnOrigins; }
    // The schema is read through SQLite's pragmas, whose answers are kept under
    // Database::schemaStamp(); a server's catalogue is asked each time.
    bool readsSchemaByPragma() const { return m_readsSchemaByPragma; }
    // What a register file has to find residents fast: name pairs, trigrams and
    // value counts kept by triggers beside them, an index of whether a remark is
    // set, statements shaped for SQLite's planner. A server searches by its own means.
    bool hasSearchAids() const { return m_hasSearchAids; }
    // A backup is a consistent copy of the register file, and a restore puts a
    // file in its place; elsewhere they are pg_dump and pg_restore archives.
    bool backupIsFileCopy() const { return m_backupIsFileCopy; }
    // Compaction closes the register, rewrites its file and opens it again; a
    // server tidies the register while it is in use.
    bool compactionReopens() const { return m_compactionReopens; }
    // The register is a file whose structure can be checked for damage.
    bool canCheckFileDamage() const { return m_canCheckFileDamage; }

private:
    EngineTraits() = default;
    static EngineTraits makeFile();
    static EngineTraits makeServer();

    bool m_choosesIndexesItself = false;
    bool m_sortsNullsFirst = false;
    bool m_keepsReadsOpen = false;
    bool m_readsInRowIdOrder = false;
    QString m_noLimitWord;
    bool m_namesColumnOrigins = false;
    bool m_readsSchemaByPragma = false;
    bool m_hasSearchAids = false;
    bool m_backupIsFileCopy = false;
    bool m_compactionReopens = false;
    bool m_canCheckFileDamage = false;
};
