#pragma once

#include "data/Database.h"

#include <QString>

// Takes a register file of an older version to Schema::kVersion.
namespace SchemaUpgrade {

struct Result
{
    int code = 0; // SQLite's extended result code; 0 when the file is current
    QString error;
};

// Ordered schema upgrades; step k takes a file from version k to k + 1. Runs on
// a connection of its own, so on any thread; tell() hears of each step.
Result upgradeFile(const QString &path, const Database::UpgradeProgress &tell);

} // namespace SchemaUpgrade
