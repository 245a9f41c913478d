#pragma once

#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "reports/ReportExpression.h"

#include <QSet>
#include <vector>

namespace Rpt {

class Layout;

// What expressions in memo text read: the layout's data sets, counters and totals.
class LayoutContext : public ExpressionContext
{
public:
    explicit LayoutContext(Layout &layout)
        : m_layout(layout)
    {
    }
    int fieldRef(const QString &dataSet, const QString &field) override;
    bool isBand(const QString &name) const override;
    int aggregateRef(Aggregate kind, const QString &band, std::shared_ptr<const ReportExpression> argument) override;
    void warn(const QString &message) override;
    QVariant fieldValue(int ref) const override;
    QVariant variable(Variable v) const override;
    QVariant aggregateValue(int ref) const override;

private:
    Layout &m_layout;
    std::vector<std::pair<ReportDataSet *, int>> m_fields;
    std::vector<std::pair<int, int>> m_aggregates; // band, slot (-1 for COUNT)
};

// Lays a report's bands out into pages, or reads its master band as a table.
class Layout
{
public:
    // What one sheet may hold, so that no template makes a page slow to draw.
    static constexpr int kMaxItemsPerPage = 1000;

    Layout(Report &report, PreparedReport &out, const Report::Progress &progress)
        : m_report(report)
        , m_out(out)
        , m_progress(progress)
    {
    }

    bool run();
    // True when an expression of the template uses TotalPages#.
    bool totalInExpression() const { return m_totalInExpression; }
    void setKnownTotal(int pages) { m_knownTotal = pages; }
    // The master band's columns as a table for the spreadsheet export.
    bool tabulate(Report::Table &table);

private:
    struct CompiledSeg
    {
        Segment::Kind kind = Segment::Kind::Literal;
        QString text;
        ReportDataSet *ds = nullptr;
        int field = -1;
        int band = -1; // Count, Sum
        int slot = -1; // Sum
        std::shared_ptr<const ReportExpression> expr; // any other bracketed expression
    };
    struct SumSlot
    {
        int band = -1;
        ReportDataSet *ds = nullptr; // the value summed: a field …
        int field = -1;
        std::shared_ptr<const ReportExpression> argument; // … or an expression
        ExpressionContext::Aggregate kind = ExpressionContext::Aggregate::Sum;
        AggregateTotal total;
        std::vector<AggregateTotal> groups;
    };
    struct CompiledObject
    {
        const ReportObject *o = nullptr;
        quint32 index = 0;
        std::vector<CompiledSeg> segs;
        bool dynamic = false;
        bool needsTotal = false;
        QString staticText;
        ReportDataSet *ds = nullptr; // picture, check box
        int field = -1;
    };
    struct CompiledBand
    {
        const Band *b = nullptr;
        int index = -1;
        std::vector<CompiledObject> objects;
        ReportDataSet *ds = nullptr;
        CompiledSeg condition;
        bool hasCondition = false;
        int child = -1;
    };
    struct DetailBlock
    {
        int detail = -1, header = -1, footer = -1;
    };
    struct Block
    {
        int master = -1, header = -1, footer = -1;
        std::vector<int> groups; // outer to inner
        std::vector<int> groupFooters; // same order, -1 when none
        std::vector<DetailBlock> details;
    };
    struct Placed
    {
        const CompiledObject *co;
        QRectF r;
        QString text;
        qint32 image = -1;
        quint8 flags = 0;
    };

    void warn(const QString &w)
    {
        if (!m_report.m_runWarnings.contains(w))
            m_report.m_runWarnings << w;
    }
    ReportDataSet *findDataSet(const QString &name, bool warnMissing);
    CompiledSeg compileSeg(const Segment &s, ReportDataSet *bandDs);
    void compilePage(const Page &page);
    void buildBlocks();
    QString evaluate(const CompiledObject &co) const;
    // What a spreadsheet cell holds: a number or date where the memo prints one value, else the text.
    QVariant cellValue(const CompiledObject &co) const;
    QString evalSeg(const CompiledSeg &s, const ReportObject &o) const;
    QVariant conditionValue(const CompiledBand &cb) const;
    double layoutBand(const CompiledBand &cb, std::vector<Placed> &placed);
    // Says once per object that its text is cut, and once per character that no font draws it.
    void checkTexts(const CompiledBand &cb, const std::vector<Placed> &placed);
    void place(const std::vector<Placed> &placed, double x, double y);
    // A band that does not fit the rest of the sheet, over as many sheets as it needs.
    void placeSplit(std::vector<Placed> rest, double x, double height, double bottom);
    void printBand(int band, bool data = true);
    void printFixed(int band, double y);
    void newPage();
    void endPage();
    bool runBlock(const Block &block);
    bool printDetails(const Block &block, ReportDataSet *masterDs, int row);

    friend class LayoutContext;
    QString evalExpression(const ReportExpression &e, const ReportObject &o) const;
    QVariant groupedValue(int slot) const;
    QVariant countOf(int band) const;
    QDateTime runTime() const { return m_report.m_runTime; }

    Report &m_report;
    PreparedReport &m_out;
    const Report::Progress &m_progress;
    mutable LayoutContext m_context { *this };

    const Page *m_page = nullptr;
    int m_pageIndex = 0;
    std::vector<CompiledBand> m_bands;
    int m_title = -1, m_pageHeader = -1, m_columnHeader = -1, m_pageFooter = -1, m_summary = -1;
    std::vector<Block> m_blocks;

    QRectF m_area;
    double m_y = 0;
    double m_bodyTop = 0;
    bool m_pageOpen = false;
    bool m_firstSheet = true; // of this page template
    bool m_pageHasData = false;
    int m_reprintHeader = -1;
    std::vector<int> m_reprintGroups; // by level, -1 when that group header is not repeated
    int m_childDepth = 0;
    double m_titleOnSheet = 0; // height of the report title on the open sheet
    int m_line = 0;
    int m_lineThrough = 0;
    const Block *m_countBlock = nullptr;
    int m_groupLevel = -1; // group footer being printed
    std::vector<qint64> m_bandCounts;
    std::vector<qint64> m_groupCounts;
    std::vector<SumSlot> m_sums;
    void addSums(int band);
    void resetGroupSums(int level);
    QSet<QString> m_missing;
    QSet<const ReportObject *> m_cutTold;
    QSet<char32_t> m_glyphsTold;
    bool m_cancelled = false;
    int m_knownTotal = 0; // pages of a first pass, 0 in the first
    bool m_totalInExpression = false;
};

} // namespace Rpt
