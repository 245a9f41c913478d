#pragma once

#include "reports/ReportDataSet.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace Rpt {

class ReportExpression;

// What an expression reads from the report it is printed in. Names are
// resolved once when the expression is compiled; values are read per row.
class ExpressionContext
{
public:
    enum class Variable { Date, Now, Time, Page, TotalPages, Line, LineThrough };
    enum class Aggregate { Sum, Count, Avg, Min, Max };

    virtual ~ExpressionContext();

    // A handle for dataSet."field", or -1 when there is none (say why through warn).
    virtual int fieldRef(const QString &dataSet, const QString &field) = 0;
    // True when name is a band of the report (the last argument of SUM, COUNT …).
    virtual bool isBand(const QString &name) const = 0;
    // A handle for an aggregate over band; argument is null for COUNT.
    virtual int aggregateRef(Aggregate kind, const QString &band, std::shared_ptr<const ReportExpression> argument) = 0;
    virtual void warn(const QString &message) = 0;

    // The field's value in the data set's current row; null when there is none.
    virtual QVariant fieldValue(int ref) const = 0;
    virtual QVariant variable(Variable v) const = 0;
    virtual QVariant aggregateValue(int ref) const = 0;
};

// An expression of the template language: numbers, 'text' (with '' for a
// quote), <dataSet."field">, Date, Time, Page#, TotalPages#, Line#, the
// operators + - * / div mod = <> < > <= >= and or not, IIF and the common
// functions of the report designer's script, and SUM/COUNT/AVG/MIN/MAX over a
// band. Values are QVariants: double, qlonglong, QString, QDateTime, bool, null.
class ReportExpression
{
public:
    // Far beyond any template's needs, and well within what the parser's
    // recursion and the evaluator's stack can take.
    static constexpr int kMaxLength = 4000;
    static constexpr int kMaxDepth = 64;

    ~ReportExpression();

    // Why text is too long or nested too deep to be compiled; empty when it
    // is within the limits. Brackets inside quotes do not count.
    static QString limitError(const QString &text);

    // Null (after a warning through the context) when text is no expression;
    // an unknown function compiles to an expression that prints nothing.
    static std::shared_ptr<const ReportExpression> compile(const QString &text, ExpressionContext &context);

    // An invalid QVariant and error set when the value cannot be computed
    // (division by zero, a text that is no number …).
    QVariant evaluate(const ExpressionContext &context, QString *error = nullptr) const;

    QString text() const { return m_text; }
    bool usesTotalPages() const { return m_usesTotalPages; }

    // Text of a value as the script's string conversion gives it (numbers
    // like FloatToStr, dates "yyyy-MM-dd", booleans True/False).
    static QString toText(const QVariant &value);
    // Values read from data sets: null dates (before 1901-08-14) become null.
    static QVariant fromField(const QVariant &value, ReportDataSet::Kind kind);

private:
    friend class ExpressionParser;
    struct Node;
    ReportExpression() = default;
    QString m_text;
    bool m_usesTotalPages = false;
    std::unique_ptr<Node> m_root;
};

// Running totals of one aggregate over the rows of a band.
struct AggregateTotal
{
    double sum = 0;
    qint64 count = 0; // values added, nulls left out
    QVariant min, max;

    // Nulls, and values that are no number for SUM and AVG, are left out.
    void add(const QVariant &value);
    QVariant value(ExpressionContext::Aggregate kind) const;
};

} // namespace Rpt
