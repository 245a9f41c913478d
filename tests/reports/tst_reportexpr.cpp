/*
 * Exercises the report expression language in two ways: directly, by compiling and evaluating text
 * against a stub context, and inside XML templates run through Report::prepare. RowContext
 * supplies one fixed data row, fixed page and date variables and canned aggregate results, and it
 * collects compile-time warnings in a list that the tests inspect. The data-driven pairs evaluates
 * and faults list expressions with their expected printed text, or with the compile outcome, a
 * warning fragment and the evaluation error. The template tests check grouping, group and summary
 * totals, line numbers and the page total as they appear in each page's texts.
 */
#include "TestSupport.h"
#include "reports/Report.h"
#include "reports/ReportExpression.h"

#include <QtTest>

using namespace Rpt;

namespace {

// One resident's row and fixed report variables, as the layout would give them.
class RowContext : public ExpressionContext
{
public:
    // Builds a one-row data set whose nine column names, values and kinds line up by position.
    // F_Memo holds a null QVariant, which the cases expect to print and compare as empty text.
    // F_QFdate is a Date column that the cases expect to read as null.
    RowContext()
        : m_row(QStringList { "F_Name", "F_SFZcode", "F_CSdate", "F_QFdate", "F_SRprice", "F_Znum", "F_DBflag",
                    "F_Memo", "F_code" },
            { { QStringLiteral("张伟"), QStringLiteral("11010519491231002X"), QStringLiteral("1970-03-15"),
                QStringLiteral("1900-08-14"), 1200.5, 3, 1, QVariant(), QStringLiteral("00000012") } },
            { ReportDataSet::Kind::Text, ReportDataSet::Kind::Text, ReportDataSet::Kind::Date,
                ReportDataSet::Kind::Date, ReportDataSet::Kind::Number, ReportDataSet::Kind::Integer,
                ReportDataSet::Kind::Bool, ReportDataSet::Kind::Text, ReportDataSet::Kind::Text })
    {
    }

    // Resolves a data set and field name at compile time to a column index. Only frxMain, in any
    // case, is known; any other set, or a missing field, yields -1 after a warning whose wording
    // the faults table matches, for example "没有字段 F_Nope".
    int fieldRef(const QString &dataSet, const QString &field) override
    {
        const int f = m_row.fieldIndex(field);
        if (dataSet.compare(QStringLiteral("frxMain"), Qt::CaseInsensitive) != 0 || f < 0) {
            warn(QStringLiteral("数据集 %1 中没有字段 %2").arg(dataSet, field));
            return -1;
        }
        return f;
    }
    // Only MasterData1 counts as a band, matched without regard to case, so "max(...,
    // masterdata1)" compiles while "Nowhere" draws the no-band warning.
    bool isBand(const QString &name) const override
    {
        return name.compare(QStringLiteral("MasterData1"), Qt::CaseInsensitive) == 0;
    }
    // Ignores the band name and the inner expression and returns the aggregate kind's integer
    // value as the reference; aggregateValue then uses that reference as a list index.
    int aggregateRef(Aggregate kind, const QString &, std::shared_ptr<const ReportExpression>) override
    {
        return int(kind);
    }
    // Collects every warning, so a test can require none or search the joined list for an expected
    // fragment.
    void warn(const QString &message) override { warnings << message; }
    // Reads row 0, the only row, at the column index that fieldRef returned, and passes it through
    // fromField with that column's kind, so the value is typed as the date arithmetic cases
    // require.
    QVariant fieldValue(int ref) const override
    {
        return ReportExpression::fromField(m_row.value(0, ref), m_row.fieldKind(ref));
    }
    QVariant variable(Variable v) const override
    {
        switch (v) {
        case Variable::Date:
            return QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        case Variable::Now:
            return QDateTime(QDate(2024, 3, 5), QTime(9, 30));
        case Variable::Time:
            return QTime(9, 30);
        case Variable::Page:
            return 2;
        case Variable::TotalPages:
            return 5;
        case Variable::Line:
            return 7;
        case Variable::LineThrough:
            return 27;
        }
        return {};
    }
    // SUM 100, COUNT 4, AVG 25, MIN 10, MAX 40
    QVariant aggregateValue(int ref) const override
    {
        // The list is indexed by the reference from aggregateRef, so its order must follow the
        // order of the Aggregate kinds given in the comment above; the ratio case then reads SUM
        // 100 over COUNT 4 and prints 25.
        static const QVariantList values = { 100.0, 4, 25.0, 10, 40 };
        return values.at(ref);
    }

    QStringList warnings;

private:
    // Holds the single row that every field reference reads from.
    RowsDataSet m_row;
};

} // namespace

// Each slot is a Qt Test function; each _data slot fills rows that QFETCH reads in the slot of the
// same name without the suffix.
class TestReportExpression : public QObject
{
    Q_OBJECT

private slots:
    void evaluates_data();
    void evaluates();
    void faults_data();
    void faults();
    void inTemplates();
    void unknownFunctionWarnsOnce();
    void calculatesWithTotalPages();
    void groupsByExpression();
};

// Pairs each expression with the text that toText must produce. The cases pin down precedence,
// quote doubling, character codes, null propagation, lazy IIF, function names in any case, and
// half-to-even rounding, where Round(2.5) gives 2, Round(3.5) gives 4 and Round(-2.5) gives -2.
void TestReportExpression::evaluates_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");

    // Plain C strings keep the table compact; each one is decoded as UTF-8 when its row is added.
    const struct
    {
        const char *expression;
        const char *result;
    } cases[] = {
        // arithmetic, Delphi precedence of * / div mod over + -
        { "1 + 2 * 3", "7" },
        { "(1 + 2) * 3", "9" },
        { "7 / 2", "3.5" },
        { "7 div 2", "3" },
        { "7 mod 3", "1" },
        { "-(2 - 5)", "3" },
        { "- 2 * -3", "6" },
        { "10 / 4 * 2", "5" },
        { "0.1 + 0.2", "0.3" },
        { "1.5e3 + 1", "1501" },
        // text
        { "'abc' + 'def'", "abcdef" },
        { "'It''s'", "It's" },
        { "'' + ''", "" },
        { "#65#66'C'", "ABC" },
        { "'第' + IntToStr(<Page#>) + '页'", "第2页" },
        { "'第' + <Page#> + '页/共' + TotalPages# + '页'", "第2页/共5页" },
        { "'a' + <frxMain.\"F_Memo\"> + 'b'", "ab" },
        { "frxMain.\"F_Name\" + '同志'", "张伟同志" },
        { "<frxMain.\"f_name\">", "张伟" },
        // comparisons and logic
        { "1 < 2", "True" },
        { "'b' > 'a'", "True" },
        { "2 <> 2", "False" },
        { "3 >= 3", "True" },
        { "<frxMain.\"F_Znum\"> = 3", "True" },
        { "'10' = 10", "True" },
        { "<frxMain.\"F_Memo\"> = ''", "True" },
        { "(1 < 2) and not (2 < 1)", "True" },
        { "1 > 2 or 2 > 1", "True" },
        { "not true", "False" },
        { "true xor true", "False" },
        { "<frxMain.\"F_QFdate\"> = null", "True" },
        // IIF, evaluated lazily
        { "IIF(<frxMain.\"F_DBflag\">, '低保', '')", "低保" },
        { "iif(<frxMain.\"F_Znum\"> > 2, '多', '少')", "多" },
        { "IIF(true, 1, 1 div 0)", "1" },
        // functions, any case
        { "FormatFloat('#,##0.00', 1234.5)", "1,234.50" },
        { "FormatFloat('0.00', <frxMain.\"F_SRprice\">)", "1200.50" },
        { "formatfloat('0.0', 2)", "2.0" },
        { "FormatDateTime('yyyy\"年\"m\"月\"d\"日\"', <frxMain.\"F_CSdate\">)", "1970年3月15日" },
        { "FormatDateTime('yyyy-mm-dd', Date)", "2024-03-05" },
        { "FormatDateTime('yyyy-mm-dd', <frxMain.\"F_QFdate\">)", "" },
        { "DateToStr(<frxMain.\"F_CSdate\">)", "1970-03-15" },
        { "DateToStr(<frxMain.\"F_QFdate\">)", "" },
        { "DateToStr(<frxMain.\"F_CSdate\"> + 1)", "1970-03-16" },
        { "<frxMain.\"F_QFdate\"> + 1", "" },
        { "Date - <frxMain.\"F_QFdate\">", "" },
        { "Date - <frxMain.\"F_CSdate\"> > 365", "True" },
        { "TimeToStr(Time)", "09:30:00" },
        { "DateTimeToStr(Now)", "2024-03-05 09:30:00" },
        { "YearOf(<frxMain.\"F_CSdate\">)", "1970" },
        { "Copy(<frxMain.\"F_SFZcode\">, 7, 8)", "19491231" },
        { "Copy(<frxMain.\"F_SFZcode\">, 18, 1)", "X" },
        { "Copy('abc', 0, 2)", "ab" },
        { "Copy('abc', 5, 1)", "" },
        { "Trim('  a b  ')", "a b" },
        { "UpperCase('abc') + LowerCase('DEF')", "ABCdef" },
        { "Length(<frxMain.\"F_Name\">)", "2" },
        { "Pos('05', '110105')", "5" },
        { "Pos('x', 'abc')", "0" },
        { "Round(2.5)", "2" },
        { "Round(3.5)", "4" },
        { "Round(-2.5)", "-2" },
        { "Round(2.6)", "3" },
        { "Int(3.7)", "3" },
        { "Int(-3.7)", "-3" },
        { "Frac(3.75)", "0.75" },
        { "Abs(-4)", "4" },
        { "Abs(-4.5)", "4.5" },
        { "INTTOSTR(42)", "42" },
        { "StrToInt(' 17 ') + 1", "18" },
        { "StrToInt(<frxMain.\"F_code\">)", "12" },
        { "FloatToStr(1.5)", "1.5" },
        { "FloatToStr(1e20)", "1E20" },
        { "StrToFloat('2.5') * 2", "5" },
        { "Format('%2.2f 元', [3.14159])", "3.14 元" },
        { "Format('%s-%d', ['a', 7])", "a-7" },
        { "Max(3, 5)", "5" },
        { "Min(3, 5)", "3" },
        // variables
        { "Line#", "7" },
        { "<Line#>", "7" },
        // aggregates over a band
        { "SUM(<frxMain.\"F_Znum\">, MasterData1)", "100" },
        { "COUNT(MasterData1)", "4" },
        { "AVG(<frxMain.\"F_Znum\">, MasterData1)", "25" },
        { "MIN(<frxMain.\"F_Znum\">, MasterData1)", "10" },
        { "max(<frxMain.\"F_Znum\">, masterdata1)", "40" },
        { "SUM(<frxMain.\"F_Znum\">, MasterData1) / COUNT(MasterData1)", "25" },
    };
    // The expression text doubles as the row name, so a failing row reports which expression
    // broke.
    for (const auto &c : cases)
        QTest::newRow(c.expression) << QString::fromUtf8(c.expression) << QString::fromUtf8(c.result);
    // within the limits, long and deep expressions still work
    QTest::newRow("long sum") << QStringLiteral("1+").repeated(1999) + QStringLiteral("1") << QStringLiteral("2000");
    // Sixty nested brackets stay under the 64-level depth limit that the faults table enforces.
    // Likewise the long sum above, 1999 copies of "1+" and a final 1, is 3999 characters, one
    // under the 4000-character cap, and adds up to 2000.
    QTest::newRow("deep brackets") << QStringLiteral("(").repeated(60) + QStringLiteral("7")
            + QStringLiteral(")").repeated(60)
                                   << QStringLiteral("7");
}

// Compiles against a fresh context and requires success with no warnings, then evaluates and
// compares the printed form; the warnings, joined with |, serve as the failure message.
void TestReportExpression::evaluates()
{
    QFETCH(QString, expression);
    QFETCH(QString, result);
    RowContext context;
    const auto e = ReportExpression::compile(expression, context);
    QVERIFY2(e, qPrintable(context.warnings.join('|')));
    QVERIFY2(context.warnings.isEmpty(), qPrintable(context.warnings.join('|')));
    QString error;
    // Evaluation errors come back through the out string rather than through the returned value,
    // so an empty error has to be checked explicitly.
    const QVariant v = e->evaluate(context, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The comparison is on the printed form, so booleans are expected as True or False, null as
    // empty text, and 1e20 in the exact spelling 1E20.
    QCOMPARE(ReportExpression::toText(v), result);
}

// Lists faulty expressions with whether compile still returns an expression, a fragment that the
// joined compile warnings must contain, and the exact evaluation error. Unknown functions, fields
// and bands only warn and still compile, while syntax errors and exceeded limits make compile
// fail.
void TestReportExpression::faults_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("compiles");
    QTest::addColumn<QString>("warning"); // at compile time
    QTest::addColumn<QString>("error"); // when evaluated

    QTest::newRow("unknown function") << "Foo(1)" << true << "不认识的函数 Foo"
                                      << "";
    QTest::newRow("unknown function inside") << "'a' + Foo(1) + 'b'" << true << "不认识的函数 Foo"
                                             << "";
    QTest::newRow("unknown field") << "<frxMain.\"F_Nope\">" << true << "没有字段 F_Nope"
                                   << "";
    QTest::newRow("unknown name") << "Nonsense" << false << "不认识的名称 Nonsense"
                                  << "";
    QTest::newRow("cut short") << "1 +" << false << "表达式 [1 +] 有误"
                               << "";
    QTest::newRow("open text") << "'abc" << false << "单引号"
                               << "";
    QTest::newRow("open reference") << "<frxMain.\"F_Name\"" << false << "缺少 >"
                                    << "";
    QTest::newRow("wrong arity") << "IIF(1, 2)" << false << "IIF 的参数个数不对"
                                 << "";
    QTest::newRow("trailing") << "1 2" << false << "多余的"
                              << "";
    QTest::newRow("no band") << "SUM(<frxMain.\"F_Znum\">, Nowhere)" << true << "数据带 Nowhere 不存在"
                             << "";
    // Division by zero, with both div and /, compiles cleanly and is caught only during
    // evaluation, through the error string.
    QTest::newRow("division by zero") << "1 div 0" << true << ""
                                      << "除数为零";
    QTest::newRow("real division by zero") << "1 / (2 - 2)" << true << ""
                                           << "除数为零";
    QTest::newRow("no integer") << "StrToInt('abc')" << true << ""
                                << "“abc”不是整数";
    QTest::newRow("no number") << "'abc' * 2" << true << ""
                               << "“abc”不是数字";
    // beyond the limits: refused with a reason, never a crash
    QTest::newRow("too deep") << QStringLiteral("(").repeated(1000) + QStringLiteral("1")
            + QStringLiteral(")").repeated(1000)
                              << false << "超过 64 层"
                              << "";
    // Nesting through IIF arguments counts toward the same 64-level depth as brackets, so 300
    // levels are refused when compiling.
    QTest::newRow("too deep IIF") << QStringLiteral("IIF(1=1,").repeated(300) + QStringLiteral("1")
            + QStringLiteral(",0)").repeated(300)
                                  << false << "超过 64 层"
                                  << "";
    // 50000 copies of "1+" plus a final 1 make 100001 characters, far past the 4000-character cap.
    QTest::newRow("too long") << QStringLiteral("1+").repeated(50000) + QStringLiteral("1") << false
                              << "超过 4000 个字符的上限"
                              << "";
    // Chains of unary not count as nesting too, so 500 of them exceed the 64-level limit; the 3000
    // minus signs below fail the same way.
    QTest::newRow("too many NOTs") << QStringLiteral("not ").repeated(500) + QStringLiteral("1") << false
                                   << "嵌套超过 64 层"
                                   << "";
    QTest::newRow("too many signs") << QStringLiteral("-").repeated(3000) + QStringLiteral("1") << false
                                    << "嵌套超过 64 层"
                                    << "";
}

// An empty expected warning demands no warnings at all, while a non-empty one only needs to appear
// somewhere in the joined list.
void TestReportExpression::faults()
{
    QFETCH(QString, expression);
    QFETCH(bool, compiles);
    QFETCH(QString, warning);
    QFETCH(QString, error);
    RowContext context;
    const auto e = ReportExpression::compile(expression, context);
    QCOMPARE(bool(e), compiles);
    if (warning.isEmpty())
        QVERIFY2(context.warnings.isEmpty(), qPrintable(context.warnings.join('|')));
    else
        QVERIFY2(context.warnings.join('|').contains(warning), qPrintable(context.warnings.join('|')));
    // A failed compile leaves nothing to evaluate, so the remaining checks apply only to
    // expressions that compiled.
    if (!e)
        return;
    QString got;
    // The error must match exactly, and the value must print as empty even when no error is
    // reported, as with an unknown function; the whole of "'a' + Foo(1) + 'b'" therefore gives no
    // text rather than "ab".
    const QVariant v = e->evaluate(context, &got);
    QCOMPARE(got, error);
    // nothing of the expression's own text is ever printed
    QCOMPARE(ReportExpression::toText(v), QString());
}

namespace {

// Wraps band XML in a single report page with zero margins and no paper size attributes.
QByteArray page(const QString &bands)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage LeftMargin=\"0\" "
                          "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">%1</TfrxReportPage></TfrxReport>")
        .arg(bands)
        .toUtf8();
}

// Builds a 600 by 20 memo. The text is HTML-escaped so that quotes and angle brackets survive
// inside the XML attribute, for example <frxDM."N"> becomes &lt;frxDM.&quot;N&quot;&gt;; the extra
// attributes are inserted unescaped.
QString memo(const QString &text, const QString &extra = {})
{
    return QStringLiteral("<TfrxMemoView Width=\"600\" Height=\"20\" %1 Text=\"%2\"/>")
        .arg(extra, text.toHtmlEscaped());
}

// Rows 1..5 in groups 甲 甲 丙 甲 甲, with a date and an amount.
std::shared_ptr<RowsDataSet> rows()
{
    // N runs from 1 to 5, K is the group key, D is a date string whose day equals N, and M is N
    // times 1000.5, so the M column sums to 15 × 1000.5 = 15007.5.
    QList<QVariantList> r;
    for (int i = 1; i <= 5; ++i)
        r << QVariantList { i, i == 3 ? QStringLiteral("丙") : QStringLiteral("甲"),
            QStringLiteral("2024-01-%1").arg(i, 2, 10, QLatin1Char('0')), i * 1000.5 };
    return std::make_shared<RowsDataSet>(QStringList { "N", "K", "D", "M" }, r,
        QList<ReportDataSet::Kind> { ReportDataSet::Kind::Integer, ReportDataSet::Kind::Text, ReportDataSet::Kind::Date,
            ReportDataSet::Kind::Number });
}

} // namespace

// The group header on K splits the rows into groups with N of 1–2, 3 and 4–5. Line# restarts in
// each group, each group footer totals only its own group (3, 3, 9), and the summary totals all
// rows: SUM of N×2 is 30, AVG is 3, COUNT×10 is 50, and 15/5 formats as 3.00.
void TestReportExpression::inTemplates()
{
    Report r;
    r.bind(QStringLiteral("frxDM"), rows());
    r.setPrintTime(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    // The Condition attribute is single-quoted, so the field's double quotes need no escaping. The
    // hand-escaped memo divides the M total 15007.5 by 3 and formats it with %2.2n as 5,002.50.
    // Every D lies before the print day, so the IIF takes its first branch.
    r.setTemplate(Template::fromXml(
        page(QStringLiteral("<TfrxGroupHeader Name=\"G\" Top=\"0\" Height=\"20\" Condition='frxDM.\"K\"'>")
            + memo(QStringLiteral("组[frxDM.\"K\"]")) + QStringLiteral("</TfrxGroupHeader>")
            + QStringLiteral("<TfrxMasterData Name=\"MasterData1\" Top=\"30\" Height=\"20\" DataSetName=\"frxDM\">")
            + memo(QStringLiteral("[Line#][IIF(<frxDM.\"N\"> mod 2 = 0, '双', '单')] "
                                  "[FormatDateTime('m\"月\"d\"日\"', <frxDM.\"D\"> + 1)]"))
            + QStringLiteral("</TfrxMasterData><TfrxGroupFooter Top=\"60\" Height=\"20\">")
            + memo(QStringLiteral("小计[SUM(<frxDM.\"N\">, MasterData1)] 最大[MAX(<frxDM.\"N\">, MasterData1)]"))
            + QStringLiteral("</TfrxGroupFooter><TfrxReportSummary Top=\"90\" Height=\"60\">")
            + memo(QStringLiteral("[SUM(<frxDM.\"N\"> * 2, MasterData1)] [AVG(<frxDM.\"N\">, MasterData1)] "
                                  "[MIN(<frxDM.\"N\">, MasterData1)]-[MAX(<frxDM.\"N\">, MasterData1)] "
                                  "[COUNT(MasterData1) * 10] "
                                  "[FormatFloat('0.00', SUM(<frxDM.\"N\">, MasterData1) / COUNT(MasterData1))]"))
            + QStringLiteral("<TfrxMemoView Top=\"20\" Width=\"600\" Height=\"20\" DisplayFormat.Kind=\"fkNumeric\" "
                             "DisplayFormat.FormatStr=\"%2.2n\" Text=\"[SUM(&lt;frxDM.&quot;M&quot;&gt;, MasterData1) "
                             "/ 3]\"/>")
            + memo(QStringLiteral("['共' + <TotalPages#> + '页'] [IIF(<Date> > <frxDM.\"D\">, '已过', '未到')]"),
                QStringLiteral("Top=\"40\""))
            + QStringLiteral("</TfrxReportSummary>"))));
    auto out = r.prepare();
    QVERIFY(out);
    QVERIFY2(r.warnings().isEmpty(), qPrintable(r.warningText()));
    // The run fits on one page, so TotalPages# is 1; the summary memo holding several bracketed
    // expressions yields a single text entry.
    QCOMPARE(out->pageTexts(0),
        QStringList({ "组甲", "1单 1月2日", "2双 1月3日", "小计3 最大2", "组丙", "1单 1月4日", "小计3 最大3", "组甲",
            "1双 1月5日", "2单 1月6日", "小计9 最大5", "30 3 1-5 50 3.00", "5,002.50", "共1页 已过" }));
}

// The unknown function is met on each of the five rows and again in the summary, yet exactly one
// warning naming it is expected; the unknown call prints as empty, so each row keeps only the
// literal text around it.
void TestReportExpression::unknownFunctionWarnsOnce()
{
    Report r;
    r.bind(QStringLiteral("frxDM"), rows());
    r.setTemplate(Template::fromXml(
        page(QStringLiteral("<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"20\" DataSetName=\"frxDM\">")
            + memo(QStringLiteral("甲[Foo(<frxDM.\"N\">)]乙")) + QStringLiteral("</TfrxMasterData>")
            + QStringLiteral("<TfrxReportSummary Top=\"30\" Height=\"20\">") + memo(QStringLiteral("[Foo(1) + 'x']"))
            + QStringLiteral("</TfrxReportSummary>"))));
    auto out = r.prepare();
    QVERIFY(out);
    QCOMPARE(r.warnings().filter(QStringLiteral("Foo")).size(), 1);
    // The expected list holds only the five row texts; the summary memo adds no entry.
    QCOMPARE(out->pageTexts(0), QStringList({ "甲乙", "甲乙", "甲乙", "甲乙", "甲乙" }));
}

// A band with no data set and RowCount 100 fills three pages. The footer on page 1 already needs
// the total of 3, so it reads 3 − 1 = 2 pages remaining, page 2 reads 1, and the last page takes
// the IIF's first branch.
void TestReportExpression::calculatesWithTotalPages()
{
    Report r;
    r.setTemplate(Template::fromXml(
        page(QStringLiteral("<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"30\" RowCount=\"100\">")
            + memo(QStringLiteral("[Line#]"))
            + QStringLiteral("</TfrxMasterData><TfrxPageFooter Top=\"200\" Height=\"22\">")
            + memo(QStringLiteral(
                "[IIF(<Page#> = <TotalPages#>, '末页', '后面还有' + IntToStr(<TotalPages#> - <Page#>) + '页')]"))
            + QStringLiteral("</TfrxPageFooter>"))));
    auto out = r.prepare();
    QVERIFY(out);
    QVERIFY2(r.warnings().isEmpty(), qPrintable(r.warningText()));
    QCOMPARE(out->pageCount(), 3);
    QCOMPARE(out->pageTexts(0).last(), QStringLiteral("后面还有2页"));
    QCOMPARE(out->pageTexts(1).last(), QStringLiteral("后面还有1页"));
    QCOMPARE(out->pageTexts(2).last(), QStringLiteral("末页"));
}

// Groups by the value of an expression rather than a field: N below 3 forms one group (1, 2) and
// the rest another (3, 4, 5). COUNT in each group footer counts only that group's rows, printing 2
// and then 3.
void TestReportExpression::groupsByExpression()
{
    Report r;
    r.bind(QStringLiteral("frxDM"), rows());
    r.setTemplate(Template::fromXml(page(
        QStringLiteral("<TfrxGroupHeader Top=\"0\" Height=\"20\" Condition=\"IIF(&lt;frxDM.&quot;N&quot;&gt; &lt; 3, "
                       "'小', '大')\">")
        + memo(QStringLiteral("[IIF(<frxDM.\"N\"> < 3, '小', '大')]"))
        + QStringLiteral("</TfrxGroupHeader><TfrxMasterData Name=\"MasterData1\" Top=\"30\" Height=\"20\" "
                         "DataSetName=\"frxDM\">")
        + memo(QStringLiteral("[frxDM.\"N\"]"))
        + QStringLiteral("</TfrxMasterData><TfrxGroupFooter Top=\"60\" Height=\"20\">")
        + memo(QStringLiteral("[COUNT(MasterData1)]")) + QStringLiteral("</TfrxGroupFooter>"))));
    auto out = r.prepare();
    QVERIFY(out);
    QVERIFY2(r.warnings().isEmpty(), qPrintable(r.warningText()));
    QCOMPARE(out->pageTexts(0), QStringList({ "小", "1", "2", "2", "大", "3", "4", "5", "3" }));
}

QTEST_MAIN(TestReportExpression)
#include "tst_reportexpr.moc"
