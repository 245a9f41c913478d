/*
 * Compiles report expression text into a tree of Nodes and evaluates it against an
 * ExpressionContext. compile first checks length and bracket nesting. tokenize then splits the
 * text, and ExpressionParser builds the tree by recursive descent, asking the context to turn
 * fields, bands and aggregates into integer refs and reporting problems through context.warn.
 * evaluate walks the tree with QVariant values, whose types decide what each operator does, and a
 * runtime failure thrown as EvalError becomes a null result plus a message. The conversions, the
 * function table, field normalisation and running aggregate totals are shared by both stages.
 */
#include "reports/ReportExpression.h"

#include "reports/Report.h"
#include "support/DisplayFormat.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <vector>

namespace Rpt {

ExpressionContext::~ExpressionContext() = default;

namespace {

using Aggregate = ExpressionContext::Aggregate;
using Variable = ExpressionContext::Variable;

// A value that cannot be computed; caught where evaluation starts.
struct EvalError
{
    QString message;
};

// Throws instead of returning, so a helper deep inside evaluation can abandon the whole
// expression. Node::eval does not catch it; evaluate and AggregateTotal::add do.
[[noreturn]] void fail(const QString &message)
{
    throw EvalError { message };
}

// fromField reads any field date earlier than this as a null date.
const QDate kNullDateLimit(1901, 8, 14);
// Day 0 of the numeric date scale used by toNumber and toDateTime, so 1.0 is 1899-12-31.
const QDate kDelphiEpoch(1899, 12, 30);

// Covers both an invalid QVariant and a typed null, such as nullDate() or the typed empty text a
// Nothing node gives.
bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

// An empty date that still knows it is a date.
QVariant nullDate()
{
    // isNull is true, but isDate is also true, so + and - keep it a date and toText prints it
    // blank.
    return QVariant(QMetaType(QMetaType::QDateTime));
}

// Bool counts as an integer, so true + 1 gives the integer 2.
bool isInteger(const QVariant &v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool;
}

// Numbers are written with '.', whatever the desktop's locale says.
bool parseNumber(const QString &text, double &out)
{
    // Surrounding spaces are dropped first; what remains must be a complete number.
    bool ok = false;
    out = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

// A time becomes that time on the epoch day. Integers and doubles are day numbers: 2.5 gives
// 1900-01-01 12:00. Anything else goes through DisplayFormat::toDateTime and fails when that gives
// no valid date.
QDateTime toDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(kDelphiEpoch, v.toTime());
    if (v.typeId() == QMetaType::Double || isInteger(v)) {
        // a date as a number of days since 1899-12-30
        const double days = v.toDouble();
        // floor, not truncation: -0.25 gives 1899-12-29, plus 0.75 of a day, which is 18:00.
        const double whole = std::floor(days);
        return QDateTime(kDelphiEpoch.addDays(qint64(whole)), QTime(0, 0))
            .addMSecs(qint64((days - whole) * 86400000.0));
    }
    const QDateTime dt = DisplayFormat::toDateTime(v);
    if (!dt.isValid())
        fail(QStringLiteral("“%1”不是日期").arg(v.toString()));
    return dt;
}

// Null and blank text count as 0. A date turns back into its day number: 1900-01-01 12:00 gives
// 2.5. Text that is not a number fails.
double toNumber(const QVariant &v)
{
    if (isNull(v))
        return 0;
    if (isDate(v)) {
        const QDateTime dt = toDateTime(v);
        return double(kDelphiEpoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    if (isText(v)) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return 0;
        double d = 0;
        if (!parseNumber(t, d))
            fail(QStringLiteral("“%1”不是数字").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

// Integers and bools pass through unchanged. Everything else is rounded with std::nearbyint, which
// under the default rounding mode takes halves to the even neighbour: 2.5 gives 2 and '3.5' gives
// 4.
qint64 toInteger(const QVariant &v)
{
    if (isInteger(v))
        return v.toLongLong();
    return qint64(std::nearbyint(toNumber(v)));
}

// Text 'true' or 'false', in any case and with spaces trimmed, is read directly, and empty text is
// false. Other text must parse as a number, so 'yes' fails rather than giving false.
bool toBool(const QVariant &v)
{
    if (isNull(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isText(v)) {
        const QString t = v.toString().trimmed().toLower();
        if (t == u"true")
            return true;
        if (t == u"false" || t.isEmpty())
            return false;
    }
    return toNumber(v) != 0;
}

// Gives up to 15 significant digits, so 1/3 prints as 0.333333333333333. NaN is neither above nor
// below 0 and reaches the "NAN" branch.
QString floatToStr(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : d < 0 ? QStringLiteral("-INF") : QStringLiteral("NAN");
    QString s = QString::number(d, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // Delphi writes 1E20 and 1.5E-6 where C writes 1e+20 and 1.5e-06
        QString exp = s.mid(e + 1);
        const bool negative = exp.startsWith(QLatin1Char('-'));
        exp.remove(0, exp.startsWith(QLatin1Char('+')) || negative ? 1 : 0);
        // Stops at one remaining digit. Example: 1.5e-06 leaves "-06"; the sign is noted and
        // removed, then the zero, leaving "6".
        while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = s.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exp;
    }
    return s;
}

// integral is true only when both operands were integers. Magnitudes of 9e15 and above stay
// doubles. Example: 2 * 3 gives the integer 6; 2 * 1.5 gives the double 3.0.
QVariant number(double d, bool integral)
{
    if (integral && std::abs(d) < 9e15)
        return QVariant(qlonglong(d));
    return QVariant(d);
}

// <0, 0, >0 as the script's comparison operators see two values.
int compare(const QVariant &a, const QVariant &b)
{
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (isNull(a) && isNull(b))
        return 0;
    // A date on either side makes this a date comparison. A null sorts before every date, and the
    // other side must convert through toDateTime or the comparison fails.
    if (isDate(a) || isDate(b)) {
        if (isNull(a) || isNull(b))
            return isNull(a) ? -1 : 1;
        return sign(toDateTime(a), toDateTime(b));
    }
    // A null paired with text counts as text and compares as the empty string, so null < 'a'. Two
    // texts compare case-sensitively by UTF-16 code units, so '10' < '9' and 'B' < 'a'.
    const bool textA = isText(a) || (isNull(a) && isText(b));
    const bool textB = isText(b) || (isNull(b) && isText(a));
    if (textA && textB)
        return sign(a.toString(), b.toString());
    // Example: '10' against 9 parses as 10 > 9. 'abc' against 9 cannot parse, so the texts 'abc'
    // and '9' are compared instead.
    if (textA || textB) {
        // a text that holds a number compares as that number
        double x = 0, y = 0;
        const bool okA = textA ? parseNumber(a.toString(), x) : (x = toNumber(a), true);
        const bool okB = textB ? parseNumber(b.toString(), y) : (y = toNumber(b), true);
        if (okA && okB)
            return sign(x, y);
        return sign(ReportExpression::toText(a), ReportExpression::toText(b));
    }
    // A null beside a number counts as 0, so null = 0 is true.
    return sign(toNumber(a), toNumber(b));
}

// Delphi's Format for the specifiers a template uses: %s %d %f %n %g %m %e %x, %%.
QString delphiFormat(const QString &format, const QVariantList &args)
{
    // Takes args left to right, one per specifier. The index and width characters (digits, '.',
    // '-', ':') are skipped to find the specifier letter.
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < format.size()
            && (format.at(j).isDigit() || format.at(j) == QLatin1Char('.') || format.at(j) == QLatin1Char('-')
                || format.at(j) == QLatin1Char(':')))
            ++j;
        // A '%' whose run reaches the end of the text without a letter fails, as in 'total %5'.
        if (j >= format.size())
            fail(QStringLiteral("格式“%1”不完整").arg(format));
        const QString specifier = format.mid(i, j - i + 1);
        const QChar kind = format.at(j).toLower();
        // Fewer values than specifiers fail. Extra values are ignored.
        if (next >= args.size())
            fail(QStringLiteral("格式“%1”的参数不够").arg(format));
        const QVariant arg = args.at(next++);
        if (kind == QLatin1Char('s')) {
            QString body = ReportExpression::toText(arg);
            // Only a plain %[-][width][.prec]s matches. A specifier with an index, such as %0:s,
            // does not match, and the text prints as it is.
            static const QRegularExpression widthPrec(
                QStringLiteral(R"(%(-?)(\d*)(?:\.(\d+))?s)"), QRegularExpression::CaseInsensitiveOption);
            const auto m = widthPrec.match(specifier);
            if (m.hasMatch()) {
                // Precision cuts and width pads without cutting. With 'abcdef', %.3s gives 'abc'
                // and %5s gives 'abcdef'; with 'ab', %-5s gives 'ab   ' and %5s gives '   ab'.
                if (!m.captured(3).isEmpty())
                    body = body.left(m.captured(3).toInt());
                const int width = m.captured(2).toInt();
                body = m.captured(1).isEmpty() ? body.rightJustified(width) : body.leftJustified(width);
            }
            out += body;
        } else if (kind == QLatin1Char('x')) {
            // A negative value keeps its sign, so -255 prints as -FF.
            out += QString::number(toInteger(arg), 16).toUpper();
        } else if (kind == QLatin1Char('d') || kind == QLatin1Char('f') || kind == QLatin1Char('n')
            || kind == QLatin1Char('g') || kind == QLatin1Char('m') || kind == QLatin1Char('e')) {
            // %d accepts 3.0 but fails on 3.5. The digits themselves come from formatNumber, which
            // receives the whole specifier.
            if (kind == QLatin1Char('d') && !isInteger(arg) && toNumber(arg) != std::trunc(toNumber(arg)))
                fail(QStringLiteral("格式“%1”需要整数").arg(specifier));
            out += formatNumber(toNumber(arg), specifier);
        } else {
            fail(QStringLiteral("不认识的格式“%1”").arg(specifier));
        }
        // The loop's own ++i then moves past the specifier letter.
        i = j;
    }
    return out;
}

// --- functions --------------------------------------------------------------

using Function = std::function<QVariant(const QVariantList &)>;

// Argument counts are checked once, in ExpressionParser::call, so each call can index a[0] and
// onward without checking.
struct FunctionDef
{
    int minArgs;
    int maxArgs;
    Function call;
};

QString textOf(const QVariant &v)
{
    return ReportExpression::toText(v);
}

// A null date argument gives empty text instead of failing. Any other value must convert through
// toDateTime.
QVariant dateOnlyOrNull(const QVariant &v, const std::function<QString(const QDateTime &)> &format)
{
    if (isNull(v))
        return QString();
    return format(toDateTime(v));
}

// The table is built once, on first use. Keys are lower-case and the parser lowers a call's name
// before looking it up, so names match in any case. Call nodes keep pointers to entries; the table
// is never changed after it is built.
const QHash<QString, FunctionDef> &functions()
{
    static const QHash<QString, FunctionDef> table = [] {
        QHash<QString, FunctionDef> f;
        // The format comes first and the value second.
        f.insert(QStringLiteral("formatfloat"), { 2, 2, [](const QVariantList &a) -> QVariant {
                                                     return DisplayFormat::formatFloat(textOf(a[0]), toNumber(a[1]));
                                                 } });
        f.insert(QStringLiteral("formatdatetime"), { 2, 2, [](const QVariantList &a) -> QVariant {
                                                        return dateOnlyOrNull(a[1], [&](const QDateTime &d) {
                                                            return DisplayFormat::formatDateTime(textOf(a[0]), d);
                                                        });
                                                    } });
        // A second argument written as [a, b] arrives as a list and supplies several values.
        // Anything else supplies one value.
        f.insert(QStringLiteral("format"),
            { 2, 2, [](const QVariantList &a) -> QVariant {
                 return delphiFormat(
                     textOf(a[0]), a[1].typeId() == QMetaType::QVariantList ? a[1].toList() : QVariantList { a[1] });
             } });
        f.insert(QStringLiteral("datetostr"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                                   return dateOnlyOrNull(a[0], [](const QDateTime &d) {
                                                       return d.toString(QStringLiteral("yyyy-MM-dd"));
                                                   });
                                               } });
        f.insert(QStringLiteral("timetostr"),
            { 1, 1, [](const QVariantList &a) -> QVariant {
                 return dateOnlyOrNull(a[0], [](const QDateTime &d) { return d.toString(QStringLiteral("hh:mm:ss")); });
             } });
        // The time part is dropped at exact midnight, the same rule toText uses.
        f.insert(QStringLiteral("datetimetostr"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                                       return dateOnlyOrNull(a[0], [](const QDateTime &d) {
                                                           return d.toString(d.time() == QTime(0, 0)
                                                                   ? QStringLiteral("yyyy-MM-dd")
                                                                   : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                                                       });
                                                   } });
        // The result is a QDateTime, so + and - and comparisons treat it as a date.
        f.insert(QStringLiteral("strtodate"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                                   const QDateTime d
                                                       = DisplayFormat::toDateTime(textOf(a[0]).trimmed());
                                                   if (!d.isValid())
                                                       fail(QStringLiteral("“%1”不是日期").arg(textOf(a[0])));
                                                   return d;
                                               } });
        f.insert(QStringLiteral("yearof"),
            { 1, 1, [](const QVariantList &a) -> QVariant { return qlonglong(toDateTime(a[0]).date().year()); } });
        f.insert(QStringLiteral("monthof"),
            { 1, 1, [](const QVariantList &a) -> QVariant { return qlonglong(toDateTime(a[0]).date().month()); } });
        f.insert(QStringLiteral("dayof"),
            { 1, 1, [](const QVariantList &a) -> QVariant { return qlonglong(toDateTime(a[0]).date().day()); } });
        // Positions start at 1: copy('abcdef', 2, 3) gives 'bcd'. An index below 1 counts as 1,
        // and a count running past the end stops at the end.
        f.insert(QStringLiteral("copy"), { 3, 3, [](const QVariantList &a) -> QVariant {
                                              const QString s = textOf(a[0]);
                                              const qint64 index = std::max<qint64>(1, toInteger(a[1]));
                                              const qint64 count = toInteger(a[2]);
                                              if (count <= 0 || index > s.size())
                                                  return QString();
                                              return s.mid(index - 1, count);
                                          } });
        f.insert(
            QStringLiteral("trim"), { 1, 1, [](const QVariantList &a) -> QVariant { return textOf(a[0]).trimmed(); } });
        f.insert(QStringLiteral("trimleft"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                                  const QString s = textOf(a[0]);
                                                  qsizetype i = 0;
                                                  while (i < s.size() && s.at(i).isSpace())
                                                      ++i;
                                                  return s.mid(i);
                                              } });
        f.insert(QStringLiteral("trimright"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                                   QString s = textOf(a[0]);
                                                   while (!s.isEmpty() && s.back().isSpace())
                                                       s.chop(1);
                                                   return s;
                                               } });
        f.insert(QStringLiteral("uppercase"),
            { 1, 1, [](const QVariantList &a) -> QVariant { return textOf(a[0]).toUpper(); } });
        f.insert(QStringLiteral("lowercase"),
            { 1, 1, [](const QVariantList &a) -> QVariant { return textOf(a[0]).toLower(); } });
        // The ansi names get copies of the same entries.
        f.insert(QStringLiteral("ansiuppercase"), f.value(QStringLiteral("uppercase")));
        f.insert(QStringLiteral("ansilowercase"), f.value(QStringLiteral("lowercase")));
        // Counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as
        // 2.
        f.insert(QStringLiteral("length"),
            { 1, 1, [](const QVariantList &a) -> QVariant { return qlonglong(textOf(a[0]).size()); } });
        // Returns the 1-based position of the first case-sensitive match: pos('c', 'abc') gives 3.
        // It gives 0 when there is no match or the searched-for text is empty.
        f.insert(QStringLiteral("pos"), { 2, 2, [](const QVariantList &a) -> QVariant {
                                             const QString sub = textOf(a[0]);
                                             return sub.isEmpty() ? qlonglong(0)
                                                                  : qlonglong(textOf(a[1]).indexOf(sub) + 1);
                                         } });
        f.insert(QStringLiteral("round"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                               // Delphi rounds halves to the even neighbour: Round(2.5) = 2
                                               return number(std::nearbyint(toNumber(a[0])), true);
                                           } });
        // trunc returns an integer but int keeps a double, both rounding toward zero: trunc(-2.7)
        // gives -2, while int(2.7) gives 2.0.
        f.insert(QStringLiteral("trunc"),
            { 1, 1, [](const QVariantList &a) -> QVariant { return number(std::trunc(toNumber(a[0])), true); } });
        f.insert(QStringLiteral("int"),
            { 1, 1, [](const QVariantList &a) -> QVariant { return std::trunc(toNumber(a[0])); } });
        // The sign is kept: frac(-2.75) gives -0.75.
        f.insert(QStringLiteral("frac"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                              const double d = toNumber(a[0]);
                                              return d - std::trunc(d);
                                          } });
        // An integer argument stays an integer; anything else becomes a double.
        f.insert(QStringLiteral("abs"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                             if (isInteger(a[0]))
                                                 return qlonglong(std::abs(a[0].toLongLong()));
                                             return std::abs(toNumber(a[0]));
                                         } });
        f.insert(QStringLiteral("inttostr"),
            { 1, 1, [](const QVariantList &a) -> QVariant { return QString::number(toInteger(a[0])); } });
        // Only whole-number text, after trimming, is accepted; '12.0' and '' both fail.
        f.insert(QStringLiteral("strtoint"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                                  bool ok = false;
                                                  const qlonglong n = textOf(a[0]).trimmed().toLongLong(&ok);
                                                  if (!ok)
                                                      fail(QStringLiteral("“%1”不是整数").arg(textOf(a[0])));
                                                  return n;
                                              } });
        f.insert(QStringLiteral("floattostr"),
            { 1, 1, [](const QVariantList &a) -> QVariant { return floatToStr(toNumber(a[0])); } });
        f.insert(QStringLiteral("strtofloat"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                                    double d = 0;
                                                    if (!parseNumber(textOf(a[0]), d))
                                                        fail(QStringLiteral("“%1”不是数字").arg(textOf(a[0])));
                                                    return d;
                                                } });
        f.insert(QStringLiteral("vartostr"), { 1, 1, [](const QVariantList &a) -> QVariant { return textOf(a[0]); } });
        // The argument is a code point, so a value above 0xFFFF gives a surrogate pair.
        f.insert(QStringLiteral("chr"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                             const char32_t c = char32_t(toInteger(a[0]));
                                             return QString::fromUcs4(&c, 1);
                                         } });
        // Gives the first code point, so a surrogate pair reads as one value. Empty text gives 0.
        f.insert(QStringLiteral("ord"), { 1, 1, [](const QVariantList &a) -> QVariant {
                                             const QString s = textOf(a[0]);
                                             return s.isEmpty() ? qlonglong(0) : qlonglong(s.toUcs4().front());
                                         } });
        // Replaces every occurrence, matching case.
        f.insert(QStringLiteral("stringreplace"), { 3, 3, [](const QVariantList &a) -> QVariant {
                                                       return textOf(a[0]).replace(textOf(a[1]), textOf(a[2]));
                                                   } });
        return f;
    }();
    return table;
}

} // namespace

// --- syntax tree ------------------------------------------------------------

struct ReportExpression::Node
{
    // Const, Field, Var and Agg are leaves that read value, ref or variable. Binary keeps its
    // operator in op and its two sides in args. Call uses function. Nothing stands where a field,
    // band or function could not be resolved.
    enum Kind { Const, Field, Var, Agg, Neg, Not, Binary, And, Or, Xor, Iif, Call, MathMin, MathMax, Array, Nothing };
    Kind kind = Const;
    QVariant value;
    // An index handed out by the context's fieldRef or aggregateRef, read back through fieldValue
    // or aggregateValue.
    int ref = -1;
    Variable variable = Variable::Date;
    QString op;
    // Points into the static functions() table.
    const FunctionDef *function = nullptr;
    std::vector<std::unique_ptr<Node>> args;

    QVariant eval(const ExpressionContext &c) const;
};

// Children are evaluated again on every call; nothing is cached between evaluations.
QVariant ReportExpression::Node::eval(const ExpressionContext &c) const
{
    switch (kind) {
    case Const:
        return value;
    case Field:
        return c.fieldValue(ref);
    case Var:
        return c.variable(variable);
    case Agg:
        return c.aggregateValue(ref);
    // Gives a typed null text. It prints blank, and as text it turns + into joining: 'a' + Nothing
    // gives 'a', and Nothing + 1 gives the text '1'.
    case Nothing:
        return QVariant(QMetaType(QMetaType::QString));
    case Neg: {
        const QVariant v = args[0]->eval(c);
        // Bool is excluded, so -true goes through toNumber and gives -1.0.
        if (isInteger(v) && v.typeId() != QMetaType::Bool)
            return -v.toLongLong();
        return -toNumber(v);
    }
    case Not:
        return !toBool(args[0]->eval(c));
    // C++ && and || stop early, so once the left side decides, the right side is never evaluated
    // and cannot fail. Xor always evaluates both sides.
    case And:
        return toBool(args[0]->eval(c)) && toBool(args[1]->eval(c));
    case Or:
        return toBool(args[0]->eval(c)) || toBool(args[1]->eval(c));
    case Xor:
        return toBool(args[0]->eval(c)) != toBool(args[1]->eval(c));
    // Only the chosen branch is evaluated, so iif(<x> <> 0, 1 / <x>, 0) does not fail when x is 0.
    case Iif:
        return toBool(args[0]->eval(c)) ? args[1]->eval(c) : args[2]->eval(c);
    case MathMin:
    case MathMax: {
        const QVariant a = args[0]->eval(c), b = args[1]->eval(c);
        const int r = compare(a, b);
        // On a tie, min returns a and max returns b.
        return (kind == MathMin) == (r <= 0) ? a : b;
    }
    case Array: {
        QVariantList list;
        for (const auto &a : args)
            list << a->eval(c);
        return list;
    }
    case Call: {
        QVariantList list;
        for (const auto &a : args)
            list << a->eval(c);
        return function->call(list);
    }
    case Binary:
        break;
    }
    // For every binary operator both sides are evaluated, left first.
    const QVariant a = args[0]->eval(c), b = args[1]->eval(c);
    if (op == u"=")
        return compare(a, b) == 0;
    if (op == u"<>")
        return compare(a, b) != 0;
    if (op == u"<")
        return compare(a, b) < 0;
    if (op == u">")
        return compare(a, b) > 0;
    if (op == u"<=")
        return compare(a, b) <= 0;
    if (op == u">=")
        return compare(a, b) >= 0;
    // ints holds only when both sides are Int, LongLong or Bool. Then + - * give integers, while /
    // always gives a double: 7 / 2 gives 3.5.
    const bool ints = isInteger(a) && isInteger(b);
    if (op == u"+") {
        // Text on either side means joining, so 1 + '2' gives '12', not 3.
        if (isText(a) || isText(b))
            return toText(a) + toText(b);
        if ((isDate(a) || isDate(b)) && (isNull(a) || isNull(b)))
            return nullDate(); // an empty date stays empty
        // Date plus number adds days, rounded to the millisecond, so date + 1.5 moves 36 hours.
        // Date plus date falls through and adds the day numbers.
        if (isDate(a) != isDate(b)) {
            const QDateTime dt = toDateTime(isDate(a) ? a : b);
            return dt.addMSecs(qint64(std::llround(toNumber(isDate(a) ? b : a) * 86400000.0)));
        }
        return number(toNumber(a) + toNumber(b), ints);
    }
    if (op == u"-") {
        // When a null is involved, a date on the right gives an untyped null, a missing
        // difference. Otherwise the result is a null date.
        if ((isDate(a) || isDate(b)) && (isNull(a) || isNull(b)))
            return isDate(b) ? QVariant() : nullDate();
        // Date minus date gives days as a double: dates one day and six hours apart give 1.25.
        if (isDate(a) && isDate(b))
            return toNumber(a) - toNumber(b);
        if (isDate(a))
            return toDateTime(a).addMSecs(-qint64(std::llround(toNumber(b) * 86400000.0)));
        // Number minus date also lands here and subtracts day numbers, always as a double.
        return number(toNumber(a) - toNumber(b), ints);
    }
    if (op == u"*")
        return number(toNumber(a) * toNumber(b), ints);
    if (op == u"/") {
        const double d = toNumber(b);
        if (d == 0)
            fail(QStringLiteral("除数为零"));
        return toNumber(a) / d;
    }
    // div and mod truncate both sides first and then use C++ integer division, which rounds toward
    // zero: 7 div 2 gives 3, -7 div 2 gives -3, and -7 mod 2 gives -1.
    const qint64 x = qint64(std::trunc(toNumber(a))), y = qint64(std::trunc(toNumber(b)));
    if (y == 0)
        fail(QStringLiteral("除数为零"));
    return qlonglong(op == u"div" ? x / y : x % y);
}

// --- parser -----------------------------------------------------------------

// Named rather than anonymous: the parser, a friend of ReportExpression, keeps them.
namespace expr {

// pos is the offset of the token's first character and is used in error text. The End token's pos
// is the text's length.
struct Token
{
    // Name is a double-quoted field name, Ident a bare word, and Ref the inside of <…>.
    enum Type { End, Number, String, Name, Ident, Ref, Op, Open, Close, Comma, Dot, LBracket, RBracket };
    Type type = End;
    QString text;
    QVariant value;
    qsizetype pos = 0;
};

struct SyntaxError
{
    QString message;
};

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// '#' may follow the first character, so Page# and Line# each read as one word.
bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

// The result always ends with an End token, which peek, take and parseAll rely on.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    // Decides whether '<' opens a reference or is an operator. After a value or a closing bracket
    // it means less-than, so "(<Page#>)" is a reference but "a <b>" is a comparison.
    auto operandBefore = [&] {
        if (out.empty())
            return false;
        const Token::Type t = out.back().type;
        return t == Token::Number || t == Token::String || t == Token::Name || t == Token::Ident || t == Token::Ref
            || t == Token::Close || t == Token::RBracket;
    };
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // '1.' stays the integer 1 followed by a Dot token, because '.' needs a digit after it. An
        // 'e' not followed by digits is left for the next token.
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < s.size() && s.at(j).isDigit())
                ++j;
            bool real = false;
            if (j + 1 < s.size() && s.at(j) == QLatin1Char('.') && s.at(j + 1).isDigit()) {
                real = true;
                ++j;
                while (j < s.size() && s.at(j).isDigit())
                    ++j;
            }
            if (j < s.size() && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < s.size() && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < s.size() && s.at(k).isDigit()) {
                    real = true;
                    j = k;
                    while (j < s.size() && s.at(j).isDigit())
                        ++j;
                }
            }
            const QString text = s.mid(i, j - i);
            t.type = Token::Number;
            bool ok = false;
            // Integer text too large for qlonglong fails toLongLong and becomes a double instead.
            const qlonglong n = real ? 0 : text.toLongLong(&ok);
            t.value = ok ? QVariant(n) : QVariant(QLocale::c().toDouble(text));
            t.text = text;
            i = j;
        } else if (c == QLatin1Char('\'') || (c == QLatin1Char('#') && i + 1 < s.size() && s.at(i + 1).isDigit())) {
            // 'it''s' and #13#10 pieces run together into one text
            QString text;
            // Pieces are joined until something other than a quote or #digits follows, so 'a'#9'b'
            // is a single text of three characters.
            while (i < s.size()) {
                if (s.at(i) == QLatin1Char('\'')) {
                    qsizetype j = i + 1;
                    for (;;) {
                        if (j >= s.size())
                            throw SyntaxError { QStringLiteral("文字没有结束的单引号") };
                        if (s.at(j) == QLatin1Char('\'')) {
                            // A doubled quote stands for one quote inside the text: 'it''s' gives
                            // it's.
                            if (j + 1 < s.size() && s.at(j + 1) == QLatin1Char('\'')) {
                                text += QLatin1Char('\'');
                                j += 2;
                                continue;
                            }
                            break;
                        }
                        text += s.at(j++);
                    }
                    i = j + 1;
                } else if (s.at(i) == QLatin1Char('#') && i + 1 < s.size() && s.at(i + 1).isDigit()) {
                    qsizetype j = i + 1;
                    while (j < s.size() && s.at(j).isDigit())
                        ++j;
                    // The decimal digits after '#' give the character's code point.
                    const char32_t code = char32_t(s.mid(i + 1, j - i - 1).toUInt());
                    text += QString::fromUcs4(&code, 1);
                    i = j;
                } else {
                    break;
                }
            }
            t.type = Token::String;
            t.value = text;
        } else if (c == QLatin1Char('"')) {
            // There is no escaping: the name runs to the next double quote.
            const qsizetype j = s.indexOf(QLatin1Char('"'), i + 1);
            if (j < 0)
                throw SyntaxError { QStringLiteral("字段名没有结束的双引号") };
            t.type = Token::Name;
            t.text = s.mid(i + 1, j - i - 1);
            i = j + 1;
        } else if (isIdentStart(c)) {
            qsizetype j = i;
            while (j < s.size() && isIdentPart(s.at(j)))
                ++j;
            t.type = Token::Ident;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('<') && !operandBefore()) {
            // <frxDM."F_name"> or <Page#>: a reference, not "less than"
            bool quoted = false;
            qsizetype j = i + 1;
            // A '>' inside double quotes does not end the reference, so a quoted field name may
            // contain '>'.
            for (; j < s.size(); ++j) {
                if (s.at(j) == QLatin1Char('"'))
                    quoted = !quoted;
                else if (!quoted && s.at(j) == QLatin1Char('>'))
                    break;
            }
            if (j >= s.size())
                throw SyntaxError { QStringLiteral("缺少 >") };
            t.type = Token::Ref;
            t.text = s.mid(i + 1, j - i - 1).trimmed();
            i = j + 1;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            // <=, >= and <> are taken as single tokens. Anything else after '<' or '>' starts a
            // new token.
            t.type = Token::Op;
            t.text = c;
            if (i + 1 < s.size()
                && (s.at(i + 1) == QLatin1Char('=') || (c == QLatin1Char('<') && s.at(i + 1) == QLatin1Char('>'))))
                t.text += s.at(++i);
            ++i;
        } else if (QStringLiteral("+-*/=").contains(c)) {
            t.type = Token::Op;
            t.text = c;
            ++i;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(',') || c == QLatin1Char('.')
            || c == QLatin1Char('[') || c == QLatin1Char(']')) {
            t.type = c == QLatin1Char('(') ? Token::Open
                : c == QLatin1Char(')')    ? Token::Close
                : c == QLatin1Char(',')    ? Token::Comma
                : c == QLatin1Char('.')    ? Token::Dot
                : c == QLatin1Char('[')    ? Token::LBracket
                                           : Token::RBracket;
            t.text = c;
            ++i;
        } else {
            throw SyntaxError { QStringLiteral("不认识的字符“%1”").arg(c) };
        }
        out.push_back(t);
    }
    Token end;
    end.pos = s.size();
    out.push_back(end);
    return out;
}

// Keys are lower-case. The spelling with '#' and the plain spelling map to the same variable.
const QHash<QString, Variable> &variables()
{
    static const QHash<QString, Variable> v = {
        { QStringLiteral("date"), Variable::Date },
        { QStringLiteral("time"), Variable::Time },
        { QStringLiteral("now"), Variable::Now },
        { QStringLiteral("page#"), Variable::Page },
        { QStringLiteral("page"), Variable::Page },
        { QStringLiteral("totalpages#"), Variable::TotalPages },
        { QStringLiteral("totalpages"), Variable::TotalPages },
        { QStringLiteral("line#"), Variable::Line },
        { QStringLiteral("line"), Variable::Line },
        { QStringLiteral("linethrough#"), Variable::LineThrough },
        { QStringLiteral("linethrough"), Variable::LineThrough },
    };
    return v;
}

} // namespace expr

using namespace expr;

// Recursive descent over the tokens, one method per level from loosest to tightest: or/xor, and,
// not, comparisons, + and -, then * / div mod, then sign, then primary. So a = 1 and b = 2 reads
// as (a = 1) and (b = 2). Names are resolved during parsing through m_context, which is why the
// context is not const here.
class ExpressionParser
{
public:
    using Node = ReportExpression::Node;
    using NodePtr = std::unique_ptr<Node>;

    // tokenize runs here and may throw SyntaxError, which compile catches. usesTotalPages refers
    // to the expression being built.
    ExpressionParser(const QString &text, ExpressionContext &context, bool &usesTotalPages)
        : m_text(text)
        , m_context(context)
        , m_usesTotalPages(usesTotalPages)
        , m_tokens(tokenize(text))
    {
    }

    // Tokens left over after a complete expression are an error, as in '1 2'.
    NodePtr parseAll()
    {
        NodePtr n = parseOr();
        if (peek().type != Token::End)
            throw SyntaxError { QStringLiteral("多余的“%1”").arg(m_text.mid(peek().pos)) };
        return n;
    }

    // Set by call for a function not in the table. compile then replaces the whole tree with
    // Nothing.
    bool unknownFunction = false;

private:
    // The index is clamped to the last token, so looking past the end keeps seeing End.
    const Token &peek(int ahead = 0) const { return m_tokens[std::min(m_at + ahead, m_tokens.size() - 1)]; }
    // m_at still advances past the end; only the index read is clamped.
    Token take() { return m_tokens[std::min(m_at++, m_tokens.size() - 1)]; }
    bool isWord(const Token &t, const char *word) const
    {
        return t.type == Token::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void expect(Token::Type type, const char *what)
    {
        if (peek().type != type)
            throw SyntaxError { QStringLiteral("这里应当是“%1”").arg(QLatin1String(what)) };
        take();
    }
    // Null children are not added, so make(Const) has no args.
    static NodePtr make(Node::Kind kind, NodePtr a = {}, NodePtr b = {})
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        if (a)
            n->args.push_back(std::move(a));
        if (b)
            n->args.push_back(std::move(b));
        return n;
    }

    // Each level of brackets, NOT or sign costs the parser a few stack frames.
    struct Deeper
    {
        // Counts nesting through parseOr (each bracket, argument and array element), parseNot and
        // parseUnary. The destructor undoes the count both on return and when an exception
        // unwinds.
        explicit Deeper(int &depth)
            : m_depth(depth)
        {
            if (++m_depth > ReportExpression::kMaxDepth)
                throw SyntaxError { QStringLiteral("嵌套超过 %1 层").arg(ReportExpression::kMaxDepth) };
        }
        ~Deeper() { --m_depth; }
        int &m_depth;
    };

    NodePtr parseOr()
    {
        const Deeper deeper(m_depth);
        NodePtr l = parseAnd();
        while (isWord(peek(), "or") || isWord(peek(), "xor")) {
            const bool x = isWord(take(), "xor");
            l = make(x ? Node::Xor : Node::Or, std::move(l), parseAnd());
        }
        return l;
    }
    NodePtr parseAnd()
    {
        NodePtr l = parseNot();
        while (isWord(peek(), "and")) {
            take();
            l = make(Node::And, std::move(l), parseNot());
        }
        return l;
    }
    NodePtr parseNot()
    {
        if (isWord(peek(), "not")) {
            take();
            const Deeper deeper(m_depth);
            return make(Node::Not, parseNot());
        }
        return parseCompare();
    }
    // Comparisons chain left to right: 1 < 2 < 3 compares True with 3, which counts as 1 < 3.
    NodePtr parseCompare()
    {
        NodePtr l = parseAdd();
        static const QStringList ops = { "=", "<>", "<", ">", "<=", ">=" };
        while (peek().type == Token::Op && ops.contains(peek().text)) {
            NodePtr n = make(Node::Binary, std::move(l));
            n->op = take().text;
            n->args.push_back(parseAdd());
            l = std::move(n);
        }
        return l;
    }
    NodePtr parseAdd()
    {
        NodePtr l = parseMul();
        while (peek().type == Token::Op && (peek().text == u"+" || peek().text == u"-")) {
            NodePtr n = make(Node::Binary, std::move(l));
            n->op = take().text;
            n->args.push_back(parseMul());
            l = std::move(n);
        }
        return l;
    }
    // div and mod are words, matched in any case and stored lower-case, so the string tests in
    // eval find them.
    NodePtr parseMul()
    {
        NodePtr l = parseUnary();
        for (;;) {
            QString op;
            if (peek().type == Token::Op && (peek().text == u"*" || peek().text == u"/"))
                op = peek().text;
            else if (isWord(peek(), "div") || isWord(peek(), "mod"))
                op = peek().text.toLower();
            else
                return l;
            take();
            NodePtr n = make(Node::Binary, std::move(l));
            n->op = op;
            n->args.push_back(parseUnary());
            l = std::move(n);
        }
    }
    // '+' is dropped and '-' wraps the operand in Neg. Sign binds tighter than *, so -2 * 3 is
    // (-2) * 3, and '--1' is 1.
    NodePtr parseUnary()
    {
        if (peek().type == Token::Op && (peek().text == u"-" || peek().text == u"+")) {
            const bool minus = take().text == u"-";
            const Deeper deeper(m_depth);
            NodePtr operand = parseUnary();
            return minus ? make(Node::Neg, std::move(operand)) : std::move(operand);
        }
        return parsePrimary();
    }

    NodePtr constant(const QVariant &v)
    {
        NodePtr n = make(Node::Const);
        n->value = v;
        return n;
    }

    // An unknown field becomes Nothing rather than a syntax error, so the rest of the expression
    // still prints.
    NodePtr field(const QString &dataSet, const QString &name)
    {
        NodePtr n = make(Node::Field);
        n->ref = m_context.fieldRef(dataSet, name);
        if (n->ref < 0)
            n->kind = Node::Nothing;
        return n;
    }

    // Any use of TotalPages is recorded in the expression's m_usesTotalPages.
    NodePtr variable(Variable v)
    {
        if (v == Variable::TotalPages)
            m_usesTotalPages = true;
        NodePtr n = make(Node::Var);
        n->variable = v;
        return n;
    }

    // The inside of <…>: dataSet."field", dataSet.field or a variable.
    NodePtr reference(const QString &inner)
    {
        // Accepts frxDM."F name" (spaces allowed inside the quotes) or frxDM.F_name, with spaces
        // around the dot. Anything else must be a variable name such as Page#.
        static const QRegularExpression fieldRef(QStringLiteral(R"x(^([A-Za-z_]\w*)\s*\.\s*(?:"([^"]+)"|(\w+))$)x"));
        const auto m = fieldRef.match(inner);
        if (m.hasMatch())
            return field(m.captured(1), m.captured(2).isEmpty() ? m.captured(3) : m.captured(2));
        const auto v = variables().constFind(inner.toLower());
        if (v != variables().constEnd())
            return variable(v.value());
        throw SyntaxError { QStringLiteral("不认识的名称 <%1>").arg(inner) };
    }

    NodePtr parsePrimary()
    {
        const Token t = take();
        switch (t.type) {
        case Token::Number:
        case Token::String:
            return constant(t.value);
        case Token::Open: {
            NodePtr n = parseOr();
            expect(Token::Close, ")");
            return n;
        }
        case Token::LBracket: {
            NodePtr n = make(Node::Array);
            if (peek().type != Token::RBracket)
                for (;;) {
                    n->args.push_back(parseOr());
                    if (peek().type != Token::Comma)
                        break;
                    take();
                }
            expect(Token::RBracket, "]");
            return n;
        }
        case Token::Ref:
            return reference(t.text);
        case Token::Ident:
            break;
        default:
            throw SyntaxError { t.type == Token::End ? QStringLiteral("表达式不完整")
                                                     : QStringLiteral("不应出现“%1”").arg(m_text.mid(t.pos, 1)) };
        }
        const QString lower = t.text.toLower();
        // Name( is a call. Name.field or Name."field" reads a field without <…>. Otherwise the
        // word must be a keyword or a variable.
        if (peek().type == Token::Open)
            return call(t.text);
        if (peek().type == Token::Dot && (peek(1).type == Token::Name || peek(1).type == Token::Ident)) {
            take();
            return field(t.text, take().text);
        }
        if (lower == u"true" || lower == u"false")
            return constant(lower == u"true");
        // null is an untyped null, unlike the typed nulls of Nothing and nullDate.
        if (lower == u"null")
            return constant(QVariant());
        const auto v = variables().constFind(lower);
        if (v != variables().constEnd())
            return variable(v.value());
        throw SyntaxError { QStringLiteral("不认识的名称 %1").arg(t.text) };
    }

    // In an aggregate's arguments a lone name is a band, known or not.
    std::vector<NodePtr> arguments(std::vector<Token> *firstTokens = nullptr, bool aggregate = false)
    {
        // firstTokens receives two tokens per argument, recorded before that argument is parsed,
        // so call can later tell whether an argument was a lone word.
        expect(Token::Open, "(");
        std::vector<NodePtr> args;
        if (peek().type != Token::Close)
            for (;;) {
                if (firstTokens) {
                    firstTokens->push_back(peek());
                    firstTokens->push_back(peek(1));
                }
                // Outside aggregates, a lone word is kept as text only when the context reports it
                // as a band. Other lone words parse as keywords or variables.
                const bool alone = peek(1).type == Token::Comma || peek(1).type == Token::Close;
                const bool band
                    = aggregate ? !variables().contains(peek().text.toLower()) : m_context.isBand(peek().text);
                if (peek().type == Token::Ident && alone && band)
                    args.push_back(constant(take().text)); // the band of an aggregate
                else
                    args.push_back(parseOr());
                if (peek().type != Token::Comma)
                    break;
                take();
            }
        expect(Token::Close, ")");
        return args;
    }

    NodePtr call(const QString &name)
    {
        const QString lower = name.toLower();
        static const QHash<QString, Aggregate> aggregates = { { QStringLiteral("sum"), Aggregate::Sum },
            { QStringLiteral("count"), Aggregate::Count }, { QStringLiteral("avg"), Aggregate::Avg },
            { QStringLiteral("min"), Aggregate::Min }, { QStringLiteral("max"), Aggregate::Max } };
        const qsizetype start = peek().pos;
        std::vector<Token> firsts; // the first two tokens of every argument
        std::vector<NodePtr> args = arguments(&firsts, aggregates.contains(lower));
        // The call as written, from its name through ')', used in warnings and as the aggregate
        // argument's own text.
        const QString text = name + m_text.mid(start, m_tokens[m_at - 1].pos + 1 - start);
        // True when argument i was a single identifier, followed directly by ',' or ')', and is
        // not a variable name.
        auto loneName = [&](size_t i) {
            if (i >= args.size())
                return false;
            const Token &a = firsts[2 * i];
            const Token &after = firsts[2 * i + 1];
            const bool alone = after.type == Token::Comma || after.type == Token::Close;
            return a.type == Token::Ident && alone && !variables().contains(a.text.toLower());
        };
        auto bandArgument = [&](size_t i) -> QString {
            return loneName(i) && m_context.isBand(firsts[2 * i].text) ? firsts[2 * i].text : QString();
        };
        auto arity = [&](size_t lo, size_t hi) {
            if (args.size() < lo || args.size() > hi)
                throw SyntaxError { QStringLiteral("%1 的参数个数不对").arg(name) };
        };
        const auto agg = aggregates.constFind(lower);
        if (agg != aggregates.constEnd()) {
            const Aggregate kind = agg.value();
            // Count takes its band first. Sum, Avg, Min and Max take the value first and the band
            // second.
            const size_t bandAt = kind == Aggregate::Count ? 0 : 1;
            const QString band = bandArgument(bandAt);
            // Min or Max of two values with no band is an ordinary two-value min or max:
            // Min(<a.x>, 5) becomes MathMin, while Min(<a.x>, NoSuchBand) is treated as an
            // aggregate and warned about.
            if (band.isEmpty() && (kind == Aggregate::Min || kind == Aggregate::Max) && args.size() == 2
                && !loneName(1)) {
                NodePtr n = make(kind == Aggregate::Min ? Node::MathMin : Node::MathMax);
                n->args = std::move(args);
                return n;
            }
            // Count takes 1 or 2 arguments; the others take 2 or 3.
            arity(bandAt + 1, bandAt + 2);
            // An unknown band produces a warning and Nothing, not a syntax error.
            if (band.isEmpty()) {
                m_context.warn(QStringLiteral("表达式 %1 中的数据带 %2 不存在")
                                   .arg(text, firsts.size() > 2 * bandAt ? firsts[2 * bandAt].text : QString()));
                return make(Node::Nothing);
            }
            // The value being summed becomes an expression of its own, carrying the call's text,
            // and is handed to the context. Count has no such expression.
            std::shared_ptr<ReportExpression> argument;
            if (kind != Aggregate::Count) {
                argument.reset(new ReportExpression);
                argument->m_text = text;
                argument->m_root = std::move(args[0]);
            }
            NodePtr n = make(Node::Agg);
            // The context may also refuse with a negative ref, which gives Nothing.
            n->ref = m_context.aggregateRef(kind, band, argument);
            if (n->ref < 0)
                n->kind = Node::Nothing;
            return n;
        }
        if (lower == u"iif") {
            arity(3, 3);
            NodePtr n = make(Node::Iif);
            n->args = std::move(args);
            return n;
        }
        // A variable written with empty brackets, such as Date(), reads that variable.
        if (variables().contains(lower) && args.empty())
            return variable(variables().value(lower));
        const auto f = functions().constFind(lower);
        if (f == functions().constEnd()) {
            m_context.warn(QStringLiteral("不认识的函数 %1").arg(name));
            unknownFunction = true;
            return make(Node::Nothing);
        }
        // Checks against the table's minimum and maximum; too few or too many arguments is a
        // syntax error.
        arity(size_t(f->minArgs), size_t(f->maxArgs));
        NodePtr n = make(Node::Call);
        n->function = &f.value();
        n->args = std::move(args);
        return n;
    }

    const QString &m_text;
    ExpressionContext &m_context;
    bool &m_usesTotalPages;
    std::vector<Token> m_tokens;
    size_t m_at = 0;
    int m_depth = 0;
};

ReportExpression::~ReportExpression() = default;

// Any limit or syntax error is warned through the context and gives a null pointer. A function the
// parser did not know still gives an expression, but its value is always the typed empty text.
std::shared_ptr<const ReportExpression> ReportExpression::compile(const QString &text, ExpressionContext &context)
{
    const QString tooMuch = limitError(text);
    if (!tooMuch.isEmpty()) {
        // the text itself may be what is too long
        context.warn(QStringLiteral("表达式 [%1] 有误：%2").arg(text.left(40) + QStringLiteral("…"), tooMuch));
        return nullptr;
    }
    std::shared_ptr<ReportExpression> e(new ReportExpression);
    e->m_text = text;
    try {
        ExpressionParser parser(text, context, e->m_usesTotalPages);
        e->m_root = parser.parseAll();
        // half an expression would print something misleading
        if (parser.unknownFunction)
            e->m_root = std::make_unique<Node>(Node { Node::Nothing, {}, -1, Variable::Date, {}, nullptr, {} });
    } catch (const SyntaxError &error) {
        context.warn(QStringLiteral("表达式 [%1] 有误：%2").arg(text, error.message));
        return nullptr;
    }
    return e;
}

// Runs before tokenizing and without recursion, so overlong or deeply bracketed text never reaches
// the recursive parser. Brackets inside '…' or "…" are not counted; a doubled '' inside text
// closes and reopens the quote, so the count stays right. Extra closing brackets never push the
// depth below 0.
QString ReportExpression::limitError(const QString &text)
{
    if (text.size() > kMaxLength)
        return QStringLiteral("表达式长 %1 个字符，超过 %2 个字符的上限").arg(text.size()).arg(kMaxLength);
    int depth = 0;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            if (++depth > kMaxDepth)
                return QStringLiteral("表达式的括号嵌套超过 %1 层").arg(kMaxDepth);
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            depth = std::max(0, depth - 1);
        }
    }
    return {};
}

// A failure anywhere in the tree, such as division by zero or text that is not a number, gives a
// null value and the message.
QVariant ReportExpression::evaluate(const ExpressionContext &context, QString *error) const
{
    try {
        return m_root ? m_root->eval(context) : QVariant();
    } catch (const EvalError &e) {
        if (error)
            *error = e.message;
        return QVariant();
    }
}

// Null values, null dates included, print empty. Bools print True or False and doubles go through
// floatToStr. Dates drop the time at midnight, and arrays join with commas: [1, 'a'] gives 1,a.
QString ReportExpression::toText(const QVariant &v)
{
    if (isNull(v))
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToStr(v.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.toString(
            dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &x : v.toList())
            parts << toText(x);
        return parts.join(QLatin1Char(','));
    }
    default:
        return v.toString();
    }
}

// Normalises a raw field value by its data-set kind before expressions see it, so every operator
// sees the same types whatever the source.
QVariant ReportExpression::fromField(const QVariant &value, ReportDataSet::Kind kind)
{
    using K = ReportDataSet::Kind;
    if (isNull(value))
        return kind == K::Date ? nullDate() : QVariant();
    switch (kind) {
    case K::Date: {
        const QDateTime dt = DisplayFormat::toDateTime(value);
        // Text that does not parse as a date is kept as text rather than failing.
        if (!dt.isValid())
            return value.toString();
        return dt.date() < kNullDateLimit ? nullDate() : QVariant(dt);
    }
    case K::Bool: {
        const QString t = value.toString().trimmed().toLower();
        // '1' and 'True' give true. '0', 'false' and other words give false, since they convert to
        // 0.
        return t == u"true" || (t != u"false" && value.toLongLong() != 0);
    }
    case K::Integer:
        return value.toLongLong();
    case K::Number:
        return value.toDouble();
    // Binary contents are never passed to expressions.
    case K::Blob:
        return QVariant();
    case K::Text:
        break;
    }
    // A date value in a Text-kind column is still checked against kNullDateLimit.
    if (isDate(value))
        return value.toDateTime().date() < kNullDateLimit ? nullDate() : QVariant(value.toDateTime());
    return value;
}

// Nulls are skipped and not counted. The value is compared with min and max before it is accepted,
// so one that throws EvalError is dropped entirely. Text that is not a number is also dropped,
// neither summed, counted nor kept as min or max. Numeric text adds its number to the sum, but min
// and max keep the text itself.
void AggregateTotal::add(const QVariant &value)
{
    if (isNull(value))
        return;
    try {
        const bool lower = !min.isValid() || compare(value, min) < 0;
        const bool higher = !max.isValid() || compare(value, max) > 0;
        double d = 0;
        if (isText(value) && !parseNumber(value.toString(), d))
            return;
        sum += isText(value) ? d : toNumber(value);
        ++count;
        if (lower)
            min = value;
        if (higher)
            max = value;
    } catch (const EvalError &) {
        // a value that compares with nothing before it (a date among numbers)
    }
}

// Avg divides sum by count and gives 0.0 when count is 0. Count is returned as an integer.
QVariant AggregateTotal::value(Aggregate kind) const
{
    switch (kind) {
    case Aggregate::Sum:
        return sum;
    case Aggregate::Count:
        return qlonglong(count);
    case Aggregate::Avg:
        return count > 0 ? QVariant(sum / double(count)) : QVariant(0.0);
    case Aggregate::Min:
        return min;
    case Aggregate::Max:
        return max;
    }
    return {};
}

} // namespace Rpt
