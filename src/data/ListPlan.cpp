/*
 * Takes apart a list statement of the plain shape select … from table [alias] [where …] [order by
 * column [asc|desc], …]. It rebuilds it as the statements a paged list reads with: a count, a
 * dense read steered through a named index, a sparse read that finds row ids first, and an order
 * clause that can be turned around. parse must run first and succeed, since the builders read only
 * the pieces it stored. preferDense chooses between dense and sparse from a count and how long it
 * took.
 */
#include "data/ListPlan.h"

#include <QRegularExpression>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Positions of the words of sql outside quotes and parentheses, lower-cased.
struct Word
{
    QString text;
    qsizetype at;
};

// A quoted span ('', "", `` or []) is skipped whole and stands at top level as the single word
// "'". An unclosed quote or unbalanced parentheses gives an empty list, which parse refuses. Words
// inside parentheses are not listed, so a subquery's own from or where never counts.
QList<Word> topLevelWords(const QString &sql)
{
    QList<Word> words;
    int depth = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype j = sql.indexOf(close, i + 1);
            if (j < 0)
                return {};
            if (depth == 0)
                words << Word { QStringLiteral("'"), i };
            i = j;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && c == QLatin1Char(',')) {
            words << Word { QStringLiteral(","), i };
        } else if (depth == 0 && c == QLatin1Char(';')) {
            words << Word { QStringLiteral(";"), i };
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < sql.size() && isWordChar(sql.at(j)))
                ++j;
            if (depth == 0)
                words << Word { sql.mid(i, j - i).toLower(), i };
            // j - 1 because the loop's ++i then lands on the first character after the word.
            i = j - 1;
        }
    }
    return depth == 0 ? words : QList<Word> {};
}

bool isIdentifier(const QString &s)
{
    // ASCII names only: a dotted name such as r.name or a quoted one fails.
    static const QRegularExpression id(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return id.match(s).hasMatch();
}

} // namespace

bool ListPlan::parse(const QString &statement)
{
    *this = {};
    const QString sql = statement.trimmed();
    const QList<Word> words = topLevelWords(sql);
    // Four words is the least, as in "select a from t".
    if (words.size() < 4 || words.first().text != QLatin1String("select"))
        return false;
    static const QStringList refused { QStringLiteral("distinct"), QStringLiteral("group"), QStringLiteral("having"),
        QStringLiteral("union"), QStringLiteral("intersect"), QStringLiteral("except"), QStringLiteral("join"),
        QStringLiteral("limit"), QStringLiteral("window"), QStringLiteral("indexed"), QStringLiteral("values"),
        QStringLiteral("with") };
    int from = -1, where = -1, order = -1;
    // Only the first from counts; a where is taken only after from and before any order, and order
    // only when by follows it.
    for (int i = 1; i < words.size(); ++i) {
        const QString &w = words.at(i).text;
        if (refused.contains(w) || w == QLatin1String(";"))
            return false;
        if (w == QLatin1String("from") && from < 0)
            from = i;
        else if (w == QLatin1String("where") && from >= 0 && where < 0 && order < 0)
            where = i;
        else if (w == QLatin1String("order") && i + 1 < words.size() && words.at(i + 1).text == QLatin1String("by")
            && from >= 0 && order < 0)
            order = i;
    }
    if (from < 0 || from + 1 >= words.size())
        return false;
    // after "from": the table, an optional alias, then where / order or the end
    const int tail = where >= 0 ? where : (order >= 0 ? order : static_cast<int>(words.size()));
    const int tableWords = tail - from - 1;
    // One to three words: table, table alias, or table as alias. "from a, b" also makes three
    // words, but its first part "a," is no identifier and is refused below.
    if (tableWords < 1 || tableWords > 3)
        return false;
    const Word &table = words.at(from + 1);
    const qsizetype tableEnd = tail < words.size() ? words.at(tail).at : sql.size();
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList parts = sql.mid(table.at, tableEnd - table.at).trimmed().split(space);
    if (parts.isEmpty() || !isIdentifier(parts.first()))
        return false;
    m_table = parts.first();
    if (parts.size() == 2 && isIdentifier(parts.at(1)))
        m_alias = parts.at(1);
    else if (parts.size() == 3 && parts.at(1).compare(QLatin1String("as"), Qt::CaseInsensitive) == 0
        && isIdentifier(parts.at(2)))
        m_alias = parts.at(2);
    else if (parts.size() != 1)
        return false;
    // The select list keeps its select word, so the builders add only from onward.
    m_select = sql.left(words.at(from).at).trimmed();
    if (where >= 0) {
        // + 5 skips the word where itself.
        const qsizetype start = words.at(where).at + 5;
        const qsizetype end = order >= 0 ? words.at(order).at : sql.size();
        m_where = sql.mid(start, end - start).trimmed();
        if (m_where.isEmpty())
            return false;
    }
    if (order >= 0) {
        // + 2 skips the word by; the terms run to the end, since limit was refused.
        const QString terms = sql.mid(words.at(order + 1).at + 2).trimmed();
        for (QString t : terms.split(QLatin1Char(','))) {
            t = t.trimmed();
            Term term;
            static const QRegularExpression dir(
                QStringLiteral("\\s+(asc|desc)$"), QRegularExpression::CaseInsensitiveOption);
            if (const QRegularExpressionMatch m = dir.match(t); m.hasMatch()) {
                term.descending = m.captured(1).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
                t = t.left(m.capturedStart()).trimmed();
            }
            // Only a bare column with an optional direction is kept: "name desc, id" gives name
            // descending then id ascending, while "r.name" or a call refuses the whole statement.
            if (!isIdentifier(t))
                return false;
            term.expr = t;
            m_order << term;
        }
    }
    return true;
}

QString ListPlan::countSql() const
{
    // A select list holding a call, a subquery or a ? placeholder gets no count and the caller
    // gets an empty string. Dropping the list would also drop a placeholder and shift the where's
    // parameters.
    if (m_select.contains(QLatin1Char('(')) || m_select.contains(QLatin1Char('?')))
        return {};
    QString sql = QStringLiteral("select count(*) from ") + m_table;
    if (!m_alias.isEmpty())
        sql += QLatin1Char(' ') + m_alias;
    if (!m_where.isEmpty())
        sql += QStringLiteral(" where ") + m_where;
    return sql;
}

QString ListPlan::denseSql(const QString &index) const
{
    QString sql = m_select + QStringLiteral(" from ") + m_table;
    if (!m_alias.isEmpty())
        sql += QLatin1Char(' ') + m_alias;
    // SQLite must then read through that index or fail to prepare the statement. No order or limit
    // is added here; the caller appends orderBy.
    sql += QStringLiteral(" indexed by ") + index;
    if (!m_where.isEmpty())
        sql += QStringLiteral(" where ") + m_where;
    return sql;
}

QString ListPlan::sparseSql(const EngineTraits &engine) const
{
    QString sql = m_select + QStringLiteral(" from ") + m_table;
    if (!m_alias.isEmpty())
        sql += QLatin1Char(' ') + m_alias;
    if (m_where.isEmpty())
        return sql;
    if (engine.choosesIndexesItself())
        return sql + QStringLiteral(" where ") + m_where;
    // The inner statement is planned on its own: its condition's index, or a
    // narrow index holding every column it tests, gives the row ids.
    sql += QStringLiteral(" not indexed where rowid in (select rowid from ") + m_table;
    // The alias is repeated inside so a condition written with it still resolves in the subquery.
    if (!m_alias.isEmpty())
        sql += QLatin1Char(' ') + m_alias;
    return sql + QStringLiteral(" where ") + m_where + QLatin1Char(')');
}

bool ListPlan::preferDense(qint64 count, qint64 tableRows, int pageRows, double countMs)
{
    // a row read costs about a microsecond where a count steps through an index
    constexpr double kRowsPerMs = 1000.0;
    // Example: 50 rows a page in a 100000-row table where 10000 match gives 500 on the left,
    // against 20000 plus the count's time on the right, so dense. With 10 matches the left is
    // 500000, so sparse. A count of zero always goes sparse.
    return count > 0 && static_cast<double>(pageRows) * tableRows / count < 2.0 * count + countMs * kRowsPerMs;
}

QString ListPlan::orderBy(const QList<Term> &terms, bool reversed, const EngineTraits &engine)
{
    const bool sayNulls = !engine.sortsNullsFirst();
    QStringList out;
    for (const Term &t : terms) {
        // reversed flips every term, so ascending becomes DESC and the other way round.
        const bool descending = t.descending != reversed;
        out << t.expr + (descending ? QStringLiteral(" DESC") : QString())
                + (sayNulls ? (descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"))
                            : QString());
    }
    return out.isEmpty() ? QString() : QStringLiteral(" order by ") + out.join(QLatin1Char(','));
}
