#pragma once

#include "data/EngineKind.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace Schema {

enum class Kind { AutoKey, Integer, Float, Text, Memo, Date, DateText, Bool, Binary };

struct Column
{
    const char *name;
    Kind kind;
    int size; // characters, for Text; 0 = not fixed
};

struct Table
{
    const char *name;
    std::vector<Column> columns;
};

// Version written to PRAGMA user_version; upgrades are ordered steps in Schema.cpp.
constexpr int kVersion = 9;

const std::vector<Table> &tables();
const Table *table(const QString &name);
const Column *column(const QString &table, const QString &column);
// Largest length a text column takes, 0 when not fixed.
int textSize(const QString &table, const QString &column);

// The column's name and type as the engine spells it in CREATE TABLE.
QString columnDefinition(const Table &table, const Column &column, EngineKind engine);
QStringList createStatements(EngineKind engine = EngineKind::Sqlite);

// Which engines a schema object or an upgrade step is for: what only a register
// file has (triggers, trigram tables, indexes on expressions) is FileOnly.
enum class Engines { Both, FileOnly };
bool includes(Engines engines, EngineKind engine);

struct Index
{
    QString name;
    QString table;
    QStringList columns; // names; in a file-only index also expressions in SQLite's terms
    bool fileOnly = false;
    bool unique = false;
    bool servesLists = false; // counts and orders the filtered lists of residents
};

// Every index of the register, in the order they are made.
const std::vector<Index> &indexes();
const Index *index(const QString &name);
// On a server every column's nulls come first, the order the lists read in.
QString createIndexStatement(const Index &index, EngineKind engine, bool ifNotExists = false);
// The indexes both engines have, in SQLite's terms.
QStringList indexStatements();
// The indexes that serve the filtered lists of residents (part of indexStatements()).
QStringList listIndexStatements();
// Indexes only a register file has: on expressions in SQLite's terms.
QStringList fileIndexStatements();

// One step of the schema's history. A step runs on a register below its
// version (and at least onlyFrom), on the engines it is for; the clerk sees its
// label while each of its statements runs.
struct UpgradeStep
{
    enum class Action {
        Run, // statements in SQLite's terms, through the dialect on a server
        AddColumn, // column of table, as the schema declares it; done already where the table has it
        CreateIndexes, // statements name indexes of indexes(), made unless they exist
        Analyze, // statistics of the indexes statements name, or of every index when it names none
    };
    int version;
    Action action;
    QString label;
    QStringList statements;
    Engines engines = Engines::Both;
    QString table = {};
    QString column = {};
    // a step that mends what an earlier step makes runs only where that one did not
    int onlyFrom = 0;
};

// The whole history, in order.
const std::vector<UpgradeStep> &upgradeSteps();
// The steps that take a register of fromVersion to kVersion on the engine, in order.
std::vector<UpgradeStep> upgradeSteps(int fromVersion, EngineKind engine);

} // namespace Schema
