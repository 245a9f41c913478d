/*
 * Qt Test suite for the statistics list dialogs and the statistics chart dialog, run against a
 * small seeded register of residents and families. Before each test, init builds a fresh TestHome,
 * session and message recorder, seeds the rows, and replaces the report preview presenter with a
 * counter that keeps the last report and pages; cleanup undoes this. The data-driven statements
 * test runs StatsStore statements straight into a SqlRowModel with "today" fixed at 1 March 2025
 * and compares the last digit of each row's code. The other tests drive dialogs through child
 * widgets found by object name, using clicks, keys and direct calls, then check the status panel,
 * button states, grid text, printing and export. The chart tests store SQL statements in cfg_stat
 * and check the list order, pie slices, titles, printing and label layout.
 */
#include "TestSupport.h"
#include "auth/Session.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "grid/GridExport.h"
#include "grid/SqlRowModel.h"
#include "mainwin/MainWindow.h"
#include "printing/Reports.h"
#include "reports/ReportPreview.h"
#include "stats/StatsChartDialog.h"
#include "stats/StatsListDialog.h"
#include "stats/StatsStore.h"
#include "widgets/DateEditCheck.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <memory>

using List = StatsStore::List;
// Registering List and Filter as metatypes lets QTest::addColumn and QFETCH carry them as test
// data columns.
Q_DECLARE_METATYPE(StatsStore::List)
Q_DECLARE_METATYPE(StatsStore::Filter)

namespace {

// A small register: move-in dates around one year's edges, cancelled
// residents with text cancellation dates (one with a time of day), names and
// notes holding quote, % and _, and phones spread over the three columns.
void addResidents()
{
    // Twenty-one placeholders; each entry in rows below supplies exactly twenty-one values in this
    // column order.
    const QString sql = QStringLiteral(
        "insert into ZuZav(F_mainID,F_Code,F_Name,F_LDcode,F_MinZu,F_QRflag,F_QRdate,F_ZXflag,F_ZXdate,F_CSdate,"
        "F_QCflag,F_QCdate,F_WGflag,F_SWdate,F_memo1,F_TXflag,F_TXhandphone,F_TXphone,F_TXworkPhone,F_QFdate,"
        "F_HKtype) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // A null QVariant, bound as SQL NULL for absent dates. It differs from the empty strings used
    // for F_ZXdate and the phone columns.
    const QVariant n;
    // Codes 1 to 3 have move-in dates 2025-01-01, 2025-12-31 and 2024-12-31, and code 5 has
    // 2026-01-01. Codes 4, 5 and 6 carry F_ZXflag 1. Code 4 is also moved out (2025-06-15) and
    // code 5 is deceased (2025-04-04). Code 6's cancellation date includes a time. Only codes 1 to
    // 3 have F_TXflag 1.
    const QList<QVariantList> rows = {
        { 1, "00000001", "张三", "1", "汉族", 1, "2025-01-01", 0, "", "2025-02-10", 0, n, 0, n, "", 1, "13800000001",
            "", "", "1900-08-14", "非农业家庭户口" },
        { 2, "00000002", "张三丰", "11", "回族", 1, "2025-12-31", 0, "", "1990-01-01", 0, n, 0, n, "5000", 1, "",
            "5551234", "", "2001-01-01", "农业家庭户口" },
        { 3, "00000003", "李张", "21", "汉族", 1, "2024-12-31", 0, "", "1985-01-01", 0, n, 0, n, "", 1, "", "",
            "5559999", "2001-01-01", "非农业家庭户口" },
        { 4, "00000004", "王五", "2", "蒙古族", 1, "2025-06-01", 1, "2025-07-01", "2025-05-05", 1, "2025-06-15", 0, n,
            "", 0, "", "", "", "2001-01-01", "集体户口" },
        { 5, "00000005", "O'Neil", "3", "汉族", 1, "2026-01-01", 1, "2024-05-01", "1950-01-01", 0, n, 1, "2025-04-04",
            "50%_off", 0, "", "", "", "2001-01-01", "非农业家庭户口" },
        { 6, "00000006", "赵_六", "5", "汉族", 0, n, 1, "2025-12-31 09:30:00", "1960-01-01", 0, n, 0, n, "", 0, "", "",
            "", "2001-01-01", "非农业家庭户口" },
        { 7, "00000007", "赵四六", "5", "汉族", 0, n, 0, "", "1900-08-14", 0, n, 0, n, "", 0, "", "", "", "2001-01-01",
            "非农业家庭户口" },
    };
    // Values held as QByteArray or Char are rebound as QString, so the column receives text. Every
    // other value, including the null n, is passed through unchanged.
    for (const QVariantList &r : rows) {
        QVariantList values;
        for (const QVariant &v : r)
            values << (v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::Char ? QVariant(v.toString())
                                                                                            : v);
        exec(sql, values);
    }
    // Three families. J001 and J003 have F_DBflag 1, and J003 alone has F_flag 1. The family tests
    // expect 2 rows by default and 3 once stopped families are included.
    const QString family = QStringLiteral(
        "insert into t_JTinfo(F_code,F_HZname,F_LDcode,F_DBflag,F_flag,F_SRprice) values(?,?,?,?,?,?)");
    exec(family, QVariantList { "J001", "张三", "1", 1, 0, 1234.5 });
    exec(family, QVariantList { "J002", "李四", "2", 0, 0, 800 });
    exec(family, QVariantList { "J003", "王五", "3", 1, 1, 600 });
}

// Returns the last character of each row's code, in model row order. For example, "00000003" gives
// "3" and "J002" gives "2". The seeded codes end in distinct digits, so one character identifies a
// row.
QStringList codes(SqlRowModel &rows)
{
    QStringList out;
    // the address book selects no code; its rows were added in code order
    const QString key
        = rows.fieldIndex(QStringLiteral("F_code")) >= 0 ? QStringLiteral("F_code") : QStringLiteral("F_ID");
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, key).toString().right(1);
    return out;
}

// Builds the SQL and parameters from the list's definition, the filter and the given date, then
// runs them. A failed query returns "failed" rather than an empty list. Otherwise a broken
// statement would pass rows whose expected result is empty, such as "new-born never cancelled".
QStringList run(List list, const StatsStore::Filter &filter, const QDate &today)
{
    SqlRowModel rows;
    const StatsStore::Statement st = StatsStore::statement(StatsStore::definition(list), filter, today);
    if (!rows.setQuery(st.sql, st.params))
        return { QStringLiteral("failed") };
    return codes(rows);
}

// Makes a filter whose text entries are keyed by control object name. Names are Latin-1 and texts
// are decoded as UTF-8, so the Chinese literals survive. history defaults to true, unlike a
// default-constructed Filter. The rows show the difference: "move-in this year" yields 12, while
// texts({}) yields 123.
StatsStore::Filter texts(std::initializer_list<std::pair<const char *, const char *>> values, bool history = true)
{
    StatsStore::Filter f;
    f.history = history;
    for (const auto &[name, text] : values)
        f.texts.insert(QString::fromLatin1(name), QString::fromUtf8(text));
    return f;
}

// Slice labels in series order. The chart tests compare them with label texts that include
// percentages.
QStringList sliceLabels(QPieSeries *series)
{
    QStringList out;
    for (QPieSlice *s : series->slices())
        out << s->label();
    return out;
}

// The list dialogs are expected to show "记录数/N" here and the chart dialog "记录总数：N".
QString panelText(QWidget *w)
{
    return child<QLabel>(w, "StatusPanel2")->text();
}

} // namespace

// Each private slot is one test case. init and cleanup wrap every case, and statements_data feeds
// the statements slot one row at a time.
class TestStats : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statements_data();
    void statements();
    void everyFilterHasItsControl();

    void queryShowsCountAndDates();
    void cancelledRowsAreRed();
    void navigationButtons();
    void escapeCloses();
    void printNeedsRows();
    void stoppedFamilies();
    void saveLayoutAsks();
    void designAndExport();
    void comboRefillAndEnter();
    void addressBookSorts();
    void mainWindowOpensLists();

    void chartListInIdOrder();
    void chartRunsStatistic();
    void chartEmptyResult();
    void chartPrinting();
    void chartManyCategoriesStayReadable();

private:
    // Owns the per-test home. Its folder() is where report templates are copied and exports are
    // written.
    std::unique_ptr<TestHome> m_home;
    Session m_session;
    // Records shown messages and hands out queued answers, such as MessCancel in saveLayoutAsks.
    std::unique_ptr<MessageRecorder> m_messages;
    // Counts calls to the substitute preview presenter. Tests use it to tell whether a print click
    // produced pages.
    int m_previews = 0;
    std::shared_ptr<Rpt::Report> m_lastReport;
    std::shared_ptr<Rpt::PreparedReport> m_lastPages;
};

// The home, session and recorder are rebuilt before seeding. Each test therefore starts with the
// same seven residents and three families, and with a zero preview count.
void TestStats::init()
{
    m_home = std::make_unique<TestHome>();
    m_session = Session();
    m_messages = std::make_unique<MessageRecorder>();
    m_session.operatorName = QStringLiteral("admin");
    addResidents();
    m_previews = 0;
    // Print actions reach this lambda instead of opening a preview window. It captures this, so
    // the presenter must be cleared before the fixture goes away, which cleanup does.
    ReportPreview::setPresenter(
        [this](std::shared_ptr<Rpt::Report> report, std::shared_ptr<Rpt::PreparedReport> pages, QWidget *) {
            ++m_previews;
            m_lastReport = report;
            m_lastPages = pages;
        });
}

// The presenter is cleared first, then the kept report objects, the recorder and the home are
// released.
void TestStats::cleanup()
{
    ReportPreview::setPresenter({});
    m_lastReport.reset();
    m_lastPages.reset();
    m_messages.reset();
    m_home.reset();
}

// Each row names a list, a filter and the expected code digits. Dates within "this year" are
// judged against 1 March 2025.
void TestStats::statements_data()
{
    QTest::addColumn<List>("list");
    QTest::addColumn<StatsStore::Filter>("filter");
    QTest::addColumn<QString>("expected"); // last digits of F_code, in F_code order

    // A default Filter, so history is left at its default. The "this year" rows rely on that.
    StatsStore::Filter thisYear;
    StatsStore::Filter history = texts({});
    StatsStore::Filter upTo = texts({});
    // With history on and only an upper bound, move-ins on or before 2025-06-30 match: codes 1
    // (2025-01-01) and 3 (2024-12-31). Code 2 (2025-12-31) does not.
    upTo.to = QDate(2025, 6, 30);
    // from and to are the same day, and code 1 (2025-01-01) still matches, so both bounds are
    // inclusive.
    StatsStore::Filter oneDay = texts({});
    oneDay.from = QDate(2025, 1, 1);
    oneDay.to = QDate(2025, 1, 1);
    // Selects index 0 of RadioGroup1. Without it the community list drops the cancelled codes 4, 5
    // and 6, as the "not cancelled by default" row (1237) shows.
    auto all = [](StatsStore::Filter f) {
        f.radios.insert(QStringLiteral("RadioGroup1"), 0);
        return f;
    };

    QTest::newRow("move-in this year") << List::MovedIn << thisYear << "12";
    QTest::newRow("move-in up to a date") << List::MovedIn << upTo << "13";
    QTest::newRow("move-in no bounds") << List::MovedIn << history << "123";
    QTest::newRow("move-in one day") << List::MovedIn << oneDay << "1";
    // "张" matches 张三 and 张三丰 but not 李张 (code 3), so the name test is a prefix match.
    QTest::newRow("name is a prefix") << List::MovedIn << texts({ { "edtName", "张" } }) << "12";
    QTest::newRow("name trimmed") << List::MovedIn << texts({ { "edtName", "  张三丰 " } }) << "2";
    // "1" is found inside building codes 1, 11 and 21, so this field uses a contains match.
    QTest::newRow("building contains") << List::Community << all(texts({ { "edtLDcode", "1" } })) << "123";
    QTest::newRow("ethnicity contains") << List::Community << all(texts({ { "cbbMinzu", "古" } })) << "4";
    // The quote, % and _ rows check that these characters match only themselves. "%_" hits only
    // the memo "50%_off", and "赵_" finds 赵_六 but not 赵四六, which a wildcard _ would also match.
    QTest::newRow("quote literal") << List::Community << all(texts({ { "edtName", "O'N" } })) << "5";
    QTest::newRow("percent literal") << List::Community << all(texts({ { "edtMemo1", "%_" } })) << "5";
    QTest::newRow("underscore literal") << List::Community << all(texts({ { "edtName", "赵_" } })) << "6";
    QTest::newRow("not cancelled by default") << List::Community << texts({}) << "1237";
    // "农业" matches the start of 农业家庭户口 (code 2) but not 非农业家庭户口.
    QTest::newRow("household type prefix") << List::Community << all(texts({ { "cbbHKtype", "农业" } })) << "2";
    // Codes 1 (2025-02-10) and 4 (2025-05-05) were born in 2025, but only 1 is expected. The next
    // row confirms that the cancelled code 4 stays out even with history on.
    QTest::newRow("new-born this year") << List::NewBorn << thisYear << "1";
    QTest::newRow("new-born never cancelled") << List::NewBorn << texts({ { "cbbMinzu", "蒙" } }) << "";
    QTest::newRow("deceased this year") << List::Deceased << thisYear << "5";
    QTest::newRow("moved out this year") << List::MovedOut << thisYear << "4";
    // Code 6's "2025-12-31 09:30:00" counts as 2025 alongside code 4's 2025-07-01. Code 5's
    // 2024-05-01 does not.
    QTest::newRow("cancelled this year (text dates)") << List::Cancelled << thisYear << "46";
    QTest::newRow("cancelled up to a date") << List::Cancelled << upTo << "5";
    // The phone text is searched in all three columns. "138" is in code 1's mobile, and "555" is
    // in code 2's home phone and code 3's office phone.
    QTest::newRow("phone in mobile") << List::AddressBook << texts({ { "edtLXphone", "138" } }) << "1";
    QTest::newRow("phone in home or office") << List::AddressBook << texts({ { "edtLXphone", "555" } }) << "23";
    QTest::newRow("address-book name contains") << List::AddressBook << texts({ { "edtName", "张" } }) << "123";
    // rgDB index 2 keeps the families with F_DBflag 1, J001 and J003. J003 is stopped, so it
    // appears only once includeStopped is set.
    StatsStore::Filter relief;
    relief.radios.insert(QStringLiteral("rgDB"), 2);
    QTest::newRow("families without stopped") << List::Families << StatsStore::Filter() << "12";
    QTest::newRow("families on relief") << List::Families << relief << "1";
    relief.includeStopped = true;
    QTest::newRow("families on relief with stopped") << List::Families << relief << "13";
}

// Splits the expected string into one entry per character, so "" expects no rows at all. It also
// checks that no message was raised while the statement ran.
void TestStats::statements()
{
    QFETCH(List, list);
    QFETCH(StatsStore::Filter, filter);
    QFETCH(QString, expected);
    QStringList want;
    for (const QChar c : expected)
        want << QString(c);
    // "本年" as on 1 March 2025
    QCOMPARE(run(list, filter, QDate(2025, 3, 1)), want);
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
}

// For every list definition, the dialog's object name and title must match the definition. Every
// filter must have a widget of the same object name, and combos must be editable unless they are
// PickCombo. Each combo starts with an empty item, and each radio group's default button, named
// objectName_index, must be checked.
void TestStats::everyFilterHasItsControl()
{
    for (const StatsStore::ListDefinition &definition : StatsStore::lists()) {
        StatsListDialog dialog(definition.list, m_session);
        QCOMPARE(dialog.objectName(), definition.objectName);
        QCOMPARE(dialog.windowTitle(), definition.caption);
        for (const StatsStore::FilterSpec &f : definition.filters) {
            QWidget *w = dialog.findChild<QWidget *>(f.objectName);
            QVERIFY2(w, qPrintable(definition.objectName + QLatin1Char(' ') + f.objectName));
            if (auto *combo = qobject_cast<QComboBox *>(w)) {
                QCOMPARE(combo->isEditable(), f.kind != StatsStore::FilterSpec::PickCombo);
                QCOMPARE(combo->itemText(0), QString());
            }
        }
        for (const StatsStore::RadioSpec &r : definition.radios)
            QVERIFY(child<QRadioButton>(&dialog, qPrintable(r.objectName + QStringLiteral("_%1").arg(r.defaultIndex)))
                        ->isChecked());
    }
}

// The date panel pCSdate is hidden while RadioGroup1 is at index 0 and shown at index 1. Print
// stays disabled until a query returns rows. The from-date starts at the current month's first
// day, and the to-date starts unchecked.
void TestStats::queryShowsCountAndDates()
{
    StatsListDialog dialog(List::MovedIn, m_session);
    dialog.show();
    auto *dates = child<QWidget>(&dialog, "pCSdate");
    QVERIFY(!dates->isVisible());
    QVERIFY(!child<QToolButton>(&dialog, "tbPrint")->isEnabled());
    QVERIFY(child<QToolButton>(&dialog, "tbQuery")->isEnabled());
    QCOMPARE(child<DateEditCheck>(&dialog, "dtpFromdate")->date(), StatsStore::monthStart(QDate::currentDate()));
    QVERIFY(!child<DateEditCheck>(&dialog, "dtpTodate")->isChecked());

    QTest::mouseClick(child<QRadioButton>(&dialog, "RadioGroup1_1"), Qt::LeftButton);
    QVERIFY(dates->isVisible());
    child<QLineEdit>(&dialog, "edtName")->setText(QStringLiteral("张"));
    QTest::mouseClick(child<QToolButton>(&dialog, "tbQuery"), Qt::LeftButton);
    // "张" with dates shown finds codes 1 and 2. Once rows exist, every navigation, print, set and
    // export button is enabled.
    QCOMPARE(panelText(&dialog), QStringLiteral("记录数/2"));
    for (const char *name : { "tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbExpert" })
        QVERIFY2(child<QToolButton>(&dialog, name)->isEnabled(), name);

    // The empty date shows blank in the listed date columns.
    auto *grid = child<DataGrid>(&dialog, "DBGridEh1");
    // Row 0 is code 1, whose F_QFdate is stored as 1900-08-14 and shows as blank. Row 1 (code 2)
    // shows its real date.
    QCOMPARE(grid->displayText(0, grid->columnOfField(QStringLiteral("F_QFdate"))), QString());
    QCOMPARE(grid->displayText(1, grid->columnOfField(QStringLiteral("F_QFdate"))), QStringLiteral("2001-01-01"));

    // Returning to index 0 hides the date panel again without raising a message.
    QTest::mouseClick(child<QRadioButton>(&dialog, "RadioGroup1_0"), Qt::LeftButton);
    QVERIFY(!dates->isVisible());
    QVERIFY(m_messages->messages.isEmpty());
}

// All seven rows are listed. A row whose F_ZXflag is set must have a red foreground on the
// button-face colour, and any other row must not be red.
void TestStats::cancelledRowsAreRed()
{
    StatsListDialog dialog(List::Community, m_session);
    dialog.show();
    QTest::mouseClick(child<QRadioButton>(&dialog, "RadioGroup1_0"), Qt::LeftButton);
    dialog.query();
    QCOMPARE(panelText(&dialog), QStringLiteral("记录数/7"));
    auto *grid = child<DataGrid>(&dialog, "DBGridEh1");
    const QColor face = dialog.palette().color(QPalette::Button);
    for (int row = 0; row < 7; ++row) {
        const bool cancelled = dialog.rows()->value(row, QStringLiteral("F_ZXflag")).toBool();
        const QModelIndex cell = grid->model()->index(row, 0);
        const QVariant fg = grid->model()->data(cell, Qt::ForegroundRole);
        const QVariant bg = grid->model()->data(cell, Qt::BackgroundRole);
        if (cancelled) {
            QCOMPARE(fg.value<QBrush>().color(), QColor(Qt::red));
            QCOMPARE(bg.value<QBrush>().color(), face);
        } else {
            QVERIFY(!fg.isValid() || fg.value<QBrush>().color() != QColor(Qt::red));
        }
    }
    // Birth dates blank on the empty date here too.
    QCOMPARE(grid->displayText(6, grid->columnOfField(QStringLiteral("F_CSdate"))), QString());
}

void TestStats::navigationButtons()
{
    StatsListDialog dialog(List::MovedIn, m_session);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::mouseClick(child<QRadioButton>(&dialog, "RadioGroup1_1"), Qt::LeftButton);
    // Ctrl+Q runs the query like tbQuery and lists codes 1 to 3.
    QTest::keyClick(&dialog, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(panelText(&dialog), QStringLiteral("记录数/3"));
    auto *grid = child<DataGrid>(&dialog, "DBGridEh1");
    // Encodes the current row, then the enabled flags of First, Prior, Next and Last. For example,
    // "2 1100" means the last of three rows, with only First and Prior usable.
    auto state = [&] {
        QString s;
        for (const char *name : { "tbFirst", "tbPrior", "tbNext", "tbLast" })
            s += child<QToolButton>(&dialog, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return QString::number(grid->currentRow()) + QLatin1Char(' ') + s;
    };
    grid->setFocus();
    QTest::keyClick(&dialog, Qt::Key_End);
    QCOMPARE(state(), QStringLiteral("2 1100"));
    // PageDown on the last row changes nothing, and PageUp moves one row at a time across these
    // three rows.
    QTest::keyClick(&dialog, Qt::Key_PageDown);
    QCOMPARE(state(), QStringLiteral("2 1100"));
    QTest::keyClick(&dialog, Qt::Key_PageUp);
    QCOMPARE(state(), QStringLiteral("1 1111"));
    QTest::keyClick(&dialog, Qt::Key_PageUp);
    QCOMPARE(state(), QStringLiteral("0 0011"));
    QTest::keyClick(&dialog, Qt::Key_PageDown);
    QCOMPARE(state(), QStringLiteral("1 1111"));
    QTest::keyClick(&dialog, Qt::Key_Home);
    QCOMPARE(state(), QStringLiteral("0 0011"));
    // A disabled button's key does nothing.
    QTest::keyClick(&dialog, Qt::Key_End);
    QTest::keyClick(&dialog, Qt::Key_End);
    QCOMPARE(state(), QStringLiteral("2 1100"));
}

// Escape closes the dialog even while a line edit holds focus.
void TestStats::escapeCloses()
{
    StatsListDialog dialog(List::AddressBook, m_session);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    child<QLineEdit>(&dialog, "edtName")->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

// An empty result must not reach the presenter. The dialog needs the frSWdetailTJ template in the
// home's Qr folder before print yields pages. The one deceased resident, O'Neil, must appear on
// page one.
void TestStats::printNeedsRows()
{
    StatsListDialog dialog(List::Deceased, m_session);
    dialog.show();
    QTest::mouseClick(child<QRadioButton>(&dialog, "RadioGroup1_1"), Qt::LeftButton);
    child<QLineEdit>(&dialog, "edtName")->setText(QStringLiteral("无此人"));
    dialog.query();
    QCOMPARE(panelText(&dialog), QStringLiteral("记录数/0"));
    QTest::mouseClick(child<QToolButton>(&dialog, "tbPrint"), Qt::LeftButton);
    QCOMPARE(m_previews, 0);

    child<QLineEdit>(&dialog, "edtName")->clear();
    dialog.query();
    QCOMPARE(panelText(&dialog), QStringLiteral("记录数/1"));
    QDir().mkpath(m_home->folder() + QStringLiteral("Qr"));
    QVERIFY(QFile::copy(
        QStringLiteral(ZUZAV_QR_DIR "/frSWdetailTJ.fr3"), m_home->folder() + QStringLiteral("Qr/frSWdetailTJ.fr3")));
    QTest::mouseClick(child<QToolButton>(&dialog, "tbPrint"), Qt::LeftButton);
    QCOMPARE(m_previews, 1);
    QVERIFY(m_lastPages && m_lastPages->pageCount() > 0);
    QVERIFY2(m_lastPages->pageTexts(0).contains(QStringLiteral("O'Neil")),
        qPrintable(m_lastPages->pageTexts(0).join(QLatin1Char('|'))));
}

// Toggling CheckBox1 before any query leaves the status empty. After a query, each toggle reruns
// it, taking the count from 2 to 3. The amount column takes its display format from the session.
void TestStats::stoppedFamilies()
{
    m_session.amountFormat = QStringLiteral("￥,0.000");
    StatsListDialog dialog(List::Families, m_session);
    auto *stopped = child<QCheckBox>(&dialog, "CheckBox1");
    stopped->setChecked(true); // before any query: nothing to count
    QCOMPARE(panelText(&dialog), QString());
    stopped->setChecked(false);
    dialog.query();
    QCOMPARE(panelText(&dialog), QStringLiteral("记录数/2"));
    stopped->setChecked(true);
    QCOMPARE(panelText(&dialog), QStringLiteral("记录数/3"));
    auto *grid = child<DataGrid>(&dialog, "DBGridEh1");
    QCOMPARE(grid->column(grid->columnOfField(QStringLiteral("F_SRprice"))).displayFormat, m_session.amountFormat);
}

// Saving the grid layout must ask a question first. The queued MessCancel answers it, and exactly
// one question text is expected.
void TestStats::saveLayoutAsks()
{
    StatsListDialog dialog(List::Cancelled, m_session);
    auto *save = dialog.findChild<QAction *>(QStringLiteral("actSaveLayout"));
    QVERIFY(save);
    m_messages->answers << MessCancel;
    save->trigger();
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("真的要保存当前网格设置吗？") });
    QCOMPARE(m_messages->messages.first().kind, int(MessQuestion));
}

// tbSet opens the list's template (frQRdetailTJ) even when the query returned nothing. tbExpert
// proposes a file name starting with the list caption, writes the chosen file and hands it to the
// file opener.
void TestStats::designAndExport()
{
    StatsListDialog dialog(List::MovedIn, m_session);
    dialog.show();
    QTest::mouseClick(child<QRadioButton>(&dialog, "RadioGroup1_1"), Qt::LeftButton);
    child<QLineEdit>(&dialog, "edtName")->setText(QStringLiteral("无此人"));
    dialog.query();
    // 设置 opens the template on an empty list too
    QUrl designed;
    // setDesignOpener returns the previous opener, which is put back right after the click so
    // later tests are unaffected. setFileOpener below works the same way.
    const auto design = Reports::setDesignOpener([&designed](const QUrl &u) {
        designed = u;
        return true;
    });
    QTest::mouseClick(child<QToolButton>(&dialog, "tbSet"), Qt::LeftButton);
    Reports::setDesignOpener(design);
    QVERIFY2(designed.toLocalFile().endsWith(QLatin1String("Qr/frQRdetailTJ.fr3")), qPrintable(designed.toString()));

    QString proposed;
    const QString target = m_home->folder() + QStringLiteral("out.xlsx");
    setFileDialogResponder([&](const FileDialogRequest &r) {
        proposed = r.directory;
        return target;
    });
    QUrl opened;
    const auto opener = GridExport::setFileOpener([&opened](const QUrl &u) {
        opened = u;
        return true;
    });
    child<QLineEdit>(&dialog, "edtName")->clear();
    dialog.query();
    QTest::mouseClick(child<QToolButton>(&dialog, "tbExpert"), Qt::LeftButton);
    GridExport::setFileOpener(opener);
    resetFileDialogResponder();
    QVERIFY2(QFileInfo(proposed).fileName().startsWith(QStringLiteral("迁入人口查询统计列表")), qPrintable(proposed));
    QVERIFY(QFile::exists(target));
    QCOMPARE(opened.toLocalFile(), target);
}

// The code row is inserted after the dialog is built. The combo only gains 常住 once it takes focus,
// hence QTRY_VERIFY. Index 0 is the empty item, so a match must have an index above 0.
void TestStats::comboRefillAndEnter()
{
    StatsListDialog dialog(List::Families, m_session);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *status = child<QComboBox>(&dialog, "cbbHJstatus");
    status->setEditText(QStringLiteral("常"));
    exec(QStringLiteral("insert into t_code(F_type,F_name) values('hjstatus','常住')"));
    QVERIFY(status->findText(QStringLiteral("常住")) < 0);
    status->setFocus();
    QTRY_VERIFY(status->findText(QStringLiteral("常住")) > 0);
    // Refilling the items keeps the text already typed.
    QCOMPARE(status->currentText(), QStringLiteral("常"));
    const int items = status->count();
    // Enter moves on to the next box
    QTest::keyClick(status, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(&dialog, "edtJTaddress"));
    QCOMPARE(status->count(), items); // Enter added nothing to the list
}

// Only codes 1 to 3 are in the address book. Clicking the mobile header sorts the rows: after two
// clicks 张三, the only one with a mobile, is first, and a third click leaves it last.
void TestStats::addressBookSorts()
{
    StatsListDialog dialog(List::AddressBook, m_session);
    dialog.show();
    dialog.query();
    auto *grid = child<DataGrid>(&dialog, "DBGridEh1");
    auto names = [&] {
        QStringList out;
        for (int r = 0; r < dialog.rows()->rowCount(); ++r)
            out << dialog.rows()->value(r, QStringLiteral("F_name")).toString();
        return out;
    };
    const QStringList before = names();
    QCOMPARE(before.size(), 3);
    const int phone = grid->columnOfField(QStringLiteral("F_TXhandphone"));
    grid->horizontalHeader()->sectionClicked(phone);
    grid->horizontalHeader()->sectionClicked(phone);
    QCOMPARE(names().first(), QStringLiteral("张三")); // the only mobile number sorts first descending
    grid->horizontalHeader()->sectionClicked(phone);
    QCOMPARE(names().last(), QStringLiteral("张三"));
}

// Each menu action must open the list dialog with the given object name. whenShown records the
// name and closes the dialog so the next trigger can run. Action401 opens the chart dialog.
void TestStats::mainWindowOpensLists()
{
    MainWindow main(m_session);
    const QList<std::pair<const char *, QString>> actions
        = { { "Action403", "TfrmTXLdetailTJ" }, { "Action405", "TfrmSQdetailTJ" }, { "Action406", "TfrmXZdetailTJ" },
              { "Action407", "TfrmSWdetailTJ" }, { "Action408", "TfrmQRdetailTJ" }, { "Action409", "TfrmQCdetailTJ" },
              { "Action410", "TfrmZXdetailTJ" }, { "Action411", "TfrmJTdetailTJ" } };
    for (const auto &[action, screen] : actions) {
        QString seen;
        whenShown<StatsListDialog>([&seen](StatsListDialog *d) {
            seen = d->objectName();
            d->close();
        });
        main.findChild<QAction *>(QString::fromLatin1(action))->trigger();
        QCOMPARE(seen, screen);
    }
    QString chart;
    whenShown<StatsChartDialog>([&chart](StatsChartDialog *d) {
        chart = d->objectName();
        d->close();
    });
    main.findChild<QAction *>(QStringLiteral("Action401"))->trigger();
    QCOMPARE(chart, QStringLiteral("TfrmZuZavStatCX"));
}

namespace {
// Replaces the stored statistics with three rows inserted out of ID order. ID 3's statement
// selects nothing because its only row has F_num 0. ID 1 returns three counts summing to 10. ID 2
// counts ZuZav rows, which is 7, under the double-quoted name "男".
void addStatistics()
{
    exec(QStringLiteral("delete from cfg_stat"));
    const QString sql = QStringLiteral("insert into cfg_stat(F_ID,F_name,F_SQLtext) values(?,?,?)");
    exec(sql,
        QVariantList { 3, QStringLiteral("婚姻"),
            QStringLiteral("select F_name, F_num from (select '' as F_name, 0 as F_num) where F_num > 0") });
    exec(sql,
        QVariantList { 1, QStringLiteral("民族"),
            QStringLiteral(
                "select '汉族' as F_name, 5 as F_num union all select '回族', 3 union all select '满族', 2") });
    exec(sql,
        QVariantList {
            2, QStringLiteral("性别"), QStringLiteral("select \"男\" as F_name, count(*) as F_num from ZuZav") });
}
} // namespace

// The list follows F_ID (1, 2, 3), not insertion order, and the dialog opens on TabSheet2. With
// nothing selected, btnCX draws no slices, Button1 prints nothing and the title keeps its default.
void TestStats::chartListInIdOrder()
{
    addStatistics();
    StatsChartDialog dialog;
    auto *list = child<QListWidget>(&dialog, "ListBox1");
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    QCOMPARE(names, (QStringList { QStringLiteral("民族"), QStringLiteral("性别"), QStringLiteral("婚姻") }));
    QCOMPARE(child<QTabWidget>(&dialog, "PageControl1")->currentWidget()->objectName(), QStringLiteral("TabSheet2"));
    // Nothing selected: 查询 runs nothing; 打印 beside the list has nothing to print.
    QTest::mouseClick(child<QPushButton>(&dialog, "btnCX"), Qt::LeftButton);
    QCOMPARE(dialog.series()->count(), 0);
    QTest::mouseClick(child<QPushButton>(&dialog, "Button1"), Qt::LeftButton);
    QCOMPARE(m_previews, 0);
    QCOMPARE(dialog.chartTitle(), QStringLiteral("户口信息对比分析图表"));
}

// Clicking an item runs its statement at once. Percentages are each count over the total: 5/10
// gives 50%, 3/10 gives 30%, 2/10 gives 20%. The status counts rows (3), while the grid footer
// sums them (10).
void TestStats::chartRunsStatistic()
{
    addStatistics();
    StatsChartDialog dialog;
    dialog.show();
    auto *list = child<QListWidget>(&dialog, "ListBox1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(sliceLabels(dialog.series()),
        (QStringList { QStringLiteral("汉族 50%"), QStringLiteral("回族 30%"), QStringLiteral("满族 20%") }));
    QCOMPARE(dialog.chartTitle(), QStringLiteral("民族/户口数分析图"));
    QCOMPARE(panelText(&dialog), QStringLiteral("记录总数：3"));
    auto *grid = child<DataGrid>(&dialog, "DBGridEh1");
    QCOMPARE(grid->column(0).caption, QStringLiteral("民族"));
    QCOMPARE(grid->footerText(0), QStringLiteral("合    计"));
    QCOMPARE(grid->footerText(1), QStringLiteral("10"));
    QCOMPARE(grid->displayText(1, 1), QStringLiteral("3"));

    // the template's heading and category title come from the chart
    QDir().mkpath(m_home->folder() + QStringLiteral("Qr"));
    QVERIFY(QFile::copy(
        QStringLiteral(ZUZAV_QR_DIR "/frStatFx.fr3"), m_home->folder() + QStringLiteral("Qr/frStatFx.fr3")));
    // Button1 prints through frStatFx. The test copies it into the home first and expects the
    // chart title and the category names on page one.
    QTest::mouseClick(child<QPushButton>(&dialog, "Button1"), Qt::LeftButton);
    QCOMPARE(m_previews, 1);
    QVERIFY(m_lastPages && m_lastPages->pageCount() > 0);
    const QStringList printed = m_lastPages->pageTexts(0);
    QVERIFY2(printed.contains(QStringLiteral("民族/户口数分析图")), qPrintable(printed.join(QLatin1Char('|'))));
    QVERIFY2(printed.contains(QStringLiteral("民族")), qPrintable(printed.join(QLatin1Char('|'))));
    QVERIFY2(printed.contains(QStringLiteral("满族")), qPrintable(printed.join(QLatin1Char('|'))));

    // A statement in the stored dialect ("..." strings) runs as kept.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(sliceLabels(dialog.series()), QStringList { QStringLiteral("男 100%") });
    QCOMPARE(dialog.chartTitle(), QStringLiteral("性别/户口数分析图"));
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
}

// Running the empty statistic after a full one clears the slices and shows lblNoData. The title
// stays "民族/户口数分析图" from the earlier run, the status reads 0 and printing yields nothing.
void TestStats::chartEmptyResult()
{
    addStatistics();
    StatsChartDialog dialog;
    dialog.show();
    auto *list = child<QListWidget>(&dialog, "ListBox1");
    auto *note = child<QLabel>(&dialog, "lblNoData");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QVERIFY(note->isHidden());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(dialog.series()->count(), 0);
    QVERIFY(!note->isHidden());
    QCOMPARE(dialog.chartTitle(), QStringLiteral("民族/户口数分析图"));
    QCOMPARE(panelText(&dialog), QStringLiteral("记录总数：0"));
    QTest::mouseClick(child<QPushButton>(&dialog, "Button1"), Qt::LeftButton);
    QCOMPARE(m_previews, 0);
}

// btnDY prints the grid through the report presenter while the list page is current. On the chart
// page (index 0) it opens a QPrintPreviewDialog instead, which the hook rejects, and the presenter
// count stays at 1.
void TestStats::chartPrinting()
{
    addStatistics();
    StatsChartDialog dialog;
    dialog.show();
    auto *list = child<QListWidget>(&dialog, "ListBox1");
    list->setCurrentRow(0);
    dialog.runSelected();
    // the list page prints the grid
    QTest::mouseClick(child<QPushButton>(&dialog, "btnDY"), Qt::LeftButton);
    QCOMPARE(m_previews, 1);
    // the chart page shows the chart's own print preview
    child<QTabWidget>(&dialog, "PageControl1")->setCurrentIndex(0);
    bool previewed = false;
    whenShown<QPrintPreviewDialog>([&previewed](QPrintPreviewDialog *p) {
        previewed = true;
        p->reject();
    });
    QTest::mouseClick(child<QPushButton>(&dialog, "btnDY"), Qt::LeftButton);
    QVERIFY(previewed);
    QCOMPARE(m_previews, 1);
}

namespace {
// WCAG contrast of a colour against white paper: 1 for white itself, 21 for black.
double contrastOnWhite(const QColor &c)
{
    // Linearises each sRGB channel, weights the channels into relative luminance L, and divides
    // the white term 1.05 by L + 0.05. Pure red gives L = 0.2126 and a contrast of 1.05 / 0.2626 ≈
    // 4.0. The threshold of 2.0 below allows L up to 0.475.
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double l = 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    return 1.05 / (l + 0.05);
}
} // namespace

// 51 nations, one large: the largest eleven keep their slices, the rest are
// one "其他"; every slice's text stands apart and every colour shows on white.
void TestStats::chartManyCategoriesStayReadable()
{
    // A recursive query yields 51 rows: 民族1 with 4000 and 民族i with value i for i from 2 to 51. The
    // eleven largest are 民族1 and 民族42 to 民族51. The kept slices stay in query order, with 其他 last.
    exec(QStringLiteral("delete from cfg_stat"));
    exec(QStringLiteral("insert into cfg_stat(F_ID,F_name,F_SQLtext) values(1,'民族',?)"),
        QVariantList { QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 51) "
                                      "select '民族' || i as F_name, case when i = 1 then 4000 else i end as F_num "
                                      "from n") });
    StatsChartDialog dialog;
    dialog.resize(900, 620);
    dialog.show();
    auto *list = child<QListWidget>(&dialog, "ListBox1");
    list->setCurrentRow(0);
    dialog.runSelected();
    child<QTabWidget>(&dialog, "PageControl1")->setCurrentIndex(0);
    // The grid keeps all 51 rows while the pie groups them into 12 slices.
    QCOMPARE(dialog.rows()->rowCount(), 51); // the table keeps every row
    QPieSeries *series = dialog.series();
    QCOMPARE(series->count(), 12);
    QStringList names;
    for (QPieSlice *slice : series->slices())
        names << slice->label().section(QLatin1Char(' '), 0, 0);
    QCOMPARE(names,
        (QStringList { QStringLiteral("民族1"), QStringLiteral("民族42"), QStringLiteral("民族43"),
            QStringLiteral("民族44"), QStringLiteral("民族45"), QStringLiteral("民族46"), QStringLiteral("民族47"),
            QStringLiteral("民族48"), QStringLiteral("民族49"), QStringLiteral("民族50"), QStringLiteral("民族51"),
            QStringLiteral("其他") }));
    // 其他 holds 2 + 3 + … + 41 = 43 × 40 / 2 = 860. The series total is 4000 + 53 × 50 / 2 = 5325,
    // so grouping loses no value.
    QCOMPARE(series->slices().last()->value(), double((2 + 41) * 40 / 2)); // 民族2 to 民族41
    QCOMPARE(series->sum(), double(4000 + (2 + 51) * 50 / 2));

    // Every slice colour must reach a contrast of at least 2 on white and differ from every other
    // slice's colour.
    QSet<QRgb> colours;
    for (QPieSlice *slice : series->slices()) {
        const QColor c = slice->brush().color();
        QVERIFY2(contrastOnWhite(c) >= 2.0, qPrintable(slice->label() + QLatin1Char(' ') + c.name()));
        colours << c.rgb();
    }
    QCOMPARE(colours.size(), series->count());

    // Pending events are processed before the scene is read, so the checks see the text items
    // after the show, resize and tab switch have been handled.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QGraphicsScene *scene = child<QChartView>(&dialog, "DBChart1")->chart()->scene();
    QList<QGraphicsTextItem *> texts;
    // Gathers the visible text items of the chart scene. Each slice label must appear exactly once
    // among them.
    for (QGraphicsItem *item : scene->items())
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
            texts << text;
    for (QPieSlice *slice : series->slices()) {
        int shown = 0;
        for (const QGraphicsTextItem *text : std::as_const(texts))
            shown += text->toPlainText() == slice->label() ? 1 : 0;
        QVERIFY2(shown == 1, qPrintable(slice->label()));
    }
    // No two visible text items may overlap, compared pairwise by scene bounding rectangle.
    for (int a = 0; a < texts.size(); ++a)
        for (int b = a + 1; b < texts.size(); ++b)
            QVERIFY2(!texts[a]->sceneBoundingRect().intersects(texts[b]->sceneBoundingRect()),
                qPrintable(texts[a]->toPlainText() + QStringLiteral(" / ") + texts[b]->toPlainText()));
}

// QTEST_MAIN supplies main and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStats)
#include "tst_stats.moc"
