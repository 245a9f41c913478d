#pragma once

#include "reports/PreparedReport.h"
#include "reports/ReportDataSet.h"
#include "reports/ReportTemplate.h"

#include <QDateTime>
#include <QHash>
#include <functional>
#include <memory>

namespace Rpt {

// A template with its data sets bound: lays the bands out into pages.
class Report
{
public:
    Report();
    ~Report();

    // Reads Qr/<name>.fr3 beside the program. A missing file gives an empty
    // report and no warning; false only when the file exists but is no template.
    bool loadTemplate(const QString &name);
    bool loadFile(const QString &path);
    void setTemplate(Template t);
    const Template &templ() const { return *m_template; }
    Template &templ() { return *m_template; }
    QString templatePath() const { return m_path; }
    // What the office calls the document: the catalogue's title for a
    // delivered template, else the first text of the report title, else the
    // file's name. Never empty.
    QString title() const;
    void setTitle(const QString &title) { m_title = title; }
    bool templateExists() const { return m_exists; }
    // Set when the file could not be read as a template at all.
    QString templateError() const { return m_template->error; }

    // Names are matched without regard to case; binding a name again replaces it.
    void bind(const QString &name, std::shared_ptr<ReportDataSet> dataSet);
    std::shared_ptr<ReportDataSet> dataSet(const QString &name) const;
    QList<std::shared_ptr<ReportDataSet>> dataSets() const { return m_dataSets.values(); }
    // Sets the text of a memo by its object name; false when there is none.
    bool setMemoText(const QString &objectName, const QString &text);

    // The moment [Date] and [Time] print; now unless set.
    void setPrintTime(const QDateTime &when) { m_printTime = when; }

    // Called every few hundred rows with rows done and rows in the current
    // data band; returning false stops the layout.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    // Laid-out pages beyond this many bytes wait in a temporary file.
    void setPageHoldLimit(qint64 bytes) { m_holdLimit = bytes; }
    // Lays out every page. Null only when cancelled.
    std::unique_ptr<PreparedReport> prepare(const Progress &progress = {});

    // Template warnings plus those of the last prepare, each once.
    QStringList warnings() const;
    // One line for a status bar, empty when there is nothing to say.
    QString warningText() const;

    // The rows a list report shows, as a table: first the caption row, then
    // one row per master row. Used by the spreadsheet export. A form (captions
    // beside their values, one record per sheet) is no such table: form is set
    // and no rows are read; its pages are exported as laid out instead.
    struct Table
    {
        QString title;
        QStringList captions;
        // per column: how a spreadsheet shows its numbers or dates; empty for its own way
        QStringList cellFormats;
        QList<QVariantList> rows; // numbers and dates as such, everything else as printed text
        bool form = false;
    };
    bool tabulate(Table &table, const Progress &progress = {});

private:
    friend class Layout;
    std::shared_ptr<Template> m_template;
    QHash<QString, std::shared_ptr<ReportDataSet>> m_dataSets; // by lower-case name
    QString m_path;
    QString m_title;
    bool m_exists = false;
    QDateTime m_printTime;
    QDateTime m_runTime;
    QStringList m_runWarnings;
    qint64 m_holdLimit = 16 << 20;
};

// Formats one field value as a memo with this display format shows it: null
// dates (before 1901-08-14) blank, dates "yyyy-MM-dd" unless formatted.
QString formatValue(const QVariant &value, ReportDataSet::Kind kind, FormatKind format, const QString &formatStr);
// Delphi Format-style numbers ("%2.2f", "%n", "%d", "%g", "%m") or FormatFloat patterns.
QString formatNumber(double value, const QString &formatStr);
// The spreadsheet number format that shows numbers as formatNumber does
// ("%2.2n" gives "#,##0.00"); empty for the spreadsheet's own.
QString spreadsheetNumberFormat(const QString &formatStr);
// The same for a display format of dates ("yyyy\"年\"m\"月\"d\"日\"", "hh:nn").
QString spreadsheetDateFormat(const QString &formatStr);

} // namespace Rpt
