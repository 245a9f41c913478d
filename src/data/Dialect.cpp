/*
 * Rewrites statements written in the program's dialect into text that SQLite or PostgreSQL
 * accepts, and supplies the functions those statements call on each engine. rewrite() copies the
 * statement character by character: quoted literals pass untouched, while double-quoted strings,
 * #date# literals, '+' beside text, backtick names, left/right/substr, true/false and COLLATE
 * NOCASE are changed as the engine needs. For PostgreSQL, nullsAsFile() then runs over rewrite()'s
 * output and adds NULLS FIRST or NULLS LAST to ORDER BY terms. registerFunctions() installs C++
 * versions of date, now, datediff, year, month, day, iif, mid, val, len, jet_left and jet_right on
 * a SQLite handle. postgresFunctions() gives the statements that create same-named functions, and
 * jet_substr, on the server. Rewritten text that calls a jet_ name works only once the matching
 * set is installed.
 */
#include "data/Dialect.h"

#include <QDate>
#include <QDateTime>
#include <sqlite3.h>

namespace Dialect {

namespace {

// isLetterOrNumber counts any Unicode letter, so a Chinese column name is read as one word, the
// same as an ASCII one.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Position of the next non-blank character at or after i, or -1.
qsizetype nextNonBlank(const QString &s, qsizetype i)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i < s.size() ? i : -1;
}

// Returns -1 when everything up to i is blank, and also when i starts at -1, as it does for an
// empty out.
qsizetype prevNonBlank(const QString &s, qsizetype i)
{
    while (i >= 0 && s.at(i).isSpace())
        --i;
    return i;
}

// The text between two # marks counts as a date only when, trimmed, it parses in one of these
// formats as a date or a date-time; otherwise rewrite() copies the # unchanged.
bool isDateLiteral(const QString &body)
{
    static const QStringList formats = { QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-M-d"),
        QStringLiteral("yyyy-MM-dd hh:mm:ss"), QStringLiteral("yyyy/M/d") };
    for (const QString &f : formats)
        if (QDateTime::fromString(body.trimmed(), f).isValid() || QDate::fromString(body.trimmed(), f).isValid())
            return true;
    return false;
}

// A one-digit month or day is padded, and slashes become dashes, so the literal compares as text
// with the stored "yyyy-MM-dd" values. A body that carries a time matches neither format and is
// returned trimmed but otherwise unchanged.
QString normaliseDate(const QString &body)
{
    const QString t = body.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy/M/d"));
    if (d.isValid())
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return t;
}

} // namespace

namespace {

// Keywords are matched whole and without regard to case, so "Order" and "ORDER" are the same word.
bool isWord(const QString &word, const char *what)
{
    return word.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// Words that may follow a subquery in FROM where no alias was given.
bool isClauseWord(const QString &word)
{
    static const QStringList words = { QStringLiteral("where"), QStringLiteral("group"), QStringLiteral("order"),
        QStringLiteral("having"), QStringLiteral("union"), QStringLiteral("limit"), QStringLiteral("offset"),
        QStringLiteral("on"), QStringLiteral("join"), QStringLiteral("left"), QStringLiteral("right"),
        QStringLiteral("inner"), QStringLiteral("outer"), QStringLiteral("cross"), QStringLiteral("full"),
        QStringLiteral("natural"), QStringLiteral("except"), QStringLiteral("intersect"), QStringLiteral("window"),
        QStringLiteral("fetch"), QStringLiteral("for") };
    return words.contains(word.toLower());
}

// Returns an empty string when the character at i is not part of a word, so a test on the result
// simply fails.
QString wordAt(const QString &s, qsizetype i)
{
    qsizetype j = i;
    while (j < s.size() && isIdentChar(s.at(j)))
        ++j;
    return s.mid(i, j - i);
}

// Skips blanks backwards from end and returns the word that finishes there. It returns empty when
// the last non-blank character is a symbol, such as a comma, or when there is nothing before end.
QString wordBefore(const QString &s, qsizetype end)
{
    const qsizetype p = prevNonBlank(s, end);
    qsizetype b = p;
    while (b >= 0 && isIdentChar(s.at(b)))
        --b;
    return s.mid(b + 1, p - b);
}

// One pass with no tokenizer: each branch either consumes a whole construct and continues, or
// falls through to copy a single character at the end. The quote branches come first so that
// nothing inside a literal is ever rewritten.
QString rewrite(const QString &sql, EngineKind engine)
{
    const bool pg = engine == EngineKind::Postgres;
    // PostgreSQL 15 wants a name for every subquery in FROM; the dialect does not
    QList<bool> derivedTables;
    int aliases = 0;
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // An unterminated literal runs j to the end, copies the rest of the statement and ends the
        // loop.
        if (c == QLatin1Char('\'')) {
            // copy a whole single-quoted literal, '' being an escaped quote
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\''))
                        j += 2;
                    else
                        break;
                } else {
                    ++j;
                }
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        // A double-quoted body becomes a single-quoted string with its own single quotes doubled.
        // With no closing quote the character is copied as it stands.
        if (c == QLatin1Char('"')) {
            const qsizetype j = sql.indexOf(QLatin1Char('"'), i + 1);
            if (j > i) {
                QString body = sql.mid(i + 1, j - i - 1);
                out += QLatin1Char('\'') + body.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
                i = j + 1;
                continue;
            }
        }
        // On PostgreSQL a backtick name becomes a lower-cased double-quoted identifier. On SQLite
        // backticks already quote names, so they are copied.
        if (c == QLatin1Char('`') && pg) {
            const qsizetype j = sql.indexOf(QLatin1Char('`'), i + 1);
            if (j > i) {
                out += QLatin1Char('"')
                    + sql.mid(i + 1, j - i - 1).toLower().replace(QLatin1Char('"'), QLatin1String("\"\""))
                    + QLatin1Char('"');
                i = j + 1;
                continue;
            }
        }
        if (c == QLatin1Char('#')) {
            const qsizetype j = sql.indexOf(QLatin1Char('#'), i + 1);
            if (j > i && isDateLiteral(sql.mid(i + 1, j - i - 1))) {
                out += QLatin1Char('\'') + normaliseDate(sql.mid(i + 1, j - i - 1)) + QLatin1Char('\'');
                i = j + 1;
                continue;
            }
        }
        // afterString looks at out, which already holds the rewritten text, so a double-quoted
        // literal before the '+' is seen by its new closing single quote. For example "Name" + x
        // becomes 'Name' || x, while a + b between numbers stays a sum.
        if (c == QLatin1Char('+')) {
            // '+' beside a string literal joins text, as the dialect reads it
            const qsizetype p = prevNonBlank(out, out.size() - 1);
            const qsizetype nx = nextNonBlank(sql, i + 1);
            const bool afterString = p >= 0 && out.at(p) == QLatin1Char('\'');
            const bool beforeString = nx >= 0 && (sql.at(nx) == QLatin1Char('\'') || sql.at(nx) == QLatin1Char('"'));
            if (afterString || beforeString) {
                out += QLatin1String("||");
                ++i;
                continue;
            }
        }
        // A word starts only at a letter that does not follow a word character, so the tail of an
        // identifier such as a2b is never matched as a keyword.
        if (c.isLetter() && (i == 0 || !isIdentChar(sql.at(i - 1)))) {
            qsizetype j = i;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            const QString word = sql.mid(i, j - i);
            const qsizetype paren = nextNonBlank(sql, j);
            // Only a call, a name followed by '(', is renamed, so a LEFT JOIN keeps its keyword.
            // PostgreSQL has left() and right() of its own, so there they stay.
            if (!pg && paren >= 0 && sql.at(paren) == QLatin1Char('(')
                && (isWord(word, "right") || isWord(word, "left"))) {
                out += QLatin1String("jet_") + word.toLower();
            } else if (pg && paren >= 0 && sql.at(paren) == QLatin1Char('(') && isWord(word, "substr")) {
                // a negative start counts from the end, as in SQLite
                out += QLatin1String("jet_substr");
            } else if (pg && (isWord(word, "true") || isWord(word, "false"))) {
                // Flags are integers in the register, so true and false become 1 and 0 on the
                // server as well.
                out += isWord(word, "true") ? QLatin1Char('1') : QLatin1Char('0');
            } else if (pg && isWord(word, "collate") && paren >= 0) {
                // PostgreSQL has no NOCASE; the column's own type ignores case
                qsizetype k = paren;
                while (k < n && isIdentChar(sql.at(k)))
                    ++k;
                if (isWord(sql.mid(paren, k - paren), "nocase")) {
                    while (out.endsWith(QLatin1Char(' ')))
                        out.chop(1);
                    j = k;
                } else {
                    out += word;
                }
            } else {
                out += word;
            }
            i = j;
            continue;
        }
        // The '(' itself is not consumed here; it is copied at the end of the loop.
        if (pg && c == QLatin1Char('(')) {
            const QString before = wordBefore(out, out.size() - 1);
            const qsizetype nx = nextNonBlank(sql, i + 1);
            derivedTables << ((isWord(before, "from") || isWord(before, "join")) && nx >= 0
                && isWord(wordAt(sql, nx), "select"));
        } else if (pg && c == QLatin1Char(')') && !derivedTables.isEmpty() && derivedTables.takeLast()) {
            out += c;
            ++i;
            const qsizetype nx = nextNonBlank(sql, i);
            if (nx < 0 || !sql.at(nx).isLetter() || isClauseWord(wordAt(sql, nx)))
                out += QStringLiteral(" as jet_sub%1").arg(++aliases);
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Words that end an ORDER BY list at its own depth.
bool endsOrder(const QString &word)
{
    // rows, range and groups end a window's ORDER BY before its frame clause.
    static const QStringList words = { QStringLiteral("limit"), QStringLiteral("offset"), QStringLiteral("fetch"),
        QStringLiteral("for"), QStringLiteral("union"), QStringLiteral("except"), QStringLiteral("intersect"),
        QStringLiteral("window"), QStringLiteral("rows"), QStringLiteral("range"), QStringLiteral("groups") };
    return words.contains(word.toLower());
}

// Every ORDER BY term of a PostgreSQL statement with nulls where SQLite puts
// them: first going up, last going down (the server's own order is the other
// way round). A term that places its nulls itself is left alone.
QString nullsAsFile(const QString &sql)
{
    // The output is built from the input plus the inserted NULLS clauses; nothing else is changed.
    QString out;
    out.reserve(sql.size() + 32);
    const qsizetype n = sql.size();
    // per open parenthesis: whether an ORDER BY list is being read at that depth
    QList<bool> ordering { false };
    // termHasNulls means the term already places its nulls. termDescending is set by DESC.
    // termEmpty holds until the term shows any content, so an empty list gets no NULLS clause.
    bool termHasNulls = false, termDescending = false, termEmpty = true;
    // Called at every end of a term, namely a comma, a closing parenthesis, a clause word or the
    // statement's end. It appends the clause and resets the term state.
    auto endTerm = [&] {
        if (ordering.last() && !termEmpty && !termHasNulls)
            out += termDescending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        termHasNulls = termDescending = false;
        termEmpty = true;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // Literals and quoted identifiers are copied whole, a doubled quote being part of them.
        // They are also content of the current term.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n && !(sql.at(j) == c && !(j + 1 < n && sql.at(j + 1) == c)))
                j += sql.at(j) == c ? 2 : 1;
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            termEmpty = false;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && isIdentChar(sql.at(j)))
                ++j;
            const QString word = sql.mid(i, j - i);
            // Blanks before the ending word are moved after the clause: "ORDER BY a LIMIT 5"
            // becomes "ORDER BY a NULLS FIRST LIMIT 5", not "ORDER BY a  NULLS FIRSTLIMIT 5".
            if (ordering.last() && endsOrder(word)) {
                // the blank before the word stays after the term
                qsizetype k = out.size();
                while (k > 0 && out.at(k - 1).isSpace())
                    --k;
                const QString blank = out.mid(k);
                out.truncate(k);
                endTerm();
                out += blank;
                ordering.last() = false;
            } else if (isWord(word, "order")) {
                const qsizetype by = nextNonBlank(sql, j);
                if (by >= 0 && isWord(wordAt(sql, by), "by")) {
                    // Copies through "by", which is two characters since wordAt matched it, and
                    // starts a fresh list at this depth.
                    out += sql.mid(i, by + 2 - i);
                    i = by + 2;
                    ordering.last() = true;
                    termHasNulls = termDescending = false;
                    termEmpty = true;
                    continue;
                }
            } else if (ordering.last()) {
                termEmpty = false;
                if (isWord(word, "nulls"))
                    termHasNulls = true;
                // Any later word other than COLLATE clears the flag, so DESC counts when it ends
                // the term or is followed only by a collation.
                termDescending = isWord(word, "desc") || (termDescending && isWord(word, "collate"));
            }
            out += word;
            i = j;
            continue;
        }
        // A parenthesis inside a term, as in ORDER BY f(x), makes the term non-empty. Its inner
        // depth reads its own ORDER BY, if any.
        if (c == QLatin1Char('(')) {
            termEmpty = false;
            ordering << false;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(';')) {
            // A ')' that closes a depth ends any list open inside it, with the blanks moved as for
            // a clause word. A stray ')' at the outer depth, or a ';', ends the outer list in
            // place.
            if (c == QLatin1Char(')') && ordering.size() > 1) {
                if (ordering.last()) {
                    qsizetype k = out.size();
                    while (k > 0 && out.at(k - 1).isSpace())
                        --k;
                    const QString blank = out.mid(k);
                    out.truncate(k);
                    endTerm();
                    out += blank;
                }
                ordering.removeLast();
            } else if (ordering.last()) {
                endTerm();
                ordering.last() = false;
            }
        } else if (c == QLatin1Char(',') && ordering.last()) {
            endTerm();
        } else if (!c.isSpace() && ordering.last()) {
            termEmpty = false;
        }
        out += c;
        ++i;
    }
    // A list still open at the end of the text gets its last term's clause before any trailing
    // blanks.
    if (ordering.last()) {
        qsizetype k = out.size();
        while (k > 0 && out.at(k - 1).isSpace())
            --k;
        const QString blank = out.mid(k);
        out.truncate(k);
        endTerm();
        out += blank;
    }
    return out;
}

} // namespace

QString jetToSqlite(const QString &sql)
{
    return rewrite(sql, EngineKind::Sqlite);
}

QString jetToPostgres(const QString &sql)
{
    return nullsAsFile(rewrite(sql, EngineKind::Postgres));
}

QString forEngine(const QString &sql, EngineKind engine)
{
    // Gives the same result as jetToSqlite or jetToPostgres, chosen by engine.
    return engine == EngineKind::Postgres ? nullsAsFile(rewrite(sql, engine)) : rewrite(sql, engine);
}

namespace {

QString argText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    // SQLite gives no text for a NULL value, which becomes a null QString here.
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, since b is freed when this function
    // returns.
    sqlite3_result_text(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

// The first 19 characters are tried as a date-time, with a 'T' read as a blank. Then the first 10
// are tried as "yyyy-MM-dd", and then the whole text as "yyyy-M-d". A date alone becomes midnight,
// and anything else gives an invalid value, which the callers turn into NULL.
QDateTime argDateTime(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return {};
    QString t = argText(v).trimmed();
    if (t.size() >= 10) {
        QDateTime dt = QDateTime::fromString(
            t.left(19).replace(QLatin1Char('T'), QLatin1Char(' ')), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (dt.isValid())
            return dt;
    }
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// Not registered as deterministic, since the answer changes over time. The cache is thread_local
// because each thread with its own connection keeps its own copy.
void fnDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // asked for every row of a statement: the local date is worked out once a second,
    // not with a look at the time zone each time
    thread_local qint64 second = -1;
    thread_local QString today;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != second) {
        today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        second = now;
    }
    resultText(ctx, today);
}

void fnNow(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// The date of "yyyy-MM-dd…" read straight from its digits: a statement may
// ask this of every row, and QDateTime's parser asks the time zone each time.
QDate argDate(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return {};
    const char *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    auto digits = [&](int at, int count) {
        int x = 0;
        for (int i = at; i < at + count; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            x = x * 10 + (t[i] - '0');
        }
        return x;
    };
    if (t && n >= 10 && t[4] == '-' && t[7] == '-' && (n == 10 || t[10] == ' ' || t[10] == 'T')) {
        const QDate d(digits(0, 4), digits(5, 2), digits(8, 2));
        if (d.isValid())
            return d;
    }
    return argDateTime(v).date();
}

// Only h, n and s read times; the others compare calendar dates. yyyy, q and m count boundaries
// crossed, so day 31 of month 1 to day 1 of month 2 is 1 for m. Whole-week results truncate toward
// zero: minus 10 days gives -1 for w and ww alike. An unreadable date gives NULL, and an unknown
// part raises an SQL error.
void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString part = argText(argv[0]).trimmed().toLower();
    const bool byTime = part == QLatin1String("h") || part == QLatin1String("n") || part == QLatin1String("s");
    const QDateTime a = byTime ? argDateTime(argv[1]) : QDateTime();
    const QDateTime b = byTime ? argDateTime(argv[2]) : QDateTime();
    const QDate da = byTime ? a.date() : argDate(argv[1]);
    const QDate db = byTime ? b.date() : argDate(argv[2]);
    if (!da.isValid() || !db.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 r = 0;
    if (part == QLatin1String("yyyy"))
        r = db.year() - da.year();
    else if (part == QLatin1String("q"))
        r = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
    else if (part == QLatin1String("m"))
        r = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
    else if (part == QLatin1String("y") || part == QLatin1String("d") || part == QLatin1String("w"))
        r = da.daysTo(db);
    else if (part == QLatin1String("ww"))
        r = da.daysTo(db) / 7;
    else if (part == QLatin1String("h"))
        r = a.secsTo(b) / 3600;
    else if (part == QLatin1String("n"))
        r = a.secsTo(b) / 60;
    else if (part == QLatin1String("s"))
        r = a.secsTo(b);
    else {
        sqlite3_result_error(ctx, "DateDiff: unknown interval", -1);
        return;
    }
    if (part == QLatin1String("w"))
        r /= 7;
    sqlite3_result_int64(ctx, r);
}

// Counts QString characters, that is UTF-16 units. A negative count gives an empty string, and
// NULL gives NULL.
void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = argText(argv[0]);
    resultText(ctx, s.right(qMax(0, sqlite3_value_int(argv[1]))));
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = argText(argv[0]);
    resultText(ctx, s.left(qMax(0, sqlite3_value_int(argv[1]))));
}

// which selects the field: 0 for the year, 1 for the month, 2 for the day.
void fnDatePart(sqlite3_context *ctx, int which, sqlite3_value **argv)
{
    const QDateTime d = argDateTime(argv[0]);
    if (!d.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, which == 0 ? d.date().year() : which == 1 ? d.date().month() : d.date().day());
}

void fnYear(sqlite3_context *c, int, sqlite3_value **v)
{
    fnDatePart(c, 0, v);
}
void fnMonth(sqlite3_context *c, int, sqlite3_value **v)
{
    fnDatePart(c, 1, v);
}
void fnDay(sqlite3_context *c, int, sqlite3_value **v)
{
    fnDatePart(c, 2, v);
}

// The condition is read as an integer, so NULL or a non-numeric text chooses the third argument.
void fnIIf(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, sqlite3_value_int(argv[0]) ? argv[1] : argv[2]);
}

// The start is 1-based and raised to 1 when lower, and the length is raised to 0. A start past the
// end gives an empty string. argc tells the two- and three-argument forms apart.
void fnMid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = argText(argv[0]);
    const int start = qMax(1, sqlite3_value_int(argv[1]));
    resultText(ctx, argc > 2 ? s.mid(start - 1, qMax(0, sqlite3_value_int(argv[2]))) : s.mid(start - 1));
}

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int(ctx, static_cast<int>(argText(argv[0]).size()));
}

void fnVal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString s = argText(argv[0]).trimmed();
    qsizetype end = 0;
    while (end < s.size()
        && (s.at(end).isDigit() || s.at(end) == QLatin1Char('.') || (end == 0 && s.at(0) == QLatin1Char('-'))))
        ++end;
    sqlite3_result_double(ctx, s.left(end).toDouble());
}

} // namespace

// ok && short-circuits, so after the first failure no further function is registered and false is
// returned. SQLITE_DETERMINISTIC is given only to functions whose result depends on their
// arguments alone.
bool registerFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8;
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    bool ok = true;
    auto reg = [&](const char *name, int nArg, int f, void (*fn)(sqlite3_context *, int, sqlite3_value **)) {
        ok = ok && sqlite3_create_function_v2(db, name, nArg, f, nullptr, fn, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // zero-argument date() only: SQLite's own date(x, ...) keeps working
    reg("date", 0, flags, fnDate);
    reg("now", 0, flags, fnNow);
    reg("datediff", 3, flags, fnDateDiff);
    reg("jet_right", 2, det, fnRight);
    reg("jet_left", 2, det, fnLeft);
    reg("year", 1, det, fnYear);
    reg("month", 1, det, fnMonth);
    reg("day", 1, det, fnDay);
    reg("iif", 3, det, fnIIf);
    reg("mid", 2, det, fnMid);
    reg("mid", 3, det, fnMid);
    reg("val", 1, det, fnVal);
    reg("len", 1, det, fnLen);
    return ok;
}

// Every statement uses IF NOT EXISTS or OR REPLACE, so the list can run again on a register that
// already has them. jet_ts is created before the SQL functions whose bodies call it.
QStringList postgresFunctions()
{
    // jet_substr mirrors SQLite's negative start: with a length of 5 and a start of -2, the
    // three-argument form begins at 5 - 2 + 1 = 4. val casts only a well-formed leading number, so
    // "1.2.3" gives 0, as in fnVal.
    return {
        QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"),
        // ORDER BY ... COLLATE pinyin, as the program's own collation on SQLite
        QStringLiteral("CREATE COLLATION IF NOT EXISTS pinyin (provider = icu, locale = 'zh-u-ks-level2')"),
        // today in the session's time zone, which the program sets to the clerk's
        QStringLiteral("CREATE OR REPLACE FUNCTION date() RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS "
                       "$$ SELECT to_char(localtimestamp, 'YYYY-MM-DD') $$"),
        // a date text as the program writes one ("yyyy-MM-dd", optionally with
        // " hh:mm:ss") or as a clerk may type it ("yyyy-M-d"); NULL for anything else
        QStringLiteral(
            R"(CREATE OR REPLACE FUNCTION jet_ts(t text) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE m text[];
BEGIN
  m := regexp_match(t, '^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T]([01]\d|2[0-3]):([0-5]\d):([0-5]\d))?');
  IF m IS NULL OR m[2]::int NOT BETWEEN 1 AND 12 OR m[3]::int < 1
     OR m[3]::int > extract(day FROM make_date(m[1]::int, m[2]::int, 1) + interval '1 month - 1 day') THEN
    RETURN NULL;
  END IF;
  RETURN make_timestamp(m[1]::int, m[2]::int, m[3]::int, coalesce(m[4]::int, 0), coalesce(m[5]::int, 0),
                        coalesce(m[6]::int, 0));
END $$)"),
        QStringLiteral(
            R"(CREATE OR REPLACE FUNCTION datediff(part text, a text, b text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE x timestamp := jet_ts(a); y timestamp := jet_ts(b); p text := lower(trim(part));
  yx int; yy int; mx int; my int; days bigint; secs bigint;
BEGIN
  IF x IS NULL OR y IS NULL THEN RETURN NULL; END IF;
  yx := extract(year FROM x); yy := extract(year FROM y);
  IF p = 'yyyy' THEN RETURN yy - yx; END IF;
  mx := extract(month FROM x); my := extract(month FROM y);
  days := y::date - x::date;
  secs := extract(epoch FROM y - x)::bigint;
  CASE p
    WHEN 'q' THEN RETURN (yy * 4 + (my - 1) / 3) - (yx * 4 + (mx - 1) / 3);
    WHEN 'm' THEN RETURN (yy * 12 + my) - (yx * 12 + mx);
    WHEN 'y', 'd' THEN RETURN days;
    WHEN 'w', 'ww' THEN RETURN days / 7;
    WHEN 'h' THEN RETURN secs / 3600;
    WHEN 'n' THEN RETURN secs / 60;
    WHEN 's' THEN RETURN secs;
    ELSE RAISE EXCEPTION 'DateDiff: unknown interval';
  END CASE;
END $$)"),
        QStringLiteral("CREATE OR REPLACE FUNCTION year(t text) RETURNS int LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
                       "$$ SELECT extract(year FROM jet_ts(t))::int $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION month(t text) RETURNS int LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
                       "$$ SELECT extract(month FROM jet_ts(t))::int $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION day(t text) RETURNS int LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
                       "$$ SELECT extract(day FROM jet_ts(t))::int $$"),
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION iif(c boolean, a anycompatible, b anycompatible) RETURNS anycompatible "
            "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN c THEN a ELSE b END $$"),
        // flags are integers, as on SQLite
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION iif(c bigint, a anycompatible, b anycompatible) RETURNS anycompatible "
            "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN c <> 0 THEN a ELSE b END $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION mid(s text, start bigint) RETURNS text LANGUAGE sql IMMUTABLE "
                       "PARALLEL SAFE AS $$ SELECT substr(s, greatest(start, 1)::int) $$"),
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION mid(s text, start bigint, len bigint) RETURNS text LANGUAGE sql "
            "IMMUTABLE PARALLEL SAFE AS $$ SELECT substr(s, greatest(start, 1)::int, greatest(len, 0)::int) $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION jet_substr(s text, start bigint) RETURNS text LANGUAGE sql "
                       "IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN start < 0 THEN right(s, (-start)::int) "
                       "ELSE substr(s, start::int) END $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION jet_substr(s text, start bigint, len bigint) RETURNS text "
                       "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT substr(s, (CASE WHEN start < 0 "
                       "THEN length(s) + start + 1 ELSE start END)::int, len::int) $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION len(s text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
                       "$$ SELECT length(s) $$"),
        // the leading number of a text, 0 when there is none
        QStringLiteral(
            R"(CREATE OR REPLACE FUNCTION val(s text) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
SELECT CASE WHEN r ~ '^-?([0-9]+\.?[0-9]*|\.[0-9]+)$' THEN r::double precision ELSE 0 END
FROM (SELECT coalesce(substring(trim(s) FROM '^-?[0-9.]*'), '') AS r) v $$)"),
        // SQLite's total(): a sum that is 0.0, not NULL, over no rows
        QStringLiteral("CREATE OR REPLACE AGGREGATE total(double precision) (sfunc = float8pl, stype = float8, "
                       "initcond = '0')"),
    };
}

} // namespace Dialect
