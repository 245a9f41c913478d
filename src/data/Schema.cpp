/*
 * Declares the register's tables once, in a list built on first use, and turns that list into
 * SQLite statements: CREATE TABLE from each column's kind, the indexes a fresh file gets, and the
 * upgrade statements for a file at an older version. Table and column lookups scan the list
 * ignoring case and return pointers into it. These pointers stay valid for the program's life
 * because the list is a function-local static. upgradeStatements stacks its blocks by threshold,
 * so a file at version 3 collects the blocks guarded by fromVersion < 4 through < 8, and IF NOT
 * EXISTS skips indexes that are already present.
 */
#include "data/Schema.h"

#include "data/ColumnCatalogue.h"
#include "data/NamePairs.h"
#include "data/TextGrams.h"
#include "data/ValueCounts.h"

namespace Schema {

namespace {

using K = Kind;

// Table order here is the order in which createStatements emits them. ZuZav's columns come from
// ColumnCatalogue; the other tables list name, kind and size inline, and size affects only the
// text kinds.
std::vector<Table> build()
{
    std::vector<Table> t;

    std::vector<Column> residents;
    for (const ColumnCatalogue::Column &c : ColumnCatalogue::residentColumns())
        residents.push_back({ c.name, c.kind, c.size });
    t.push_back({ "ZuZav", residents });

    t.push_back({ "t_BGrec",
        { { "F_ID", K::AutoKey, 0 }, { "F_mainID", K::Integer, 0 }, { "F_Date", K::Date, 0 },
            { "F_BGtype", K::Text, 255 }, { "F_Memo1", K::Memo, 0 }, { "F_Memo2", K::Memo, 0 },
            { "F_Memo3", K::Memo, 0 }, { "F_EmpName", K::Text, 50 }, { "F_editDate", K::Date, 0 } } });

    // F_editDate is DateText here but Date in t_BGrec and t_ZXrec, so a column's kind depends on
    // its table, which is why the lookups take both names.
    t.push_back({ "t_TXrec",
        { { "F_ID", K::AutoKey, 0 }, { "F_mainID", K::Integer, 0 }, { "F_AwokeDate", K::Date, 0 },
            { "F_AwokeTime", K::Text, 50 }, { "F_Caption", K::Text, 255 }, { "F_Memo1", K::Memo, 0 },
            { "F_OperName", K::Text, 50 }, { "F_editDate", K::DateText, 50 } } });

    t.push_back({ "t_JTinfo",
        { { "F_ID", K::AutoKey, 0 }, { "F_code", K::Text, 50 }, { "F_HKcode", K::Text, 255 },
            { "F_HZname", K::Text, 50 }, { "F_LDcode", K::Text, 50 }, { "F_HScode", K::Text, 50 },
            { "F_HJstatus", K::Text, 50 }, { "F_JTaddress", K::Text, 255 }, { "F_JTphone", K::Text, 255 },
            { "F_Znum", K::Integer, 0 }, { "F_Nnum", K::Integer, 0 }, { "F_Fnum", K::Integer, 0 },
            { "F_SRprice", K::Float, 0 }, { "F_JJstatus", K::Text, 255 }, { "F_ZStype", K::Text, 50 },
            { "F_memo1", K::Memo, 0 }, { "F_flag", K::Bool, 0 }, { "F_JSflag", K::Bool, 0 }, { "F_DBflag", K::Bool, 0 },
            { "F_YFflag", K::Bool, 0 } } });

    t.push_back({ "t_code", { { "F_ID", K::AutoKey, 0 }, { "F_type", K::Text, 50 }, { "F_name", K::Text, 255 } } });

    t.push_back({ "SysInfo",
        { { "F_ID", K::AutoKey, 0 }, { "F_Code", K::Text, 50 }, { "F_Name", K::Text, 10 }, { "F_Manager", K::Text, 50 },
            { "F_Phone", K::Text, 50 }, { "F_HandPhone", K::Text, 50 }, { "F_Homepage", K::Text, 255 },
            { "F_Email", K::Text, 255 }, { "F_Enroler", K::Text, 50 }, { "F_Mem", K::Text, 255 },
            { "F_BakPath", K::Text, 255 }, { "F_ZDhkcode", K::Bool, 0 } } });

    t.push_back({ "OperList",
        { { "F_ID", K::AutoKey, 0 }, { "F_Name", K::Text, 50 }, { "F_PassWord", K::Text, 255 }, { "F_Mem", K::Memo, 0 },
            { "F_Flag", K::Bool, 0 }, { "F_xtFlag", K::Bool, 0 } } });

    t.push_back(
        { "OperLimit", { { "F_ID", K::AutoKey, 0 }, { "F_OperName", K::Text, 50 }, { "F_lmtName", K::Text, 50 } } });

    t.push_back({ "Limits",
        { { "F_ID", K::AutoKey, 0 }, { "F_name", K::Text, 50 }, { "F_code", K::Text, 10 },
            { "F_flag", K::Bool, 0 } } });

    t.push_back({ "LogRec",
        { { "F_ID", K::AutoKey, 0 }, { "F_EmpName", K::Text, 50 }, { "F_OperType", K::Text, 255 },
            { "F_OperDate", K::DateText, 50 }, { "F_OperTime", K::Text, 50 } } });

    t.push_back({ "cfg_Grid",
        { { "F_ID", K::AutoKey, 0 }, { "F_name", K::Text, 50 }, { "F_FieldName", K::Text, 50 },
            { "F_Caption", K::Text, 50 }, { "F_Width", K::Integer, 0 }, { "F_Visible", K::Bool, 0 },
            { "F_ReadOnly", K::Bool, 0 }, { "F_Order", K::Integer, 0 }, { "F_AlignMent", K::Integer, 0 },
            { "F_DisplayFormat", K::Text, 50 }, { "F_FooterValue", K::Text, 50 },
            { "F_FooterType", K::Integer, 0 } } });

    t.push_back({ "cfg_import",
        { { "F_ID", K::AutoKey, 0 }, { "F_tablename", K::Text, 50 }, { "F_iFlag", K::Integer, 0 },
            { "S_Field", K::Text, 50 }, { "F_FieldName", K::Text, 50 }, { "F_Field", K::Text, 50 } } });

    t.push_back({ "cfg_stat", { { "F_ID", K::AutoKey, 0 }, { "F_name", K::Text, 50 }, { "F_SQLtext", K::Memo, 0 } } });

    t.push_back({ "KeyValue",
        { { "F_ID", K::AutoKey, 0 }, { "KeyID", K::Text, 50 }, { "F_name", K::Text, 50 }, { "F_Value", K::Text, 255 },
            { "F_flag", K::Integer, 0 }, { "F_from", K::Integer, 0 }, { "F_to", K::Integer, 0 } } });

    t.push_back({ "t_ZXrec",
        { { "F_ID", K::AutoKey, 0 }, { "F_mainID", K::Integer, 0 }, { "F_date", K::Date, 0 }, { "F_Memo1", K::Memo, 0 },
            { "F_empName", K::Text, 50 }, { "F_editDate", K::Date, 0 } } });
    return t;
}

// Example: {"F_Name", Text, 50} becomes "F_Name TEXT(50) COLLATE NOCASE", and a Text of size 0
// drops the length. NOCASE makes equality, sorting and indexes on these columns ignore ASCII
// letter case.
QString columnSql(const Column &c)
{
    const QString name = QString::fromLatin1(c.name);
    switch (c.kind) {
    case K::AutoKey:
        return name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    case K::Integer:
        return name + QStringLiteral(" INTEGER");
    case K::Float:
        return name + QStringLiteral(" REAL");
    case K::Text:
    case K::DateText:
        return c.size > 0 ? QStringLiteral("%1 TEXT(%2) COLLATE NOCASE").arg(name).arg(c.size)
                          : name + QStringLiteral(" TEXT COLLATE NOCASE");
    case K::Memo:
        return name + QStringLiteral(" TEXT COLLATE NOCASE");
    case K::Date:
        return name + QStringLiteral(" DATE COLLATE NOCASE");
    case K::Bool:
        // Flags are NOT NULL with a default, so an insert that leaves one out stores 0 and the
        // flag does not read as null.
        return name + QStringLiteral(" INTEGER NOT NULL DEFAULT 0");
    case K::Binary:
        return name + QStringLiteral(" BLOB");
    }
    // Reached only for a Kind value outside the switch, which then gets the bare name with no
    // type.
    return name;
}

} // namespace

const std::vector<Table> &tables()
{
    // Built on the first call; C++ runs this initialisation a single time, even across threads.
    static const std::vector<Table> all = build();
    return all;
}

const Table *table(const QString &name)
{
    // Example: "zuzav" finds ZuZav; an unknown name gives nullptr.
    for (const Table &t : tables())
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const Column *column(const QString &tableName, const QString &columnName)
{
    // An unknown table or column gives nullptr, which displayText treats as plain text.
    const Table *t = table(tableName);
    if (!t)
        return nullptr;
    for (const Column &c : t->columns)
        if (columnName.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

int textSize(const QString &tableName, const QString &columnName)
{
    const Column *c = column(tableName, columnName);
    // Example: textSize("t_TXrec", "F_editDate") is 50 because that column is DateText, while the
    // same column of t_BGrec gives 0 because it is a Date.
    return c && (c->kind == K::Text || c->kind == K::DateText) ? c->size : 0;
}

QStringList createStatements()
{
    QStringList out;
    for (const Table &t : tables()) {
        QStringList cols;
        for (const Column &c : t.columns)
            cols << columnSql(c);
        // Example: t_code yields CREATE TABLE t_code with each definition on its own indented
        // line: F_ID INTEGER PRIMARY KEY AUTOINCREMENT, F_type TEXT(50) COLLATE NOCASE, F_name
        // TEXT(255) COLLATE NOCASE.
        out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
                   .arg(QLatin1String(t.name), cols.join(QStringLiteral(",\n  ")));
    }
    return out;
}

// Each block runs for every version below its threshold, and the blocks follow one another, so the
// statements come out in history order; a file already at kVersion gets an empty list.
QStringList upgradeStatements(int fromVersion, EngineKind engine)
{
    QStringList out;
    // These are the same three indexes a fresh file gets from indexStatements, made here under IF
    // NOT EXISTS so a file that already has any of them keeps it.
    if (fromVersion < 2)
        out << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_zuzav_zx_code ON ZuZav(F_ZXflag, F_Code)")
            << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_zuzav_zx_name ON ZuZav(F_ZXflag, F_Name)")
            << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_zuzav_zx_csdate ON ZuZav(F_ZXflag, F_CSdate)")
            // the planner misjudges new indexes until they have statistics
            << QStringLiteral("ANALYZE");
    // The Limits rename runs only when no row already has the new name, since ix_limits_name is
    // unique and would refuse a duplicate. The OperLimit update must come after it, because it
    // moves grants only once the new name exists in Limits.
    if (fromVersion < 3)
        // Typos in the delivered texts, mended only where the office has not
        // already changed them. A grant follows the renamed permission.
        out << QStringLiteral("UPDATE Limits SET F_name = '救助对象簿' WHERE F_name = '救助对像簿' "
                              "AND NOT EXISTS (SELECT 1 FROM Limits WHERE F_name = '救助对象簿')")
            << QStringLiteral("UPDATE OperLimit SET F_lmtName = '救助对象簿' WHERE F_lmtName = '救助对像簿' "
                              "AND EXISTS (SELECT 1 FROM Limits WHERE F_name = '救助对象簿')")
            << QStringLiteral(
                   "UPDATE cfg_Grid SET F_Caption = '迁出' WHERE F_FieldName = 'F_QCflag' AND F_Caption = '签出'")
            << QStringLiteral("UPDATE cfg_Grid SET F_Caption = replace(replace(F_Caption, '救助对像', '救助对象'), "
                              "'死记', '死亡') "
                              "WHERE F_Caption LIKE '%救助对像%' OR F_Caption LIKE '%死记%'")
            << QStringLiteral(
                   "UPDATE cfg_stat SET F_name = replace(replace(F_name, '救助对像', '救助对象'), '死记', '死亡') "
                   "WHERE F_name LIKE '%救助对像%' OR F_name LIKE '%死记%'");
    // The column is added, then filled, then indexed, and each step needs the one before it.
    // namekey is not a built-in SQLite function, so the connection running this must provide it.
    if (fromVersion < 4)
        // names sort in pinyin order through an indexed key (data/NameKey.h)
        out << QStringLiteral("ALTER TABLE ZuZav ADD COLUMN F_NameKey BLOB")
            << QStringLiteral("UPDATE ZuZav SET F_NameKey = namekey(F_Name)")
            << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_zuzav_namekey ON ZuZav(F_NameKey)")
            << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_zuzav_namekey_zx ON ZuZav(F_ZXflag, F_NameKey)")
            << QStringLiteral("ANALYZE");
    // Rewriting "CREATE INDEX " to "CREATE INDEX IF NOT EXISTS " lets the list be replayed:
    // ix_zuzav_zx_sex is made if it is absent and skipped if it is present. NamePairs' tables are
    // made only on SQLite.
    if (fromVersion < 5) {
        // lists that count and filter at a million residents (listIndexStatements)
        for (const QString &st : listIndexStatements())
            out << QString(st).replace(QLatin1String("CREATE INDEX "), QLatin1String("CREATE INDEX IF NOT EXISTS "));
        if (engine == EngineKind::Sqlite)
            out << NamePairs::createStatements() << NamePairs::fillStatement();
        out << QStringLiteral("ANALYZE");
    }
    // Replaying the whole list again leaves alone what version 5 made, since each statement skips
    // an index that exists, and it makes any index of the list that is still absent.
    if (fromVersion < 6) {
        // one narrow index for each coded column instead of the wide one, and the
        // trigram index of the long free-text columns (data/TextGrams.h)
        out << QStringLiteral("DROP INDEX IF EXISTS ix_zuzav_zx_coded");
        for (const QString &st : listIndexStatements())
            out << QString(st).replace(QLatin1String("CREATE INDEX "), QLatin1String("CREATE INDEX IF NOT EXISTS "));
        if (engine == EngineKind::Sqlite)
            out << TextGrams::createStatements() << TextGrams::fillStatement();
        out << QStringLiteral("ANALYZE");
    }
    // Only SQLite takes this step, because the index is on an expression; on any other engine a
    // file at version 6 gets nothing here.
    if (fromVersion < 7 && engine == EngineKind::Sqlite) {
        for (const QString &st : fileIndexStatements())
            out << QString(st).replace(QLatin1String("CREATE INDEX "), QLatin1String("CREATE INDEX IF NOT EXISTS "));
        // statistics of the new index alone: the others have not changed
        out << QStringLiteral("ANALYZE ix_zuzav_memo_set");
    }
    // Both indexes are also in listIndexStatements, so a file coming from below 6 already has
    // them, and only the counts are new. The version-9 trigger rebuild is the else of this block:
    // a file below 8 skips it, and only a file at exactly 8 runs it.
    if (fromVersion < 8) {
        // room numbers and heads' names read by value, and how many residents
        // hold each name and address (data/ValueCounts.h)
        out << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_zuzav_zx_hscode ON ZuZav(F_ZXflag, F_HScode)")
            << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_zuzav_zx_hzname ON ZuZav(F_ZXflag, F_HZname)");
        if (engine == EngineKind::Sqlite)
            out << ValueCounts::createStatements() << ValueCounts::fillStatements()
                << QStringLiteral("ANALYZE ix_zuzav_zx_hscode") << QStringLiteral("ANALYZE ix_zuzav_zx_hzname");
    } else if (fromVersion < 9 && engine == EngineKind::Sqlite) {
        // the value counts' triggers keep the addresses' masked forms and the
        // characters of names and numbers too (data/ValueCounts.h)
        out << ValueCounts::dropTriggerStatements() << ValueCounts::triggerStatements()
            << ValueCounts::keptFillStatements();
    }
    return out;
}

// indexStatements does not include this index; its leading expression is true for each row whose
// remark is not null.
QStringList fileIndexStatements()
{
    // 备注 with an empty value lists every resident who has a remark: counted
    // from this instead of reading each remark (ResidentStore::listStatement)
    return { QStringLiteral("CREATE INDEX ix_zuzav_memo_set ON ZuZav((F_memo1 IS NOT NULL), F_ZXflag)") };
}

QStringList listIndexStatements()
{
    // The loops below derive names by dropping "F_" and lowercasing: F_HZguanxi gives
    // ix_zuzav_zx_hzguanxi on (F_ZXflag, F_HZguanxi).
    QStringList out {
        // Narrow indexes that count a filtered list without reading its rows: a
        // filter that cannot seek scans one of them instead of the whole table.
        QStringLiteral("CREATE INDEX ix_zuzav_zx_sex ON ZuZav(F_ZXflag, F_sex)"),
        QStringLiteral("CREATE INDEX ix_zuzav_zx_hktype ON ZuZav(F_ZXflag, F_HKtype)"),
        QStringLiteral("CREATE INDEX ix_zuzav_zx_sfz ON ZuZav(F_ZXflag, F_SFZcode)"),
        QStringLiteral("CREATE INDEX ix_zuzav_zx_ld ON ZuZav(F_ZXflag, F_LDcode, F_HScode)"),
        // a room number alone: the few values of the column, each read by value
        QStringLiteral("CREATE INDEX ix_zuzav_zx_hscode ON ZuZav(F_ZXflag, F_HScode)"),
        // the heads' names a search matches, each read by value (data/ValueCounts.h)
        QStringLiteral("CREATE INDEX ix_zuzav_zx_hzname ON ZuZav(F_ZXflag, F_HZname)"),
        QStringLiteral("CREATE INDEX ix_zuzav_zx_names ON ZuZav(F_ZXflag, F_ZYname, F_HZname)"),
        // the address book and the resident picker
        QStringLiteral("CREATE INDEX ix_zuzav_tx ON ZuZav(F_TXflag, F_ZXflag, F_Name)"),
    };
    // The field chooser's drop-downs and 身高: few distinct values each, which a
    // search finds first by skipping through the index, then reads by value.
    for (const char *column : { "F_HZguanxi", "F_XX", "F_JKmem", "F_MinZu", "F_WHchengdu", "F_HYmem", "F_BYmem",
             "F_ZJxinyang", "F_ZZmianmao", "F_work", "F_HKxingzhi", "F_SG" })
        out << QStringLiteral("CREATE INDEX ix_zuzav_zx_%1 ON ZuZav(F_ZXflag, %2)")
                   .arg(QString::fromLatin1(column + 2).toLower(), QLatin1String(column));
    // The address and workplace columns follow the same pattern, for example F_CSaddress gives
    // ix_zuzav_zx_csaddress. The flag indexes after them lead with the flag, so F_DBflag gives
    // ix_zuzav_dbflag on (F_DBflag, F_ZXflag, F_Name).
    for (const char *column :
        { "F_QFwork", "F_CSaddress", "F_HJaddress", "F_JGaddress", "F_ZZaddress", "F_QTaddress", "F_workAddress" })
        out << QStringLiteral("CREATE INDEX ix_zuzav_zx_%1 ON ZuZav(F_ZXflag, %2)")
                   .arg(QString::fromLatin1(column + 2).toLower(), QLatin1String(column));
    // the relief register's categories, each a small part of the residents
    for (const char *flag : { "F_DBflag", "F_SYflag", "F_YFflag", "F_LLflag", "F_LNflag", "F_CJflag" })
        out << QStringLiteral("CREATE INDEX ix_zuzav_%1 ON ZuZav(%2, F_ZXflag, F_Name)")
                   .arg(QString::fromLatin1(flag + 2).toLower(), QLatin1String(flag));
    return out;
}

// A fresh file's indexes: the base list followed by listIndexStatements. No name repeats between
// the two, so plain CREATE INDEX cannot collide; fileIndexStatements is not part of this list.
QStringList indexStatements()
{
    QStringList out {
        QStringLiteral("CREATE INDEX ix_zuzav_code ON ZuZav(F_Code)"),
        QStringLiteral("CREATE INDEX ix_zuzav_name ON ZuZav(F_Name)"),
        QStringLiteral("CREATE INDEX ix_zuzav_mainid ON ZuZav(F_mainID)"),
        QStringLiteral("CREATE INDEX ix_zuzav_sfz ON ZuZav(F_SFZcode)"),
        QStringLiteral("CREATE INDEX ix_zuzav_jt ON ZuZav(F_JTcode)"),
        QStringLiteral("CREATE INDEX ix_zuzav_hktype ON ZuZav(F_HKtype)"),
        QStringLiteral("CREATE INDEX ix_zuzav_csdate ON ZuZav(F_CSdate)"),
        QStringLiteral("CREATE INDEX ix_zuzav_ld ON ZuZav(F_LDcode, F_HScode)"),
        QStringLiteral("CREATE INDEX ix_bgrec_main ON t_BGrec(F_mainID)"),
        // every list hides cancelled residents: these serve that filter with its order
        QStringLiteral("CREATE INDEX ix_zuzav_zx_code ON ZuZav(F_ZXflag, F_Code)"),
        QStringLiteral("CREATE INDEX ix_zuzav_zx_name ON ZuZav(F_ZXflag, F_Name)"),
        QStringLiteral("CREATE INDEX ix_zuzav_zx_csdate ON ZuZav(F_ZXflag, F_CSdate)"),
        // names in pinyin order, with and without the cancelled residents
        QStringLiteral("CREATE INDEX ix_zuzav_namekey ON ZuZav(F_NameKey)"),
        QStringLiteral("CREATE INDEX ix_zuzav_namekey_zx ON ZuZav(F_ZXflag, F_NameKey)"),
        QStringLiteral("CREATE INDEX ix_txrec_main ON t_TXrec(F_mainID)"),
        QStringLiteral("CREATE INDEX ix_txrec_date ON t_TXrec(F_AwokeDate)"),
        QStringLiteral("CREATE INDEX ix_jtinfo_code ON t_JTinfo(F_code)"),
        QStringLiteral("CREATE INDEX ix_code_type ON t_code(F_type)"),
        QStringLiteral("CREATE UNIQUE INDEX ix_grid_name ON cfg_Grid(F_name, F_FieldName)"),
        QStringLiteral("CREATE INDEX ix_operlimit_oper ON OperLimit(F_OperName)"),
        QStringLiteral("CREATE UNIQUE INDEX ix_limits_name ON Limits(F_name)"),
    };
    return out + listIndexStatements();
}

} // namespace Schema
