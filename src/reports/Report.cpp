/*
 * Turns field values into printed text and spreadsheet formats, and takes a Report through
 * loading, binding and layout. formatValue picks one path by data-set kind and variant type:
 * booleans first, then dates under the null-date rule, then numbers through formatNumber, else
 * plain text. spreadsheetNumberFormat reads the same printf-like codes as formatNumber, so an
 * export shows the same digits as the print. prepare runs a Layout into a fresh PreparedReport
 * and, when an expression uses the page total, runs a second Layout that knows the first pass's
 * page count. Run warnings are cleared at every load and run, and warnings() merges them with the
 * template's, each once.
 */
#include "reports/Report.h"

#include "reports/ReportCatalogue.h"
#include "reports/ReportLayout.h"
#include "support/AppPaths.h"
#include "support/DisplayFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace Rpt {

namespace {

// Dates compare as "yyyy-MM-dd" text, so a plain string comparison against this limit finds null
// dates.
const QString kNullDateLimit = QStringLiteral("1901-08-14");

bool isNullDateText(const QString &text)
{
    // Only the date part of a "yyyy-MM-dd hh:mm:ss" text is compared, so "1899-12-30 00:00:00"
    // counts as null.
    return text.left(10) < kNullDateLimit;
}

} // namespace

QString formatNumber(double value, const QString &formatStr)
{
    // Surrounding spaces are ignored, and an empty format prints up to 15 significant digits.
    const QString f = formatStr.trimmed();
    if (f.isEmpty())
        return QString::number(value, 'g', 15);
    // The captures are: 1 the minus that aligns left, 2 the width, 3 the precision and 4 the
    // conversion letter, in either case. Only the first code is replaced and the text around it is
    // kept, so "%8.2f" of 3.14159 gives "    3.14".
    static const QRegularExpression printfFormat(
        QStringLiteral(R"(%(-?)(\d*)(?:\.(\d+))?([dfngme]))"), QRegularExpression::CaseInsensitiveOption);
    const auto m = printfFormat.match(f);
    // A format with no printf-style code is taken as a display pattern.
    if (!m.hasMatch())
        return DisplayFormat::formatFloat(f, value);
    const int width = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const bool hasPrec = !m.captured(3).isEmpty();
    const int prec = hasPrec ? m.captured(3).toInt() : -1;
    const QChar kind = m.captured(4).at(0).toLower();
    QString body;
    switch (kind.unicode()) {
    case 'd':
        // The value is rounded, and the precision works as a minimum digit count filled with
        // zeros, so "%.4d" of 42.6 gives "0043".
        body = QString::number(qRound64(value));
        if (prec > 0)
            body = body.rightJustified(prec, QLatin1Char('0'));
        break;
    case 'f':
        body = QString::number(value, 'f', hasPrec ? prec : 2);
        break;
    case 'e':
        body = QString::number(value, 'e', hasPrec ? prec : 6);
        break;
    case 'n':
    case 'm': {
        // The C locale gives '.' and ',' whatever the system locale is. DefaultNumberOptions turns
        // grouping on, so "%n" of 1234567.5 gives "1,234,567.50".
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::DefaultNumberOptions);
        body = c.toString(value, 'f', hasPrec ? prec : 2);
        // 'm' puts a currency sign before the grouped number.
        if (kind == QLatin1Char('m'))
            body.prepend(QStringLiteral("￥"));
        break;
    }
    default: // g
        // A 'g' precision of 0 still gives one significant digit.
        body = QString::number(value, 'g', hasPrec ? qMax(1, prec) : 15);
        break;
    }
    // The width only pads and never cuts. The minus flag pads on the right instead of the left.
    if (body.size() < width)
        body = m.captured(1).isEmpty() ? body.rightJustified(width) : body.leftJustified(width);
    return f.left(m.capturedStart()) + body + f.mid(m.capturedEnd());
}

QString spreadsheetNumberFormat(const QString &formatStr)
{
    const QString f = formatStr.trimmed();
    static const QRegularExpression printfFormat(
        QStringLiteral(R"(%(-?)(\d*)(?:\.(\d+))?([dfngme]))"), QRegularExpression::CaseInsensitiveOption);
    // The regular expression is the same one formatNumber uses, so both accept the same codes.
    const auto m = printfFormat.match(f);
    if (!m.hasMatch())
        return DisplayFormat::excelNumberFormat(f);
    const bool hasPrec = !m.captured(3).isEmpty();
    // The precision defaults to 2 and is held to 0..30, so "%.40f" gives thirty zeros after the
    // point.
    const int prec = qBound(0, hasPrec ? m.captured(3).toInt() : 2, 30);
    const QString decimals = prec > 0 ? QLatin1Char('.') + QString(prec, QLatin1Char('0')) : QString();
    QString body;
    switch (m.captured(4).at(0).toLower().unicode()) {
    case 'd':
        // "%d" gives "0", and "%.3d" gives "000", to match the zero filling of formatNumber.
        body = hasPrec && prec > 0 ? QString(prec, QLatin1Char('0')) : QStringLiteral("0");
        break;
    case 'f':
        body = QLatin1Char('0') + decimals;
        break;
    case 'e':
        // Without a precision, 'e' keeps six decimals, as formatNumber does.
        body = QLatin1Char('0') + (hasPrec ? decimals : QStringLiteral(".000000")) + QStringLiteral("E+00");
        break;
    case 'n':
        body = QStringLiteral("#,##0") + decimals;
        break;
    case 'm':
        body = QStringLiteral("\"￥\"#,##0") + decimals;
        break;
    default: // g: as many digits as the number needs
        body = QStringLiteral("General");
        break;
    }
    // Text around the code becomes a quoted literal, with its own quotes dropped so they cannot
    // end it early: "共%d人" gives "\"共\"0\"人\"".
    auto quoted = [](QString text) {
        return text.isEmpty() ? text : QLatin1Char('"') + text.remove(QLatin1Char('"')) + QLatin1Char('"');
    };
    return quoted(f.left(m.capturedStart())) + body + quoted(f.mid(m.capturedEnd()));
}

QString spreadsheetDateFormat(const QString &formatStr)
{
    // Only date patterns get a format; the empty result leaves the choice to the spreadsheet.
    return DisplayFormat::isDatePattern(formatStr) ? DisplayFormat::excelNumberFormat(formatStr) : QString();
}

QString formatValue(const QVariant &value, ReportDataSet::Kind kind, FormatKind format, const QString &formatStr)
{
    using K = ReportDataSet::Kind;
    // A null value prints empty under any format.
    if (value.isNull())
        return {};
    const int type = value.typeId();
    const bool dateValue = type == QMetaType::QDate || type == QMetaType::QDateTime;
    if (kind == K::Blob)
        return {};
    if (kind == K::Bool || type == QMetaType::Bool) {
        // A value counts as on when its text is "true", or when its text is not "false" and it
        // converts to a nonzero integer. "1" is on; "yes" converts to 0, so it is off.
        const QString t = value.toString().trimmed().toLower();
        const bool on = t == QLatin1String("true") || (t != QLatin1String("false") && value.toLongLong() != 0);
        // A Boolean format "off,on" shows the text before the first comma when off and the text
        // after it when on. Without a comma, on prints a check mark and off prints nothing.
        if (format == FormatKind::Boolean && formatStr.contains(QLatin1Char(','))) {
            const int comma = formatStr.indexOf(QLatin1Char(','));
            return on ? formatStr.mid(comma + 1) : formatStr.left(comma);
        }
        return on ? QStringLiteral("√") : QString();
    }
    // Dates are tested before numbers, so a numeric value in a date field, or under a DateTime
    // format, is read as a date.
    if (kind == K::Date || dateValue || format == FormatKind::DateTime) {
        const QDateTime dt = DisplayFormat::toDateTime(value);
        if (!dt.isValid()) {
            const QString raw = value.toString();
            // a text that only looks like a date still follows the null-date rule
            return (kind == K::Date && isNullDateText(raw)) ? QString() : raw;
        }
        if (dt.date().toString(QStringLiteral("yyyy-MM-dd")) < kNullDateLimit)
            return {};
        if (format == FormatKind::DateTime && !formatStr.trimmed().isEmpty())
            return DisplayFormat::formatDateTime(formatStr, dt);
        // A time of exactly midnight is treated as a date alone.
        return dt.toString(
            dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    bool isNum = false;
    const double d = value.toDouble(&isNum);
    // Numeric text in a plain text field stays text, so a code such as "0012" keeps its zeros.
    const bool stored = type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
    if (isNum && (stored || kind == K::Number || kind == K::Integer)) {
        if (format == FormatKind::Numeric)
            return formatNumber(d, formatStr);
        if (kind == K::Integer || type == QMetaType::LongLong || type == QMetaType::Int)
            return QString::number(value.toLongLong());
        // Other numbers print with up to 15 significant digits.
        return QString::number(d, 'g', 15);
    }
    return value.toString();
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

Report::Report()
    : m_template(std::make_shared<Template>())
{
}

Report::~Report() = default;

bool Report::loadTemplate(const QString &name)
{
    // A template name gets the template folder and the ".fr3" extension: "frHkList" becomes
    // <folder>frHkList.fr3.
    return loadFile(AppPaths::templateFolder() + name + QStringLiteral(".fr3"));
}

bool Report::loadFile(const QString &path)
{
    // The path is kept even when the load fails, so title() and warnings() can still use it.
    m_path = path;
    m_template = std::make_shared<Template>(Template::load(path, &m_exists));
    m_runWarnings.clear();
    return m_template->error.isEmpty();
}

void Report::setTemplate(Template t)
{
    // A template set in code counts as existing.
    m_template = std::make_shared<Template>(std::move(t));
    m_exists = true;
    m_runWarnings.clear();
}

QString Report::title() const
{
    if (!m_title.trimmed().isEmpty())
        return m_title.trimmed();
    const QString base = QFileInfo(m_path).completeBaseName();
    // The catalogue is looked up by the file's base name, ignoring case.
    if (const ReportCatalogue::Entry *e = ReportCatalogue::find(base))
        return e->title;
    // Otherwise the first nonblank memo in a ReportTitle band is used, with its spaces collapsed.
    // A memo holding '[' is skipped because its text holds an expression.
    for (const Page &p : m_template->pages)
        for (const Band &b : p.bands)
            if (b.type == BandType::ReportTitle)
                for (const ReportObject &o : b.objects)
                    if (o.type == ObjectType::Memo && !o.text.contains(QLatin1Char('[')) && !o.text.trimmed().isEmpty())
                        return o.text.simplified();
    // The last fallback is the file's base name, or a fixed default when there is none.
    return base.isEmpty() ? QStringLiteral("报表") : base;
}

void Report::bind(const QString &name, std::shared_ptr<ReportDataSet> dataSet)
{
    // Names are stored in lower case, so "Master" and "master" share one slot. A null data set
    // removes the name.
    if (dataSet)
        m_dataSets.insert(name.toLower(), std::move(dataSet));
    else
        m_dataSets.remove(name.toLower());
}

std::shared_ptr<ReportDataSet> Report::dataSet(const QString &name) const
{
    return m_dataSets.value(name.toLower());
}

bool Report::setMemoText(const QString &objectName, const QString &text)
{
    ReportObject *o = m_template->findObject(objectName);
    if (!o || o->type != ObjectType::Memo)
        return false;
    o->text = text;
    // With expressions allowed, the text is parsed so that brackets are evaluated. Otherwise it
    // becomes one literal segment and brackets print as typed.
    o->segments
        = o->allowExpressions ? parseText(text) : std::vector<Segment> { { Segment::Kind::Literal, text, {}, {}, {} } };
    return true;
}

std::unique_ptr<PreparedReport> Report::prepare(const Progress &progress)
{
    m_runWarnings.clear();
    // The time is fixed once per run, so [Date] and [Time] agree on every page.
    m_runTime = m_printTime.isValid() ? m_printTime : QDateTime::currentDateTime();
    auto out = std::make_unique<PreparedReport>();
    out->setHoldLimit(m_holdLimit);
    Layout layout(*this, *out, progress);
    const bool done = layout.run();
    // Null means the progress callback stopped the layout.
    if (!done)
        return nullptr;
    if (layout.totalInExpression()) {
        // an expression that calculates with TotalPages# needs the count of a first pass
        m_runWarnings.clear(); // the second pass says again what still holds
        // The first pass's page count becomes the known total. Its pages are released before the
        // second pass begins.
        const int total = out->pageCount();
        out.reset();
        auto again = std::make_unique<PreparedReport>();
        again->setHoldLimit(m_holdLimit);
        Layout second(*this, *again, progress);
        second.setKnownTotal(total);
        if (!second.run())
            return nullptr;
        out = std::move(again);
    }
    // Warnings are copied only after the final pass.
    out->warnings = warnings();
    return out;
}

bool Report::tabulate(Table &table, const Progress &progress)
{
    m_runWarnings.clear();
    m_runTime = m_printTime.isValid() ? m_printTime : QDateTime::currentDateTime();
    // The Layout needs a PreparedReport to write into. This one lives only for the call.
    PreparedReport scratch;
    scratch.source = m_template;
    Layout layout(*this, scratch, progress);
    return layout.tabulate(table);
}

QStringList Report::warnings() const
{
    QStringList all;
    // A load error comes first and names the file.
    if (!m_template->error.isEmpty())
        all << QStringLiteral("模板文件 %1 不是有效的报表模板：%2").arg(m_path, m_template->error);
    all << m_template->warnings;
    // Run warnings already present, from the template or earlier in the run, are not added again.
    for (const QString &w : m_runWarnings)
        if (!all.contains(w))
            all << w;
    return all;
}

QString Report::warningText() const
{
    const QStringList w = warnings();
    // The warnings follow a fixed prefix, joined by full-width semicolons.
    return w.isEmpty() ? QString() : QStringLiteral("报表模板有问题：") + w.join(QStringLiteral("；"));
}

} // namespace Rpt
