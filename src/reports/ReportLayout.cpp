/*
 * Turns a template into prepared pages, one template page at a time. compilePage resolves each
 * band's objects into segments bound to data sets, fields, count and sum slots or compiled
 * expressions, and buildBlocks groups the data bands into blocks of master, details, headers,
 * group headers and footers. run then walks each block row by row. printBand measures a band
 * through layoutBand, decides whether it moves to a new sheet or is split, and places its items
 * into m_out. LayoutContext lets compiled expressions resolve and read fields, variables and
 * aggregates against the same bands, counters and sum slots. tabulate reuses the compiled page to
 * produce typed table cells instead of pages.
 */
#include "reports/ReportLayout.h"

#include "support/DisplayFormat.h"

#include <QFontMetricsF>
#include <algorithm>
#include <optional>

namespace Rpt {

namespace {

// Inner margin on each side of a memo's text; a stretched memo is measured at its width minus
// twice this.
constexpr qreal kGapX = 2.0;
// Inner margin above and below a memo's text; twice this is added to the measured text height.
constexpr qreal kGapY = 1.0;

// Only Number and Integer fields can be zero, so a "0" in a text field still prints under
// hideZeros; the value must also convert to a double.
bool isZero(const QVariant &v, ReportDataSet::Kind kind)
{
    if (kind != ReportDataSet::Kind::Number && kind != ReportDataSet::Kind::Integer)
        return false;
    bool ok = false;
    return v.toDouble(&ok) == 0 && ok;
}

} // namespace

// The report keeps the data set, so the raw pointer is valid only while it does. A missing name is
// warned about once per report run, case-insensitively through the lowercased m_missing set; an
// empty name, or warnMissing false, never warns.
ReportDataSet *Layout::findDataSet(const QString &name, bool warnMissing)
{
    auto ds = m_report.dataSet(name);
    if (!ds && warnMissing && !name.isEmpty() && !m_missing.contains(name.toLower())) {
        m_missing.insert(name.toLower());
        warn(QStringLiteral("数据集 %1 不存在").arg(name));
    }
    return ds.get();
}

// Resolves one parsed segment once per page. A missing field drops ds, so evalSeg prints nothing.
// COUNT or SUM over an unknown band, or SUM over a missing field, becomes Unknown with no
// expression, which also prints nothing. An Unknown segment compiles its text without the
// surrounding brackets.
Layout::CompiledSeg Layout::compileSeg(const Segment &s, ReportDataSet *)
{
    CompiledSeg c;
    c.kind = s.kind;
    c.text = s.text;
    switch (s.kind) {
    case Segment::Kind::Field:
        c.ds = findDataSet(s.dataSet, true);
        if (c.ds) {
            c.field = c.ds->fieldIndex(s.field);
            if (c.field < 0) {
                warn(QStringLiteral("数据集 %1 中没有字段 %2").arg(s.dataSet, s.field));
                c.ds = nullptr;
            }
        }
        break;
    case Segment::Kind::Count:
    case Segment::Kind::Sum:
        // Bands are sorted by top, and the last match wins, so of two bands sharing a name the
        // lower one is used.
        for (const CompiledBand &b : m_bands)
            if (b.b->name.compare(s.band, Qt::CaseInsensitive) == 0)
                c.band = b.index;
        // No band matched the name.
        if (c.band < 0) {
            warn(QStringLiteral("表达式 %1 中的数据带 %2 不存在").arg(s.text, s.band));
            c.kind = Segment::Kind::Unknown;
            break;
        }
        // Only SUM keeps a slot of running totals; COUNT is read from m_bandCounts or
        // m_groupCounts by countOf.
        if (s.kind == Segment::Kind::Sum) {
            c.ds = findDataSet(s.dataSet, true);
            c.field = c.ds ? c.ds->fieldIndex(s.field) : -1;
            if (c.ds && c.field < 0)
                warn(QStringLiteral("数据集 %1 中没有字段 %2").arg(s.dataSet, s.field));
            // Covers both a missing data set and a missing field.
            if (c.field < 0) {
                c.kind = Segment::Kind::Unknown;
                break;
            }
            // The slot index is the vector's size before the push: with two sums already
            // registered, this one is slot 2.
            c.slot = int(m_sums.size());
            SumSlot slot;
            slot.band = c.band;
            slot.ds = c.ds;
            slot.field = c.field;
            m_sums.push_back(std::move(slot));
        }
        break;
    case Segment::Kind::Unknown:
        // text inside [ ] that is no plain field or variable
        c.expr = ReportExpression::compile(s.text.mid(1, s.text.size() - 2), m_context);
        // Records that at least one expression on the page reads TotalPages.
        if (c.expr && c.expr->usesTotalPages())
            m_totalInExpression = true;
        break;
    default:
        break;
    }
    return c;
}

// Rebuilds all per-page state. Every band is registered before any object is compiled, so a
// segment may name a band lower on the page. m_out.objects is not cleared, so object indices keep
// growing across template pages.
void Layout::compilePage(const Page &page)
{
    m_bands.clear();
    m_blocks.clear();
    m_sums.clear();
    // Reset so that buildBlocks' first-of-its-kind checks start over for this page.
    m_title = m_pageHeader = m_columnHeader = m_pageFooter = m_summary = -1;
    std::vector<const Band *> sorted;
    for (const Band &b : page.bands)
        sorted.push_back(&b);
    // Stable, so bands with equal tops keep their template order.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const Band *a, const Band *b) { return a->geometry.top() < b->geometry.top(); });

    // bands first, so that COUNT() can name any band of the page
    for (const Band *b : sorted) {
        CompiledBand cb;
        cb.b = b;
        cb.index = int(m_bands.size());
        m_bands.push_back(std::move(cb));
    }
    for (CompiledBand &cb : m_bands) {
        const Band *b = cb.b;
        if (!b->dataSet.isEmpty())
            cb.ds = findDataSet(b->dataSet, true);
        for (const ReportObject &o : b->objects) {
            CompiledObject co;
            co.o = &o;
            // The index into m_out.objects, which place copies into PageItem::object.
            co.index = quint32(m_out.objects.size());
            m_out.objects.push_back(&o);
            for (const Segment &s : o.segments) {
                co.segs.push_back(compileSeg(s, cb.ds));
                const Segment::Kind k = co.segs.back().kind;
                const auto &expr = co.segs.back().expr;
                // Anything but literal text, or an Unknown segment that failed to compile, must be
                // evaluated row by row; an Unknown with a compiled expression counts as dynamic.
                if ((k != Segment::Kind::Literal && k != Segment::Kind::Unknown) || expr)
                    co.dynamic = true;
                if (k == Segment::Kind::TotalPages || (expr && expr->usesTotalPages()))
                    co.needsTotal = true;
            }
            // a picture kept in the template and bound to no field reads no data
            const bool ownPicture = o.type == ObjectType::Picture && !o.picture.isNull() && o.dataField.isEmpty();
            // Checkboxes, and pictures that are not kept in the template, read a field; the
            // object's own data set is used when it names one, otherwise the band's.
            if ((o.type == ObjectType::Picture && !ownPicture) || o.type == ObjectType::CheckBox) {
                co.ds = findDataSet(o.dataSet.isEmpty() ? b->dataSet : o.dataSet, true);
                if (co.ds) {
                    co.field = co.ds->fieldIndex(o.dataField);
                    if (co.field < 0) {
                        warn(QStringLiteral("数据集 %1 中没有字段 %2").arg(o.dataSet, o.dataField));
                        co.ds = nullptr;
                    }
                }
            }
            // Static memos are evaluated once here; evaluate then returns this cached text for
            // every row.
            if (!co.dynamic)
                co.staticText = evaluate(co);
            cb.objects.push_back(std::move(co));
        }
        // The condition may be written with or without surrounding brackets. It is usable only
        // when it resolved to a known kind or to a compiled expression; otherwise the group never
        // changes value.
        if (b->type == BandType::GroupHeader) {
            QString cond = b->condition.trimmed();
            if (cond.startsWith(QLatin1Char('[')) && cond.endsWith(QLatin1Char(']')))
                cond = cond.mid(1, cond.size() - 2);
            if (!cond.isEmpty()) {
                cb.condition = compileSeg(parseExpression(cond), cb.ds);
                cb.hasCondition = cb.condition.kind != Segment::Kind::Unknown || cb.condition.expr;
            }
        }
    }
    // Only bands of type Child can be linked; with duplicate names, the lowest one wins.
    for (CompiledBand &cb : m_bands)
        if (!cb.b->child.isEmpty())
            for (const CompiledBand &c : m_bands)
                if (c.b->type == BandType::Child && c.b->name.compare(cb.b->child, Qt::CaseInsensitive) == 0)
                    cb.child = c.index;
    // Needs every band's type and index, so it runs after all bands are compiled.
    buildBlocks();
    m_bandCounts.assign(m_bands.size(), 0);
}

// Walks the bands top to bottom. Page-level bands keep the first of each kind. Header and
// GroupHeader bands wait until the next MasterData band, which opens a block that takes them.
// DetailData bands join the current block with any Header waiting above them. Example: GroupHeader
// A, GroupHeader B, MasterData, GroupFooter, GroupFooter gives the first footer to B (level 1) and
// the second to A (level 0).
void Layout::buildBlocks()
{
    std::vector<int> pendingGroups;
    int pendingHeader = -1;
    Block *current = nullptr;
    DetailBlock *lastDetail = nullptr;
    for (const CompiledBand &cb : m_bands) {
        const int i = cb.index;
        switch (cb.b->type) {
        case BandType::ReportTitle:
            if (m_title < 0)
                m_title = i;
            break;
        case BandType::PageHeader:
            if (m_pageHeader < 0)
                m_pageHeader = i;
            break;
        case BandType::ColumnHeader:
            if (m_columnHeader < 0)
                m_columnHeader = i;
            break;
        case BandType::PageFooter:
            if (m_pageFooter < 0)
                m_pageFooter = i;
            break;
        case BandType::ReportSummary:
            if (m_summary < 0)
                m_summary = i;
            break;
        case BandType::Header:
            pendingHeader = i;
            break;
        case BandType::GroupHeader:
            pendingGroups.push_back(i);
            break;
        case BandType::MasterData: {
            m_blocks.push_back({});
            current = &m_blocks.back();
            current->master = i;
            current->header = pendingHeader;
            current->groups = pendingGroups;
            current->groupFooters.assign(pendingGroups.size(), -1);
            pendingGroups.clear();
            pendingHeader = -1;
            lastDetail = nullptr;
            break;
        }
        case BandType::DetailData:
            if (!current) {
                warn(QStringLiteral("明细数据带 %1 上面没有主数据带，未打印").arg(cb.b->name));
                break;
            }
            // Detail band, its header, and a footer still to be found.
            current->details.push_back({ i, pendingHeader, -1 });
            lastDetail = &current->details.back();
            pendingHeader = -1;
            break;
        case BandType::GroupFooter: {
            // A group footer ends the run of details, so a Footer below it belongs to the block.
            lastDetail = nullptr;
            bool placed = false;
            if (current)
                for (int k = int(current->groups.size()) - 1; k >= 0 && !placed; --k)
                    if (current->groupFooters[k] < 0) {
                        current->groupFooters[k] = i;
                        placed = true;
                    }
            if (!placed)
                warn(QStringLiteral("分组尾 %1 没有对应的分组头，未打印").arg(cb.b->name));
            break;
        }
        // A Footer directly after a detail band goes to that detail if it has none yet, otherwise
        // to the block; further footers are not used.
        case BandType::Footer:
            if (lastDetail && lastDetail->footer < 0)
                lastDetail->footer = i;
            else if (current && current->footer < 0)
                current->footer = i;
            lastDetail = nullptr;
            break;
        case BandType::Child:
            break; // printed with the band that names it
        }
    }
    // Group headers that no master band followed belong to no block.
    if (!pendingGroups.empty())
        warn(QStringLiteral("分组头下面没有主数据带，未打印"));
}

// Text of one segment, formatted with the object's settings.
QString Layout::evalSeg(const CompiledSeg &s, const ReportObject &o) const
{
    switch (s.kind) {
    case Segment::Kind::Literal:
        return s.text;
    case Segment::Kind::Unknown:
        return s.expr ? evalExpression(*s.expr, o) : QString();
    case Segment::Kind::Field: {
        if (!s.ds)
            return {};
        // An out-of-range current row (before the first or after the last) prints as empty.
        const int row = s.ds->currentRow();
        if (row < 0 || row >= s.ds->rowCount())
            return {};
        const QVariant v = s.ds->value(row, s.field);
        if (o.hideZeros && isZero(v, s.ds->fieldKind(s.field)))
            return {};
        // Preformatted data sets already hold display text.
        if (s.ds->preformatted())
            return v.toString();
        return formatValue(v, s.ds->fieldKind(s.field), o.formatKind, o.formatStr);
    }
    case Segment::Kind::Date:
        // Only a DateTime format with a non-blank pattern overrides the default date text.
        if (o.formatKind == FormatKind::DateTime && !o.formatStr.trimmed().isEmpty())
            return DisplayFormat::formatDateTime(o.formatStr, m_report.m_runTime);
        return m_report.m_runTime.toString(QStringLiteral("yyyy-MM-dd"));
    case Segment::Kind::Time:
        return m_report.m_runTime.toString(QStringLiteral("hh:mm:ss"));
    case Segment::Kind::Page:
        // Pages are appended as they open, so the count so far is the current page's number.
        return QString::number(m_out.pageCount());
    case Segment::Kind::TotalPages:
        // A mark that is replaced with the real total once the page count is known.
        return QString(QChar(PreparedReport::kTotalMark));
    case Segment::Kind::Line:
        return QString::number(m_line);
    case Segment::Kind::LineThrough:
        return QString::number(m_lineThrough);
    case Segment::Kind::Count:
        return countOf(s.band).toString();
    case Segment::Kind::Sum: {
        const double v = groupedValue(s.slot).toDouble();
        // 15 significant digits hide binary noise: a total of 0.1 + 0.2 prints "0.3", not
        // "0.30000000000000004".
        return o.formatKind == FormatKind::Numeric ? formatNumber(v, o.formatStr) : QString::number(v, 'g', 15);
    }
    }
    return {};
}

// While a group footer of the running block prints, m_groupLevel selects that group's own count.
// Otherwise it is the band's count since the block, or the detail run, began.
QVariant Layout::countOf(int band) const
{
    // in a group footer: the rows of the group that ends
    if (m_countBlock && m_countBlock->master == band && m_groupLevel >= 0)
        return qlonglong(m_groupCounts.at(m_groupLevel));
    return qlonglong(m_bandCounts.at(band));
}

// Chooses between a group's totals and the whole block's totals, following the same rule as
// countOf. The size check covers slots whose groups were never assigned, because only slots on the
// running block's master band get them.
QVariant Layout::groupedValue(int slotIndex) const
{
    const SumSlot &slot = m_sums.at(slotIndex);
    const bool inGroup = m_countBlock && m_countBlock->master == slot.band && m_groupLevel >= 0
        && m_groupLevel < int(slot.groups.size());
    return (inGroup ? slot.groups.at(m_groupLevel) : slot.total).value(slot.kind);
}

// An evaluation error is warned on every evaluation, not once, and prints nothing. Booleans and
// dates go through the object's format. Numbers are formatted only under a Numeric format.
// Everything else uses the script's string conversion.
QString Layout::evalExpression(const ReportExpression &e, const ReportObject &o) const
{
    QString error;
    const QVariant v = e.evaluate(m_context, &error);
    if (!error.isEmpty()) {
        m_context.warn(QStringLiteral("表达式 [%1]：%2").arg(e.text(), error));
        return {};
    }
    using K = ReportDataSet::Kind;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return formatValue(v, K::Bool, o.formatKind, o.formatStr);
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return formatValue(v, K::Date, o.formatKind, o.formatStr);
    case QMetaType::Double:
    case QMetaType::LongLong:
        if (o.formatKind == FormatKind::Numeric)
            return formatNumber(v.toDouble(), o.formatStr);
        break;
    default:
        break;
    }
    return ReportExpression::toText(v);
}

// Each call appends a new handle, so referring to the same field twice yields two handles to one
// (data set, field) pair. A missing data set is warned about through findDataSet.
int LayoutContext::fieldRef(const QString &dataSet, const QString &field)
{
    ReportDataSet *ds = m_layout.findDataSet(dataSet, true);
    if (!ds)
        return -1;
    const int index = ds->fieldIndex(field);
    if (index < 0) {
        warn(QStringLiteral("数据集 %1 中没有字段 %2").arg(dataSet, field));
        return -1;
    }
    m_fields.emplace_back(ds, index);
    return int(m_fields.size()) - 1;
}

bool LayoutContext::isBand(const QString &name) const
{
    for (const auto &b : m_layout.m_bands)
        if (b.b->name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The band is matched by name, the last match winning. COUNT gets no sum slot (-1) and is read
// through countOf. The other kinds register a SumSlot that evaluates argument on every row of the
// band. The handle is an index into m_aggregates.
int LayoutContext::aggregateRef(Aggregate kind, const QString &band, std::shared_ptr<const ReportExpression> argument)
{
    int index = -1;
    for (const auto &b : m_layout.m_bands)
        if (b.b->name.compare(band, Qt::CaseInsensitive) == 0)
            index = b.index;
    if (index < 0)
        return -1;
    int slot = -1;
    if (kind != Aggregate::Count) {
        slot = int(m_layout.m_sums.size());
        Layout::SumSlot s;
        s.band = index;
        s.argument = std::move(argument);
        s.kind = kind;
        m_layout.m_sums.push_back(std::move(s));
    }
    m_aggregates.emplace_back(index, slot);
    return int(m_aggregates.size()) - 1;
}

void LayoutContext::warn(const QString &message)
{
    m_layout.warn(message);
}

// Like evalSeg's Field case, but returns the raw value: fromField turns null dates into null, and
// preformatted sets pass their text unchanged.
QVariant LayoutContext::fieldValue(int ref) const
{
    const auto &[ds, field] = m_fields.at(ref);
    const int row = ds->currentRow();
    if (row < 0 || row >= ds->rowCount())
        return {};
    const QVariant v = ds->value(row, field);
    return ds->preformatted() ? v : ReportExpression::fromField(v, ds->fieldKind(field));
}

QVariant LayoutContext::variable(Variable v) const
{
    // Every date and time variable is the report's run time, not the time of printing.
    const QDateTime now = m_layout.runTime();
    switch (v) {
    case Variable::Date:
        // Date is midnight of the run day, so comparisons with date fields ignore the time of day.
        return QDateTime(now.date(), QTime(0, 0));
    case Variable::Now:
        return now;
    case Variable::Time:
        return now.time();
    case Variable::Page:
        return qlonglong(m_layout.m_out.pageCount());
    case Variable::TotalPages:
        // unknown in a first pass: text carries the mark the painter replaces
        if (m_layout.m_knownTotal > 0)
            return qlonglong(m_layout.m_knownTotal);
        return QString(QChar(PreparedReport::kTotalMark));
    case Variable::Line:
        return qlonglong(m_layout.m_line);
    case Variable::LineThrough:
        return qlonglong(m_layout.m_lineThrough);
    }
    return {};
}

// A negative slot marks a COUNT handle.
QVariant LayoutContext::aggregateValue(int ref) const
{
    const auto &[band, slot] = m_aggregates.at(ref);
    return slot < 0 ? m_layout.countOf(band) : m_layout.groupedValue(slot);
}

// Only memos have text; other objects return a null string. A static memo's cached text is
// returned unless it is null. A single segment is returned directly without building a new string.
QString Layout::evaluate(const CompiledObject &co) const
{
    if (co.o->type != ObjectType::Memo)
        return {};
    if (!co.dynamic && !co.staticText.isNull())
        return co.staticText;
    if (co.segs.size() == 1)
        return evalSeg(co.segs.front(), *co.o);
    QString out;
    for (const CompiledSeg &s : co.segs)
        out += evalSeg(s, *co.o);
    return out;
}

// A Field condition compares raw values, with no format or hideZeros. Any other kind is evaluated
// against a default ReportObject, so the object's format settings play no part.
QVariant Layout::conditionValue(const CompiledBand &cb) const
{
    if (!cb.hasCondition)
        return {};
    const CompiledSeg &s = cb.condition;
    if (s.kind == Segment::Kind::Field) {
        if (!s.ds || s.ds->currentRow() >= s.ds->rowCount())
            return {};
        return s.ds->value(s.ds->currentRow(), s.field);
    }
    ReportObject none;
    return evalSeg(s, none);
}

// Evaluates every object of the band for the current row and returns the band's height. A checkbox
// is checked when its field formats as the checked mark. A picture decoded from a field is scaled
// down to at most 300 dots per inch of its box, taken as 96 units per inch: a 96×48 box holds at
// most 300×150 pixels.
double Layout::layoutBand(const CompiledBand &cb, std::vector<Placed> &placed)
{
    placed.clear();
    const Band &b = *cb.b;
    double height = b.geometry.height();
    for (const CompiledObject &co : cb.objects) {
        Placed p { &co, co.o->geometry, evaluate(co) };
        if (co.ds && co.field >= 0 && co.ds->currentRow() < co.ds->rowCount()) {
            const QVariant v = co.ds->value(co.ds->currentRow(), co.field);
            if (co.o->type == ObjectType::CheckBox) {
                if (formatValue(v, ReportDataSet::Kind::Bool, FormatKind::Text, {}) == QStringLiteral("√"))
                    p.flags |= PageItem::Checked;
            } else if (co.o->type == ObjectType::Picture) {
                QImage img = QImage::fromData(v.toByteArray());
                if (!img.isNull()) {
                    // 300 dots per inch is as fine as any printer needs
                    const QSize most = (co.o->geometry.size() * 300.0 / 96.0).toSize();
                    if (img.width() > most.width() || img.height() > most.height())
                        img = img.scaled(most, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                    p.image = m_out.addImage(std::move(img));
                }
            }
        }
        if (co.needsTotal)
            p.flags |= PageItem::NeedsTotal;
        placed.push_back(std::move(p));
    }
    // A band that does not stretch keeps its design height, and its objects keep their design
    // rectangles.
    if (!b.stretched) {
        checkTexts(cb, placed);
        return height;
    }

    // grow memos to their text, push what lies below them down by as much
    std::vector<size_t> order(placed.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Objects are handled top-down, so every object that can push one down is already final when
    // that object is reached.
    std::stable_sort(
        order.begin(), order.end(), [&](size_t a, size_t c) { return placed[a].r.top() < placed[c].r.top(); });
    std::vector<double> growth(placed.size(), 0.0);
    for (size_t oi = 0; oi < order.size(); ++oi) {
        Placed &p = placed[order[oi]];
        const QRectF design = p.co->o->geometry;
        double shift = 0;
        for (size_t pj = 0; pj < oi; ++pj) {
            const size_t j = order[pj];
            const QRectF above = placed[j].co->o->geometry;
            // The earlier object lies above (0.5 tolerance) and overlaps horizontally. Example:
            // memo A at 0–20 grows to 0–50; memo B at 20–40 below it shifts by 30 to 50–70.
            if (design.top() >= above.bottom() - 0.5 && design.left() < above.right() && above.left() < design.right())
                shift = std::max(shift, (placed[j].r.bottom() - above.bottom()));
        }
        p.r.moveTop(design.top() + shift);
        const ReportObject &o = *p.co->o;
        if (o.type == ObjectType::Memo && o.stretch != StretchMode::DontStretch && !p.text.isEmpty()) {
            // measured as painted, so a grown memo shows every line
            const double w = std::max(1.0, design.width() - 2 * kGapX);
            const double need = PreparedReport::textHeight(o, w, p.text) + 2 * kGapY;
            // Memos only grow, never shrink below their design height.
            if (need > design.height())
                p.r.setHeight(need);
        }
        growth[order[oi]] = p.r.bottom() - design.bottom();
        height = std::max(height, p.r.bottom());
    }
    // MaxHeight objects reach down to the band's final bottom, which keeps frames in a row the
    // same height.
    for (Placed &p : placed)
        if (p.co->o->stretch == StretchMode::MaxHeight)
            p.r.setBottom(height);
    checkTexts(cb, placed);
    return height;
}

// Warns about cut text once per object; objects in a stretched band that may stretch are not
// checked, since they were grown to fit. A character with no font is warned about once per report
// run, whichever object shows it first.
void Layout::checkTexts(const CompiledBand &cb, const std::vector<Placed> &placed)
{
    for (const Placed &p : placed) {
        const ReportObject &o = *p.co->o;
        if (o.type != ObjectType::Memo || p.text.isEmpty())
            continue;
        const bool grows = cb.b->stretched && o.stretch != StretchMode::DontStretch;
        if (!grows && !m_cutTold.contains(&o) && !PreparedReport::textFits(o, p.r.size(), p.text)) {
            m_cutTold.insert(&o);
            warn(QStringLiteral("%1 容不下它的文字，有的文字没有印出（如“%2”）")
                     .arg(describeObject(o, cb.b), p.text.left(40)));
        }
        for (char32_t c : PreparedReport::missingGlyphs(o, p.text)) {
            if (m_glyphsTold.contains(c))
                continue;
            m_glyphsTold.insert(c);
            const ReportDataSet *ds = cb.ds;
            // Row numbers in the warning count from 1.
            const QString row = ds && ds->currentRow() < ds->rowCount()
                ? QStringLiteral("第 %1 行，").arg(ds->currentRow() + 1)
                : QString();
            warn(QStringLiteral("字符“%1”（U+%2）没有可用的字体，印成了方框：%3，%4“%5”")
                     .arg(QString::fromUcs4(&c, 1))
                     .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')))
                     .arg(describeObject(o, cb.b), row, p.text.left(40)));
        }
    }
}

// Converts band-relative rectangles to page coordinates. Memo text is appended to the page's
// shared text buffer: with 10 characters already there, a memo "abc" gets textPos 10 and
// textLength 3.
void Layout::place(const std::vector<Placed> &placed, double x, double y)
{
    PreparedPage &pg = m_out.lastPage();
    for (const Placed &p : placed) {
        PageItem item;
        item.x = float(x + p.r.x());
        item.y = float(y + p.r.y());
        item.w = float(p.r.width());
        item.h = float(p.r.height());
        item.object = p.co->index;
        item.flags = p.flags;
        item.image = p.image;
        switch (p.co->o->type) {
        case ObjectType::Memo:
            item.kind = PageItem::Text;
            item.textPos = quint32(pg.text.size());
            item.textLength = quint32(p.text.size());
            pg.text += p.text;
            break;
        case ObjectType::Line:
            item.kind = PageItem::Line;
            break;
        case ObjectType::Shape:
            item.kind = PageItem::Shape;
            break;
        case ObjectType::Picture:
            item.kind = PageItem::Picture;
            break;
        case ObjectType::CheckBox:
            item.kind = PageItem::Check;
            break;
        }
        pg.items.push_back(item);
    }
}

// Prints at a fixed y with no page-break checks, and leaves m_y unchanged; endPage uses it for the
// page footer.
void Layout::printFixed(int band, double y)
{
    std::vector<Placed> placed;
    layoutBand(m_bands[band], placed);
    place(placed, m_area.left() + m_bands[band].b->geometry.left(), y);
}

// Does nothing when no page is open, so it may be called twice. The footer sits at the printable
// bottom; on the report's first page it needs printOnFirstPage.
void Layout::endPage()
{
    if (!m_pageOpen)
        return;
    if (m_pageFooter >= 0 && (m_out.pageCount() > 1 || m_bands[m_pageFooter].b->printOnFirstPage)) {
        const double h = m_bands[m_pageFooter].b->geometry.height();
        printFixed(m_pageFooter, m_area.bottom() - h);
    }
    m_out.finishPage();
    m_pageOpen = false;
}

// Closes the open page, then prints in order: title (first sheet of each template page only,
// before or after the page header as the page chooses), page header, column header, then the data
// header and group headers marked for reprint. m_bodyTop is where data starts on the new sheet.
void Layout::newPage()
{
    endPage();
    m_out.addPage(m_pageIndex);
    m_pageOpen = true;
    m_pageHasData = false;
    m_y = m_area.top();
    // Means the first page of the whole report, not of the current template page.
    const bool firstOfReport = m_out.pageCount() == 1;
    auto header = [&] {
        if (m_pageHeader >= 0 && (!firstOfReport || m_bands[m_pageHeader].b->printOnFirstPage))
            printBand(m_pageHeader, false);
    };
    m_titleOnSheet = 0;
    // the title's height is room that a later sheet has more of
    auto title = [&] {
        const double top = m_y;
        printBand(m_title, false);
        m_titleOnSheet = m_y - top;
    };
    if (m_firstSheet && m_title >= 0 && m_page->titleBeforeHeader)
        title();
    header();
    if (m_firstSheet && m_title >= 0 && !m_page->titleBeforeHeader)
        title();
    m_firstSheet = false;
    if (m_columnHeader >= 0)
        printBand(m_columnHeader, false);
    if (m_reprintHeader >= 0)
        printBand(m_reprintHeader, false);
    for (int g : m_reprintGroups)
        if (g >= 0)
            printBand(g, false);
    m_bodyTop = m_y;
}

// Prints a band at m_y, moving it to a new sheet or splitting it when it does not fit above the
// page footer. The band is laid out again after a page break because Page and similar values
// changed. Child bands follow with the same data flag.
void Layout::printBand(int band, bool data)
{
    std::vector<Placed> placed;
    const double h = layoutBand(m_bands[band], placed);
    const double bottom = m_area.bottom() - (m_pageFooter >= 0 ? m_bands[m_pageFooter].b->geometry.height() : 0.0);
    const bool mayStartHere = m_bands[band].b->allowSplit;
    // a band goes to the next sheet when that gives it more room; one that fits no
    // sheet is split rather than moved on and on
    const bool fitsNextSheet = m_bodyTop - m_titleOnSheet + h <= bottom + 0.01;
    // Moving on gains room only when something already stands below the body's top, or when the
    // title takes room a later sheet lacks. Example: body top 100 with a 40 high title, band 500,
    // bottom 560: a later sheet starts at 60 and 560 fits, so it moves.
    const bool moveOn = m_y > m_bodyTop + 0.01 || (m_titleOnSheet > 0 && fitsNextSheet);
    // rows that take no room would all pile up on one sheet: a sheet holds so many objects
    const bool crowded
        = data && m_pageHasData && m_out.lastPage().items.size() + placed.size() > size_t(kMaxItemsPerPage);
    if (crowded)
        warn(QStringLiteral("一页最多打印 %1 个对象，数据带 %2 的其余部分移到下一页")
                 .arg(kMaxItemsPerPage)
                 .arg(m_bands[band].b->name));
    // Bands allowing splits start where they are and are cut below; data=false bands (headers,
    // title) never break the page here.
    if (crowded || (data && m_y + h > bottom + 0.01 && moveOn && !mayStartHere)) {
        newPage();
        layoutBand(m_bands[band], placed); // page numbers may have changed
    }
    const double x = m_area.left() + m_bands[band].b->geometry.left();
    if (data && m_y + h > bottom + 0.01) {
        placeSplit(placed, x, h, bottom);
    } else {
        place(placed, x, m_y);
        m_y += h;
    }
    if (data)
        m_pageHasData = true;
    // a chain of children ends, even when a template names a band as its own child
    if (m_bands[band].child >= 0 && m_childDepth < 8) {
        ++m_childDepth;
        printBand(m_bands[band].child, data);
        --m_childDepth;
    }
}

// rest is taken by value and consumed. Each pass fills this sheet's remaining room and opens a new
// page for the rest. Example: band height 300, room 200, objects at 0–100 and 150–280. The first
// prints; on the next sheet offset is 150, so the second lands at m_y, and m_y then advances by
// 300 - 150 = 150.
void Layout::placeSplit(std::vector<Placed> rest, double x, double height, double bottom)
{
    // cut between objects, never through one: what does not fit on this sheet
    // goes on to the next, the topmost of the rest at the top of its body
    double offset = 0; // the band's own y at the top of this sheet's part
    for (;;) {
        std::vector<Placed> now, later;
        const double room = bottom - m_y;
        for (Placed &p : rest)
            (p.r.bottom() - offset <= room + 0.01 ? now : later).push_back(std::move(p));
        // An object taller than an empty body would never fit, so the topmost is printed anyway to
        // keep making progress.
        if (now.empty() && m_y <= m_bodyTop + 0.01 && !later.empty()) {
            // taller than a whole sheet: it prints as it is
            const auto top = std::min_element(
                later.begin(), later.end(), [](const Placed &a, const Placed &b) { return a.r.top() < b.r.top(); });
            now.push_back(std::move(*top));
            later.erase(top);
        }
        place(now, x, m_y - offset);
        if (later.empty()) {
            m_y += height - offset;
            return;
        }
        newPage();
        offset = std::min_element(later.begin(), later.end(), [](const Placed &a, const Placed &b) {
            return a.r.top() < b.r.top();
        })->r.top();
        rest = std::move(later);
    }
}

// Adds the current row's value to every slot on this band, both to the whole total and to every
// open group level.
void Layout::addSums(int band)
{
    for (SumSlot &slot : m_sums) {
        if (slot.band != band)
            continue;
        QVariant v;
        // An expression that fails still adds its (invalid) value after warning.
        if (slot.argument) {
            QString error;
            v = slot.argument->evaluate(m_context, &error);
            if (!error.isEmpty())
                warn(QStringLiteral("表达式 [%1]：%2").arg(slot.argument->text(), error));
        } else {
            if (slot.ds->currentRow() >= slot.ds->rowCount())
                continue;
            v = slot.ds->value(slot.ds->currentRow(), slot.field).toDouble();
        }
        slot.total.add(v);
        for (AggregateTotal &g : slot.groups)
            g.add(v);
    }
}

// Restarts one group level for every slot that has that level.
void Layout::resetGroupSums(int level)
{
    for (SumSlot &slot : m_sums)
        if (level < int(slot.groups.size()))
            slot.groups[level] = {};
}

// Prints each detail band once per master row. Detail data sets are first filtered to the master
// row's key value. Counts and field sums for the detail restart for each master row. Line# numbers
// detail rows from 1 and is restored afterwards. A detail with no rows prints neither header nor
// footer.
bool Layout::printDetails(const Block &block, ReportDataSet *masterDs, int row)
{
    for (const DetailBlock &d : block.details) {
        const CompiledBand &cb = m_bands[d.detail];
        ReportDataSet *ds = cb.ds;
        if (!ds)
            continue;
        if (ds->isDetail()) {
            const int keyField = masterDs ? masterDs->fieldIndex(ds->masterField()) : -1;
            if (keyField < 0) {
                warn(QStringLiteral("数据集 %1 没有连接字段 %2").arg(cb.b->dataSet, ds->masterField()));
                continue;
            }
            ds->setMasterValue(masterDs->value(row, keyField));
        }
        const int n = ds->rowCount();
        if (n == 0)
            continue;
        const int saveLine = m_line;
        m_bandCounts[d.detail] = 0;
        for (SumSlot &slot : m_sums)
            if (slot.band == d.detail)
                slot.total = {};
        // A detail header marked for reprint stays in effect only while its rows print.
        const int outerReprint = m_reprintHeader;
        if (d.header >= 0) {
            printBand(d.header);
            if (m_bands[d.header].b->reprintOnNewPage)
                m_reprintHeader = d.header;
        }
        for (int r = 0; r < n; ++r) {
            ds->setCurrentRow(r);
            m_line = r + 1;
            ++m_bandCounts[d.detail];
            addSums(d.detail);
            printBand(d.detail);
        }
        m_reprintHeader = outerReprint;
        if (d.footer >= 0)
            printBand(d.footer);
        m_line = saveLine;
    }
    return true;
}

// Prints one block. The rows are the whole data set or, with currentRowOnly, the current row
// clamped into range (current row 5 of 3 rows gives first 3, end 3: nothing prints). A master band
// without a data set name repeats rowCount times. A named data set that is missing prints nothing.
// The data set's current row is restored at the end.
bool Layout::runBlock(const Block &block)
{
    const CompiledBand &master = m_bands[block.master];
    ReportDataSet *ds = master.ds;
    const Band &mb = *master.b;
    qint64 first = 0, end = 0;
    const int savedCurrent = ds ? ds->currentRow() : 0;
    if (ds) {
        end = ds->rowCount();
        if (mb.currentRowOnly) {
            first = std::clamp<qint64>(savedCurrent, 0, end);
            end = std::min<qint64>(first + 1, end);
        }
    } else if (mb.dataSet.isEmpty()) {
        end = mb.rowCount;
    }
    if (end <= first)
        return true;
    m_countBlock = &block;
    m_groupCounts.assign(block.groups.size(), 0);
    m_bandCounts[block.master] = 0;
    // Group totals exist only for slots on this block's master band, one per group level.
    for (SumSlot &slot : m_sums)
        if (slot.band == block.master)
            slot.groups.assign(block.groups.size(), {});
    std::vector<QVariant> groupValues(block.groups.size());
    if (block.header >= 0) {
        printBand(block.header);
        if (m_bands[block.header].b->reprintOnNewPage)
            m_reprintHeader = block.header;
    }
    m_line = 0;
    for (qint64 r = first; r < end; ++r) {
        // The progress callback is asked every 200 rows; returning false cancels the whole run.
        if (m_progress && (r - first) % 200 == 0 && !m_progress(r - first, end - first)) {
            m_cancelled = true;
            return false;
        }
        if (ds)
            ds->setCurrentRow(int(r));
        int changed = -1;
        for (size_t k = 0; k < block.groups.size(); ++k) {
            const QVariant v = conditionValue(m_bands[block.groups[k]]);
            // The outermost level whose value text differs restarts, and so do all levels inside
            // it. Values compare as text, so 1 and "1", or null and an empty string, count as the
            // same group.
            if (r == first || (changed < 0 && v.toString() != groupValues[k].toString()))
                changed = changed < 0 ? int(k) : changed;
            groupValues[k] = v;
        }
        if (changed >= 0) {
            if (r != first) {
                // footers speak of the group that ends: the previous row
                ds->setCurrentRow(int(r - 1));
                // Innermost footer first, down to the outermost level that changed.
                for (int k = int(block.groups.size()) - 1; k >= changed; --k)
                    if (block.groupFooters[k] >= 0) {
                        m_groupLevel = k;
                        printBand(block.groupFooters[k]);
                        m_groupLevel = -1;
                    }
                ds->setCurrentRow(int(r));
            }
            // Keeps the reprint entries of the outer levels that go on; each restarted level then
            // pushes one entry, so index k stays level k.
            m_reprintGroups.resize(size_t(changed));
            for (size_t k = size_t(changed); k < block.groups.size(); ++k) {
                const int g = block.groups[k];
                if (m_bands[g].b->startNewPage && m_pageHasData) {
                    if (ds && r > first) {
                        ds->setCurrentRow(int(r - 1));
                        endPage();
                        ds->setCurrentRow(int(r));
                    }
                    newPage();
                }
                m_groupCounts[k] = 0;
                resetGroupSums(int(k));
                printBand(g);
                m_reprintGroups.push_back(m_bands[g].b->reprintOnNewPage ? g : -1);
            }
            // Line# restarts after any group change, so it counts rows within the innermost group.
            m_line = 0;
        }
        if (mb.startNewPage && m_pageHasData) {
            // the page that ends belongs to the previous row
            if (ds && r > first) {
                ds->setCurrentRow(int(r - 1));
                endPage();
                ds->setCurrentRow(int(r));
            }
            newPage();
        }
        // Counters rise before the band prints, so Line# and COUNT read 1 on the first row.
        ++m_line;
        ++m_lineThrough;
        ++m_bandCounts[block.master];
        for (qint64 &c : m_groupCounts)
            ++c;
        addSums(block.master);
        printBand(block.master);
        printDetails(block, ds, int(r));
    }
    // At the end, every group closes, innermost first.
    for (int k = int(block.groups.size()) - 1; k >= 0; --k)
        if (block.groupFooters[k] >= 0) {
            m_groupLevel = k;
            printBand(block.groupFooters[k]);
            m_groupLevel = -1;
        }
    if (block.footer >= 0)
        printBand(block.footer);
    m_reprintHeader = -1;
    m_reprintGroups.clear();
    if (ds)
        ds->setCurrentRow(savedCurrent);
    return true;
}

// Compiles and prints each template page in turn, each on new sheets and with its own title,
// blocks and summary. Cancelling returns at once, leaving the last page open.
bool Layout::run()
{
    m_out.source = m_report.m_template;
    const Template &t = *m_report.m_template;
    for (size_t i = 0; i < t.pages.size(); ++i) {
        m_page = &t.pages[i];
        m_pageIndex = int(i);
        m_area = m_page->printableRect();
        compilePage(*m_page);
        m_firstSheet = true;
        newPage();
        for (const Block &b : m_blocks)
            if (!runBlock(b))
                return false;
        if (m_summary >= 0)
            printBand(m_summary);
        endPage();
    }
    return !m_cancelled;
}

// Typed value of a one-segment column for a table. Number fields give doubles or integers, and
// date fields give date-times. Line, COUNT and SUM give numbers, and expressions pass numeric or
// date-time results through. Everything else falls back to the printed text, as does every
// multi-segment object.
QVariant Layout::cellValue(const CompiledObject &co) const
{
    using K = ReportDataSet::Kind;
    if (co.segs.size() != 1)
        return evaluate(co);
    const CompiledSeg &s = co.segs.front();
    switch (s.kind) {
    case Segment::Kind::Field: {
        if (!s.ds || s.ds->preformatted())
            break;
        const int row = s.ds->currentRow();
        if (row < 0 || row >= s.ds->rowCount())
            return {};
        const K kind = s.ds->fieldKind(s.field);
        const QVariant v = s.ds->value(row, s.field);
        if (kind == K::Number || kind == K::Integer) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (v.isNull() || !ok || (co.o->hideZeros && d == 0))
                return ok || v.isNull() ? QVariant() : QVariant(v.toString());
            return kind == K::Integer ? QVariant(v.toLongLong()) : QVariant(d);
        }
        if (kind == K::Date) {
            const QVariant date = ReportExpression::fromField(v, K::Date);
            if (date.typeId() == QMetaType::QDateTime)
                return date.isNull() ? QVariant() : date;
        }
        break;
    }
    case Segment::Kind::Line:
        return qlonglong(m_line);
    case Segment::Kind::LineThrough:
        return qlonglong(m_lineThrough);
    case Segment::Kind::Count:
        return countOf(s.band);
    case Segment::Kind::Sum:
        return groupedValue(s.slot).toDouble();
    case Segment::Kind::Unknown: {
        if (!s.expr)
            break;
        QString error;
        const QVariant v = s.expr->evaluate(m_context, &error);
        const int type = v.typeId();
        if (!error.isEmpty() || v.isNull())
            break;
        if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::QDateTime)
            return v;
        break;
    }
    default:
        break;
    }
    return evaluate(co);
}

// Fills table from the first template page that has a data block, using only that page's first
// block. Columns are the dynamic memos of the master band, left to right. Any of the following
// makes the page a form, leaving the table without rows: captions inside the data band,
// currentRowOnly, no columns, or no caption at all.
bool Layout::tabulate(Report::Table &table)
{
    const Template &t = *m_report.m_template;
    for (size_t i = 0; i < t.pages.size(); ++i) {
        m_page = &t.pages[i];
        m_pageIndex = int(i);
        compilePage(*m_page);
        if (m_blocks.empty())
            continue;
        const Block &block = m_blocks.front();
        const CompiledBand &master = m_bands[block.master];
        std::vector<const CompiledObject *> columns;
        for (const CompiledObject &co : master.objects)
            if (co.o->type == ObjectType::Memo && co.dynamic)
                columns.push_back(&co);
        std::stable_sort(columns.begin(), columns.end(), [](const CompiledObject *a, const CompiledObject *b) {
            return a->o->geometry.left() < b->o->geometry.left();
        });
        // a caption is the header memo standing over the column's middle
        const int headerBands[] = { block.header, m_columnHeader, m_pageHeader };
        for (const CompiledObject *col : columns) {
            const double mid = col->o->geometry.center().x();
            QString caption;
            for (int hb : headerBands) {
                if (hb < 0 || !caption.isEmpty())
                    continue;
                for (const CompiledObject &h : m_bands[hb].objects)
                    if (h.o->type == ObjectType::Memo && h.o->geometry.left() <= mid && mid <= h.o->geometry.right()
                        && !h.dynamic)
                        caption = evaluate(h).trimmed();
            }
            table.captions << caption;
            table.cellFormats << (col->o->formatKind == FormatKind::Numeric ? spreadsheetNumberFormat(col->o->formatStr)
                    : col->o->formatKind == FormatKind::DateTime            ? spreadsheetDateFormat(col->o->formatStr)
                                                                            : QString());
        }
        // captions inside the data band itself, or none above it, make a form
        bool captionsInBand = false;
        for (const CompiledObject &co : master.objects)
            if (co.o->type == ObjectType::Memo && !co.dynamic && !co.staticText.trimmed().isEmpty())
                captionsInBand = true;
        table.form = captionsInBand || master.b->currentRowOnly || columns.empty()
            || std::all_of(
                table.captions.cbegin(), table.captions.cend(), [](const QString &c) { return c.isEmpty(); });
        if (table.form)
            return true;
        // The first title memo whose trimmed text is not empty becomes the title.
        if (m_title >= 0)
            for (const CompiledObject &co : m_bands[m_title].objects)
                if (co.o->type == ObjectType::Memo && table.title.isEmpty())
                    table.title = evaluate(co).trimmed();
        ReportDataSet *ds = master.ds;
        if (!ds)
            return true;
        qint64 first = 0, end = ds->rowCount();
        const int saved = ds->currentRow();
        if (master.b->currentRowOnly) {
            first = std::clamp<qint64>(saved, 0, end);
            end = std::min<qint64>(first + 1, end);
        }
        // Rows print as they would in run, with Line# counting from 1; groups and details are not
        // visited.
        for (qint64 r = first; r < end; ++r) {
            if (m_progress && (r - first) % 200 == 0 && !m_progress(r - first, end - first)) {
                // Cancelling still restores the data set's current row.
                ds->setCurrentRow(saved);
                return false;
            }
            ds->setCurrentRow(int(r));
            m_line = int(r - first + 1);
            QVariantList row;
            for (const CompiledObject *col : columns)
                row << cellValue(*col);
            table.rows << row;
        }
        ds->setCurrentRow(saved);
        return true;
    }
    // no data band at all: what prints is a form
    table.form = true;
    return true;
}

} // namespace Rpt
