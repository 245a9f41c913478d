/*
 * Builds two fixed trait sets, one for the SQLite register file and one for a PostgreSQL server,
 * each made once on first use and handed out by reference; of() picks one by engine kind, and
 * callers then read single answers from it.
 */
#include "data/EngineTraits.h"

EngineTraits EngineTraits::makeFile()
{
    EngineTraits t;
    t.m_choosesIndexesItself = false;
    t.m_sortsNullsFirst = true;
    t.m_keepsReadsOpen = true;
    t.m_readsInRowIdOrder = true;
    t.m_namesColumnOrigins = true;
    t.m_readsSchemaByPragma = true;
    t.m_hasSearchAids = true;
    // m_noLimitWord stays empty for a file, so limitText prints the number as given.
    t.m_backupIsFileCopy = true;
    t.m_compactionReopens = true;
    t.m_canCheckFileDamage = true;
    return t;
}

EngineTraits EngineTraits::makeServer()
{
    EngineTraits t;
    t.m_choosesIndexesItself = true;
    t.m_sortsNullsFirst = false;
    t.m_keepsReadsOpen = false;
    t.m_readsInRowIdOrder = false;
    // SQLite reads "limit -1" as no limit; a server wants it said
    t.m_noLimitWord = QStringLiteral("all");
    t.m_namesColumnOrigins = false;
    t.m_readsSchemaByPragma = false;
    t.m_hasSearchAids = false;
    t.m_backupIsFileCopy = false;
    t.m_compactionReopens = false;
    t.m_canCheckFileDamage = false;
    return t;
}

const EngineTraits &EngineTraits::file()
{
    // Built on the first call only; C++ runs this initialisation once even with several threads,
    // so every caller shares the same object.
    static const EngineTraits t = makeFile();
    return t;
}

const EngineTraits &EngineTraits::server()
{
    static const EngineTraits t = makeServer();
    return t;
}

const EngineTraits &EngineTraits::of(EngineKind kind)
{
    // Any kind other than Postgres gets the file traits.
    return kind == EngineKind::Postgres ? server() : file();
}

QString EngineTraits::limitText(qint64 limit) const
{
    // A limit of -1 gives "all" on a server and "-1" on a file; a limit of 20 gives "20" on both.
    return limit < 0 && !m_noLimitWord.isEmpty() ? m_noLimitWord : QString::number(limit);
}
