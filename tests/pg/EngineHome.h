#pragma once

#include "TestSupport.h"
#include "data/PgServer.h"

#include <QString>

// The register a test runs on: the file in a program folder of its own, or, when
// ZUZAV_TEST_ENGINE is "postgres", a database of its own on the server that
// ZUZAV_TEST_PG names. The same test body then runs on either engine; ctest runs
// such a test twice. Server registers are copied from one made once per run,
// which is much quicker than making each.
class EngineHome
{
public:
    explicit EngineHome(bool server = serverRun());
    ~EngineHome();
    EngineHome(const EngineHome &) = delete;
    EngineHome &operator=(const EngineHome &) = delete;

    static bool serverRun();
    // False when the server run has no server; why() says so.
    bool isOpen() const { return m_open; }
    QString why() const { return m_why; }
    QString folder() const { return m_home.folder(); }
    QString dataFolder() const { return m_home.dataFolder(); }
    // The server database of a server run.
    PgServer server() const;

private:
    TestHome m_home { false };
    QString m_database;
    bool m_open = false;
    QString m_why;
};

// In init(): skips the test when its engine cannot be had.
#define OPEN_ENGINE_HOME(home)                                                                                         \
    do {                                                                                                               \
        (home) = std::make_unique<EngineHome>();                                                                       \
        if (!(home)->isOpen())                                                                                         \
            QSKIP(qPrintable((home)->why()));                                                                          \
    } while (false)
