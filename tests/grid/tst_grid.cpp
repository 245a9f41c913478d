/*
 * Qt Test suite for the grid stack: DisplayFormat number and date formatting, GridLayouts keeping
 * column designs in cfg_Grid, SortOrderDialog, and DataGrid over SqlRowModel (title-click sorting,
 * markers, footers, row styles, locating, refreshing). It also covers the model's in-memory and
 * paged reading and GridExport writing .xlsx workbooks. Before each test function init() opens an
 * engine home into m_home, and cleanup() releases it afterwards. Helpers in the anonymous
 * namespace fill ZuZav, cfg_Grid and a generated t_people table through exec, and answer modal
 * dialogs from a zero-delay timer. They also read exported workbooks back by parsing their styles,
 * workbook and first-sheet XML, while MessageRecorder captures messages and FileDialogAnswers
 * supplies file-chooser answers.
 */
#include "EngineHome.h"
#include "TestSupport.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "support/DisplayFormat.h"
#include "grid/GridExport.h"
#include "grid/GridLayouts.h"
#include "grid/SortOrderDialog.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <unzip.h>

namespace {

// Sets only the field, caption and display format; every other GridColumn member keeps its
// default. An omitted format leaves displayFormat empty, which formatFloat treats as "no format".
GridColumn col(const QString &field, const QString &caption, const QString &format = {})
{
    GridColumn c;
    c.fieldName = field;
    c.caption = caption;
    c.displayFormat = format;
    return c;
}

// Logical indexes 0 to 3 are F_code, F_name, F_sex, F_memo1, and tests address columns by these
// numbers: 1 is 姓名, 2 is 性别, 3 is the memo.
QList<GridColumn> residentColumns()
{
    return { col(QStringLiteral("F_code"), QStringLiteral("编号")),
        col(QStringLiteral("F_name"), QStringLiteral("姓名")), col(QStringLiteral("F_sex"), QStringLiteral("性别")),
        col(QStringLiteral("F_memo1"), QStringLiteral("备注")) };
}

// Four residents whose memo order differs from their code order.
void addResidents()
{
    // Values follow the insert's placeholders: code, name, sex, memo, F_SRprice, F_ZXflag. Only
    // 00000001 has F_ZXflag 1. The prices add up to 1000.5 + 234.0 = 1234.5, the sum the footers
    // test expects. Insertion order 3, 1, 4, 2 is the "natural" order that tests without an order
    // by compare against.
    const QList<QVariantList> rows = {
        { QStringLiteral("00000003"), QStringLiteral("王五"), QStringLiteral("男"), QStringLiteral("a"), 1000.5, 0 },
        { QStringLiteral("00000001"), QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("c"), 234.0, 1 },
        { QStringLiteral("00000004"), QStringLiteral("赵六"), QStringLiteral("女"), QStringLiteral("d"), 0.0, 0 },
        { QStringLiteral("00000002"), QStringLiteral("李四"), QStringLiteral("女"), QStringLiteral("b"), 0.0, 0 },
    };
    for (const QVariantList &r : rows)
        exec(
            QStringLiteral("insert into ZuZav(F_code,F_name,F_sex,F_memo1,F_SRprice,F_ZXflag) values(?,?,?,?,?,?)"), r);
}

// Writes one cfg_Grid row under the given layout key, with width 90, read-only 1, alignment 0, an
// empty display format and footer value, and footer type 0. visible becomes 1 or 0. Tests store
// keys in lowercase and load them with other spellings.
void addLayoutRow(const QString &key, const QString &field, const QString &caption, int order, bool visible = true)
{
    exec(QStringLiteral("insert into cfg_Grid(F_name,F_FieldName,F_Caption,F_Width,F_Visible,F_ReadOnly,F_Order,"
                        "F_AlignMent,F_DisplayFormat,F_FooterValue,F_FooterType) values(?,?,?,?,?,1,?,0,'','',0)"),
        QVariantList { key, field, caption, 90, visible ? 1 : 0, order });
}

// Runs f on the next modal dialog once its event loop is running.
void onModal(std::function<void(QWidget *)> f)
{
    // A zero-delay single shot runs only once control is back in an event loop. Because the
    // dialog's exec() blocks the caller, this must be scheduled before the call that opens the
    // dialog; the lambda then runs inside that dialog's own loop.
    QTimer::singleShot(0, qApp, [f] {
        QWidget *w = QApplication::activeModalWidget();
        // QVERIFY here returns only from the lambda, recording the failure; without a modal
        // widget, f is never called.
        QVERIFY(w);
        f(w);
        // a failed check inside f must not leave the dialog waiting for ever
        if (auto *dlg = qobject_cast<QDialog *>(w); dlg && dlg->isVisible())
            dlg->reject();
    });
}

// Reads display text through grid.model(), so the values are formatted as shown and in the row
// order the current sort gives, not raw SqlRowModel values.
QStringList shownColumn(DataGrid &grid, int logical)
{
    QStringList out;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        out << grid.model()->index(r, logical).data().toString();
    return out;
}

void clickTitle(DataGrid &grid, int logical)
{
    QHeaderView *h = grid.horizontalHeader();
    // sectionViewportPosition takes moved sections and horizontal scrolling into account. The
    // point is therefore the middle of the section where it is drawn, which needs a grid that is
    // shown and laid out.
    const QPoint at(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

// One worksheet cell as the .xlsx keeps it.
struct Cell
{
    // All text of the cell's v and t children, joined; for a number this is the raw value written,
    // e.g. "234".
    QString text;
    // Resolved through the cell's s index into cellXfs and then into the format table; empty when
    // the id is neither built in here nor declared in numFmts.
    QString numberFormat;
    // True when the c element has no t attribute, the spreadsheet default for a numeric cell.
    bool isNumber = false;
};

// Cells by reference ("A1") with their number format code ("@" for text).
QHash<QString, Cell> readSheet(const QString &path)
{
    // Ids 0 and 49 are built-in formats that a workbook may use without declaring them in numFmts,
    // so they are seeded here; declared numFmt entries are added or override them.
    QMap<int, QString> formats { { 0, QStringLiteral("General") }, { 49, QStringLiteral("@") } };
    // One numFmtId per xf inside cellXfs, in document order, so a cell's s attribute is an index
    // into this list.
    QList<int> xfFormats;
    QXmlStreamReader styles(zipEntry(path, "xl/styles.xml"));
    bool inXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isStartElement() && styles.name() == QLatin1String("numFmt"))
            formats.insert(styles.attributes().value(QLatin1String("numFmtId")).toInt(),
                styles.attributes().value(QLatin1String("formatCode")).toString());
        // Tested on every token, so inXfs turns true at <cellXfs> and false again at </cellXfs>.
        // xf elements under cellStyleXfs are therefore not counted.
        if (styles.name() == QLatin1String("cellXfs"))
            inXfs = styles.isStartElement();
        if (inXfs && styles.isStartElement() && styles.name() == QLatin1String("xf"))
            xfFormats << styles.attributes().value(QLatin1String("numFmtId")).toInt();
    }
    QHash<QString, Cell> cells;
    QXmlStreamReader sheet(zipEntry(path, "xl/worksheets/sheet1.xml"));
    QString ref;
    Cell cell;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QLatin1String("r")).toString();
            cell = Cell();
            // A missing s reads as 0, the first xf. xfFormats.value returns 0 for an index past
            // the end, which maps to "General".
            const int style = sheet.attributes().value(QLatin1String("s")).toInt();
            cell.numberFormat = formats.value(xfFormats.value(style));
            cell.isNumber = sheet.attributes().value(QLatin1String("t")).isEmpty();
        } else if (sheet.isStartElement()
            && (sheet.name() == QLatin1String("v") || sheet.name() == QLatin1String("t"))) {
            // Both v and t are read, so inline-string cells (text in is/t) and numeric cells (text
            // in v) fill text the same way.
            cell.text += sheet.readElementText();
        } else if (sheet.isEndElement() && sheet.name() == QLatin1String("c")) {
            // Stored at the closing tag so text from every child has been collected; a cell the
            // sheet never writes is simply absent from the hash.
            cells.insert(ref, cell);
        }
    }
    return cells;
}

// Returns the name of the first sheet element in workbook.xml, or an empty string when none is
// found.
QString sheetNameOf(const QString &path)
{
    QXmlStreamReader wb(zipEntry(path, "xl/workbook.xml"));
    while (!wb.atEnd())
        if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == QLatin1String("sheet"))
            return wb.attributes().value(QLatin1String("name")).toString();
    return {};
}

// A table of generated people: code, name in a scrambled order, a date, a flag,
// a picture the grid never shows.
void addPeople(int rows)
{
    // On Postgres, citext collate "C" gives case-insensitive comparison like SQLite's nocase. Row
    // i gets code printf %08d of i and name "name" plus five digits of (i*7919) mod rows: for i =
    // 1 and 5000 rows, 7919 mod 5000 = 2919 gives name02919. Its date is i mod 3650 days after
    // 2000-01-01, F_flag is i mod 2 (odd ids 1), and F_pic holds 1000 zero bytes.
    if (Database::engine() == EngineKind::Postgres) {
        // a table as the server's register makes them; DDL is not a prepared statement there
        QSqlQuery create(Database::db());
        // qFatal ends the whole test run: every later statement on t_people would fail without the
        // table.
        if (!create.exec(QStringLiteral("create table t_people(F_ID bigint primary key, F_code citext collate \"C\", "
                                        "F_name citext collate \"C\", F_date text, F_flag integer, F_pic bytea)")))
            qFatal("cannot make t_people: %s", qPrintable(create.lastError().text()));
        // The row count is bound twice: as the generate_series end and as the modulus. For 2000,
        // 3000 and 5000 rows, 7919 shares no factor with the count, so the names are each of
        // name00000 up to rows − 1 exactly once.
        exec(QStringLiteral("insert into t_people(F_ID,F_code,F_name,F_date,F_flag,F_pic) "
                            "select i, lpad(i::text, 8, '0'), 'name' || lpad(((i * 7919) % ?)::text, 5, '0'), "
                            "to_char(make_date(2000, 1, 1) + i % 3650, 'YYYY-MM-DD'), i % 2, "
                            "decode(repeat('00', 1000), 'hex') from generate_series(1, ?) i"),
            QVariantList { rows, rows });
        return;
    }
    // The SQLite branch builds the same columns with nocase collation on the text keys.
    exec(QStringLiteral("create table t_people(F_ID integer primary key, F_code text collate nocase, "
                        "F_name text collate nocase, F_date date, F_flag integer, F_pic blob)"));
    // The recursive CTE counts i from 1 to the bound row count, feeding the same formulas as the
    // Postgres branch.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                        "insert into t_people(F_ID,F_code,F_name,F_date,F_flag,F_pic) "
                        "select i, printf('%08d', i), printf('name%05d', (i * 7919) % ?), "
                        "date('2000-01-01', '+' || (i % 3650) || ' days'), i % 2, zeroblob(1000) from n"),
        QVariantList { rows, rows });
}

} // namespace

// Slots run in declaration order: formatting, layouts, the sort dialog, grid sorting and display,
// the row model's reading, then export.
class TestGrid : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function, so each starts on a newly opened engine home.
    void init() { OPEN_ENGINE_HOME(m_home); }
    void cleanup() { m_home.reset(); }

    void formatFloat_data();
    void formatFloat();
    void excelNumberFormat_data();
    void excelNumberFormat();
    void formatDateTime_data();
    void formatDateTime();
    void nullDate_data();
    void nullDate();
    void booleansShowATick();

    void keyWithoutRowsKeepsDesign();
    void hiddenColumnSurvivesSaveAndLoad();
    void cancelledChoiceChangesNothing();
    void draggedOrderIsSaved();
    void quotesInTitlesAreSaved();
    void resetReplacesRowsInLowercase();
    void loadFailureShowsError();

    void sortDialogBuildsSortText();
    void sortDialogCancelGivesNothing();
    void sortTextAppliesAndClears();

    void titleClick_data();
    void titleClick();
    void oneSortState_data();
    void oneSortState();
    void namesSortInPinyinOrder_data();
    void namesSortInPinyinOrder();
    void columnStateSurvivesRefresh();
    void rowColouringRule();
    void footers_data();
    void footers();

    void pagedModelCountsAndScrolls();
    void pagedModelSortsWithOrderBy();
    void pagedModelIgnoresUnknownSortField();
    void fewRowsExpected_data();
    void fewRowsExpected();
    void awkwardValuesDoNoHarm();
    void refreshKeepsRecord();
    void openCursorDoesNotBlockWrites();
    void damagedFileIsReported_data();
    void damagedFileIsReported();

    void exportWritesCells();
    void exportWritesEveryRowOfPagedModel();
    void exportSaysWhereWhenNotOpened();
    void exportFailureLeavesNoFile();
    void exportCancelledByDialog();
    void exportShowsProgressUntilSaved();

private:
    // Owns the engine home for one test function; reset in cleanup.
    std::unique_ptr<EngineHome> m_home;
};

// Rows pin the formatting rules. A comma after the ￥ prefix turns on grouping. A minus sign goes
// before the prefix. "0.00##" keeps two to four decimals. Halves round away from zero. ";"
// separates the positive, negative and zero sections.
void TestGrid::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("money") << QStringLiteral("￥,0.00") << 1234.5 << QStringLiteral("￥1,234.50");
    QTest::newRow("money zero") << QStringLiteral("￥,0.00") << 0.0 << QStringLiteral("￥0.00");
    // −1234.567 keeps its sign outside the prefix and rounds to two places: −￥1,234.57.
    QTest::newRow("money negative") << QStringLiteral("￥,0.00") << -1234.567 << QStringLiteral("-￥1,234.57");
    // Four optional places: 1.23456 becomes 1.2346, while 1.2 in the next row is padded only to
    // the two required zeros.
    QTest::newRow("money four places") << QStringLiteral("￥,0.00##") << 1.23456 << QStringLiteral("￥1.2346");
    QTest::newRow("money four places short") << QStringLiteral("￥,0.00##") << 1.2 << QStringLiteral("￥1.20");
    QTest::newRow("optional decimals whole") << QStringLiteral("0.##") << 5.0 << QStringLiteral("5");
    QTest::newRow("optional decimals half up") << QStringLiteral("0.##") << 0.125 << QStringLiteral("0.13");
    QTest::newRow("grouped") << QStringLiteral("#,##0.00") << 1234567.891 << QStringLiteral("1,234,567.89");
    QTest::newRow("grouped small") << QStringLiteral("#,##0.00") << 12.0 << QStringLiteral("12.00");
    QTest::newRow("whole half away") << QStringLiteral("0") << 2.5 << QStringLiteral("3");
    QTest::newRow("whole negative half away") << QStringLiteral("0") << -2.5 << QStringLiteral("-3");
    // 2.675 is held in binary slightly below 2.675, yet it must give 2.68, so rounding works on
    // the decimal value.
    QTest::newRow("binary fraction") << QStringLiteral("0.00") << 2.675 << QStringLiteral("2.68");
    QTest::newRow("no leading zero") << QStringLiteral("#.##") << 0.5 << QStringLiteral(".5");
    // −0.001 rounds to zero and is shown without a minus sign.
    QTest::newRow("negative rounds to zero") << QStringLiteral("0.00") << -0.001 << QStringLiteral("0.00");
    QTest::newRow("negative section") << QStringLiteral("0.00;(0.00)") << -3.0 << QStringLiteral("(3.00)");
    // With three sections a zero value takes the third one, here the literal 无.
    QTest::newRow("zero section") << QStringLiteral("0.00;-0.00;无") << 0.0 << QStringLiteral("无");
    QTest::newRow("suffix") << QStringLiteral("0.0元") << 3.14 << QStringLiteral("3.1元");
    // 0.1 + 0.2 is 0.30000000000000004 as a double; with no format the shortest decimal text, 0.3,
    // is expected.
    QTest::newRow("no format") << QString() << 0.1 + 0.2 << QStringLiteral("0.3");
}

void TestGrid::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(DisplayFormat::formatFloat(format, value), expected);
}

void TestGrid::excelNumberFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // The currency prefix becomes a quoted literal and grouping is written out as #,##0; date
    // codes are lowercased, and the nn minutes code turns into mm.
    QTest::newRow("money") << QStringLiteral("￥,0.00") << QStringLiteral("\"￥\"#,##0.00");
    QTest::newRow("money four") << QStringLiteral("￥,0.00##") << QStringLiteral("\"￥\"#,##0.00##");
    QTest::newRow("optional") << QStringLiteral("0.##") << QStringLiteral("0.##");
    QTest::newRow("grouped") << QStringLiteral("#,##0.00") << QStringLiteral("#,##0.00");
    QTest::newRow("whole") << QStringLiteral("0") << QStringLiteral("0");
    QTest::newRow("date") << QStringLiteral("yyyy-MM-dd") << QStringLiteral("yyyy-mm-dd");
    QTest::newRow("date time") << QStringLiteral("yyyy-MM-dd hh:nn:ss") << QStringLiteral("yyyy-mm-dd hh:mm:ss");
}

void TestGrid::excelNumberFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(DisplayFormat::excelNumberFormat(format), expected);
}

void TestGrid::formatDateTime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // Every row formats the same moment, 2024-03-05 07:08:09.
    QTest::newRow("date") << QStringLiteral("yyyy-MM-dd") << QStringLiteral("2024-03-05");
    QTest::newRow("date time") << QStringLiteral("yyyy-MM-dd hh:nn:ss") << QStringLiteral("2024-03-05 07:08:09");
    // "mm" straight after "hh" is read as minutes, so hh:mm gives 07:08, not the month.
    QTest::newRow("minutes after hour") << QStringLiteral("hh:mm") << QStringLiteral("07:08");
    // Quoted text is copied as it stands, and single m and d print without padding: 3 and 5.
    QTest::newRow("literal") << QStringLiteral("yyyy'年'm'月'd'日'") << QStringLiteral("2024年3月5日");
}

void TestGrid::formatDateTime()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(DisplayFormat::formatDateTime(format, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), expected);
}

void TestGrid::nullDate_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("expected");
    const int automatic = int(NullDateRule::Auto), upTo = int(NullDateRule::UpTo), none = int(NullDateRule::None);
    // Under Auto the stored sentinel and a null both show blank. The limit day itself and the day
    // after still show, while UpTo also blanks the limit day; None shows even the sentinel.
    QTest::newRow("sentinel blank") << QVariant(QStringLiteral("1900-08-14")) << automatic << QString();
    QTest::newRow("no date blank") << QVariant() << automatic << QString();
    QTest::newRow("limit itself shown") << QVariant(QStringLiteral("1901-08-14")) << automatic
                                        << QStringLiteral("1901-08-14");
    QTest::newRow("day after shown") << QVariant(QStringLiteral("1901-08-15")) << automatic
                                     << QStringLiteral("1901-08-15");
    QTest::newRow("up to blanks limit") << QVariant(QStringLiteral("1901-08-14")) << upTo << QString();
    QTest::newRow("no rule shows sentinel")
        << QVariant(QStringLiteral("1900-08-14")) << none << QStringLiteral("1900-08-14");
    // An impossible date such as February 30 is shown as its stored text rather than blanked or
    // shifted.
    QTest::newRow("impossible day shown as stored")
        << QVariant(QStringLiteral("2023-02-30")) << automatic << QStringLiteral("2023-02-30");
    // A stored time is cut off by the yyyy-MM-dd column format, and a sentinel carrying 00:00:00
    // is still blanked.
    QTest::newRow("time of day left out")
        << QVariant(QStringLiteral("2024-03-05 07:08:09")) << automatic << QStringLiteral("2024-03-05");
    QTest::newRow("sentinel with time blank")
        << QVariant(QStringLiteral("1900-08-14 00:00:00")) << automatic << QString();
}

// Inserts one ZuZav row holding the stored value and reads back the display text of that single
// date column.
void TestGrid::nullDate()
{
    QFETCH(QVariant, stored);
    QFETCH(int, rule);
    QFETCH(QString, expected);
    exec(QStringLiteral("insert into ZuZav(F_code,F_QFdate) values('1',?)"), QVariantList { stored });
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_QFdate from ZuZav")));
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_QFdate"), QStringLiteral("签发日期"), QStringLiteral("yyyy-MM-dd")) });
    grid.setRowModel(&model);
    // the rule set last counts, whatever the spelling of the field
    grid.setNullDateRule(QStringLiteral("F_QFdate"), NullDateRule::None);
    grid.setNullDateRule(QStringLiteral("f_qfdate"), NullDateRule(rule));
    // Row 0, column 0 is the only cell, so its display text is the rule's result for the stored
    // value.
    QCOMPARE(grid.model()->index(0, 0).data().toString(), expected);
}

// A flag of 1 shows as √ and 0 as empty text; ordered by code, only 00000001, the one resident
// with F_ZXflag 1, gets the tick.
void TestGrid::booleansShowATick()
{
    addResidents();
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_ZXflag from ZuZav order by F_code")));
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_ZXflag"), QStringLiteral("注销")) });
    grid.setRowModel(&model);
    // Row order 00000001 to 00000004 gives a tick only in the first row.
    QCOMPARE(shownColumn(grid, 0), (QStringList { QStringLiteral("√"), QString(), QString(), QString() }));
}

// Loading a key with no cfg_Grid rows succeeds and keeps the columns set in code. Saving that key
// writes no rows, leaving the table count as it was, and shows no message.
void TestGrid::keyWithoutRowsKeepsDesign()
{
    MessageRecorder rec;
    DataGrid grid;
    grid.setColumns(residentColumns());
    const int before = count(QStringLiteral("select count(*) from cfg_Grid"));
    QVERIFY(GridLayouts::LoadGridLayout(&grid, QStringLiteral("nosuchgrid")));
    QCOMPARE(grid.columnCount(), 4);
    QCOMPARE(grid.column(1).caption, QStringLiteral("姓名"));
    QVERIFY(GridLayouts::SaveGridLayout(&grid, QStringLiteral("nosuchgrid")));
    QCOMPARE(count(QStringLiteral("select count(*) from cfg_Grid")), before);
    QVERIFY(rec.messages.isEmpty());
}

// Rows are stored under "testgrid", loaded as "TestGrid", saved as "TESTGRID" and loaded again as
// "testgrid". The round trip therefore only works if the key is matched without regard to case.
void TestGrid::hiddenColumnSurvivesSaveAndLoad()
{
    MessageRecorder rec;
    addLayoutRow(QStringLiteral("testgrid"), QStringLiteral("F_code"), QStringLiteral("编号"), 0);
    addLayoutRow(QStringLiteral("testgrid"), QStringLiteral("F_name"), QStringLiteral("姓名"), 1);
    addLayoutRow(QStringLiteral("testgrid"), QStringLiteral("F_sex"), QStringLiteral("性别"), 2);
    DataGrid grid;
    QVERIFY(GridLayouts::LoadGridLayout(&grid, QStringLiteral("TestGrid")));
    QCOMPARE(grid.columnCount(), 3);

    // The list shows captions in logical order, so item 1 is 姓名. Unchecking it and pressing OK
    // must hide logical column 1.
    onModal([](QWidget *dlg) {
        QCOMPARE(dlg->objectName(), QStringLiteral("TFrmDispFieldXZ"));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("字段列表"));
        auto *list = dlg->findChild<QListWidget *>(QStringLiteral("clbFields"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("姓名"));
        list->item(1)->setCheckState(Qt::Unchecked);
        dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    QVERIFY(GridLayouts::ChooseDisplayFields(&grid));
    QVERIFY(grid.isColumnHidden(1));
    QVERIFY(GridLayouts::SaveGridLayout(&grid, QStringLiteral("TESTGRID")));

    DataGrid again;
    // After the reload both the column's visible field and the view's hidden state must agree;
    // columns 0 and 2 stay visible.
    QVERIFY(GridLayouts::LoadGridLayout(&again, QStringLiteral("testgrid")));
    QVERIFY(!again.column(1).visible);
    QVERIFY(again.isColumnHidden(1));
    QVERIFY(again.column(0).visible && again.column(2).visible);
    QVERIFY(rec.messages.isEmpty());
}

// Escape rejects the dialog. Even with every box unchecked first, ChooseDisplayFields returns
// false and every column stays visible.
void TestGrid::cancelledChoiceChangesNothing()
{
    DataGrid grid;
    grid.setColumns(residentColumns());
    onModal([](QWidget *dlg) {
        auto *list = dlg->findChild<QListWidget *>(QStringLiteral("clbFields"));
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Unchecked);
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    QVERIFY(!GridLayouts::ChooseDisplayFields(&grid));
    for (int i = 0; i < grid.columnCount(); ++i)
        QVERIFY(grid.column(i).visible);
}

void TestGrid::draggedOrderIsSaved()
{
    addLayoutRow(QStringLiteral("testgrid"), QStringLiteral("F_code"), QStringLiteral("编号"), 0);
    addLayoutRow(QStringLiteral("testgrid"), QStringLiteral("F_name"), QStringLiteral("姓名"), 1);
    addLayoutRow(QStringLiteral("testgrid"), QStringLiteral("F_sex"), QStringLiteral("性别"), 2);
    DataGrid grid;
    QVERIFY(GridLayouts::LoadGridLayout(&grid, QStringLiteral("testgrid")));
    // moveSection changes only the visual order to F_name, F_sex, F_code; logical indexes stay 0,
    // 1, 2, and resizeSection(1, …) below widens F_name.
    grid.horizontalHeader()->moveSection(0, 2); // the user drags 编号 to the end
    grid.horizontalHeader()->resizeSection(1, 150);
    QVERIFY(GridLayouts::SaveGridLayout(&grid, QStringLiteral("testgrid")));

    DataGrid again;
    QVERIFY(GridLayouts::LoadGridLayout(&again, QStringLiteral("testgrid")));
    QStringList fields;
    for (const GridColumn &c : again.columnsInOrder())
        fields << c.fieldName;
    QCOMPARE(fields, (QStringList { QStringLiteral("F_name"), QStringLiteral("F_sex"), QStringLiteral("F_code") }));
    // After reloading, the saved visual order becomes the logical one. column(0) is now F_name,
    // carrying the 150 it was resized to.
    QCOMPARE(again.column(0).width, 150);
}

void TestGrid::quotesInTitlesAreSaved()
{
    addLayoutRow(QStringLiteral("testgrid"), QStringLiteral("F_code"), QStringLiteral("编号"), 0);
    DataGrid grid;
    QVERIFY(GridLayouts::LoadGridLayout(&grid, QStringLiteral("testgrid")));
    GridColumn c = grid.column(0);
    // The caption holds both quote kinds and the format starts with a quoted literal, so any text
    // the save builds by hand would break here; the values must come back unchanged.
    c.caption = QStringLiteral("O'Brien's \"code\"");
    c.displayFormat = QStringLiteral("'No.'0");
    grid.setColumn(0, c);
    MessageRecorder rec;
    QVERIFY(GridLayouts::SaveGridLayout(&grid, QStringLiteral("testgrid")));
    QVERIFY(rec.messages.isEmpty());
    DataGrid again;
    QVERIFY(GridLayouts::LoadGridLayout(&again, QStringLiteral("testgrid")));
    QCOMPARE(again.column(0).caption, c.caption);
    QCOMPARE(again.column(0).displayFormat, c.displayFormat);
}

void TestGrid::resetReplacesRowsInLowercase()
{
    addLayoutRow(QStringLiteral("jzdetailtj1"), QStringLiteral("F_old"), QStringLiteral("旧"), 0);
    DataGrid grid;
    QList<GridColumn> columns = residentColumns();
    columns[2].visible = false;
    columns[3].alignment = Qt::AlignRight;
    columns[3].footerType = GridColumn::Footer::Text;
    columns[3].footerValue = QStringLiteral("合计");
    grid.setColumns(columns);
    MessageRecorder rec;
    // The mixed-case key is written as "jzdetailtj1": one row per grid column, four in all,
    // replacing the old F_old row. One information message follows.
    QVERIFY(GridLayouts::ResetGridLayout(&grid, QStringLiteral("JZdetailTJ1")));
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages.first().text, QStringLiteral("更新网格列表成功！"));
    QCOMPARE(rec.messages.first().kind, int(MessInfo));
    QSqlQuery keys;
    QVERIFY(Database::exec(keys, QStringLiteral("select F_name from cfg_Grid where F_name = 'jzdetailtj1'")));
    QStringList stored;
    while (keys.next())
        stored << keys.value(0).toString();
    QCOMPARE(stored, QStringList(4, QStringLiteral("jzdetailtj1")));
    QCOMPARE(
        count(QStringLiteral("select count(*) from cfg_Grid where F_name = 'jzdetailtj1' and F_FieldName = 'F_old'")),
        0);
    // count reads the single stored value here. Qt::AlignRight is stored as 2, the Text footer
    // type as 1, and the hidden F_sex column as 0 in F_Visible.
    QCOMPARE(count(QStringLiteral(
                 "select F_AlignMent from cfg_Grid where F_name = 'jzdetailtj1' and F_FieldName = 'F_memo1'")),
        2);
    QCOMPARE(count(QStringLiteral(
                 "select F_FooterType from cfg_Grid where F_name = 'jzdetailtj1' and F_FieldName = 'F_memo1'")),
        1);
    QCOMPARE(
        count(QStringLiteral("select F_Visible from cfg_Grid where F_name = 'jzdetailtj1' and F_FieldName = 'F_sex'")),
        0);
}

// Dropping cfg_Grid makes the layout query fail. The load then returns false, shows one error
// message, and leaves the four columns set in code in place.
void TestGrid::loadFailureShowsError()
{
    // not through a prepared statement: a server prepares no DDL
    QSqlQuery drop(Database::db());
    QVERIFY2(drop.exec(QStringLiteral("drop table cfg_Grid")), qPrintable(drop.lastError().text()));
    DataGrid grid;
    grid.setColumns(residentColumns());
    MessageRecorder rec;
    // "hukoumain" is a key no test stores; the failure comes from the missing table, not the key.
    QVERIFY(!GridLayouts::LoadGridLayout(&grid, QStringLiteral("hukoumain")));
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("操作失败，请检查数据连接... ") });
    QCOMPARE(rec.messages.first().kind, int(MessError));
    QCOMPARE(grid.columnCount(), 4);
}

void TestGrid::sortDialogBuildsSortText()
{
    DataGrid grid;
    grid.setColumns(residentColumns());
    // Each double-click on a row's direction cell steps empty → 升序 → 降序 → empty. So one click
    // gives 升序, two give 降序, and three bring 性别 back to empty.
    onModal([](QWidget *dlg) {
        QCOMPARE(dlg->objectName(), QStringLiteral("TfrmRowArrangeGl"));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("排序对话框"));
        auto *table = dlg->findChild<QTableWidget *>(QStringLiteral("vleSort"));
        auto doubleClick = [table](int row) {
            // a real double-click: the first click, then the second arriving as a double-click
            const QPoint at = table->visualItemRect(table->item(row, 1)).center();
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        };
        doubleClick(0); // 编号: 升序
        doubleClick(1);
        doubleClick(1); // 姓名: 降序
        doubleClick(2);
        doubleClick(2);
        doubleClick(2); // 性别: back to empty
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("升序"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("降序"));
        QCOMPARE(table->item(2, 1)->text(), QString());
        // btnUp moves the current row one place up and keeps it current, so 姓名 becomes row 0. At
        // row 0 a second press changes nothing.
        table->setCurrentCell(1, 0);
        dlg->findChild<QPushButton *>(QStringLiteral("btnUp"))->click();
        QCOMPARE(table->currentRow(), 0);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("姓名"));
        table->setCurrentCell(0, 0);
        dlg->findChild<QPushButton *>(QStringLiteral("btnUp"))->click(); // already at the top
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("姓名"));
        dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    // run opens the modal dialog and blocks until the onModal lambda presses OK.
    const std::optional<QString> text = SortOrderDialog::run(&grid);
    QVERIFY(text.has_value());
    // Rows are read top to bottom and rows with an empty direction are skipped. Each key is the
    // lowercased field, a space, ASC or DESC, and a trailing comma, giving "f_name DESC,f_code
    // ASC,".
    QCOMPARE(*text, QStringLiteral("f_name DESC,f_code ASC,"));
}

// Cancel yields no value, while OK with no direction chosen yields an empty string, so a caller
// can tell "no sort" from "cancelled".
void TestGrid::sortDialogCancelGivesNothing()
{
    DataGrid grid;
    grid.setColumns(residentColumns());
    onModal([](QWidget *dlg) { dlg->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click(); });
    QVERIFY(!SortOrderDialog::run(&grid).has_value());
    onModal([](QWidget *dlg) { dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click(); });
    QCOMPARE(SortOrderDialog::run(&grid), std::optional<QString>(QString()));
}

void TestGrid::sortTextAppliesAndClears()
{
    addResidents();
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_name,F_sex,F_memo1 from ZuZav")));
    DataGrid grid;
    grid.setColumns(residentColumns());
    grid.setRowModel(&model);
    // Records the unsorted order, insertion order 3, 1, 4, 2, so clearing the sort can be checked
    // against it.
    const QStringList natural = shownColumn(grid, 0);
    // 女 (nǚ) after 男 (nán) in pinyin order, so first when descending
    QVERIFY(grid.applySortText(QStringLiteral("f_sex DESC,f_code ASC,")));
    // 女 rows 00000002 and 00000004 come first, each group then ordered by ascending code, followed
    // by 男 rows 00000001 and 00000003.
    QCOMPARE(shownColumn(grid, 0),
        (QStringList { QStringLiteral("00000002"), QStringLiteral("00000004"), QStringLiteral("00000001"),
            QStringLiteral("00000003") }));
    QVERIFY(grid.applySortText(QString()));
    QCOMPARE(shownColumn(grid, 0), natural);
}

void TestGrid::titleClick_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("afterFirst");
    QTest::addColumn<QStringList>("afterSecond");
    QTest::addColumn<bool>("sorts");
    // natural is insertion order. up is code order, and down is up reversed.
    const QStringList natural { QStringLiteral("00000003"), QStringLiteral("00000001"), QStringLiteral("00000004"),
        QStringLiteral("00000002") };
    const QStringList up { QStringLiteral("00000001"), QStringLiteral("00000002"), QStringLiteral("00000003"),
        QStringLiteral("00000004") };
    QStringList down = up;
    std::reverse(down.begin(), down.end());
    QTest::newRow("code sorts up then down") << 0 << up << down << true;
    // a marker tells the order the rows are in: an unsorted column gets none
    QTest::newRow("memo keeps order") << 3 << natural << natural << false;
    // Column 4 is the calculated 序号 column, which the sortable predicate in titleClick refuses.
    QTest::newRow("row number excluded") << 4 << natural << natural << false;
}

void TestGrid::titleClick()
{
    QFETCH(int, column);
    QFETCH(QStringList, afterFirst);
    QFETCH(QStringList, afterSecond);
    QFETCH(bool, sorts);
    addResidents();
    SqlRowModel model;
    // ID is not in the statement: the model computes it per row as row + 1. setSortablePredicate
    // below rejects "id" in any case.
    model.setCalculatedField(QStringLiteral("ID"), [](int row) { return row + 1; });
    QVERIFY(model.setQuery(QStringLiteral("select F_ID,F_code,F_name,F_sex,F_memo1 from ZuZav")));
    DataGrid grid;
    grid.setColumns(residentColumns() << col(QStringLiteral("ID"), QStringLiteral("序号")));
    grid.setRowModel(&model);
    grid.setSortablePredicate(
        [](const QString &field) { return field.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0; });
    // The grid must be shown and exposed before clickTitle, because section positions in the
    // header need real geometry.
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    clickTitle(grid, column);
    QCOMPARE(grid.column(column).marker, sorts ? GridColumn::Marker::Up : GridColumn::Marker::None);
    // A sorted column carries a header decoration and an unsorted one none, mirroring the marker.
    QCOMPARE(grid.model()->headerData(column, Qt::Horizontal, Qt::DecorationRole).isNull(), !sorts);
    QCOMPARE(shownColumn(grid, 0), afterFirst);
    clickTitle(grid, column);
    QCOMPARE(grid.column(column).marker, sorts ? GridColumn::Marker::Down : GridColumn::Marker::None);
    QCOMPARE(shownColumn(grid, 0), afterSecond);
    // No data row clicks column 1, so this checks that a click leaves the other columns' markers
    // at None.
    QCOMPARE(grid.column(1).marker, column == 1 ? GridColumn::Marker::Down : GridColumn::Marker::None);
}

void TestGrid::oneSortState_data()
{
    QTest::addColumn<int>("fullLoadLimit");
    // 1000 keeps all four rows in memory, and 1 forces the paged reader, so both paths must share
    // the same sort state.
    QTest::newRow("rows in memory") << 1000;
    QTest::newRow("rows in pages") << 1;
}

// Title clicks, the sort dialog and a rebuilt list share one sort, and the
// markers show it.
void TestGrid::oneSortState()
{
    QFETCH(int, fullLoadLimit);
    addResidents();
    SqlRowModel model;
    model.setFullLoadLimit(fullLoadLimit);
    const QString list = QStringLiteral("select F_code,F_name,F_sex,F_memo1 from ZuZav");
    QVERIFY(model.setQuery(list));
    DataGrid grid;
    grid.setColumns(residentColumns());
    grid.setRowModel(&model);
    auto markers = [&grid] {
        QList<GridColumn::Marker> out;
        for (int i = 0; i < grid.columnCount(); ++i)
            out << grid.column(i).marker;
        return out;
    };
    using M = GridColumn::Marker;

    // Each title click replaces the sort, so after clicking 2 only F_sex remains, ascending (the
    // bool false means not descending).
    grid.titleClick(0);
    grid.titleClick(2); // the second title replaces the first sort
    QCOMPARE(markers(), (QList<M> { M::None, M::None, M::Up, M::None }));
    QCOMPARE(model.sort(), (QList<SqlRowModel::SortKey> { { QStringLiteral("F_sex"), false } }));

    // Applying sort text sets a marker on every key it names: 编号 Up and 姓名 Down. Descending names
    // give 赵, 张, 王, 李.
    QVERIFY(grid.applySortText(QStringLiteral("f_name DESC,f_code ASC,")));
    QCOMPARE(markers(), (QList<M> { M::Up, M::Down, M::None, M::None }));
    // 赵 zhao, 张 zhang, 王 wang, 李 li
    const QStringList sorted { QStringLiteral("00000004"), QStringLiteral("00000001"), QStringLiteral("00000003"),
        QStringLiteral("00000002") };
    QCOMPARE(shownColumn(grid, 0), sorted);

    // the list rebuilt (same statement, or narrowed) keeps its order and markers
    QVERIFY(model.setQuery(list));
    QCOMPARE(shownColumn(grid, 0), sorted);
    // refresh re-reads under the same sort; the narrowed statement below drops 00000002, the last
    // row, leaving the other three in order.
    QVERIFY(grid.refresh());
    QCOMPARE(shownColumn(grid, 0), sorted);
    QCOMPARE(markers(), (QList<M> { M::Up, M::Down, M::None, M::None }));
    QVERIFY(model.setQuery(list + QStringLiteral(" where F_code <> '00000002'")));
    QCOMPARE(shownColumn(grid, 0),
        (QStringList { QStringLiteral("00000004"), QStringLiteral("00000001"), QStringLiteral("00000003") }));

    // the dialog opens on that sort, in its order of priority
    onModal([](QWidget *dlg) {
        auto *table = dlg->findChild<QTableWidget *>(QStringLiteral("vleSort"));
        // All four columns are listed, sorted keys first in priority order with their directions,
        // then the rest with an empty direction.
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("姓名"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("降序"));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("编号"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("升序"));
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("性别"));
        QCOMPARE(table->item(2, 1)->text(), QString());
        dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
    });
    // Pressing OK unchanged returns the same text that was applied.
    QCOMPARE(SortOrderDialog::run(&grid), std::optional<QString>(QStringLiteral("f_name DESC,f_code ASC,")));

    // a statement without the sorted field drops that key, and its marker
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_sex from ZuZav")));
    QCOMPARE(markers(), (QList<M> { M::Up, M::None, M::None, M::None }));
    // An empty sort text clears every key and every marker.
    QVERIFY(grid.applySortText(QString()));
    QCOMPARE(markers(), (QList<M> { M::None, M::None, M::None, M::None }));
}

// Names as a Chinese reader orders them (by pinyin), which character codes do not
// (丁 U+4E01 and 万 U+4E07 come first there, 龚 U+9F9A last).
const QStringList kPinyinOrder { QStringLiteral("安娜"), QStringLiteral("白雪"), QStringLiteral("蔡文"),
    QStringLiteral("陈红"), QStringLiteral("丁一"), QStringLiteral("龚平"), QStringLiteral("韩梅"),
    QStringLiteral("黄河"), QStringLiteral("李四"), QStringLiteral("刘洋"), QStringLiteral("吕布"),
    QStringLiteral("罗成"), QStringLiteral("马超"), QStringLiteral("潘石"), QStringLiteral("宋江"),
    QStringLiteral("万芳"), QStringLiteral("王芳"), QStringLiteral("王伟"), QStringLiteral("谢安"),
    QStringLiteral("杨过"), QStringLiteral("张三"), QStringLiteral("赵六"), QStringLiteral("周瑜") };

void TestGrid::namesSortInPinyinOrder_data()
{
    QTest::addColumn<int>("fullLoadLimit");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("sortField");
    const QString list = QStringLiteral("select F_ID,F_code,F_name from ZuZav where F_ZXflag = false order by F_code");
    // In memory versus paged with the sort on F_name, then the same for F_HZname, a text column
    // the statement lists without an order by.
    QTest::newRow("rows in memory") << 1000 << list << QStringLiteral("F_name");
    QTest::newRow("rows in pages, by the kept key") << 1 << list << QStringLiteral("F_name");
    QTest::newRow("rows in memory, any text column")
        << 1000 << QStringLiteral("select F_code,F_HZname from ZuZav") << QStringLiteral("F_HZname");
    QTest::newRow("rows in pages, an unindexed text column")
        << 1 << QStringLiteral("select F_code,F_HZname from ZuZav") << QStringLiteral("F_HZname");
}

void TestGrid::namesSortInPinyinOrder()
{
    QFETCH(int, fullLoadLimit);
    QFETCH(QString, statement);
    QFETCH(QString, sortField);
    // inserted in an order that is neither the pinyin nor the code order
    QStringList scrambled = kPinyinOrder;
    // Sorting by the last character's code gives an insertion order unlike both the pinyin list
    // and code order.
    std::sort(
        scrambled.begin(), scrambled.end(), [](const QString &a, const QString &b) { return a.back() < b.back(); });
    // Codes are numbered by insertion, so 00000001 holds scrambled.first().
    for (int i = 0; i < scrambled.size(); ++i)
        exec(QStringLiteral("insert into ZuZav(F_code,F_name,F_HZname) values(?,?,?)"),
            QVariantList {
                QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')), scrambled.at(i), scrambled.at(i) });
    SqlRowModel model;
    model.setFullLoadLimit(fullLoadLimit);
    QVERIFY(model.setQuery(statement));
    // 23 rows fit under a limit of 1000, so they are all loaded, while a limit of 1 leaves them
    // paged.
    QCOMPARE(model.allLoaded(), fullLoadLimit > 1);
    auto shown = [&model, &sortField] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.value(r, sortField).toString();
        return out;
    };
    // false sorts ascending and must give exactly kPinyinOrder; true must give it reversed.
    QVERIFY(model.setSort({ { sortField, false } }));
    QCOMPARE(shown(), kPinyinOrder);
    QVERIFY(model.setSort({ { sortField, true } }));
    QStringList reversed = kPinyinOrder;
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(shown(), reversed);
    // a row found again after sorting is the same record
    const int row = model.find(QStringLiteral("F_code"), QStringLiteral("00000001"));
    // find returns the row where code 00000001 now sits, and that row's name must be the one
    // inserted with it.
    QCOMPARE(model.value(row, sortField).toString(), scrambled.first());
}

void TestGrid::columnStateSurvivesRefresh()
{
    addResidents();
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_name,F_sex,F_memo1 from ZuZav")));
    DataGrid grid;
    grid.setColumns(residentColumns());
    grid.setRowModel(&model);
    // Hides logical column 1, moves logical 3 to visual 0 and widens logical 2 to 133; all three
    // must survive the model being re-read.
    grid.setColumnVisible(1, false);
    grid.horizontalHeader()->moveSection(3, 0);
    grid.horizontalHeader()->resizeSection(2, 133);
    // visualOrder is captured before the refresh so the whole order, not just the first section,
    // is compared afterwards.
    const QList<int> order = grid.visualOrder();
    QVERIFY(model.refresh());
    QVERIFY(grid.isColumnHidden(1));
    QCOMPARE(grid.horizontalHeader()->logicalIndex(0), 3);
    QCOMPARE(grid.visualOrder(), order);
    QCOMPARE(grid.columnWidth(2), 133);
    QCOMPARE(grid.column(1).width, 80); // a hidden column keeps the width it is saved with
}

void TestGrid::rowColouringRule()
{
    addResidents();
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_ZXflag from ZuZav order by F_code")));
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_code"), QStringLiteral("编号")) });
    grid.setRowModel(&model);
    // The rule returns nothing for flag 0; otherwise it returns a red foreground and an invalid
    // QColor for the background.
    grid.setRowStyleRule([&model](int row) -> std::optional<DataGrid::RowStyle> {
        if (model.value(row, QStringLiteral("F_ZXflag")).toInt() == 0)
            return std::nullopt;
        return DataGrid::RowStyle { Qt::red, QColor() };
    });
    // Ordered by code, row 0 is 00000001, the only flagged resident, so only it gets the red
    // foreground.
    QCOMPARE(grid.model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(grid.model()->index(1, 0).data(Qt::ForegroundRole).isNull());
}

void TestGrid::footers_data()
{
    QTest::addColumn<int>("fullLoadLimit");
    QTest::newRow("rows in memory") << 1000;
    QTest::newRow("rows in pages") << 1;
}

void TestGrid::footers()
{
    QFETCH(int, fullLoadLimit);
    addResidents();
    SqlRowModel model;
    model.setFullLoadLimit(fullLoadLimit);
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_SRprice from ZuZav")));
    // Four rows are all loaded when the limit is above 4; with 1 they are paged, and the footer
    // sum must be the same either way.
    QCOMPARE(model.allLoaded(), fullLoadLimit > 4);
    DataGrid grid;
    GridColumn code = col(QStringLiteral("F_code"), QStringLiteral("编号"));
    code.footerType = GridColumn::Footer::Text;
    code.footerValue = QStringLiteral("合计");
    GridColumn price = col(QStringLiteral("F_SRprice"), QStringLiteral("收入"), QStringLiteral("￥,0.00"));
    price.footerType = GridColumn::Footer::Sum;
    price.alignment = Qt::AlignRight;
    // The third column repeats F_code with no footer type, so its footer stays empty.
    grid.setColumns({ code, price, col(QStringLiteral("F_code"), QStringLiteral("无")) });
    grid.setRowModel(&model);
    QVERIFY(grid.footerShown());
    QCOMPARE(grid.footerText(0), QStringLiteral("合计"));
    // The Sum footer adds 1000.5 + 234 + 0 + 0 = 1234.5 and formats it with the column's format as
    // ￥1,234.50.
    QCOMPARE(grid.footerText(1), QStringLiteral("￥1,234.50"));
    QCOMPARE(grid.footerText(2), QString());
    // The statement has no order by, so row 0 is the first inserted resident, 1000.5, formatted as
    // ￥1,000.50.
    QCOMPARE(grid.model()->index(0, 1).data().toString(), QStringLiteral("￥1,000.50"));

    // shown: the footer row sits below the rows, inside the grid, above the scroll bar
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.horizontalHeader()->resizeSection(0, 400); // wide enough for a horizontal scroll bar
    // A 400-pixel section in a 300-pixel grid needs a horizontal scroll bar; QTRY_VERIFY waits
    // because the bar appears only after layout.
    QTRY_VERIFY(grid.horizontalScrollBar()->isVisible());
    const QWidget *footer = nullptr;
    // The footer is found as the visible direct child whose top is the line just under the
    // viewport; geometry().bottom() is inclusive, hence + 1.
    for (const QWidget *w : grid.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && w->geometry().top() == grid.viewport()->geometry().bottom() + 1)
            footer = w;
    QVERIFY(footer);
    QVERIFY(footer->height() > 0);
    QVERIFY(grid.rect().contains(footer->geometry()));
    // Its bottom must lie above the scroll bar's top edge mapped into grid coordinates, so the bar
    // does not cover it.
    QVERIFY(footer->geometry().bottom() < grid.horizontalScrollBar()->mapTo(&grid, QPoint(0, 0)).y());
}

void TestGrid::pagedModelCountsAndScrolls()
{
    addPeople(5000);
    SqlRowModel model;
    // 5000 rows exceed the model's full-load limit, so it pages; rowCount still reports all rows
    // at once.
    QVERIFY(model.setQuery(QStringLiteral("select * from t_people")));
    QCOMPARE(model.rowCount(), 5000);
    QVERIFY(!model.allLoaded());
    // F_pic is reported as a blob field even though no grid column shows it.
    QCOMPARE(model.fieldKind(model.fieldIndex(QStringLiteral("F_pic"))), SqlRowModel::FieldKind::Blob);
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_code"), QStringLiteral("编号")),
        col(QStringLiteral("F_name"), QStringLiteral("姓名")), col(QStringLiteral("F_date"), QStringLiteral("日期")) });
    grid.setRowModel(&model);
    grid.resize(600, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.model()->rowCount(), 5000);
    // Scrolling to the bottom and then reading the end, middle and start checks that pages can be
    // read in any order: row r holds code r + 1.
    grid.scrollToBottom();
    QCOMPARE(grid.model()->index(4999, 0).data().toString(), QStringLiteral("00005000"));
    QCOMPARE(grid.model()->index(2500, 0).data().toString(), QStringLiteral("00002501"));
    QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("00000001"));
    QCOMPARE(model.value(10, QStringLiteral("F_pic")).toByteArray().size(), 1000);
    // Row 4998 is F_ID 4999, which is odd, so F_flag is 1.
    QCOMPARE(model.value(4998, QStringLiteral("F_flag")).toInt(), 1);
}

void TestGrid::pagedModelSortsWithOrderBy()
{
    addPeople(5000);
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_ID,F_code,F_name from t_people")));
    // Field names match without regard to case: "f_name" sorts F_name, here descending.
    QVERIFY(model.setSort({ { QStringLiteral("f_name"), true } }));
    QCOMPARE(model.rowCount(), 5000);
    QCOMPARE(model.value(0, QStringLiteral("F_name")).toString(), QStringLiteral("name04999"));
    QCOMPARE(model.value(1, QStringLiteral("F_name")).toString(), QStringLiteral("name04998"));
    QCOMPARE(model.value(4999, QStringLiteral("F_name")).toString(), QStringLiteral("name00000"));
    // a later row still matches its name after sorting
    const int row = model.find(QStringLiteral("F_code"), QStringLiteral("00000001"));
    // Code 00000001 has name (1 × 7919) mod 5000 = 2919. With 5000 distinct names sorted
    // descending, name0k sits at row 4999 − k, so row 2080.
    QCOMPARE(model.value(row, QStringLiteral("F_name")).toString(), QStringLiteral("name02919"));
    QCOMPARE(row, 4999 - 2919);
}

// A model told to expect few rows reads them without counting first; more
// than a full load, and it counts and pages as any model, with the same rows.
void TestGrid::fewRowsExpected_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("planned");
    for (bool planned : { false, true }) {
        const char *how = planned ? "planned" : "as written";
        // With 2000 people and a limit of 50: "> '9'" matches nothing, because every code starts
        // with 0. "<= 00000007" gives 7 rows, 50 fills the limit exactly, 51 is one over, and ">
        // 00000500" gives codes 501 to 2000, 1500 rows.
        QTest::addRow("none, %s", how) << 50 << QStringLiteral("F_code > '9'") << 0 << planned;
        QTest::addRow("a few, %s", how) << 50 << QStringLiteral("F_code <= '00000007'") << 7 << planned;
        QTest::addRow("as many as a full load, %s", how) << 50 << QStringLiteral("F_code <= '00000050'") << 50 << planned;
        QTest::addRow("one more, %s", how) << 50 << QStringLiteral("F_code <= '00000051'") << 51 << planned;
        QTest::addRow("thousands, %s", how) << 50 << QStringLiteral("F_code > '00000500'") << 1500 << planned;
    }
}

void TestGrid::fewRowsExpected()
{
    QFETCH(int, limit);
    QFETCH(QString, where);
    QFETCH(int, rows);
    QFETCH(bool, planned);
    addPeople(2000);
    SqlRowModel model;
    // Pages of 20 mean the 51- and 1500-row cases read across several pages.
    model.setFullLoadLimit(limit);
    model.setPageSize(20);
    model.setFewRowsExpected(true, planned ? SqlRowModel::FewRows::Planned : SqlRowModel::FewRows::AsWritten);
    QVERIFY(model.setQuery(QStringLiteral("select F_ID,F_code,F_name from t_people where %1 order by F_code desc").arg(where)));
    // Descending by code, row r holds code rows − r, plus 500 for the 1500-row case; e.g. rows 7,
    // r 3 gives 00000004.
    QCOMPARE(model.rowCount(), rows);
    // Exactly at the limit (50) everything is loaded; 51 falls back to counting and paging.
    QCOMPARE(model.allLoaded(), rows <= limit);
    // Checks the first, middle and last rows. For zero rows both 0 and −1 are out of range and
    // skipped.
    for (int r : { 0, rows / 2, rows - 1 }) {
        if (r < 0 || r >= rows)
            continue;
        QCOMPARE(model.value(r, QStringLiteral("F_code")).toString(),
            QStringLiteral("%1").arg(rows - r + (rows == 1500 ? 500 : 0), 8, 10, QLatin1Char('0')));
    }
    // planned, the few are found through the condition's own rows, not by walking
    // the order (a server plans its statements itself)
    if (planned && rows > 0 && rows <= limit && Database::engine() == EngineKind::Sqlite)
        QCOMPARE(model.readingPlan(), QStringLiteral("sparse: sort the matches"));
    // the user's sort applies to rows read either way
    QVERIFY(model.setSort({ { QStringLiteral("F_code"), false } }));
    // After sorting ascending, row 0 holds the smallest matching code: 00000001, or 00000501 for
    // the 1500-row case.
    if (rows > 0)
        QCOMPARE(model.value(0, QStringLiteral("F_code")).toString(),
            QStringLiteral("%1").arg(1 + (rows == 1500 ? 500 : 0), 8, 10, QLatin1Char('0')));
}

void TestGrid::pagedModelIgnoresUnknownSortField()
{
    addPeople(3000);
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_name from t_people")));
    // Neither key is a field of the statement: one contains a statement separator, and F_pic is
    // not selected. Both are dropped and setSort still returns true.
    QVERIFY(model.setSort(
        { { QStringLiteral("F_name; drop table t_people"), false }, { QStringLiteral("F_pic"), false } }));
    QVERIFY(model.sort().isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from t_people")), 3000);
    // The table keeps its 3000 rows and, with no sort, row 0 is 00000001.
    QCOMPARE(model.value(0, QStringLiteral("F_code")).toString(), QStringLiteral("00000001"));
}

void TestGrid::awkwardValuesDoNoHarm()
{
    addPeople(3000);
    exec(QStringLiteral("update t_people set F_name = ? where F_ID = 10"), QVariantList { QStringLiteral("O'Neil") });
    exec(QStringLiteral("update t_people set F_name = ? where F_ID = 2000"), QVariantList { QStringLiteral("100%") });
    exec(QStringLiteral("update t_people set F_name = ? where F_ID = 2001"), QVariantList { QStringLiteral("1000") });
    SqlRowModel model;
    MessageRecorder rec;
    // The patterns are bound values: "%'%" matches O'Neil and "100%" matches both 100% and 1000,
    // three rows in all.
    QVERIFY(model.setQuery(QStringLiteral("select F_ID,F_name from t_people where F_name like ? or F_name like ?"),
        QVariantList { QStringLiteral("%'%"), QStringLiteral("100%") }));
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.setQuery(QStringLiteral("select F_ID,F_name from t_people")));
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_name"), QStringLiteral("姓名")) });
    grid.setRowModel(&model);
    // locate compares whole values, so "100%" finds F_ID 2000 and not the 1000 row.
    QVERIFY(grid.locate(QStringLiteral("F_name"), QStringLiteral("100%")));
    QCOMPARE(grid.currentValue(QStringLiteral("F_ID")).toInt(), 2000);
    // Field and value are matched without regard to case; O'Neil is F_ID 10, at row 9.
    QVERIFY(grid.locate(QStringLiteral("f_name"), QStringLiteral("o'neil")));
    QCOMPARE(grid.currentRow(), 9);
    // A lone "%" is not treated as a wildcard, so nothing is found and no message is shown.
    QVERIFY(!grid.locate(QStringLiteral("F_name"), QStringLiteral("%")));
    QVERIFY(rec.messages.isEmpty());
}

void TestGrid::refreshKeepsRecord()
{
    addPeople(3000);
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_ID,F_code from t_people order by F_code")));
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_code"), QStringLiteral("编号")) });
    grid.setRowModel(&model);
    // Ordered by code, row 1500 is F_ID 1501.
    grid.setCurrentRow(1500);
    const int id = grid.currentValue(QStringLiteral("F_ID")).toInt();
    // Code 00000000 sorts before every other code, pushing the current record down one row.
    exec(QStringLiteral("insert into t_people(F_ID,F_code) values(9001,'00000000')"));
    // Refreshing with F_ID as key finds the same record again, now at row 1501 of 3001.
    QVERIFY(grid.refresh(QStringLiteral("F_ID")));
    QCOMPARE(model.rowCount(), 3001);
    QCOMPARE(grid.currentValue(QStringLiteral("F_ID")).toInt(), id);
    QCOMPARE(grid.currentRow(), 1501);
}

void TestGrid::openCursorDoesNotBlockWrites()
{
    addPeople(3000);
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_ID,F_code from t_people")));
    // Reading row 250 leaves the paged reader partway through, before the writes below.
    QCOMPARE(model.value(250, QStringLiteral("F_code")).toString(), QStringLiteral("00000251"));
    {
        Transaction t;
        QVERIFY(t.ok());
        exec(QStringLiteral("update t_people set F_code = 'x' where F_ID = 1"));
        QVERIFY(t.commit());
    }
    {
        Transaction t;
        exec(QStringLiteral("update t_people set F_code = 'y' where F_ID = 2"));
    } // rolled back while a page cursor is open
    // Reads after a committed and a rolled-back write still return the rows' own codes: F_ID 651
    // and 3000 were not touched.
    QCOMPARE(model.value(650, QStringLiteral("F_code")).toString(), QStringLiteral("00000651"));
    QCOMPARE(model.value(2999, QStringLiteral("F_code")).toString(), QStringLiteral("00003000"));
}

void TestGrid::damagedFileIsReported_data()
{
    QTest::addColumn<int>("fullLoadLimit");
    QTest::addColumn<bool>("listening");
    // In memory with a grid attached and no spy, the grid reports to the user. Paged with a spy on
    // readFailed, the signal carries the text and no message box appears.
    QTest::newRow("rows in memory, shown in a grid") << 10000 << false;
    QTest::newRow("rows in pages, the screen listening") << 1 << true;
}

// A register whose table page in the middle is damaged: the count still comes
// from an index, the rows stop at the damaged page.
void TestGrid::damagedFileIsReported()
{
    QFETCH(int, fullLoadLimit);
    QFETCH(bool, listening);
    // QSKIP ends the test here as skipped when a server run is active.
    if (EngineHome::serverRun())
        QSKIP("a server keeps its own pages; a damaged file is the register file's fault");
    // 400 rows with an 80-character memo spread over several table pages. Row 200's memo starts
    // with a marker so its page can be found in the raw file.
    constexpr int kResidents = 400;
    {
        Transaction t;
        for (int i = 1; i <= kResidents; ++i)
            exec(QStringLiteral("insert into ZuZav(F_code,F_name,F_memo1) values(?,?,?)"),
                QVariantList { QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("居民%1").arg(i),
                    (i == 200 ? QStringLiteral("MARK-DAMAGED-PAGE") : QStringLiteral("x"))
                        + QString(80, QLatin1Char('.')) });
        QVERIFY(t.commit());
    }
    // The page size is read before closing, since it is needed to locate the start of the marked
    // page.
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("PRAGMA page_size")) && q.next());
    const int pageSize = q.value(0).toInt();
    q = QSqlQuery();
    const QString path = Database::filePath();
    Database::close();

    // a copy in a temp dir, the damaged page's header overwritten
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("ZuZav.db"));
    QVERIFY(QFile::copy(path, copy));
    {
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // readAll leaves the position at the end, which is why seek is called next. at > 0
        // confirms the marker is present in the copy.
        const qint64 at = f.readAll().indexOf("MARK-DAMAGED-PAGE");
        QVERIFY(at > 0);
        // Integer division rounds down to the page start: for example at 70000 with 4096-byte
        // pages gives 17 × 4096 = 69632.
        QVERIFY(f.seek(at / pageSize * pageSize));
        // Eight 0xff bytes overwrite the start of that page, where SQLite keeps a b-tree page
        // header.
        QCOMPARE(f.write(QByteArray(8, '\xff')), qint64(8));
    }
    QCOMPARE(Database::open(dir.path() + QLatin1Char('/'), false), Database::OpenResult::Opened);

    MessageRecorder rec;
    SqlRowModel model;
    model.setFullLoadLimit(fullLoadLimit);
    model.setPageSize(50);
    std::unique_ptr<QSignalSpy> spy;
    std::unique_ptr<DataGrid> grid;
    // the model opens no message box itself: a screen listens, or its grid tells the user
    if (listening) {
        spy = std::make_unique<QSignalSpy>(&model, &SqlRowModel::readFailed);
    } else {
        grid = std::make_unique<DataGrid>();
        grid->setRowModel(&model);
    }
    // A full load reads every page during setQuery and fails there. The paged reader only counts
    // at first, so setQuery succeeds and the damage appears later.
    const bool opened
        = model.setQuery(QStringLiteral("select F_ID,F_code,F_name from ZuZav where F_ZXflag = false order by F_code"));
    QCOMPARE(opened, fullLoadLimit < kResidents); // paged: the damage shows only when its page is read
    // Reading every row forces the paged reader to reach the damaged page.
    for (int r = 0; r < model.rowCount(); ++r)
        model.value(r, QStringLiteral("F_code"));
    // Lets anything queued by the failure be delivered before the counts below are checked.
    QCoreApplication::processEvents();

    const QString damaged = QStringLiteral("户口数据库已损坏");
    if (listening) {
        // Exactly one report, however many reads ran into the damaged page.
        QCOMPARE(spy->size(), 1);
        QVERIFY(spy->first().first().toString().contains(damaged));
        QVERIFY(rec.messages.isEmpty());
    } else {
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.messages.first().kind, int(MessError));
        QVERIFY(rec.messages.first().text.contains(damaged));
    }
    // the rows before the damage, and no blank ones after them
    QVERIFY(model.rowCount() > 100);
    QVERIFY(model.rowCount() < 200);
    for (int r = 0; r < model.rowCount(); ++r)
        QCOMPARE(model.value(r, QStringLiteral("F_code")).toString(),
            QStringLiteral("%1").arg(r + 1, 8, 10, QLatin1Char('0')));
    // The connection uses the copy inside dir, so it is closed before dir's destructor removes the
    // folder.
    Database::close();
}

void TestGrid::exportWritesCells()
{
    addResidents();
    // 00000001 gets the sentinel date and 00000002 a real one; the other two keep no date.
    exec(QStringLiteral("update ZuZav set F_QFdate = '1900-08-14' where F_code = '00000001'"));
    exec(QStringLiteral("update ZuZav set F_QFdate = '2020-05-06' where F_code = '00000002'"));
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_name,F_QFdate,F_SRprice from ZuZav order by F_code")));
    DataGrid grid;
    QList<GridColumn> columns { col(QStringLiteral("F_code"), QStringLiteral("编号")),
        col(QStringLiteral("F_name"), QStringLiteral("姓名")),
        col(QStringLiteral("F_QFdate"), QStringLiteral("签发日期")),
        col(QStringLiteral("F_SRprice"), QStringLiteral("收入"), QStringLiteral("￥,0.00")) };
    columns[1].visible = false;
    grid.setColumns(columns);
    grid.setRowModel(&model);
    grid.setNullDateRule(QStringLiteral("F_QFdate"), NullDateRule::None); // the sentinel reaches the export

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("名单.xlsx"));
    // The path queued here is what the export's file chooser returns.
    FileDialogAnswers files;
    files.answers << path;
    QList<QUrl> opened;
    // The opener records the URL and returns false, as if the file could not be opened. The info
    // message must then name where the file was saved.
    GridExport::setFileOpener([&opened](const QUrl &url) {
        opened << url;
        return false;
    });
    MessageRecorder rec;
    // With the last argument true the opener is called once with the saved file;
    // exportSaysWhereWhenNotOpened passes false and it is not called.
    QVERIFY(GridExport::ExportGridToExcel(&grid, QStringLiteral("户口/名单[1]"), true));
    // Resets the opener so later tests do not call a lambda holding a reference to this test's
    // local list.
    GridExport::setFileOpener({});
    QCOMPARE(opened, QList<QUrl> { QUrl::fromLocalFile(path) });
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages.first().kind, int(MessInfo));
    QVERIFY(rec.messages.first().text.contains(QDir::toNativeSeparators(path)));
    // Hidden files included, the folder holds only the workbook, so nothing temporary is left
    // behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("名单.xlsx") });

    // "/", "[" and "]" are not allowed in sheet names and each becomes "_".
    QCOMPARE(sheetNameOf(path), QStringLiteral("户口_名单_1_"));
    const QHash<QString, Cell> cells = readSheet(path);
    // the hidden 姓名 is left out: no empty, unlabelled column in its place
    QCOMPARE(cells.value(QStringLiteral("A1")).text, QStringLiteral("编号"));
    QCOMPARE(cells.value(QStringLiteral("B1")).text, QStringLiteral("签发日期"));
    QCOMPARE(cells.value(QStringLiteral("C1")).text, QStringLiteral("收入"));
    QCOMPARE(cells.value(QStringLiteral("A2")).text, QStringLiteral("00000001"));
    // "@" is the text format, so codes keep their leading zeros in Excel.
    QCOMPARE(cells.value(QStringLiteral("A2")).numberFormat, QStringLiteral("@"));
    // Header plus four rows occupy rows 1 to 5; column D must stay empty in all of them.
    for (int r = 1; r <= 5; ++r)
        QVERIFY(!cells.contains(QStringLiteral("D%1").arg(r)));
    // B2 stays empty even though the grid's rule is None, so the export blanks the sentinel on its
    // own.
    QVERIFY(!cells.contains(QStringLiteral("B2"))); // 1900-08-14 left empty
    QCOMPARE(cells.value(QStringLiteral("B3")).text, QStringLiteral("2020-05-06"));
    // C2 is 00000001's 234, written as a number with the Excel form of the column's currency
    // format.
    QCOMPARE(cells.value(QStringLiteral("C2")).text.toDouble(), 234.0);
    QVERIFY(cells.value(QStringLiteral("C2")).isNumber);
    QCOMPARE(cells.value(QStringLiteral("C2")).numberFormat, QStringLiteral("\"￥\"#,##0.00"));
}

void TestGrid::exportWritesEveryRowOfPagedModel()
{
    addPeople(5000);
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_flag from t_people")));
    // Sorted descending, so the first data row is 00005000 and the last, at row 5001, is 00000001.
    QVERIFY(model.setSort({ { QStringLiteral("F_code"), true } }));
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_code"), QStringLiteral("编号")),
        col(QStringLiteral("F_flag"), QStringLiteral("标志")) });
    grid.setRowModel(&model);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("all.xlsx"));
    QString error;
    // writeWorkbook takes the path directly, with no file chooser, and reports failure through
    // error.
    QVERIFY2(GridExport::writeWorkbook(&grid, path, QStringLiteral("全部"), &error), qPrintable(error));
    const QHash<QString, Cell> cells = readSheet(path);
    QCOMPARE(cells.value(QStringLiteral("A2")).text, QStringLiteral("00005000"));
    QCOMPARE(cells.value(QStringLiteral("A5001")).text, QStringLiteral("00000001"));
    QCOMPARE(cells.value(QStringLiteral("B5001")).text, QStringLiteral("1"));
    // F_ID 1 is odd, so its flag is 1, written as a numeric cell.
    QVERIFY(cells.value(QStringLiteral("B5001")).isNumber);
}

void TestGrid::exportSaysWhereWhenNotOpened()
{
    addResidents();
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code from ZuZav")));
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_code"), QStringLiteral("编号")) });
    grid.setRowModel(&model);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("名单.xlsx"));
    FileDialogAnswers files;
    files.answers << path;
    MessageRecorder rec;
    bool opened = false;
    // The opener would set the flag; it must not be called when the export is asked not to open
    // the file.
    GridExport::setFileOpener([&opened](const QUrl &) { return opened = true; });
    QVERIFY(GridExport::ExportGridToExcel(&grid, QStringLiteral("名单"), false));
    GridExport::setFileOpener({});
    QVERIFY(!opened);
    QVERIFY(QFile::exists(path));
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages.first().kind, int(MessInfo));
    QVERIFY(rec.messages.first().text.contains(QDir::toNativeSeparators(path)));
}

void TestGrid::exportFailureLeavesNoFile()
{
    addResidents();
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code from ZuZav")));
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_code"), QStringLiteral("编号")) });
    grid.setRowModel(&model);
    QTemporaryDir dir;
    // The subfolders do not exist, so writing fails.
    const QString path = dir.filePath(QStringLiteral("missing/sub/out.xlsx"));
    FileDialogAnswers files;
    files.answers << path;
    MessageRecorder rec;
    bool opened = false;
    GridExport::setFileOpener([&opened](const QUrl &) { return opened = true; });
    QVERIFY(!GridExport::ExportGridToExcel(&grid, QStringLiteral("名单"), true));
    GridExport::setFileOpener({});
    QVERIFY(!opened);
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages.first().kind, int(MessError));
    QVERIFY(!QFile::exists(path));
    // The failed write leaves no file and no temporary file in the folder.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // An empty answer is the cancelled chooser: the export returns false and shows no message.
    files.answers << QString(); // the user cancels the file chooser
    rec.clear();
    QVERIFY(!GridExport::ExportGridToExcel(&grid, QStringLiteral("名单"), true));
    QVERIFY(rec.messages.isEmpty());
}

void TestGrid::exportCancelledByDialog()
{
    // 5000 rows give the export enough work for the progress dialog to be up while rows are still
    // being written.
    addPeople(5000);
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_name from t_people")));
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_code"), QStringLiteral("编号")),
        col(QStringLiteral("F_name"), QStringLiteral("姓名")) });
    grid.setRowModel(&model);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    FileDialogAnswers files;
    files.answers << path;
    MessageRecorder rec;
    // the progress dialog shows at once; press its 取消 as soon as it is up
    GridExport::setProgressDelay(0);
    // A zero-interval timer fires on every pass of the event loop, which the export must run while
    // it works; each pass presses 取消 on a visible progress dialog.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible())
                p->cancel();
    });
    poll.start(0);
    const bool exported = GridExport::ExportGridToExcel(&grid, QStringLiteral("big"), true);
    poll.stop();
    // The delay is restored after the export returns, so other tests are not affected by the zero
    // delay.
    GridExport::setProgressDelay(800);
    // Cancelling returns false, shows no message and leaves no file, temporary or final.
    QVERIFY(!exported);
    QVERIFY(rec.messages.isEmpty());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TestGrid::exportShowsProgressUntilSaved()
{
    addPeople(3000);
    SqlRowModel model;
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_name from t_people")));
    DataGrid grid;
    grid.setColumns({ col(QStringLiteral("F_code"), QStringLiteral("编号")),
        col(QStringLiteral("F_name"), QStringLiteral("姓名")) });
    grid.setRowModel(&model);
    QTemporaryDir dir;
    GridExport::setProgressDelay(0);
    // Collects each distinct label text seen on a visible progress dialog while the workbook is
    // written.
    QStringList seen;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&seen] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible() && !seen.contains(p->labelText()))
                seen << p->labelText();
    });
    poll.start(0);
    QString error;
    const bool written
        = GridExport::writeWorkbook(&grid, dir.filePath(QStringLiteral("all.xlsx")), QStringLiteral("全部"), &error);
    poll.stop();
    GridExport::setProgressDelay(500);
    QVERIFY2(written, qPrintable(error));
    // the rows, then the file being written out: the dialog stays up and painted to the end
    QVERIFY(seen.contains(QStringLiteral("正在导出到 Excel……")));
    QVERIFY(seen.contains(QStringLiteral("正在保存文件……")));
    // Row 3001 of the sheet is the 3000th data row, code 00003000 in natural order.
    QCOMPARE(readSheet(dir.filePath(QStringLiteral("all.xlsx"))).value(QStringLiteral("A3001")).text,
        QStringLiteral("00003000"));
}

// QTEST_MAIN creates the application object and runs the private slots in declaration order. The
// moc file included after it supplies the meta-object code for TestGrid, a Q_OBJECT class declared
// in this source file.
QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
