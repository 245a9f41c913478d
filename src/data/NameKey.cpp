/*
 * Gives names a pinyin order both in memory and inside SQLite. A single process-wide ICU collator
 * for zh_CN backs two things on a connection: the namekey() SQL function, which returns the
 * collator's version bytes followed by ICU's sort key for the text, and the "pinyin" collation.
 * maintain() registers both, adds temporary triggers that refill F_NameKey whenever a row of ZuZav
 * is inserted or its F_Name changes, and then remakes either every key (when an end of the key
 * index carries another version) or only the null ones. Any statement that uses namekey or pinyin
 * needs registerFunction() to have run first on that connection.
 */
#include "data/NameKey.h"

#include <QCollator>
#include <QLocale>
#include <memory>
#include <sqlite3.h>
#include <unicode/ucol.h>

namespace {

// Deleter for the unique_ptr below, so the ICU collator is closed when the static is destroyed at
// exit.
struct CollatorCloser
{
    void operator()(UCollator *c) const { ucol_close(c); }
};

UCollator *pinyinCollator()
{
    // Built once, on first use; a failed ucol_open leaves it null, and every caller checks for
    // that or goes through registerFunction(), which refuses to register then.
    static const std::unique_ptr<UCollator, CollatorCloser> c = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *made = ucol_open("zh_CN", &status);
        if (made) // the same strength as the in-memory collator: case does not count
            ucol_setStrength(made, UCOL_SECONDARY);
        return std::unique_ptr<UCollator, CollatorCloser>(U_SUCCESS(status) ? made : nullptr);
    }();
    return c.get();
}

QByteArray version()
{
    // The prefix is always U_MAX_VERSION_LENGTH bytes long, so every key's version occupies the
    // same leading bytes; without a collator the bytes stay as initialised here.
    UVersionInfo v {};
    if (UCollator *c = pinyinCollator())
        ucol_getVersion(c, v);
    return QByteArray(reinterpret_cast<const char *>(v), U_MAX_VERSION_LENGTH);
}

void fnNameKey(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The function is registered as SQLITE_UTF16, so SQLite hands over native-order UTF-16 and the
    // byte count halves into code units; an SQL NULL gives a null pointer, whose key is the
    // version alone.
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    const QByteArray key = NameKey::of(text ? QString::fromUtf16(text, bytes / 2) : QString());
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because key is freed when this function
    // returns.
    sqlite3_result_blob(ctx, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// The collation is registered as SQLITE_UTF8, so both operands arrive as UTF-8 with explicit
// lengths and no terminator; ICU's three results become the -1/0/1 that SQLite expects.
int comparePinyin(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(
        pinyinCollator(), static_cast<const char *>(a), lengthA, static_cast<const char *>(b), lengthB, &status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

bool exec(sqlite3 *db, const char *sql, QString *error)
{
    char *msg = nullptr;
    // sqlite3_exec runs every statement in the string in turn, stops at the first one that fails,
    // and allocates msg for the caller to free.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(msg ? msg : sqlite3_errmsg(db));
    sqlite3_free(msg);
    return false;
}

} // namespace

namespace NameKey {

const QCollator &collator()
{
    static const QCollator c = [] {
        QCollator made(QLocale(QLocale::Chinese, QLocale::China));
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return c;
}

QByteArray of(const QString &text)
{
    // The version comes first, so keys made by one collator version sort together and keys of
    // another version sort wholly before or after them.
    QByteArray key = version();
    UCollator *c = pinyinCollator();
    if (!c || text.isEmpty())
        return key;
    const auto *chars = reinterpret_cast<const UChar *>(text.utf16());
    const int length = static_cast<int>(text.size());
    const qsizetype prefix = key.size();
    // First guess at the room needed: 64 bytes plus 4 per UTF-16 unit. A 2-character name reserves
    // 72 bytes after the prefix.
    key.resize(prefix + 64 + 4 * length);
    int n = ucol_getSortKey(
        c, chars, length, reinterpret_cast<uint8_t *>(key.data() + prefix), static_cast<int32_t>(key.size() - prefix));
    // ucol_getSortKey reports the full length it needs, closing zero included, even when the
    // buffer was too small, so one retry with exactly that size is enough.
    if (n > key.size() - prefix) {
        key.resize(prefix + n);
        n = ucol_getSortKey(
            c, chars, length, reinterpret_cast<uint8_t *>(key.data() + prefix), static_cast<int32_t>(n));
    }
    // If ICU reports 20 bytes, the key keeps the 4 version bytes plus 19. A result of 0 leaves the
    // version alone.
    key.resize(prefix + qMax(0, n - 1)); // without ICU's closing zero byte
    return key;
}

QString keyColumn(const QString &table, const QString &column)
{
    // Only this one table and column, compared without regard to case, has a key column; every
    // other pair gives an empty string.
    if (table.compare(QLatin1String("ZuZav"), Qt::CaseInsensitive) == 0
        && column.compare(QLatin1String("F_Name"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("F_NameKey");
    return {};
}

bool registerFunction(sqlite3 *db)
{
    // The calls short-circuit: without a collator nothing is registered, and the collation is not
    // attempted once the function has failed.
    return db && pinyinCollator()
        && sqlite3_create_function_v2(
               db, "namekey", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, fnNameKey, nullptr, nullptr, nullptr)
        == SQLITE_OK
        && sqlite3_create_collation_v2(db, "pinyin", SQLITE_UTF8, nullptr, comparePinyin, nullptr) == SQLITE_OK;
}

bool maintain(sqlite3 *db, QString *error)
{
    // The triggers below call namekey(), so it has to be registered first. IF NOT EXISTS makes a
    // second call on the same connection harmless.
    if (!db || !registerFunction(db))
        return false;
    // Temporary: a trigger stored in the file would call a function other tools lack.
    if (!exec(db,
            "CREATE TEMP TRIGGER IF NOT EXISTS zuzav_namekey_insert AFTER INSERT ON main.ZuZav BEGIN "
            "UPDATE ZuZav SET F_NameKey = namekey(NEW.F_Name) WHERE F_ID = NEW.F_ID; END;"
            "CREATE TEMP TRIGGER IF NOT EXISTS zuzav_namekey_rename AFTER UPDATE OF F_Name ON main.ZuZav BEGIN "
            "UPDATE ZuZav SET F_NameKey = namekey(NEW.F_Name) WHERE F_ID = NEW.F_ID; END;",
            error))
        return false;

    // Both ends of the key index tell whether every key has this version; rows
    // that another tool added have none. Both questions are answered by the index.
    sqlite3_stmt *st = nullptr;
    // Every key starts with the same number of version bytes, so any key whose version differs
    // sorts before or after all current ones and shows up at the smallest or largest end. The
    // third column reports whether any key is null.
    if (sqlite3_prepare_v2(db,
            "SELECT (SELECT F_NameKey FROM ZuZav WHERE F_NameKey IS NOT NULL ORDER BY F_NameKey LIMIT 1),"
            " (SELECT F_NameKey FROM ZuZav WHERE F_NameKey IS NOT NULL ORDER BY F_NameKey DESC LIMIT 1),"
            " EXISTS (SELECT 1 FROM ZuZav WHERE F_NameKey IS NULL)",
            -1, &st, nullptr)
        != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return false;
    }
    const QByteArray current = version();
    auto hasVersion = [&](int column) {
        // A null end means the table has no keys at all; that counts as current, and the missing
        // flag decides instead.
        if (sqlite3_column_type(st, column) == SQLITE_NULL)
            return true;
        const QByteArray key(
            static_cast<const char *>(sqlite3_column_blob(st, column)), sqlite3_column_bytes(st, column));
        return key.startsWith(current);
    };
    bool stale = false, missing = false;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        stale = !hasVersion(0) || !hasVersion(1);
        missing = sqlite3_column_int(st, 2) != 0;
    }
    // The statement is finalised on both paths before rc is acted on.
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    // A full rewrite also fills null keys, so staleness is checked first and the narrower update
    // runs only when all keys already carry the current version.
    if (stale)
        return exec(db, "UPDATE ZuZav SET F_NameKey = namekey(F_Name)", error);
    if (missing)
        return exec(db, "UPDATE ZuZav SET F_NameKey = namekey(F_Name) WHERE F_NameKey IS NULL", error);
    return true;
}

} // namespace NameKey
