/*
 * Renders numbers and dates from FormatFloat-style and Delphi-style patterns, and turns those
 * patterns into spreadsheet number formats. formatFloat splits the pattern with splitSections and
 * parses each section into a NumberSection. roundedDigits rounds the value on its decimal digit
 * string, and applySection assembles the text. roundsToZero reuses the same rounding to decide
 * when the zero section applies. formatDateTime rewrites a Delphi pattern into a Qt pattern token
 * by token, and excelNumberFormat rebuilds each parsed section in spreadsheet syntax.
 */
#include "support/DisplayFormat.h"

#include <QStringList>
#include <QVariant>
#include <cmath>

namespace DisplayFormat {

namespace {

// Splits on ';' only outside single or double quotes, and the quote characters stay in the section
// text for parseSection. Example: "0;'a;b'" gives "0" and "'a;b'". A pattern without ';' gives one
// section, and a trailing ';' gives an empty last section.
QStringList splitSections(const QString &format)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// A number section taken apart: literals before and after the digits, digit counts.
struct NumberSection
{
    QString prefix;
    QString suffix;
    bool thousands = false;
    bool point = false;
    int intZeros = 0; // placeholders from the first '0' up to the point
    int decimals = 0; // placeholders after the point
    int decZeros = 0; // decimals always shown (up to the last '0')
    bool anyDigit = false;
};

// Literal text goes to prefix until the first digit placeholder and to suffix after it. A second
// '.' is literal. A '#' before the first integer '0' counts nothing. Example: "￥,0.00" gives
// prefix "￥", thousands, intZeros 1, decimals 2 and decZeros 2. "#,##0.00" also gives intZeros 1.
NumberSection parseSection(const QString &s)
{
    NumberSection n;
    bool seenZero = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        QString literal;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // An unclosed quote takes the rest of the section as literal and ends the scan.
            const qsizetype j = s.indexOf(c, i + 1);
            literal = s.mid(i + 1, (j < 0 ? s.size() : j) - i - 1);
            i = j < 0 ? s.size() : j;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            n.anyDigit = true;
            if (n.point) {
                ++n.decimals;
                if (c == QLatin1Char('0'))
                    n.decZeros = n.decimals;
            } else if (c == QLatin1Char('0') || seenZero) {
                seenZero = true;
                ++n.intZeros;
            }
            continue;
        } else if (c == QLatin1Char('.')) {
            if (!n.point) {
                n.point = true;
                continue;
            }
            literal = c;
        } else if (c == QLatin1Char(',')) {
            n.thousands = true;
            continue;
        } else {
            literal = c;
        }
        (n.anyDigit ? n.suffix : n.prefix) += literal;
    }
    return n;
}

// |value| rounded half away from zero to `decimals` places, on its 15 significant digits.
void roundedDigits(double value, int decimals, QString *intPart, QString *fracPart)
{
    // Fourteen decimals in 'e' notation give 15 significant digits, so rounding works on decimal
    // text rather than on the binary value. Example: 2.675 at 2 decimals gives digits
    // "267500000000000", pointAt 1, kept "267", and next digit '5'. The result is integer part "2"
    // and fraction "68".
    const QString e = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±XX
    QString digits = e.left(1) + e.mid(2, 14);
    const int exponent = e.mid(e.indexOf(QLatin1Char('e')) + 1).toInt();
    int pointAt = exponent + 1; // digits before the decimal point
    // Values below 1 get leading zeros. Example: 0.005 has exponent -3, so pointAt is -2 and two
    // zeros are prepended, giving "00500…" with pointAt 0. At 2 decimals this rounds to integer ""
    // and fraction "01".
    if (pointAt < 0) {
        digits.prepend(QString(-pointAt, QLatin1Char('0')));
        pointAt = 0;
    }
    // Pads so digits.at(keep), the digit that decides rounding, always exists.
    if (digits.size() < pointAt + decimals + 1)
        digits += QString(pointAt + decimals + 1 - digits.size(), QLatin1Char('0'));
    const int keep = pointAt + decimals;
    QString kept = digits.left(keep);
    if (digits.at(keep) >= QLatin1Char('5')) {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept.at(i) == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept.at(i).unicode() + 1);
                break;
            }
        }
        // The carry ran past the first digit. Example: 9.996 at 2 decimals keeps "999", carries to
        // "000", becomes "1000" with pointAt 2, and gives "10" and "00".
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            ++pointAt;
        }
    }
    *intPart = kept.left(pointAt);
    *fracPart = kept.mid(pointAt);
    // A zero integer part comes back empty (0 yields ""), which applySection pads and roundsToZero
    // tests for.
    while (intPart->startsWith(QLatin1Char('0')))
        intPart->remove(0, 1);
}

// Puts ',' before each digit whose distance from the end is a multiple of three: "1234567" becomes
// "1,234,567".
QString group(const QString &digits)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// Never adds a sign, since roundedDigits works on |value|. Trailing fraction zeros are trimmed
// down to decZeros. Example: "0.##" on 3.10 gives fraction "10", trimmed to "1", so the text is
// "3.1". Likewise "#.##" on 0.5 gives ".5".
QString applySection(const NumberSection &n, double value)
{
    QString ip, fp;
    roundedDigits(value, n.decimals, &ip, &fp);
    if (ip.size() < n.intZeros)
        ip.prepend(QString(n.intZeros - ip.size(), QLatin1Char('0')));
    while (fp.size() > n.decZeros && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    if (n.thousands)
        ip = group(ip);
    QString out = n.prefix + ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    return out + n.suffix;
}

// True when the value vanishes at the section's decimals. Example: -0.004 with "0.00" gives
// integer "" and fraction "00".
bool roundsToZero(const NumberSection &n, double value)
{
    QString ip, fp;
    roundedDigits(value, n.decimals, &ip, &fp);
    return ip.isEmpty() && fp.count(QLatin1Char('0')) == fp.size();
}

// An empty literal yields nothing, so no empty "" pair appears. Any double quote inside the
// literal is dropped.
QString quoteExcel(const QString &literal)
{
    if (literal.isEmpty())
        return {};
    return QLatin1Char('"') + QString(literal).remove(QLatin1Char('"')) + QLatin1Char('"');
}

// Example: "￥,0.00" has intZeros 1, giving "0", padded with '#' to "###0" and grouped to "#,##0".
// With the quoted prefix the result is "\"￥\"#,##0.00". A section with no digit placeholder
// becomes quoted text alone.
QString excelSection(const QString &s)
{
    const NumberSection n = parseSection(s);
    if (!n.anyDigit)
        return quoteExcel(n.prefix + n.suffix);
    QString ip = QString(n.intZeros, QLatin1Char('0'));
    if (n.thousands) {
        if (ip.size() < 4)
            ip = QString(4 - ip.size(), QLatin1Char('#')) + ip;
        ip = group(ip);
    } else if (ip.isEmpty()) {
        ip = QStringLiteral("#");
    }
    QString out = quoteExcel(n.prefix) + ip;
    if (n.decimals > 0)
        out += QLatin1Char('.') + QString(n.decZeros, QLatin1Char('0'))
            + QString(n.decimals - n.decZeros, QLatin1Char('#'));
    return out + quoteExcel(n.suffix);
}

} // namespace

// NaN and infinity use Qt's text, and a blank pattern gives up to 15 significant digits. A
// non-empty negative section is used as written, with no minus added, and it is chosen before the
// zero section. The zero section applies when the value rounds to zero under the positive
// section's decimals. Otherwise the minus is added only for a value that does not round to zero:
// -0.001 with "0.00" gives "0.00".
QString formatFloat(const QString &format, double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QString::number(value);
    if (format.trimmed().isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList sections = splitSections(format);
    const NumberSection positive = parseSection(sections.at(0));
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty())
        return applySection(parseSection(sections.at(1)), value);
    if (sections.size() >= 3 && !sections.at(2).isEmpty() && roundsToZero(positive, value))
        return applySection(parseSection(sections.at(2)), value);
    const QString text = applySection(positive, value);
    return value < 0 && !roundsToZero(positive, value) ? QLatin1Char('-') + text : text;
}

// Any '0' or '#' makes it a number pattern. Otherwise a doubled y, d, h or n, in any case, marks a
// date pattern.
bool isDatePattern(const QString &format)
{
    const QString f = format.toLower();
    if (f.contains(QLatin1Char('0')) || f.contains(QLatin1Char('#')))
        return false;
    return f.contains(QLatin1String("yy")) || f.contains(QLatin1String("dd")) || f.contains(QLatin1String("hh"))
        || f.contains(QLatin1String("nn"));
}

// An invalid value gives an empty string. A run of one letter, in either case, is read as one
// token. Example: "yyyy-mm-dd hh:nn" becomes "yyyy'-'MM'-'dd' 'hh':'mm". A single "y" becomes
// "yy", and three or more become "yyyy". Letters with no meaning join the quoted literal text.
QString formatDateTime(const QString &format, const QDateTime &value)
{
    if (!value.isValid())
        return {};
    // Translate to Qt's pattern, with every literal quoted.
    QString qt;
    QString literal;
    // Single quotes inside the literal are doubled, as Qt patterns require, so literal text is
    // never read as pattern letters.
    auto flushLiteral = [&] {
        if (!literal.isEmpty())
            qt += QLatin1Char('\'') + literal.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        literal.clear();
    };
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype j = format.indexOf(c, i + 1);
            literal += format.mid(i + 1, (j < 0 ? format.size() : j) - i - 1);
            i = j < 0 ? format.size() : j + 1;
            continue;
        }
        const QChar l = c.toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == l)
            ++run;
        QString token;
        if (l == QLatin1Char('y'))
            token = run >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        else if (l == QLatin1Char('m'))
            token = afterHour ? QString(qMin<qsizetype>(run, 2), QLatin1Char('m'))
                              : QString(qMin<qsizetype>(run, 4), QLatin1Char('M'));
        else if (l == QLatin1Char('n'))
            token = QString(qMin<qsizetype>(run, 2), QLatin1Char('m'));
        else if (l == QLatin1Char('d'))
            token = QString(qMin<qsizetype>(run, 4), QLatin1Char('d'));
        else if (l == QLatin1Char('h'))
            token = QString(qMin<qsizetype>(run, 2), QLatin1Char('h'));
        else if (l == QLatin1Char('s'))
            token = QString(qMin<qsizetype>(run, 2), QLatin1Char('s'));
        else if (l == QLatin1Char('z'))
            token = QStringLiteral("zzz");
        if (token.isEmpty()) {
            literal += format.mid(i, run);
        } else {
            flushLiteral();
            qt += token;
            // Delphi reads m right after an hour as minutes
            afterHour = l == QLatin1Char('h');
        }
        i += run;
    }
    flushLiteral();
    return value.toString(qt);
}

// Null gives an invalid value. For text, the first 19 characters are tried as a date and time
// (with 'T' read as a space), then the first 10 as a date at midnight. Characters after those are
// ignored.
QDateTime toDateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    QString t = value.toString().trimmed();
    if (t.size() >= 19) {
        const QDateTime dt = QDateTime::fromString(
            t.left(19).replace(QLatin1Char('T'), QLatin1Char(' ')), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (dt.isValid())
            return dt;
    }
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// A date pattern is lowercased with nn turned into mm, so mm stands for both month and minutes
// according to its position. A number pattern is converted section by section and joined again
// with ';'.
QString excelNumberFormat(const QString &format)
{
    if (format.trimmed().isEmpty())
        return {};
    if (isDatePattern(format)) {
        QString f = format.toLower();
        f.replace(QLatin1String("nn"), QLatin1String("mm"));
        return f;
    }
    QStringList out;
    for (const QString &s : splitSections(format))
        out << excelSection(s);
    return out.join(QLatin1Char(';'));
}

} // namespace DisplayFormat
