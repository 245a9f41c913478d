/*
 * Fills an existing, empty register database with synthetic residents: households are laid out
 * room by room, composed into plausible families, given moves, deaths, cancellations and relief
 * statuses, and written through prepared INSERTs into ZuZav, t_JTinfo, t_BGrec and t_TXrec.
 * RegisterGenerator::fill opens the file and hands the connection to a Filler, whose run checks
 * that ZuZav is empty and loads t_code so written values match the program's code lists. It then
 * drops indexes and maintenance triggers, loops household by household until the person target is
 * met, and rebuilds indexes, derived tables and triggers before committing and running ANALYZE.
 * Random choices come from the Filler's Rng seeded from the options, and dates travel as day
 * numbers that become text only when bound. PhaseClock records the wall and CPU time of each stage
 * into the caller's phase list.
 */
#include "RegisterGenerator.h"

#include "IdentityNumber.h"
#include "Rng.h"
#include "Vocabulary.h"
#include "data/Database.h"
#include "data/NameKey.h"
#include "data/NamePairs.h"
#include "data/Schema.h"
#include "data/TextGrams.h"
#include "data/ValueCounts.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

using Vocabulary::Region;
using Vocabulary::Weighted;

// Marks a day that did not happen (no move-in, move-out, death, cancellation or date to write);
// code tests for it before date arithmetic, and Inserter::date turns it into the database's
// null-date text.
constexpr int kNone = INT_MIN;

// Day numbers count from 1970-01-01 (H. Hinnant's civil calendar algorithms);
// QDate is far too slow for tens of millions of dates.
int daysFromCivil(int y, int m, int d)
{
    // Moving January and February into the previous year makes the counted year start in March, so
    // the leap day is the last day of that year.
    y -= m <= 2;
    // Rounds the era toward minus infinity, so years before 0 still fall into the right 400-year
    // block.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // doy counts days since March 1; (153*mi+2)/5 gives the days before month index mi, e.g. mi=10
    // (January) gives 306.
    const unsigned doy = (153 * static_cast<unsigned>(m > 2 ? m - 3 : m + 9) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked example: 1970-01-01 gives y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 4*146097+135080-719468 = 0; 2006-03-01 gives 13208.
    return era * 146097 + static_cast<int>(doe) - 719468;
}

// A proleptic Gregorian date with month 1–12 and day 1–31.
struct Civil
{
    int y, m, d;
};

// Inverse of daysFromCivil: civilFromDays(0) gives era 4, doe 135080, yoe 369, doy 306 and mp 10,
// hence month 1, day 1 and year 369+1600+1 = 1970.
Civil civilFromDays(int z)
{
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // (m <= 2) moves January and February back into the calendar year that follows the March-based
    // year.
    return { static_cast<int>(yoe) + era * 400 + (m <= 2), m, d };
}

// Writes exactly width digits from the right, zero-padded; only the low digits survive, e.g. 7 at
// width 2 gives "07" and 12345 at width 4 gives "2345".
void putDigits(char *out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
}

// Formats a day number as yyyy-MM-dd, the same layout Inserter::date writes in place.
std::string dateText(int days)
{
    const Civil c = civilFromDays(days);
    std::string s("0000-00-00");
    putDigits(s.data(), c.y, 4);
    putDigits(s.data() + 5, c.m, 2);
    putDigits(s.data() + 8, c.d, 2);
    return s;
}

// Returns exactly n random decimal digits; leading zeros are kept, so the result is text, not a
// number.
std::string digits(Rng &rng, int n)
{
    std::string s(static_cast<std::size_t>(n), '0');
    for (char &c : s)
        c = static_cast<char>('0' + rng.below(10));
    return s;
}

// Zero-pads to the given width: padded(42, 8) gives "00000042"; longer values are not cut.
std::string padded(long long value, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, value);
    return buf;
}

// Joins province, city and district with no separator.
std::string fullName(const Region &r)
{
    return r.province + r.city + r.district;
}

// Drops the final character (a district's "区") for the police office's name.
std::string districtStem(const std::string &district)
{
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte of the last character.
    // For three 3-byte characters (9 bytes) n stops at 7, and substr(0, 6) keeps the first two
    // characters; an empty string yields an empty stem.
    std::size_t n = district.size();
    while (n > 0 && (static_cast<unsigned char>(district[n - 1]) & 0xC0) == 0x80)
        --n;
    return district.substr(0, n > 0 ? n - 1 : 0);
}

// One prepared INSERT over a fixed column list, with the values the program's
// own editors write for columns they leave empty.
class Inserter
{
public:
    // One column of the INSERT; its position in the vector is the index passed to text, integer,
    // date and the other setters.
    struct ColumnUse
    {
        const char *column;
        bool editorWritten; // empty text, null date or 0 when unset; otherwise NULL
    };

    // sqlite3_finalize accepts a null statement, so destruction is harmless even when prepare was
    // never called or failed.
    ~Inserter() { sqlite3_finalize(m_stmt); }

    // Looks up each column in Schema to choose its default cell, then prepares one INSERT with one
    // placeholder per column in vector order. It fails, with the message in error, when a column
    // is not in the schema or SQLite rejects the statement.
    bool prepare(sqlite3 *db, const char *table, const std::vector<ColumnUse> &columns, QString *error)
    {
        std::string cols, marks;
        for (const ColumnUse &s : columns) {
            const Schema::Column *c = Schema::column(QString::fromLatin1(table), QString::fromLatin1(s.column));
            if (!c) {
                if (error)
                    *error = QStringLiteral("%1.%2 不在数据结构中").arg(QLatin1String(table), QLatin1String(s.column));
                return false;
            }
            Cell d;
            // Bool columns default to integer 0 (Cell::i starts at 0) whether or not they are
            // editor-written.
            if (c->kind == Schema::Kind::Bool) {
                d.kind = Cell::Int;
            } else if (s.editorWritten) {
                switch (c->kind) {
                case Schema::Kind::Integer:
                    d.kind = Cell::Int;
                    break;
                case Schema::Kind::Float:
                    d.kind = Cell::Real;
                    break;
                // The null-date text is bound by pointer without a copy, so Database::kNullDate
                // has to stay alive as long as the statement.
                case Schema::Kind::Date:
                    d.kind = Cell::Fixed;
                    d.fixed = Database::kNullDate;
                    break;
                // Binary and auto-key columns stay NULL even when editor-written.
                case Schema::Kind::Binary:
                case Schema::Kind::AutoKey:
                    break;
                // Every other kind is treated as text and defaults to the empty string.
                default:
                    d.kind = Cell::Fixed;
                    d.fixed = "";
                }
            }
            // Columns that are neither Bool nor editor-written keep the Null default.
            m_defaults.push_back(d);
            if (!cols.empty()) {
                cols += ',';
                marks += ',';
            }
            cols += s.column;
            marks += '?';
        }
        // Working cells start as a copy of the defaults; setters overwrite them and insert
        // restores them after each row.
        m_cells = m_defaults;
        const std::string sql = "INSERT INTO " + std::string(table) + "(" + cols + ") VALUES(" + marks + ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        return true;
    }

    // Copies the view into the cell's own string, since the caller's text may be gone by the time
    // insert binds it.
    void text(int c, std::string_view v)
    {
        m_cells[c].kind = Cell::Owned;
        m_cells[c].s.assign(v);
    }
    void integer(int c, long long v)
    {
        m_cells[c].kind = Cell::Int;
        m_cells[c].i = v;
    }
    void real(int c, double v)
    {
        m_cells[c].kind = Cell::Real;
        m_cells[c].d = v;
    }
    void flag(int c, bool v) { integer(c, v ? 1 : 0); }
    // Blob bytes are copied into the same string member that text uses; only the kind tells them
    // apart.
    void blob(int c, const QByteArray &v)
    {
        m_cells[c].kind = Cell::Blob;
        m_cells[c].s.assign(v.constData(), static_cast<std::size_t>(v.size()));
    }
    // For kNone it binds the null-date text. Otherwise it writes yyyy-MM-dd into the cell's
    // existing string, reusing its buffer instead of building a new string per row as dateText
    // does.
    void date(int c, int days)
    {
        if (days == kNone) {
            text(c, Database::kNullDate);
            return;
        }
        const Civil civil = civilFromDays(days);
        std::string &s = m_cells[c].s;
        s.assign("0000-00-00");
        putDigits(s.data(), civil.y, 4);
        putDigits(s.data() + 5, civil.m, 2);
        putDigits(s.data() + 8, civil.d, 2);
        m_cells[c].kind = Cell::Owned;
    }

    // Binds every cell, steps once and resets. It returns true only on SQLITE_DONE, but the cells
    // are restored either way, so a failed row leaves no values behind for the next one.
    bool insert()
    {
        for (int i = 0; i < static_cast<int>(m_cells.size()); ++i) {
            const Cell &c = m_cells[i];
            switch (c.kind) {
            case Cell::Null:
                // SQLite parameters are numbered from 1, so column i binds at i + 1.
                sqlite3_bind_null(m_stmt, i + 1);
                break;
            case Cell::Int:
                sqlite3_bind_int64(m_stmt, i + 1, c.i);
                break;
            case Cell::Real:
                sqlite3_bind_double(m_stmt, i + 1, c.d);
                break;
            case Cell::Fixed:
                // SQLITE_STATIC is sufficient here: Fixed points at static text, and the Owned and
                // Blob strings are not touched again until after step and reset.
                sqlite3_bind_text(m_stmt, i + 1, c.fixed, -1, SQLITE_STATIC);
                break;
            case Cell::Owned:
                sqlite3_bind_text(m_stmt, i + 1, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC);
                break;
            case Cell::Blob:
                sqlite3_bind_blob(m_stmt, i + 1, c.s.data(), static_cast<int>(c.s.size()), SQLITE_STATIC);
                break;
            }
        }
        const bool ok = sqlite3_step(m_stmt) == SQLITE_DONE;
        // Resetting lets the same statement run for the next row; any stale bindings are replaced
        // because every parameter is bound again on each call.
        sqlite3_reset(m_stmt);
        // Only kind, numbers and the fixed pointer are restored; s keeps its old text and
        // capacity, which is never bound unless a setter assigns it again and sets the kind.
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            m_cells[i].kind = m_defaults[i].kind;
            m_cells[i].i = 0;
            m_cells[i].d = 0;
            m_cells[i].fixed = m_defaults[i].fixed;
        }
        return ok;
    }

private:
    // A tagged value: kind selects whether i, d, fixed or s is bound.
    struct Cell
    {
        enum Kind : unsigned char { Null, Int, Real, Fixed, Owned, Blob };
        Kind kind = Null;
        long long i = 0;
        double d = 0;
        const char *fixed = nullptr;
        std::string s;
    };
    // Owned by the Inserter and finalized in its destructor.
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<Cell> m_defaults;
    std::vector<Cell> m_cells;
};

// Columns of ZuZav the generator writes: name, written by the resident editor.
#define ZUZAV_COLUMNS(X)                                                                                               \
    X(F_mainID, 1)                                                                                                     \
    X(F_Code, 1)                                                                                                       \
    X(F_Name, 1)                                                                                                       \
    X(F_HKtype, 1)                                                                                                     \
    X(F_LDcode, 1) X(F_HScode, 1) X(F_ZYname, 1) X(F_HZname, 1) X(F_HZguanxi, 1) X(F_SFZcode, 1) X(F_QFwork, 1) X(     \
        F_QFdate, 1) X(F_CSdate, 1) X(F_CSaddress, 1) X(F_sex, 1) X(F_SG, 1) X(F_XX, 1) X(F_JKmem, 1) X(F_HJaddress,   \
        1) X(F_MinZu, 1) X(F_JGaddress, 1) X(F_ZZaddress, 1) X(F_QTaddress, 1) X(F_WHchengdu, 1) X(F_HYmem,            \
        1) X(F_BYmem, 1) X(F_ZJxinyang, 1) X(F_ZZmianmao, 1) X(F_work, 1) X(F_workAddress, 1) X(F_HKxingzhi,           \
        1) X(F_memo1, 1) X(F_JSflag, 1) X(F_editDate, 1) X(F_imagePath, 1) X(F_QRflag, 1) X(F_QRdate, 1)               \
        X(F_OLDaddress, 1) X(F_QRtype, 1) X(F_QRreason, 1) X(F_QCflag, 1) X(F_QCdate, 1) X(                            \
            F_NewAddress, 1) X(F_QCtype, 1) X(F_QCreason, 1) X(F_WGflag, 1) X(F_SWdate, 1) X(F_SWreason,               \
            1) X(F_ZXflag, 1) X(F_ZXdate, 1)                                                                           \
            X(F_ZXreason, 1) X(F_ZF1, 1) X(F_ZF2, 1) X(F_ZF3, 1) X(F_ZF4, 1) X(F_ZF5, 1) X(F_SZ1, 1) X(F_SZ2, 1) X(    \
                F_SZ3, 1) X(F_RQ1, 1) X(F_RQ2, 1)                                                                      \
                X(F_RQ3, 1) X(F_JTcode, 1) X(F_JTaddress, 0) X(F_HKcode, 1) X(F_HJstatus, 1) X(F_JTphone, 1) X(        \
                    F_Znum, 0) X(F_Nnum, 0) X(F_Fnum, 0) X(F_SRprice, 1) X(F_JJstatus, 1) X(F_ZStype, 1)               \
                    X(F_memo2, 1) X(F_DBflag, 1) X(F_DBZcode, 0) X(F_DBreason, 0) X(F_BZprice, 0) X(F_DBfromDate,      \
                        0) X(F_DBtoDate, 0) X(F_memo3, 0) X(F_SYflag, 1)                                               \
                        X(F_SYdate, 0) X(F_SYZcode, 0) X(F_OLDwork, 0) X(F_OLDunit, 0) X(F_JYstatus, 0) X(F_XSflag, 0) \
                            X(F_XStoDate, 0) X(F_YBLflag, 0) X(F_QZmem, 0) X(F_YQprice, 0) X(F_memo4, 0)               \
                                X(F_YFflag, 1) X(F_YFZcode, 0) X(F_YFtype, 0) X(F_LDnengli, 0) X(F_SHnengli, 0)        \
                                    X(F_YFJYstatus, 0) X(F_YFprice, 0) X(F_GYstatus, 0)                                \
                                        X(F_memo5, 0) X(F_LLflag, 1) X(F_CYdate, 0)                                    \
                                            X(F_LJaddress, 0) X(F_xingQI, 0) X(F_AYreason, 0) X(F_LFflag, 0)           \
                                                X(F_LOLDwork, 0) X(F_Xaddress, 0) X(F_AZdate, 0) X(F_WAZreason, 0)     \
                                                    X(F_memo6, 0) X(F_LNflag, 1) X(F_workTime, 0) X(F_LTtime, 0)       \
                                                        X(F_LTprice, 0) X(F_JZmem, 0) X(F_LTmem, 0) X(F_POmem, 0) X(   \
                                                            F_MTmem, 0) X(F_JJlaiyuan, 0) X(F_TSmem, 0) X(F_memo7, 0)  \
                                                            X(F_CJflag, 1) X(F_CJZcode, 0) X(F_CJstatus, 0)            \
                                                                X(F_JHempName, 0) X(F_CJLDnengLI, 0) X(F_JNtechang, 0) \
                                                                    X(F_memo8, 0) X(F_TXflag, 0) X(F_TXhandphone, 0)   \
                                                                        X(F_TXphone, 0) X(F_TXworkPhone, 0)            \
                                                                            X(F_TXfax, 0) X(F_TXqq, 0) X(F_TXemail, 0) \
                                                                                X(F_NameKey, 0)

namespace P {
// Generated from the same list as columns, so each enumerator equals the position of its column in
// the INSERT and the two cannot drift apart.
enum : int {
#define X(name, written) name,
    ZUZAV_COLUMNS(X)
#undef X
};
// Stringizes each name; the written flag 1 marks the column editor-written, so it gets the
// editor's empty value instead of NULL when left unset.
const std::vector<Inserter::ColumnUse> columns = {
#define X(name, written) { #name, written != 0 },
    ZUZAV_COLUMNS(X)
#undef X
};
} // namespace P

namespace J {
// Hand-kept in step with columns below: each enumerator must equal its column's position, e.g.
// income = 11 is F_SRprice.
enum : int { code, hk, head, ld, hs, hj, address, phone, z, n, f, income, jj, zs, memo, retired, js, db, yf };
const std::vector<Inserter::ColumnUse> columns
    = { { "F_code", true }, { "F_HKcode", true }, { "F_HZname", true }, { "F_LDcode", true }, { "F_HScode", true },
          { "F_HJstatus", true }, { "F_JTaddress", true }, { "F_JTphone", true }, { "F_Znum", true },
          { "F_Nnum", true }, { "F_Fnum", true }, { "F_SRprice", true }, { "F_JJstatus", true }, { "F_ZStype", true },
          { "F_memo1", true }, { "F_flag", true }, { "F_JSflag", true }, { "F_DBflag", true }, { "F_YFflag", true } };
} // namespace J

namespace B {
// before and after land in F_Memo1 and F_Memo2; all columns are editor-written, so unset ones get
// empty text or the null date.
enum : int { mainID, date, type, before, after, memo, emp, edit };
const std::vector<Inserter::ColumnUse> columns = { { "F_mainID", true }, { "F_Date", true }, { "F_BGtype", true },
    { "F_Memo1", true }, { "F_Memo2", true }, { "F_Memo3", true }, { "F_EmpName", true }, { "F_editDate", true } };
} // namespace B

namespace T {
// time goes to F_AwokeTime, while edit holds a date followed by a clock time written by
// writeReminder.
enum : int { mainID, date, time, caption, memo, oper, edit };
const std::vector<Inserter::ColumnUse> columns
    = { { "F_mainID", true }, { "F_AwokeDate", true }, { "F_AwokeTime", true }, { "F_Caption", true },
          { "F_Memo1", true }, { "F_OperName", true }, { "F_editDate", true } };
} // namespace T

// A weighted choice among the values a code type has in t_code.
class Picker
{
public:
    // An empty Picker has no values, and its pick returns an empty string; pk hands one out for
    // unknown keys.
    Picker() = default;
    // Preferred values keep their weights when t_code has them; with extras the
    // other t_code values come in rarely, or evenly when none of ours is there.
    // Without any usable t_code value the preferred list stands.
    Picker(const std::vector<Weighted> &preferred, const std::vector<std::string> &codes, bool extras)
    {
        // Keeps only preferred values that t_code lists for the type; when t_code has nothing for
        // the type, all preferred values are kept.
        std::vector<Weighted> items;
        for (const Weighted &w : preferred)
            if (codes.empty() || std::find(codes.begin(), codes.end(), w.text) != codes.end())
                items.push_back(w);
        // If none of the preferred values exists in t_code and extras are allowed, every t_code
        // value enters with weight 1, i.e. evenly.
        if (items.empty() && extras)
            for (const std::string &c : codes)
                items.push_back({ c, 1 });
        // Falls back to the preferred list even if t_code does not contain any of it.
        if (items.empty())
            items = preferred;
        // Scaling by 1000 leaves integer room for the small shares given to the extra values
        // below.
        for (Weighted &w : items)
            w.weight *= 1000;
        if (extras) {
            // Together the values we have no frequency for take about 2 %.
            std::vector<std::string> rest;
            for (const std::string &c : codes)
                if (std::none_of(preferred.begin(), preferred.end(), [&](const Weighted &w) { return w.text == c; }))
                    rest.push_back(c);
            long long total = 0;
            for (const Weighted &w : items)
                total += w.weight;
            // Example: preferred A:3, B:1 and t_code A, C with extras gives A = 3000, then C =
            // max(1, 3000/50/1) = 60, so C comes up 60 times in 3060, about 2 %.
            for (const std::string &c : rest)
                items.push_back(
                    { c, static_cast<int>(std::max(1LL, total / 50 / static_cast<long long>(rest.size()))) });
        }
        // Running totals for the binary search in pick; with the example above they are 3000 and
        // 3060.
        std::uint64_t sum = 0;
        for (const Weighted &w : items) {
            sum += static_cast<std::uint64_t>(w.weight);
            m_values.push_back(w.text);
            m_cumulative.push_back(sum);
        }
    }

    // Returns a reference to the stored value, or to a static empty string when the Picker has no
    // values.
    const std::string &pick(Rng &rng) const
    {
        static const std::string empty;
        if (m_values.empty())
            return empty;
        const std::uint64_t r = rng.below(static_cast<std::uint32_t>(m_cumulative.back()));
        // upper_bound finds the first running total above the draw: with totals 3000 and 3060 a
        // draw of 2999 picks the first value and 3000 the second.
        const auto it = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), r);
        return m_values[static_cast<std::size_t>(it - m_cumulative.begin())];
    }

private:
    std::vector<std::string> m_values;
    std::vector<std::uint64_t> m_cumulative;
};

// Household roles; label maps each role to the relation text written in F_HZguanxi.
enum class Role { Head, Spouse, Son, Daughter, Father, Mother, DaughterInLaw, SonInLaw, Grandson, Granddaughter };
enum class Marital { Single, Married, Divorced, Widowed };

// One resident as composed and settled; the day fields stay kNone for events that did not happen.
struct Member
{
    Role role = Role::Head;
    bool male = true;
    int age = 0;
    int birth = 0;
    Marital marital = Marital::Single;
    std::string surname;
    std::string name;
    std::string id;
    // Region whose code and names feed the identity number, birthplace and issuing office; settle
    // sets it before identity is called.
    const Region *idRegion = nullptr;
    int movedIn = kNone;
    int movedOut = kNone;
    int died = kNone;
    int cancelled = kNone;
    std::string cancelReason;
    // Register and relief flags that settle sets only for active members; writeHousehold may then
    // override db and raise yf.
    bool db = false, sy = false, yf = false, ll = false, ln = false, cj = false, tx = false;
    // A member who has moved out, died or been cancelled still gets a ZuZav row but counts in no
    // household totals and gets no relief sections.
    bool active() const { return movedOut == kNone && died == kNone && cancelled == kNone; }
};

// run reuses one Household for every household it writes, so each field is overwritten each time:
// room by nextRoom, booklet by run, members by compose, the rest by settle and writeHousehold.
struct Household
{
    std::vector<Member> members;
    std::string building, room, address, booklet, phone;
    std::string hktype, hjstatus, hkxingzhi, jjstatus, zstype;
    const Region *origin = nullptr; // where a household that moved in came from
    int movedIn = kNone;
    bool registeredElsewhere = false; // lives here, registered where it came from
    bool poor = false, military = false;
    double income = 0;
    // Left empty when no t_JTinfo row was written; writePerson writes the family fields only when
    // it is set.
    std::string familyCode;
};

// Holds everything one fill needs: the loaded codes and pickers, the four prepared inserters and
// the counters that keep IDs, booklets and rooms unique across households.
class Filler
{
public:
    Filler(const RegisterGenerator::Options &options, RegisterGenerator::Totals &totals,
        std::vector<RegisterGenerator::Phase> &phases)
        : m_opt(options)
        , m_totals(totals)
        , m_phases(phases)
        , m_rng(options.seed)
    {
        // Today's date is converted once, so all later ages and date ranges are plain day
        // arithmetic.
        const QDate t = options.today;
        m_todayCivil = { t.year(), t.month(), t.day() };
        m_today = daysFromCivil(t.year(), t.month(), t.day());
        // The register's start is 2006-03-01 (day 13208), or a year before today when today is
        // earlier; e.g. today 2006-06-01 gives 2005-06-01.
        m_systemStart = std::min(daysFromCivil(2006, 3, 1), m_today - 365);
    }

    bool run(sqlite3 *db, QString *error);

private:
    bool loadCodes(sqlite3 *db, QString *error);
    Picker picker(const std::string &key) const;
    const Picker &pk(const char *key) const
    {
        // Unknown keys yield this empty Picker, so the field gets an empty string instead of
        // failing.
        static const Picker none;
        const auto it = m_pick.find(key);
        return it == m_pick.end() ? none : it->second;
    }
    std::string label(const std::string &type, std::initializer_list<const char *> candidates) const;

    void nextRoom(Household &h);
    void compose(int size, std::vector<Member> &m);
    void settle(Household &h);
    bool writeHousehold(Household &h);
    bool writePerson(const Household &h, Member &m, long long mainID);
    bool writeChanges(const Household &h, const Member &m, long long mainID);
    bool writeReminder(const Household &h, const Member &m, long long mainID);

    std::string personName(const std::string &surname, bool male, int birthYear);
    int birthFor(int age);
    int dateBetween(int lo, int hi)
    {
        // Both ends are inclusive, and a range with hi <= lo returns lo.
        return hi <= lo ? lo : lo + static_cast<int>(m_rng.below(static_cast<std::uint32_t>(hi - lo + 1)));
    }
    int yearsAfter(int day, int years) const
    {
        const Civil c = civilFromDays(day);
        // The day is capped at 28 so the result always exists: 2000-02-29 plus one year gives
        // 2001-02-28, and 2000-03-31 gives 2001-03-28.
        return daysFromCivil(c.y + years, c.m, std::min(c.d, 28));
    }
    std::string identity(const Member &m);
    std::string mobile();
    std::string landline();
    std::string elsewhere(const Region &r);
    std::string policeOffice(const Region &r) const { return r.city + "公安局" + districtStem(r.district) + "分局"; }
    // Index 0 is chosen 70 % of the time, otherwise one of indices 1 to 5.
    const Region &homeRegion() { return Vocabulary::homeRegions()[m_rng.chance(0.7) ? 0 : m_rng.range(1, 5)]; }

    const RegisterGenerator::Options &m_opt;
    RegisterGenerator::Totals &m_totals;
    std::vector<RegisterGenerator::Phase> &m_phases;
    Rng m_rng;
    Civil m_todayCivil {};
    int m_today = 0;
    int m_systemStart = 0;

    // t_code type (lowercased) to its names in row order; duplicates are kept.
    std::map<std::string, std::vector<std::string>> m_codes;
    // std::less<> lets pk look keys up by const char * without building a std::string.
    std::map<std::string, Picker, std::less<>> m_pick;
    std::map<Role, std::string> m_relation;
    std::map<Marital, std::string> m_marital;
    // Indexed by the change type numbers that writeChanges uses.
    std::string m_bg[9];
    // m_jz is by living arrangement, m_po by marital state and m_ts by special circumstance;
    // loadCodes documents each index.
    std::string m_jz[4], m_po[4], m_ts[3];
    std::string m_elsewhere, m_disabled;
    Picker m_surnames;

    Inserter m_person, m_family, m_change, m_reminder;
    // Every identity key issued in this fill, so that no identity number is given twice.
    std::unordered_set<long long> m_ids;
    // mainID, family code and relief certificate serials all start at 1 and only grow, so each is
    // unique in the fill.
    long long m_nextMainID = 1;
    long long m_nextFamily = 1;
    long long m_dbSerial = 1;

    // Walk through buildings and rooms; each household takes the next room.
    int m_building = 0, m_floors = 0, m_perFloor = 0, m_floor = 0, m_unit = 0;
};

// The weights add up to 100, so each is a percentage: 27 % of households have three members.
const std::vector<Weighted> kSizes
    = { { "1", 17 }, { "2", 29 }, { "3", 27 }, { "4", 14 }, { "5", 8 }, { "6", 4 }, { "7", 1 } };

// Reads t_code first, then builds the pickers and labels from it, so pk and label must not be used
// before this runs.
bool Filler::loadCodes(sqlite3 *db, QString *error)
{
    sqlite3_stmt *st = nullptr;
    // Types are lowercased and trimmed and names trimmed, so keys such as "hktype" match however
    // t_code spells the type.
    if (sqlite3_prepare_v2(db, "SELECT lower(trim(F_type)), trim(F_name) FROM t_code", -1, &st, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto *type = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        const auto *name = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
        // Rows with a NULL type or a NULL or empty name are skipped.
        if (type && name && *name)
            m_codes[type].push_back(name);
    }
    sqlite3_finalize(st);

    // Keys with a colon draw from the t_code type before the colon but have their own preferred
    // list for a subgroup of people.
    for (const char *key :
        { "hktype", "hkxingzhi:native", "hkxingzhi:migrant", "hjstatus", "minzu", "xx", "jkmem:child", "jkmem:adult",
            "jkmem:elderly", "whchengdu:preschool", "whchengdu:primary", "whchengdu:junior", "whchengdu:senior",
            "whchengdu:college", "whchengdu:adult", "whchengdu:elderly", "bymem:man", "bymem:woman", "zjxinyang",
            "zzmianmao:child", "zzmianmao:youth", "zzmianmao:adult", "zzmianmao:elderly", "work:student", "work:adult",
            "work:retired", "qrtype:in", "qrtype:out", "empname", "awoketime", "txcaption:general", "dbreason",
            "jystatus", "jystatus:unemployed", "qctype:out", "jntechang", "wazreason", "yftype", "ldnengli", "shnengli",
            "gystatus", "mtmem", "jjlaiyuan", "cjstatus", "jjstatus:normal", "jjstatus:poor", "zstype" })
        m_pick.emplace(key, picker(key));
    // Surnames come only from the vocabulary's weighted list, never from t_code.
    m_surnames = Picker(Vocabulary::surnames(), {}, false);

    // Each label is the first candidate t_code has for the type, or the first candidate itself
    // when none is present.
    m_relation = { { Role::Head, label("hzguanxi", { "户主", "本人" }) },
        { Role::Spouse, label("hzguanxi", { "配偶", "妻", "夫" }) },
        { Role::Son, label("hzguanxi", { "子", "儿子", "长子" }) },
        { Role::Daughter, label("hzguanxi", { "女", "女儿", "长女" }) },
        { Role::Father, label("hzguanxi", { "父亲", "父" }) }, { Role::Mother, label("hzguanxi", { "母亲", "母" }) },
        { Role::DaughterInLaw, label("hzguanxi", { "儿媳", "媳" }) }, { Role::SonInLaw, label("hzguanxi", { "女婿" }) },
        { Role::Grandson, label("hzguanxi", { "孙子" }) }, { Role::Granddaughter, label("hzguanxi", { "孙女" }) } };
    m_marital = { { Marital::Single, label("hymem", { "未婚" }) },
        { Marital::Married, label("hymem", { "已婚", "初婚", "有配偶" }) },
        { Marital::Divorced, label("hymem", { "离婚", "离异" }) }, { Marital::Widowed, label("hymem", { "丧偶" }) } };
    // Order matters: writeChanges uses 0 move-in, 1 move-out, 2 death, 3 birth, 4 marital status,
    // 5 education, 6 address, 7 name, 8 head of household.
    const char *const bg[9][2] = { { "迁入", "户口迁入" }, { "迁出", "户口迁出" }, { "死亡", "死亡注销" },
        { "出生", "出生登记" }, { "婚姻状况变更", "婚姻变更" }, { "文化程度变更", "学历变更" },
        { "地址变更", "住址变更" }, { "姓名变更", "更名" }, { "户主变更", "变更户主" } };
    for (int i = 0; i < 9; ++i)
        m_bg[i] = label("bgtype", { bg[i][0], bg[i][1] });
    // Index 0 is living alone, 1 with a spouse, 2 with children, 3 with spouse and children, as
    // chosen in writePerson's elderly section.
    m_jz[0] = label("jzmem", { "独居" });
    m_jz[1] = label("jzmem", { "与配偶同住" });
    m_jz[2] = label("jzmem", { "与子女同住" });
    m_jz[3] = label("jzmem", { "与配偶及子女同住", "与子女同住" });
    // Index 0 is for married, 1 widowed, 2 divorced and 3 any other marital state.
    m_po[0] = label("pomem", { "健在" });
    m_po[1] = label("pomem", { "已故", "丧偶" });
    m_po[2] = label("pomem", { "离异", "离婚" });
    m_po[3] = label("pomem", { "无配偶", "无", "未婚" });
    m_elsewhere = label("hjstatus", { "人在户不在" });
    m_disabled = label("jkmem", { "残疾" });
    // Index 0 is for living alone, 1 for no children in the household, 2 for age 80 and over.
    m_ts[0] = label("tsmem", { "独居老人", "孤寡老人" });
    m_ts[1] = label("tsmem", { "空巢老人" });
    m_ts[2] = label("tsmem", { "高龄老人" });
    return true;
}

Picker Filler::picker(const std::string &key) const
{
    // "jkmem:child" reads the t_code type "jkmem"; a key without a colon uses the whole key, since
    // substr up to npos keeps everything.
    const auto colon = key.find(':');
    const auto it = m_codes.find(key.substr(0, colon));
    static const std::vector<std::string> none;
    // Values that depend on the person (age, household) take no unrelated extras.
    return Picker(Vocabulary::codeValues(key), it == m_codes.end() ? none : it->second, colon == std::string::npos);
}

std::string Filler::label(const std::string &type, std::initializer_list<const char *> candidates) const
{
    // When t_code has the type but none of the candidates, or lacks the type, the first candidate
    // is returned.
    const auto it = m_codes.find(type);
    if (it != m_codes.end())
        for (const char *c : candidates)
            if (std::find(it->second.begin(), it->second.end(), c) != it->second.end())
                return c;
    return *candidates.begin();
}

std::string Filler::personName(const std::string &surname, bool male, int birthYear)
{
    // The given-name characters follow the birth cohort: before 1965 set 0, 1965–1994 set 1, later
    // set 2; e.g. born 1980 uses set 1.
    const auto &chars = Vocabulary::givenChars(male, birthYear < 1965 ? 0 : birthYear <= 1994 ? 1 : 2);
    // One given character always, and a second 70 % of the time.
    std::string name = surname + m_rng.pick(chars);
    if (m_rng.chance(0.7))
        name += m_rng.pick(chars);
    return name;
}

// A birth day giving exactly this age in completed years today.
int Filler::birthFor(int age)
{
    // Example: today 2024-05-10 and age 30 give lo = 1993-05-11 and hi = 1994-05-10; either end is
    // exactly 30 in completed years today.
    const Civil t = m_todayCivil;
    const int lo = daysFromCivil(t.y - age - 1, t.m, t.d) + 1;
    const int hi = daysFromCivil(t.y - age, t.m, t.d);
    return dateBetween(lo, hi);
}

std::string Filler::identity(const Member &m)
{
    const Civil c = civilFromDays(m.birth);
    // Packs region code, birth date and a three-digit sequence into one key: region 123456 and
    // 1980-07-15 give (12345619800715)*1000 + seq.
    const long long base = (std::stoll(m.idRegion->code) * 100000000LL + c.y * 10000LL + c.m * 100 + c.d) * 1000;
    // The sequence is unique within region and birth day, as the police issue it.
    for (;;) {
        // Sequences run 0..998 and are even for women and odd for men (1..999); the loop draws
        // again until an unused key is found.
        const int seq = static_cast<int>(m_rng.below(500)) * 2 + (m.male ? 1 : 0);
        if (m_ids.insert(base + seq).second)
            return IdentityNumber::make(m.idRegion->code, c.y, c.m, c.d, seq);
    }
}

std::string Filler::mobile()
{
    static const char *const prefixes[] = { "13", "15", "18", "17", "19" };
    // A two-digit prefix plus nine digits gives an 11-digit number.
    return prefixes[m_rng.below(5)] + digits(m_rng, 9);
}

std::string Filler::landline()
{
    // Four prefix characters, then 6 or 8 followed by seven digits.
    return std::string("010-") + (m_rng.chance(0.6) ? "6" : "8") + digits(m_rng, 7);
}

std::string Filler::elsewhere(const Region &r)
{
    // A full region name, a street and a house number from 1 to 260.
    return fullName(r) + m_rng.pick(Vocabulary::streets()) + std::to_string(m_rng.range(1, 260)) + "号";
}

void Filler::nextRoom(Household &h)
{
    do {
        // m_floor is 0 only before the first call; after the last unit of the top floor a new
        // building starts with random height and 2 to 4 units per floor.
        if (m_floor == 0 || (m_floor == m_floors && m_unit == m_perFloor)) {
            ++m_building;
            static const int heights[] = { 6, 6, 6, 11, 18, 18, 24, 26 };
            m_floors = heights[m_rng.below(8)];
            m_perFloor = m_rng.range(2, 4);
            m_floor = 1;
            m_unit = 1;
        } else if (m_unit == m_perFloor) {
            ++m_floor;
            m_unit = 1;
        } else {
            ++m_unit;
        }
    } while (m_rng.chance(0.06)); // empty flats
    h.building = std::to_string(m_building) + "栋";
    // Floor times 100 plus unit: floor 11, unit 3 gives "1103".
    h.room = std::to_string(m_floor * 100 + m_unit);
    h.address = Vocabulary::compound() + h.building + h.room + "室";
}

// Who lives together: couples, children, a widowed parent, three generations.
void Filler::compose(int size, std::vector<Member> &out)
{
    // Each branch below yields exactly size members: e.g. size 4 with children = 1 and parents = 1
    // is head, spouse, one child and one parent.
    out.clear();
    // One uniform draw chooses the household pattern for this size; lo and hi bound the head's
    // age.
    const double u = m_rng.unit();
    bool spouse = true;
    int children = 0, parents = 0, lo = 28, hi = 55;
    bool threeGen = false;
    double headMale = 0.8;
    switch (size) {
    case 1:
        spouse = false;
        if (u < 0.45) {
            lo = 22, hi = 40, headMale = 0.55;
        } else if (u < 0.65) {
            lo = 41, hi = 64, headMale = 0.5;
        } else {
            lo = 60, hi = 94, headMale = 0.38;
        }
        break;
    case 2:
        if (u < 0.22)
            lo = 23, hi = 35;
        else if (u < 0.42)
            lo = 45, hi = 62;
        else if (u < 0.72)
            lo = 60, hi = 86;
        else if (u < 0.87)
            spouse = false, children = 1, lo = 32, hi = 58, headMale = 0.3;
        else
            spouse = false, parents = 1, lo = 30, hi = 60, headMale = 0.5;
        break;
    case 3:
        if (u < 0.8)
            children = 1, lo = 26, hi = 55;
        else if (u < 0.9)
            parents = 1, lo = 28, hi = 60;
        else
            spouse = false, children = 2, lo = 35, hi = 58, headMale = 0.3;
        break;
    case 4:
        if (u < 0.5)
            children = 2, lo = 30, hi = 55;
        else if (u < 0.85)
            children = 1, parents = 1, lo = 28, hi = 50;
        else
            parents = 2, lo = 28, hi = 55;
        break;
    case 5:
        if (u < 0.45)
            children = 1, parents = 2, lo = 28, hi = 50;
        else if (u < 0.7)
            children = 2, parents = 1, lo = 30, hi = 50;
        else
            threeGen = true, lo = 52, hi = 80;
        break;
    default:
        if (u < 0.5)
            threeGen = true, lo = 52, hi = 80;
        else
            children = size - 4, parents = 2, lo = 30, hi = 48;
    }

    // Ages are clamped to 0..100 and the birth day is chosen to match that age today.
    auto add = [&](Role role, bool male, int age, const std::string &surname) -> Member & {
        Member m;
        m.role = role;
        m.male = male;
        m.age = std::clamp(age, 0, 100);
        m.birth = birthFor(m.age);
        m.surname = surname;
        out.push_back(std::move(m));
        return out.back();
    };
    // Children come eldest first, each younger by 1 to 7 years and never below 0; those 28 or
    // older are divorced 25 % of the time, otherwise single.
    auto kids = [&](Role son, Role daughter, int eldest, int count, const std::string &surname) {
        int age = eldest;
        for (int i = 0; i < count; ++i) {
            const bool male = m_rng.chance(0.515);
            Member &k = add(male ? son : daughter, male, age, surname);
            k.marital = k.age >= 28 && m_rng.chance(0.25) ? Marital::Divorced : Marital::Single;
            age = std::max(0, age - m_rng.range(1, 7));
        }
    };

    const bool male = m_rng.chance(headMale);
    int headAge = m_rng.range(lo, hi);
    // Parents' ages follow from their eldest child's, so that children of all
    // ages up to leaving home are equally common.
    int eldest = 0, mother = 0;
    if (children > 0) {
        // The eldest is under 20 when grandparents live in or 75 % of the time; otherwise 20 to
        // 32, a grown child still at home.
        eldest = parents > 0 || m_rng.chance(0.75) ? m_rng.range(0, 19) : m_rng.range(20, 32);
        mother = eldest + m_rng.range(23, 35);
        // Example: eldest 10 and mother 38; a married male head is 38 to 43, anyone else heading
        // is the mother herself at 38.
        headAge = spouse && male ? mother + m_rng.range(0, 5) : mother;
    }
    const std::string headSurname = m_surnames.pick(m_rng);
    add(Role::Head, male, headAge, headSurname);
    int motherAge = headAge;
    std::string childSurname = headSurname;
    if (spouse) {
        // A married male head's wife takes the mother's age; otherwise the spouse is up to 5 years
        // younger than a male head or older than a female head, never under 20.
        const int age = children > 0 && male ? mother : headAge + (male ? -m_rng.range(0, 5) : m_rng.range(0, 5));
        Member &s = add(Role::Spouse, !male, std::max(20, age), m_surnames.pick(m_rng));
        s.marital = Marital::Married;
        out.front().marital = Marital::Married;
        // Children take the husband's surname: the head's if he is male, the spouse's if the head
        // is a married woman.
        if (male)
            motherAge = s.age;
        else
            childSurname = s.surname;
    } else {
        // A head without a spouse gets a marital state by situation: single parents are divorced
        // or widowed, and older heads are more often widowed.
        Member &h = out.front();
        const double v = m_rng.unit();
        if (children > 0)
            h.marital = v < 0.6 ? Marital::Divorced : Marital::Widowed;
        else if (h.age <= 40)
            h.marital = v < 0.85 ? Marital::Single : Marital::Divorced;
        else if (h.age < 65)
            h.marital = v < 0.5 ? Marital::Divorced : v < 0.7 ? Marital::Single : Marital::Widowed;
        else
            h.marital = v < 0.8 ? Marital::Widowed : v < 0.9 ? Marital::Divorced : Marital::Single;
        // Half the single mothers' children get another surname, as if from their father.
        if (!male && children > 0 && m_rng.chance(0.5))
            childSurname = m_surnames.pick(m_rng);
    }

    if (threeGen) {
        const bool son = m_rng.chance(0.8);
        // In three generations the head is a grandparent; the married child is 23 to 32 years
        // younger than the mother, but at least 21.
        const int age = std::max(21, motherAge - m_rng.range(23, 32));
        Member &c = add(son ? Role::Son : Role::Daughter, son, age, childSurname);
        c.marital = Marital::Married;
        const int inLawAge = std::max(20, age + m_rng.range(-3, 3));
        Member &in = add(son ? Role::DaughterInLaw : Role::SonInLaw, !son, inLawAge, m_surnames.pick(m_rng));
        in.marital = Marital::Married;
        // Grandchildren take the son's surname, or the son-in-law's when the married child is a
        // daughter.
        const std::string grandSurname = son ? out[out.size() - 2].surname : in.surname;
        const int mother = son ? inLawAge : age;
        const int first = mother - m_rng.range(23, 34);
        // The grandchildren fill the remaining places: size 5 gets one, size 7 three; if the
        // mother is too young for the drawn gap, the eldest is 0 to mother-20.
        kids(Role::Grandson, Role::Granddaughter, first >= 0 ? first : m_rng.range(0, std::max(0, mother - 20)),
            size - static_cast<int>(out.size()), grandSurname);
    } else {
        kids(Role::Son, Role::Daughter, eldest, children, childSurname);
    }

    if (parents > 0) {
        // The head's parents are 24 to 34 years older, capped at 100; the mother is 0 to 4 years
        // younger than the father.
        const int fatherAge = std::min(100, headAge + m_rng.range(24, 34));
        const int mothersAge = std::min(100, fatherAge - m_rng.range(0, 4));
        const bool both = parents == 2;
        if (both || m_rng.chance(0.35)) {
            Member &f = add(Role::Father, true, fatherAge, headSurname);
            f.marital = both ? Marital::Married : Marital::Widowed;
        }
        // With one parent the mother is added only when no father was, so exactly one parent
        // joins, widowed; with two both are married.
        if (both || out.back().role != Role::Father) {
            Member &m = add(Role::Mother, false, mothersAge, m_surnames.pick(m_rng));
            m.marital = both ? Marital::Married : Marital::Widowed;
        }
    }
    // Names come last, once every surname and birth year is fixed.
    for (Member &m : out)
        m.name = personName(m.surname, m.male, civilFromDays(m.birth).y);
}

// Household-wide facts, moves, deaths, cancellations and relief subjects.
void Filler::settle(Household &h)
{
    Rng &r = m_rng;
    // The Household is reused across iterations, so the move fields are reset first.
    h.movedIn = kNone;
    h.origin = nullptr;
    bool migrant = false;
    if (r.chance(0.27)) {
        // 27 % of households moved in, between 30 days and about 35 years ago.
        h.movedIn = m_today - r.range(30, 35 * 365);
        migrant = r.chance(0.65);
        // Migrants come from another region; the rest from home regions 1 to 5, never index 0.
        h.origin = migrant ? &r.pick(Vocabulary::otherRegions()) : &Vocabulary::homeRegions()[r.range(1, 5)];
    }
    // Only migrant households can keep their registration where they came from, 60 % of them.
    h.registeredElsewhere = migrant && r.chance(0.6);
    h.hktype = pk("hktype").pick(r);
    h.hkxingzhi = pk(h.registeredElsewhere ? "hkxingzhi:migrant" : "hkxingzhi:native").pick(r);
    // Households registered elsewhere always get the "registered elsewhere" status label instead
    // of a drawn one.
    h.hjstatus = h.registeredElsewhere ? m_elsewhere : pk("hjstatus").pick(r);
    h.zstype = pk("zstype").pick(r);
    h.poor = r.chance(0.025);
    h.military = r.chance(0.01);
    h.jjstatus = pk(h.poor ? "jjstatus:poor" : "jjstatus:normal").pick(r);
    // Poor households report 500 to 1300 in tens; others a bell-shaped income rounded to tens and
    // at least 1500.
    h.income = h.poor ? r.range(50, 130) * 10.0 : std::max(1500.0, std::round(r.bell(5200, 1800) / 10) * 10);
    h.phone = r.chance(0.55) ? landline() : std::string();

    for (Member &m : h.members) {
        // Only members born before the move came with the household; those born later carry
        // home-region identity numbers.
        if (h.movedIn != kNone && m.birth < h.movedIn) {
            m.movedIn = h.movedIn;
            // Spouses and in-laws came from the household's origin 60 % of the time, otherwise
            // from another region.
            m.idRegion = m.role == Role::Spouse || m.role == Role::DaughterInLaw || m.role == Role::SonInLaw
                ? (r.chance(0.6) ? h.origin : &r.pick(Vocabulary::otherRegions()))
                : h.origin;
        } else {
            m.idRegion = &homeRegion();
        }
        m.id = identity(m);

        // Events happen no earlier than the day after birth or move-in.
        const int earliest = std::max(m.birth, m.movedIn == kNone ? m.birth : m.movedIn) + 1;
        // Yearly-ish death chances rise by age band, from 0.05 % under 40 to 16 % at 80 and over.
        const double death = m.age < 40 ? 0.0005 : m.age < 60 ? 0.004 : m.age < 70 ? 0.025 : m.age < 80 ? 0.07 : 0.16;
        if (r.chance(death) && earliest < m_today) {
            // The death day lies within the last 8 years but never before earliest, so it is
            // always before today.
            m.died = std::max(earliest, m_today - r.range(1, 8 * 365));
        } else if (m.role != Role::Head && r.chance(m.age >= 18 && m.age <= 45 ? 0.07 : 0.01)) {
            // A move-out needs the member to be at least 16 and at least 30 days after earliest;
            // the day falls in the last 10 years and before today.
            const int from = std::max(yearsAfter(m.birth, 16), earliest + 30);
            if (from < m_today - 1)
                m.movedOut = dateBetween(std::max(from, m_today - 10 * 365), m_today - 1);
        }
        // Deaths are cancelled 85 % of the time, 3 to 60 days later but not after today.
        if (m.died != kNone && r.chance(0.85)) {
            m.cancelled = std::min(m_today, m.died + r.range(3, 60));
            m.cancelReason = "死亡";
        } else if (m.movedOut != kNone && r.chance(0.6)) {
            m.cancelled = std::min(m_today, m.movedOut + r.range(0, 30));
            m.cancelReason = "迁出";
        } else if (m.died == kNone && m.movedOut == kNone && m.age >= 18 && r.chance(0.004)) {
            static const char *const reasons[] = { "参军", "出国定居", "重复登记", "其他" };
            m.cancelled = dateBetween(std::max(yearsAfter(m.birth, 18), m_today - 3000), m_today - 1);
            m.cancelReason = reasons[r.below(4)];
        }
        // Members who are not active get no relief flags.
        if (!m.active())
            continue;
        // The low-income flag is only possible in poor households.
        m.db = h.poor && r.chance(0.7);
        m.sy = m.age >= 18 && m.age <= 59 && r.chance(0.03);
        // Entitlement comes from a military household (adults, 40 %) or rarely for older men.
        m.yf = (h.military && m.age >= 18 && r.chance(0.4)) || (m.male && m.age >= 45 && r.chance(0.012));
        m.ll = m.age >= 22 && m.age <= 60 && r.chance(m.male ? 0.005 : 0.0005);
        m.ln = m.age >= 60 && r.chance(0.75);
        m.cj = r.chance(m.age < 18 ? 0.005 : m.age < 60 ? 0.015 : m.age < 80 ? 0.04 : 0.08);
        m.tx = m.age >= 18 && r.chance(0.12);
    }
}

bool Filler::writeHousehold(Household &h)
{
    const Member &head = h.members.front();
    // z, n and f count active members, total, male and female, for the family row.
    int z = 0, n = 0, f = 0;
    bool yf = false;
    for (const Member &m : h.members)
        if (m.active()) {
            ++z;
            (m.male ? n : f)++;
            yf = yf || m.yf;
        }
    h.familyCode.clear();
    // Only households with an active head may get a family record, 65 % of them.
    if (head.active() && m_rng.chance(0.65)) {
        // The family code is 8 digits from its own counter; writePerson reads it from the
        // household afterwards.
        h.familyCode = padded(m_nextFamily++, 8);
        Inserter &j = m_family;
        j.text(J::code, h.familyCode);
        j.text(J::hk, h.booklet);
        j.text(J::head, head.name);
        j.text(J::ld, h.building);
        j.text(J::hs, h.room);
        j.text(J::hj, h.hjstatus);
        j.text(J::address, h.address);
        j.text(J::phone, h.phone);
        j.integer(J::z, z);
        j.integer(J::n, n);
        j.integer(J::f, f);
        j.real(J::income, h.income);
        j.text(J::jj, h.jjstatus);
        j.text(J::zs, h.zstype);
        j.flag(J::js, h.military);
        j.flag(J::db, h.poor);
        j.flag(J::yf, yf);
        if (!j.insert())
            return false;
        ++m_totals.families;
        // The family editor's copy into its members.
        for (Member &m : h.members)
            if (m.active()) {
                // Every active member now follows the household: the low-income flag is set to the
                // household's poverty, replacing settle's draw, and entitlement spreads to all.
                m.db = h.poor;
                m.yf = m.yf || yf;
            }
    }
    // Person rows come after the family row, so they see the final familyCode, db and yf.
    for (Member &m : h.members) {
        const long long mainID = m_nextMainID++;
        if (!writePerson(h, m, mainID))
            return false;
        // About a fifth of members get change records; reminders only go to active members, 2 %.
        if (m_rng.chance(0.2) && !writeChanges(h, m, mainID))
            return false;
        if (m.active() && m_rng.chance(0.02) && !writeReminder(h, m, mainID))
            return false;
    }
    ++m_totals.households;
    return true;
}

bool Filler::writePerson(const Household &h, Member &m, long long mainID)
{
    Rng &r = m_rng;
    Inserter &p = m_person;
    const Member &head = h.members.front();
    const Civil born = civilFromDays(m.birth);
    // Family fields are written only for active members of a household with a family record.
    const bool family = !h.familyCode.empty() && m.active();

    p.integer(P::F_mainID, mainID);
    p.text(P::F_Code, padded(mainID, 8));
    p.text(P::F_Name, m.name);
    // the pinyin key the program keeps beside every name
    p.blob(P::F_NameKey, NameKey::of(QString::fromUtf8(m.name.data(), static_cast<qsizetype>(m.name.size()))));
    p.text(P::F_HKtype, h.hktype);
    p.text(P::F_LDcode, h.building);
    p.text(P::F_HScode, h.room);
    // 2 % of adults get a former name drawn as if born 40 years earlier, from an older name set.
    if (m.age >= 18 && r.chance(0.02))
        p.text(P::F_ZYname, personName(m.surname, m.male, born.y - 40));
    p.text(P::F_HZname, head.name);
    p.text(P::F_HZguanxi, m_relation[m.role]);
    p.text(P::F_SFZcode, m.id);
    if (m.age >= 16 || r.chance(0.35)) {
        // An ID card is issued from the 16th birthday (or 30 days after birth for the 35 % of
        // children who have one), and no earlier than a random day in the last ten years.
        const int issued = std::max(m.age >= 16 ? yearsAfter(m.birth, 16) : m.birth + 30, m_today - r.range(0, 3650));
        p.text(P::F_QFwork, policeOffice(*m.idRegion));
        p.date(P::F_QFdate, std::min(issued, m_today));
    }
    p.date(P::F_CSdate, m.birth);
    p.text(P::F_CSaddress, fullName(*m.idRegion));
    p.text(P::F_sex, m.male ? "男" : "女");
    if (m.age >= 18)
        p.text(P::F_SG, std::to_string(static_cast<int>(m.male ? r.bell(171, 5.5) : r.bell(159, 5))));
    p.text(P::F_XX, pk("xx").pick(r));
    // Members with a disability always get the disability health label.
    p.text(P::F_JKmem,
        m.cj ? m_disabled
             : pk(m.age < 18      ? "jkmem:child"
                     : m.age < 65 ? "jkmem:adult"
                                  : "jkmem:elderly")
                   .pick(r));
    // h.origin is set whenever a member has movedIn, because settle sets both together.
    p.text(P::F_HJaddress, h.registeredElsewhere && m.movedIn != kNone ? elsewhere(*h.origin) : h.address);
    p.text(P::F_MinZu, pk("minzu").pick(r));
    // The native place is the origin when it lies in another city than the default literal;
    // otherwise the default 70 % of the time, else a random other region.
    if (m.movedIn != kNone && h.origin->city != "北京市")
        p.text(P::F_JGaddress, h.origin->province + h.origin->city);
    else
        p.text(
            P::F_JGaddress, r.chance(0.7) ? std::string("北京市") : [&] {
                const Region &o = r.pick(Vocabulary::otherRegions());
                return o.province + o.city;
            }());
    p.text(P::F_ZZaddress, h.address);

    // Age bands choose the education key; children under 3 get none.
    const char *edu = m.age < 6 ? "whchengdu:preschool"
        : m.age < 12            ? "whchengdu:primary"
        : m.age < 15            ? "whchengdu:junior"
        : m.age < 18            ? "whchengdu:senior"
        : m.age < 23            ? "whchengdu:college"
        : m.age < 60            ? "whchengdu:adult"
                                : "whchengdu:elderly";
    if (m.age >= 3)
        p.text(P::F_WHchengdu, pk(edu).pick(r));
    p.text(P::F_HYmem, m_marital[m.marital]);
    if (m.age >= 18)
        p.text(P::F_BYmem, pk(m.male ? "bymem:man" : "bymem:woman").pick(r));
    p.text(P::F_ZJxinyang, pk("zjxinyang").pick(r));
    if (m.age >= 6)
        p.text(P::F_ZZmianmao,
            pk(m.age < 14        ? "zzmianmao:child"
                    : m.age < 28 ? "zzmianmao:youth"
                    : m.age < 60 ? "zzmianmao:adult"
                                 : "zzmianmao:elderly")
                .pick(r));
    // Retirement is 60 for men and 55 for women and also decides who counts as a worker.
    const int retireAge = m.male ? 60 : 55;
    std::string work;
    // Everyone 6 to 17 is a student, and 75 % of those 18 to 22; the school level follows age.
    if (m.age >= 6 && (m.age < 18 || (m.age < 23 && r.chance(0.75)))) {
        work = pk("work:student").pick(r);
        p.text(P::F_workAddress, r.pick(Vocabulary::schools(m.age < 12 ? 0 : m.age < 18 ? 1 : 2)));
    } else if (m.age >= 18 && m.age < retireAge) {
        work = pk("work:adult").pick(r);
        // Adults whose occupation value contains the unemployed literal get no employer.
        if (work.find("无业") == std::string::npos)
            p.text(P::F_workAddress, r.pick(Vocabulary::employers()));
    } else if (m.age >= retireAge) {
        work = pk("work:retired").pick(r);
    }
    p.text(P::F_work, work);
    p.text(P::F_HKxingzhi, h.hkxingzhi);
    p.flag(P::F_JSflag, h.military);

    // Registration: the office keyed in its paper register in the first two
    // years; later arrivals and births are registered when they come.
    const int regStart = std::max({ m_systemStart, m.birth, m.movedIn == kNone ? INT_MIN : m.movedIn });
    // Residents who predate the system are keyed in within its first 600 days 55 % of the time;
    // everyone else between their own start and today.
    int registered = regStart == m_systemStart && r.chance(0.55) ? dateBetween(m_systemStart, m_systemStart + 600)
                                                                 : dateBetween(regStart, m_today);
    p.date(P::F_editDate, std::min(registered, m_today));

    // Move-in details take their previous address from the household's origin.
    if (m.movedIn != kNone) {
        p.flag(P::F_QRflag, true);
        p.date(P::F_QRdate, m.movedIn);
        p.text(P::F_OLDaddress, elsewhere(*h.origin));
        p.text(P::F_QRtype, pk("qrtype:in").pick(r));
        static const char *const reasons[] = { "购买住房", "工作需要", "随迁" };
        p.text(P::F_QRreason,
            m.role == Role::Father || m.role == Role::Mother            ? "投靠子女"
                : m.role == Role::Spouse && m.age < 40 && r.chance(0.4) ? "结婚"
                                                                        : reasons[r.below(3)]);
    }
    if (m.movedOut != kNone) {
        p.flag(P::F_QCflag, true);
        p.date(P::F_QCdate, m.movedOut);
        p.text(P::F_NewAddress,
            elsewhere(r.chance(0.5) ? r.pick(Vocabulary::otherRegions()) : Vocabulary::homeRegions()[r.range(1, 5)]));
        // Uses the qctype code list when t_code has one, otherwise the outgoing move-in types.
        p.text(P::F_QCtype, pk(m_codes.count("qctype") ? "qctype:out" : "qrtype:out").pick(r));
        static const char *const reasons[] = { "工作调动", "购房", "结婚", "升学", "投靠亲属" };
        p.text(P::F_QCreason, reasons[r.below(5)]);
    }
    if (m.died != kNone) {
        p.flag(P::F_WGflag, true);
        p.date(P::F_SWdate, m.died);
        const double v = r.unit();
        p.text(P::F_SWreason, v < 0.7 ? "病故" : v < 0.9 ? "自然死亡" : "意外");
    }
    if (m.cancelled != kNone) {
        p.flag(P::F_ZXflag, true);
        // The cancel day is written as text in the same yyyy-MM-dd layout that date produces.
        p.text(P::F_ZXdate, dateText(m.cancelled));
        p.text(P::F_ZXreason, m.cancelReason);
    }

    p.text(P::F_HKcode, h.booklet);
    p.text(P::F_HJstatus, h.hjstatus);
    p.text(P::F_JTphone, h.phone);
    p.real(P::F_SRprice, h.income);
    p.text(P::F_JJstatus, h.jjstatus);
    p.text(P::F_ZStype, h.zstype);
    if (family) {
        int z = 0, n = 0;
        for (const Member &o : h.members)
            if (o.active()) {
                ++z;
                n += o.male ? 1 : 0;
            }
        p.text(P::F_JTcode, h.familyCode);
        p.text(P::F_JTaddress, h.address);
        p.integer(P::F_Znum, z);
        p.integer(P::F_Nnum, n);
        p.integer(P::F_Fnum, z - n);
    }

    if (m.db) {
        const int from = m_today - r.range(30, 2500);
        p.flag(P::F_DBflag, true);
        // Certificate number: "DB", the start year and a 6-digit serial, e.g. DB2021000042.
        p.text(P::F_DBZcode, "DB" + std::to_string(civilFromDays(from).y) + padded(m_dbSerial++, 6));
        p.text(P::F_DBreason, pk("dbreason").pick(r));
        p.real(P::F_BZprice, r.range(50, 140) * 10.0);
        p.date(P::F_DBfromDate, from);
        // Terms run 1 year 70 % of the time, otherwise 3.
        p.date(P::F_DBtoDate, yearsAfter(from, r.chance(0.7) ? 1 : 3));
        p.text(P::F_memo3, "");
    }
    if (m.sy) {
        const int since = m_today - r.range(30, 1000);
        const bool paid = r.chance(0.5);
        p.flag(P::F_SYflag, true);
        p.date(P::F_SYdate, since);
        p.text(P::F_SYZcode, "SY" + digits(r, 8));
        p.text(P::F_OLDwork, pk("work:adult").pick(r));
        p.text(P::F_OLDunit, r.pick(Vocabulary::employers()));
        p.text(P::F_JYstatus, pk("jystatus:unemployed").pick(r));
        p.flag(P::F_XSflag, paid);
        // Unpaid cases get the null-date text as end date.
        p.date(P::F_XStoDate, paid ? yearsAfter(since, 2) : kNone);
        p.flag(P::F_YBLflag, m.db);
        static const char *const wishes[] = { "行政文员", "物业保安", "家政服务", "餐饮服务", "快递配送", "不限" };
        p.text(P::F_QZmem, wishes[r.below(6)]);
        p.real(P::F_YQprice, r.range(6, 16) * 500.0);
        p.text(P::F_memo4, "");
    }
    if (m.yf) {
        p.flag(P::F_YFflag, true);
        p.text(P::F_YFZcode, "YF" + digits(r, 7));
        p.text(P::F_YFtype, h.military ? label("yftype", { "现役军人家属", "军属" }) : pk("yftype").pick(r));
        p.text(P::F_LDnengli, pk("ldnengli").pick(r));
        p.text(P::F_SHnengli, pk("shnengli").pick(r));
        p.text(P::F_YFJYstatus, pk("jystatus").pick(r));
        p.real(P::F_YFprice, r.range(0, 30) * 100.0);
        p.text(P::F_GYstatus, pk("gystatus").pick(r));
        p.text(P::F_memo5, "");
    }
    if (m.ll) {
        const int released = m_today - r.range(60, 3650);
        const bool placed = r.chance(0.7);
        p.flag(P::F_LLflag, true);
        p.date(P::F_CYdate, released);
        p.text(P::F_LJaddress, r.pick(Vocabulary::prisons()));
        p.text(P::F_xingQI, std::to_string(r.range(1, 8)) + "年" + (r.chance(0.3) ? "6个月" : ""));
        p.text(P::F_AYreason, r.pick(Vocabulary::offences()));
        p.flag(P::F_LFflag, r.chance(0.08));
        p.text(P::F_LOLDwork, pk("work:adult").pick(r));
        p.text(P::F_Xaddress, h.address);
        // Those not placed get no placement date and a reason instead.
        p.date(P::F_AZdate, placed ? std::min(m_today, released + r.range(30, 365)) : kNone);
        p.text(P::F_WAZreason, placed ? std::string() : pk("wazreason").pick(r));
        p.text(P::F_memo6, "");
    }
    if (m.ln) {
        bool spouse = false, children = false;
        for (const Member &o : h.members) {
            if (&o == &m || !o.active())
                continue;
            // A couple is head with spouse or father with mother; any other active member,
            // grandchildren or parents included, counts as children.
            const bool couple = (m.role == Role::Head && o.role == Role::Spouse)
                || (m.role == Role::Spouse && o.role == Role::Head)
                || (m.role == Role::Father && o.role == Role::Mother)
                || (m.role == Role::Mother && o.role == Role::Father);
            spouse = spouse || couple;
            children = children || !couple;
        }
        const bool alone = !spouse && !children;
        p.flag(P::F_LNflag, true);
        // First work year is 17 to 24 after the birth year; the retirement year is written only
        // once it has come.
        p.text(P::F_workTime, std::to_string(born.y + r.range(17, 24)) + "年");
        const int retired = born.y + retireAge;
        if (retired <= m_todayCivil.y)
            p.text(P::F_LTtime, std::to_string(retired) + "年");
        p.real(P::F_LTprice, r.range(25, 90) * 100.0);
        // Example: a widowed head living with a son has children but no spouse, so m_jz[2].
        p.text(P::F_JZmem, alone ? m_jz[0] : spouse && children ? m_jz[3] : spouse ? m_jz[1] : m_jz[2]);
        p.text(P::F_LTmem, r.pick(Vocabulary::employers()) + " 职工");
        p.text(P::F_POmem,
            m.marital == Marital::Married        ? m_po[0]
                : m.marital == Marital::Widowed  ? m_po[1]
                : m.marital == Marital::Divorced ? m_po[2]
                                                 : m_po[3]);
        p.text(P::F_MTmem, pk("mtmem").pick(r));
        p.text(P::F_JJlaiyuan, pk("jjlaiyuan").pick(r));
        // Alone takes precedence, then no children, then age 80 and over; others get an empty
        // note.
        p.text(P::F_TSmem, alone ? m_ts[0] : !children ? m_ts[1] : m.age >= 80 ? m_ts[2] : std::string());
        p.text(P::F_memo7, "");
    }
    if (m.cj) {
        const std::string &kind = pk("cjstatus").pick(r);
        static const char *const order[] = { "视力", "听力", "言语", "肢体", "智力", "精神", "多重" };
        // The last name in order found in the status wins and gives its position plus one; none
        // found leaves 4.
        int category = 4;
        for (int i = 0; i < 7; ++i)
            if (kind.find(order[i]) != std::string::npos)
                category = i + 1;
        // Three draws add 1 each when high enough: draws 5, 2 and 7 give grade 1+1+0+1 = 3.
        const int grade = 1 + static_cast<int>(r.below(10) >= 1) + static_cast<int>(r.below(10) >= 3)
            + static_cast<int>(r.below(10) >= 6);
        std::string guardian;
        // The guardian is the first other active adult in member order, or empty.
        for (const Member &o : h.members)
            if (&o != &m && o.active() && o.age >= 18) {
                guardian = o.name;
                break;
            }
        p.flag(P::F_CJflag, true);
        // The disability number is the identity number followed by category and grade digits.
        p.text(P::F_CJZcode, m.id + std::to_string(category) + std::to_string(grade));
        p.text(P::F_CJstatus, kind);
        p.text(P::F_JHempName, guardian);
        p.text(P::F_CJLDnengLI, pk("ldnengli").pick(r));
        p.text(P::F_JNtechang, pk("jntechang").pick(r));
        p.text(P::F_memo8, "");
    }
    if (m.tx) {
        // A 5- to 10-digit number reused as the chat ID and the e-mail's local part.
        const std::string qq = std::to_string(r.range(10000, 99999)) + digits(r, r.range(0, 5));
        p.flag(P::F_TXflag, true);
        p.text(P::F_TXhandphone, mobile());
        p.text(P::F_TXphone, h.phone);
        p.text(P::F_TXworkPhone, r.chance(0.2) ? landline() : std::string());
        p.text(P::F_TXfax, "");
        const bool hasQQ = r.chance(0.3);
        p.text(P::F_TXqq, hasQQ ? qq : std::string());
        // The e-mail domain follows whether the chat ID was written.
        p.text(P::F_TXemail, r.chance(0.25) ? qq + (hasQQ ? "@qq.com" : "@163.com") : std::string());
    }
    // insert resets all cells to their defaults, so the next person starts clean.
    if (!p.insert())
        return false;
    ++m_totals.persons;
    return true;
}

bool Filler::writeChanges(const Household &h, const Member &m, long long mainID)
{
    Rng &r = m_rng;
    struct Change
    {
        int type;
        int date;
        std::string before, after;
    };
    std::vector<Change> possible;
    // Events are dated no earlier than birth or the system start.
    const int since = std::max(m.birth, m_systemStart);
    if (m.movedIn != kNone)
        possible.push_back({ 0, m.movedIn, elsewhere(*h.origin), h.address });
    if (m.movedOut != kNone)
        possible.push_back({ 1, m.movedOut, h.address, "迁往外地" });
    if (m.died != kNone)
        possible.push_back({ 2, m.died, "正常", "死亡" });
    // Only births after the system start have a birth registration, 10 to 60 days after birth.
    if (m.birth >= m_systemStart)
        possible.push_back({ 3, std::min(m_today, m.birth + r.range(10, 60)), "", "出生登记" });
    if (m.marital == Marital::Married)
        possible.push_back({ 4, dateBetween(since, m_today), m_marital[Marital::Single], m_marital[Marital::Married] });
    if (m.age >= 18 && m.age <= 30)
        possible.push_back({ 5, dateBetween(since, m_today), "高中", "大专" });
    // An address change is always possible, so the list is never empty.
    possible.push_back({ 6, dateBetween(since, m_today),
        Vocabulary::compound() + std::to_string(r.range(1, 60)) + "栋"
            + std::to_string(r.range(1, 6) * 100 + r.range(1, 4)) + "室",
        h.address });
    // A head change names the second member as the previous head.
    if (m.role == Role::Head && h.members.size() > 1)
        possible.push_back({ 8, dateBetween(since, m_today), h.members[1].name, m.name });
    // 75 % of people get one record, then 80 % of the rest two, else three, capped at the
    // candidates.
    const int count = std::min(static_cast<int>(possible.size()), r.chance(0.75) ? 1 : r.chance(0.8) ? 2 : 3);
    for (int i = 0; i < count; ++i) {
        // A partial shuffle swaps a random remaining candidate into place i, so no change is
        // written twice.
        std::swap(possible[i], possible[i + r.below(static_cast<std::uint32_t>(possible.size() - i))]);
        const Change &c = possible[i];
        Inserter &b = m_change;
        b.integer(B::mainID, mainID);
        b.date(B::date, c.date);
        b.text(B::type, m_bg[c.type]);
        b.text(B::before, c.before);
        b.text(B::after, c.after);
        b.text(B::emp, pk("empname").pick(r));
        // The record is keyed in 0 to 5 days after the event, not before the system start and not
        // after today.
        b.date(B::edit, std::min(m_today, std::max(c.date, m_systemStart) + r.range(0, 5)));
        if (!b.insert())
            return false;
        ++m_totals.changes;
    }
    return true;
}

bool Filler::writeReminder(const Household &h, const Member &m, long long mainID)
{
    Rng &r = m_rng;
    // Reminders fall due within 60 days either side of today.
    const int due = m_today + r.range(-60, 60);
    // The subject follows from who the person is, as the office would note it.
    const std::string caption = m.db ? label("txcaption", { "低保复核", "低保年审" })
        : m.age >= 80                ? label("txcaption", { "高龄津贴申领", "高龄老人慰问" })
        : m.cj                       ? label("txcaption", { "残疾证年审", "残疾人证复核" })
        : m.yf                       ? label("txcaption", { "优抚金发放", "退役军人慰问" })
                                     : pk("txcaption:general").pick(r);
    // Nine characters plus the terminator: a space and HH:MM:SS in office hours.
    char time[10];
    std::snprintf(time, sizeof time, " %02d:%02d:%02d", r.range(8, 17), r.range(0, 59), r.range(0, 59));
    Inserter &t = m_reminder;
    t.integer(T::mainID, mainID);
    t.date(T::date, due);
    t.text(T::time, pk("awoketime").pick(r));
    t.text(T::caption, caption);
    t.text(T::memo, "联系" + m.name + "（" + h.building + h.room + "室）：" + caption);
    t.text(T::oper, "admin");
    // The edit stamp is 1 to 45 days before the due day but never after today, followed by the
    // clock time.
    t.text(T::edit, dateText(std::min(m_today, due - r.range(1, 45))) + time);
    if (!t.insert())
        return false;
    ++m_totals.reminders;
    return true;
}

// Runs one or more statements; on failure puts SQLite's message into error when given.
bool exec(sqlite3 *db, const std::string &sql, QString *error)
{
    char *msg = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(msg ? msg : sqlite3_errmsg(db));
    // sqlite3_free accepts a null pointer, so this runs whether or not a message came back.
    sqlite3_free(msg);
    return false;
}

// CPU time used by the whole process, all threads included, in seconds.
double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall and CPU time of the parts of a fill, one after the other.
class PhaseClock
{
public:
    explicit PhaseClock(std::vector<RegisterGenerator::Phase> &phases)
        : m_phases(phases)
    {
        restart();
    }
    // Each phase is measured from the previous done or construction, so phases are back to back
    // and never overlap.
    void done(const char *name)
    {
        m_phases.push_back({ QString::fromUtf8(name), double(m_wall.nsecsElapsed()) / 1e9, cpuSeconds() - m_cpu });
        restart();
    }

private:
    void restart()
    {
        m_wall.start();
        m_cpu = cpuSeconds();
    }
    std::vector<RegisterGenerator::Phase> &m_phases;
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

bool Filler::run(sqlite3 *db, QString *error)
{
    sqlite3_stmt *st = nullptr;
    bool empty = false;
    // A failed query also leaves empty false, so a database without ZuZav is refused with the same
    // message.
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM ZuZav", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        empty = sqlite3_column_int64(st, 0) == 0;
    sqlite3_finalize(st);
    if (!empty) {
        if (error)
            *error = QStringLiteral("数据库已有户口记录，或不是本程序的数据库");
        return false;
    }
    if (!loadCodes(db, error))
        return false;

    // Speed only while filling a file nobody else has open: no journal, no sync,
    // and indexes built once at the end from sorted keys instead of row by row.
    // Each index reads the whole table: mapped into memory, the reads cost no copies.
    if (!exec(db,
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
            "PRAGMA cache_size=-262144; PRAGMA mmap_size=2147418112",
            error))
        return false;
    // Only explicit indexes: automatic ones have NULL sql and cannot be dropped or recreated.
    std::vector<std::string> indexes;
    if (sqlite3_prepare_v2(db,
            "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND "
            "lower(tbl_name) IN ('zuzav','t_bgrec','t_txrec','t_jtinfo')",
            -1, &st, nullptr)
        != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    std::vector<std::string> drops;
    // Names and definitions are collected before any drop, so each index can be rebuilt from its
    // own SQL.
    while (sqlite3_step(st) == SQLITE_ROW) {
        drops.push_back(
            "DROP INDEX \"" + std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) + "\"");
        indexes.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);

    // the name pairs and trigrams too are made once at the end, not by their triggers row by row
    for (const QString &d :
        NamePairs::dropTriggerStatements() + TextGrams::dropTriggerStatements() + ValueCounts::dropTriggerStatements())
        drops.push_back(d.toStdString());
    // Drops, inserts and rebuilds share one transaction up to the COMMIT below.
    if (!exec(db, "BEGIN", error))
        return false;
    for (const std::string &d : drops)
        if (!exec(db, d, error))
            return false;
    // Prepared after the drops, so the statements are compiled against the tables without those
    // indexes and triggers.
    if (!m_person.prepare(db, "ZuZav", P::columns, error) || !m_family.prepare(db, "t_JTinfo", J::columns, error)
        || !m_change.prepare(db, "t_BGrec", B::columns, error) || !m_reminder.prepare(db, "t_TXrec", T::columns, error))
        return false;

    // Started after setup, so the first phase measures only the fill.
    PhaseClock clock(m_phases);
    // Sized for about two identity numbers per resident.
    m_ids.reserve(static_cast<std::size_t>(m_opt.count) * 2);
    const Picker sizes(kSizes, {}, false);
    Household h;
    while (m_totals.persons < m_opt.count) {
        // The last household shrinks to the persons still missing; e.g. 3 drawn with 2 missing
        // writes 2.
        const int size
            = static_cast<int>(std::min<long long>(std::stoi(sizes.pick(m_rng)), m_opt.count - m_totals.persons));
        nextRoom(h);
        // Booklet numbers are the household's 1-based position, 9 digits.
        h.booklet = padded(m_totals.households + 1, 9);
        compose(size, h.members);
        settle(h);
        if (!writeHousehold(h)) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
    }
    clock.done("fill");
    // SQLite's sorter sorts runs of keys as large as the cache and merges them
    // after: small runs that stay in the processor's cache, with a temporary
    // store in files, sort fastest (a quarter less time than one run of all
    // keys in memory at a million residents). A worker thread sorts a run while
    // the table is read for the next: another quarter off on two cores.
    if (!exec(db, "PRAGMA temp_store=FILE; PRAGMA cache_size=-2000; PRAGMA threads=2", error))
        return false;
    // Recreated from the SQL collected before the drops.
    for (const std::string &sql : indexes) {
        if (!exec(db, sql, error))
            return false;
        // With the variable set, each index gets its own phase named up to " ON ", and "indexes"
        // then holds only the time after the last one.
        if (qEnvironmentVariableIsSet("ZUZAV_GEN_VERBOSE"))
            clock.done(sql.substr(0, sql.find(" ON ")).c_str());
    }
    clock.done("indexes");
    // the pairs go into their table in the order of the names, so a large cache
    if (!exec(db, "PRAGMA cache_size=-262144", error)
        || !exec(db, NamePairs::fillStatement().toStdString(), error))
        return false;
    // Derived tables are filled after the indexes and before their triggers come back.
    clock.done("name pairs");
    if (!exec(db, TextGrams::fillStatement().toStdString(), error))
        return false;
    clock.done("text grams");
    for (const QString &f : ValueCounts::fillStatements())
        if (!exec(db, f.toStdString(), error))
            return false;
    clock.done("value counts");
    // Triggers return last, so later edits by the program keep the derived tables current.
    for (const QString &t :
        NamePairs::triggerStatements() + TextGrams::triggerStatements() + ValueCounts::triggerStatements())
        if (!exec(db, t.toStdString(), error))
            return false;
    clock.done("triggers");
    if (!exec(db, "COMMIT", error))
        return false;
    clock.done("commit");
    // ANALYZE runs after the commit, on the finished tables and indexes.
    if (!exec(db, "ANALYZE", error))
        return false;
    clock.done("ANALYZE");
    // Restores the usual journal, sync and locking so the program can use the file afterwards.
    return exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA locking_mode=NORMAL", error);
}

} // namespace

RegisterGenerator::RegisterGenerator(const Options &options)
    : m_options(options)
{
}

bool RegisterGenerator::fill(const QString &path, QString *error)
{
    // Totals and phases restart at each call, so they describe only this fill.
    m_totals = {};
    m_phases.clear();
    // A negative count or an invalid date is refused before the file is touched.
    if (m_options.count < 0 || !m_options.today.isValid()) {
        if (error)
            *error = QStringLiteral("参数无效");
        return false;
    }
    sqlite3 *db = nullptr;
    // Opened read-write without create, so the file must already exist.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "open");
        // The handle may be set even when opening fails, so it is closed either way.
        sqlite3_close(db);
        return false;
    }
    // the counts of the numbers' pairs are made by the program's own aggregate
    bool ok = ValueCounts::registerFunctions(db);
    if (!ok && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    if (ok) {
        // Its statements must be finalized before the connection closes.
        Filler filler(m_options, m_totals, m_phases);
        ok = filler.run(db, error);
    }
    // Any failure rolls back what the open transaction holds; the rollback's own result is
    // ignored.
    if (!ok)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}
