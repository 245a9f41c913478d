#pragma once

#include "data/Database.h"
#include "data/EngineKind.h"

#include <QList>
#include <QString>

// Takes a register of an older version to Schema::kVersion.
namespace SchemaUpgrade {

struct Result
{
    int code = 0; // SQLite's extended result code of what failed; 0 (SQLITE_OK) when nothing did
    QString error;
};

// One statement of an upgrade as it runs on an engine.
struct Statement
{
    QString label; // what the clerk is told while it runs
    QString sql;
    // the column it adds: none where the table has it already
    QString table = {};
    QString column = {};

    bool addsColumn() const { return !column.isEmpty(); }
};

// What takes a register of version from to Schema::kVersion on the engine, in order.
QList<Statement> plan(int from, EngineKind engine);

// Ordered schema upgrades; step k takes a file from version k to k + 1. Runs on
// a connection of its own, so on any thread; tell() hears of each step.
Result upgradeFile(const QString &path, const Database::UpgradeProgress &tell);

} // namespace SchemaUpgrade
