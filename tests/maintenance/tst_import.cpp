/*
 * Tests the spreadsheet import. SheetReader opens .xlsx or .xls files and reads one sheet into a
 * SheetTable of column names and rows, and ImportStore::cellText turns a single cell into column
 * text. ImportStore::build and write turn tables into ZuZav rows. ImportWizard runs all of this
 * across its pages: file (0), sheet (1), map (2) and preview (3), with next() or Button4 moving
 * forward. Workbooks are described in code as Book values and written by libxlsxwriter for .xlsx,
 * or by a Python script fed JSON for .xls, so each case knows its exact cells. Messages are
 * recorded, and the register comes fresh from TestHome for each test.
 */
#include "TestSupport.h"
#include "auth/Session.h"
#include "codes/ColumnFillDialog.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "maintenance/ImportPreviewModel.h"
#include "maintenance/ImportStore.h"
#include "maintenance/ImportWizard.h"
#include "maintenance/SheetReader.h"
#include "mainwin/MainWindow.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include <xlsxwriter.h>

// A workbook described in the test: cells are QString, double, QDate or empty.
struct Sheet
{
    Sheet() = default;
    // dateFormat is the Excel number format given to date cells; only makeXlsx uses it, and
    // makeXls does not pass it on.
    Sheet(const QString &n, const QList<QVariantList> &r = {}, const QList<QRect> &m = {},
        const QString &f = QStringLiteral("yyyy-mm-dd"))
        : name(n)
        , rows(r)
        , merges(m)
        , dateFormat(f)
    {
    }
    QString name;
    QList<QVariantList> rows;
    QList<QRect> merges; // x = column, y = row
    QString dateFormat;
};
using Book = QList<Sheet>;
// Lets Book be a QTest data column.
Q_DECLARE_METATYPE(Book)

namespace {

// As a double this 18-digit number exceeds 2^53 (about 9.0e15), so it cannot be held exactly. The
// 15-digit number used elsewhere, about 1.1e14, can.
const QString kId18 = QStringLiteral("110101199001011234");

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Merged ranges are written first, carrying the text of their top-left cell. The cell loop then
// skips every cell inside any merge, and invalid QVariants are left as empty cells. Doubles become
// numbers, QDates become datetimes with the sheet's format, and everything else is written as a
// string. With inlineStrings, constant_memory mode writes strings into the cells themselves, so
// the reader also meets workbooks without a shared string table.
QString makeXlsx(const Book &book, const QString &path, bool inlineStrings = false)
{
    lxw_workbook_options options {};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    for (const Sheet &s : book) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, s.name.toUtf8().constData());
        lxw_format *dates = workbook_add_format(wb);
        format_set_num_format(dates, s.dateFormat.toUtf8().constData());
        // The merge's top-left cell must exist in rows, since its text is read from there.
        for (const QRect &m : s.merges)
            worksheet_merge_range(ws, m.top(), m.left(), m.bottom(), m.right(),
                s.rows[m.top()][m.left()].toString().toUtf8().constData(), nullptr);
        for (int r = 0; r < s.rows.size(); ++r)
            for (int c = 0; c < s.rows[r].size(); ++c) {
                const QVariant &v = s.rows[r][c];
                bool merged = false;
                for (const QRect &m : s.merges)
                    merged = merged || m.contains(c, r);
                if (merged || !v.isValid())
                    continue;
                if (v.typeId() == QMetaType::Double)
                    worksheet_write_number(ws, r, c, v.toDouble(), nullptr);
                else if (v.typeId() == QMetaType::QDate) {
                    const QDate d = v.toDate();
                    lxw_datetime dt { d.year(), d.month(), d.day(), 0, 0, 0 };
                    worksheet_write_datetime(ws, r, c, &dt, dates);
                } else
                    worksheet_write_string(ws, r, c, v.toString().toUtf8().constData(), nullptr);
            }
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Each cell is written to JSON as null, {"n": number}, {"d": ISO date} or {"s": text}, and each
// merge as [top, left, bottom, right]. XLS_MAKER is then run with python3 on that JSON; if it
// fails or takes more than 60 seconds, the run ends.
QString makeXls(const Book &book, const QString &path)
{
    QJsonArray sheets;
    for (const Sheet &s : book) {
        QJsonArray rows;
        for (const QVariantList &row : s.rows) {
            QJsonArray cells;
            for (const QVariant &v : row) {
                if (!v.isValid())
                    cells.append(QJsonValue());
                else if (v.typeId() == QMetaType::Double)
                    cells.append(QJsonObject { { QStringLiteral("n"), v.toDouble() } });
                else if (v.typeId() == QMetaType::QDate)
                    cells.append(QJsonObject { { QStringLiteral("d"), v.toDate().toString(Qt::ISODate) } });
                else
                    cells.append(QJsonObject { { QStringLiteral("s"), v.toString() } });
            }
            rows.append(cells);
        }
        QJsonArray merges;
        for (const QRect &m : s.merges)
            merges.append(QJsonArray { m.top(), m.left(), m.bottom(), m.right() });
        sheets.append(QJsonObject { { QStringLiteral("name"), s.name }, { QStringLiteral("rows"), rows },
            { QStringLiteral("merges"), merges } });
    }
    QFile json(path + QStringLiteral(".json"));
    if (!json.open(QIODevice::WriteOnly))
        qFatal("cannot write json");
    json.write(QJsonDocument(QJsonObject { { QStringLiteral("sheets"), sheets } }).toJson());
    json.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(XLS_MAKER), json.fileName(), path });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("make_xls.py failed: %s", p.readAllStandardError().constData());
    return path;
}

// "xls" goes through makeXls and "xlsx-inline" through makeXlsx with inline strings; any other
// value gives a plain .xlsx. folder must end with a separator.
QString makeBook(const QString &format, const Book &book, const QString &folder)
{
    // a Chinese file name, as offices name their files
    if (format == QLatin1String("xls"))
        return makeXls(book, folder + s("居民表.xls"));
    return makeXlsx(book, folder + s("居民表.xlsx"), format == QLatin1String("xlsx-inline"));
}

// Each row becomes its cells' display texts joined by '|', so an empty cell shows as nothing
// between bars, as in "甲||".
QStringList rowTexts(const SheetTable &t)
{
    QStringList out;
    for (const QList<SheetCell> &row : t.rows) {
        QStringList cells;
        for (const SheetCell &c : row)
            cells << c.displayText();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A bare 2 would make an int QVariant, which makeXlsx and makeXls write as text; this keeps number
// cells as numbers.
QVariant num(double n)
{
    return QVariant(n);
}

// Gives the index of a ZuZav column among the preview's fields and ends the run if it is missing,
// so callers need not check.
int fieldIndex(ImportWizard *w, const QString &column)
{
    const QList<ImportField> &fields = w->preview()->fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].column == column)
            return i;
    qFatal("no field %s", qPrintable(column));
}

// The register's own headers for the columns most tests map.
Sheet residents(const QList<QVariantList> &rows)
{
    // The header row comes first, so data row i of the list is sheet row i + 2 in the numbering
    // the messages use.
    Sheet sh { s("居民"), {} };
    sh.rows << QVariantList { s("编号"), s("姓名"), s("身份证号"), s("出生日期") };
    sh.rows += rows;
    return sh;
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readsSheets_data();
    void readsSheets();
    void listsSheetsByName_data();
    void listsSheetsByName();
    void refusesWhatIsNotAWorkbook_data();
    void refusesWhatIsNotAWorkbook();
    void cellsBecomeColumnValues_data();
    void cellsBecomeColumnValues();
    void writeIsAllOrNothing();
    void cancelledWriteLeavesNothing();
    void numberingThatCannotContinueWritesNothing();

    void wizardImportsRows_data();
    void wizardImportsRows();
    void wizardStopsAtFieldError_data();
    void wizardStopsAtFieldError();
    void wizardRejectsEditedValueAtWrite();
    void wizardWarnsForLostDigits();
    void wizardNamesSheetRows_data();
    void wizardNamesSheetRows();
    void wizardRefusesEmptySheet_data();
    void wizardRefusesEmptySheet();
    void wizardMapStartsWithSheetColumns();
    void wizardKeepsRowsAfterFailedWrite();
    void wizardEmptyMapGivesEmptyPreview();
    void wizardMapIsNotSaved();
    void wizardSheetChoiceFeedsMap();
    void wizardBulkEditAndDelete();
    void wizardRefusesBadFile_data();
    void wizardRefusesBadFile();
    void wizardSampleAndFileDialog();
    void mainWindowOpensWizard();
    void sampleMatchesTheDefaultMap();

private:
    ImportWizard *openWizard(const QString &path);
    void mapOnly(ImportWizard *w, const QMap<QString, QString> &map);
    QString rowsOf(const QString &sql);

    std::unique_ptr<TestHome> m_home;
    Session m_session;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Holding the wizard here keeps it alive for the checks after openWizard returns; calling
    // openWizard again destroys the previous one.
    std::unique_ptr<ImportWizard> m_wizard;
};

void TestImport::init()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_session = Session::load(QStringLiteral("admin"));
    // Codes come from the sheet unless a test turns automatic numbering on.
    m_session.autoNumbering = false;
}

void TestImport::cleanup()
{
    // The wizard is destroyed before the register and the temporary folder it reads from.
    m_wizard.reset();
    m_messages.reset();
    m_home.reset();
    m_dir.reset();
}

// The path is only typed into the file box; the wizard stays on page 0 until the first next()
// opens the file.
ImportWizard *TestImport::openWizard(const QString &path)
{
    m_wizard = std::make_unique<ImportWizard>(QStringLiteral("ZuZav"), m_session);
    m_wizard->show();
    child<QLineEdit>(m_wizard.get(), "edtXlsFileName")->setText(path);
    return m_wizard.get();
}

// Keeps only the given map rows (column -> sheet header), clearing the rest.
void TestImport::mapOnly(ImportWizard *w, const QMap<QString, QString> &map)
{
    for (QComboBox *c : w->findChildren<QComboBox *>()) {
        if (!c->objectName().startsWith(QLatin1String("map_")))
            continue;
        c->setCurrentText(map.value(c->objectName().mid(4)));
    }
}

// Rows are joined with ';' and cells with '|'; a null value reads as empty text.
QString TestImport::rowsOf(const QString &sql)
{
    QSqlQuery q(Database::db());
    q.exec(sql);
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

void TestImport::readsSheets_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<Book>("book");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("rows");

    // The first row holds the ID as text, the second as a 15-digit number, and the code as the
    // number 2. The expected texts show whole numbers without a decimal part.
    const Book plain { residents({ { s("A001"), s("张三"), kId18, QDate(1990, 1, 1) },
        { num(2), s("李四"), num(110101900101123.0), QDate(1985, 12, 31) } }) };
    const QStringList plainColumns { s("编号"), s("姓名"), s("身份证号"), s("出生日期") };
    const QStringList plainRows { s("A001|张三|") + kId18 + s("|1990-01-01"), s("2|李四|110101900101123|1985-12-31") };
    for (const char *f : { "xlsx", "xlsx-inline", "xls" })
        QTest::addRow("%s: text, numbers, dates", f) << f << plain << plainColumns << plainRows;

    // QRect(0, 0, 3, 1) merges the title across the three columns of sheet row 1; the columns must
    // come from row 2, with the title dropped.
    Sheet titled { s("花名册"),
        { { s("幸福社区居民花名册"), QVariant(), QVariant() }, { s("姓名"), s("性别"), s("身高") },
            { s("王五"), s("男"), num(172.5) } },
        { QRect(0, 0, 3, 1) } };
    for (const char *f : { "xlsx", "xls" })
        QTest::addRow("%s: merged title above the header", f)
            << f << Book { titled } << QStringList { s("姓名"), s("性别"), s("身高") }
            << QStringList { s("王五|男|172.5") };

    // The leading empty row is dropped and the unnamed second column is called F2 after its
    // position. The empty row between data rows is kept as "||", while the trailing empty row
    // gives nothing.
    Sheet gaps { s("Sheet1"),
        { {}, { s("姓名"), QVariant(), s("备注") }, { s("甲"), QVariant(), QVariant() }, {},
            { s("乙"), s("x"), s("好") }, {} } };
    for (const char *f : { "xlsx", "xls" })
        QTest::addRow("%s: empty rows inside kept, unnamed column", f)
            << f << Book { gaps } << QStringList { s("姓名"), s("F2"), s("备注") }
            << QStringList { s("甲||"), s("||"), s("乙|x|好") };

    // The custom number format must still be read as a date; only xlsx is tried, because makeXls
    // does not carry formats.
    Sheet chineseDates { s("日期"), { { s("出生日期") }, { QDate(2001, 2, 3) } }, {}, s("yyyy\"年\"m\"月\"d\"日\"") };
    QTest::addRow("xlsx: date in a Chinese format")
        << "xlsx" << Book { chineseDates } << QStringList { s("出生日期") } << QStringList { s("2001-02-03") };
}

void TestImport::readsSheets()
{
    QFETCH(QString, format);
    QFETCH(Book, book);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);
    SheetReader reader;
    QVERIFY2(reader.open(makeBook(format, book, m_dir->path() + QLatin1Char('/'))), qPrintable(reader.errorString()));
    SheetTable t;
    QVERIFY(reader.read(0, &t));
    QCOMPARE(t.columns, columns);
    QCOMPARE(rowTexts(t), rows);
}

void TestImport::listsSheetsByName_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("xlsx") << "xlsx";
    QTest::newRow("xls") << "xls";
}

void TestImport::listsSheetsByName()
{
    QFETCH(QString, format);
    // Sheets are listed in workbook order, including a name with a space. Reading the sheet with
    // no rows succeeds with empty columns and rows.
    const Book book { { s("一楼"), { { s("甲") } } }, { s("Sheet 2"), { { s("乙") } } }, { s("空表"), {} } };
    SheetReader reader;
    QVERIFY(reader.open(makeBook(format, book, m_dir->path() + QLatin1Char('/'))));
    QCOMPARE(reader.sheetNames(), (QStringList { s("一楼"), s("Sheet 2"), s("空表") }));
    SheetTable t;
    QVERIFY(reader.read(1, &t));
    QCOMPARE(t.columns, QStringList { s("乙") });
    QVERIFY(reader.read(2, &t));
    QVERIFY(t.columns.isEmpty());
    QVERIFY(t.rows.isEmpty());
}

void TestImport::refusesWhatIsNotAWorkbook_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("text named .xls") << QByteArray("姓名,性别\n张三,男\n") << "list.xls"
                                     << s("不是可以读取的Excel工作簿");
    QTest::newRow("zip without a workbook")
        << QByteArray("PK\x03\x04garbage", 11) << "a.xlsx" << s("不是可以读取的Excel工作簿");
    QTest::newRow("damaged .xls") << QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, 'x') << "b.xls"
                                  << s("不是可以读取的Excel工作簿");
    QTest::newRow("missing") << QByteArray() << "" << s("不存在");
}

void TestImport::refusesWhatIsNotAWorkbook()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, message);
    // The missing row leaves this path uncreated; every other row writes its content under its own
    // name.
    QString path = m_dir->path() + QStringLiteral("/nothing.xls");
    if (!name.isEmpty()) {
        path = m_dir->path() + QLatin1Char('/') + name;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    SheetReader reader;
    QVERIFY(!reader.open(path));
    QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
    // A failed open leaves no sheet names behind.
    QVERIFY(reader.sheetNames().isEmpty());
}

void TestImport::cellsBecomeColumnValues_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value"); // QString, double or QDate
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warned");
    // An 18-digit number is accepted (ok) but gives empty text with a warning, because its last
    // digits are already lost.
    QTest::newRow("identity as text") << "F_SFZcode" << QVariant(kId18) << true << kId18 << false;
    QTest::newRow("identity of 15 digits as number")
        << "F_SFZcode" << num(110101900101123.0) << true << s("110101900101123") << false;
    QTest::newRow("identity of 18 digits as number")
        << "F_SFZcode" << num(110101199001011234.0) << true << QString() << true;
    QTest::newRow("phone as number") << "F_JTphone" << num(13800138000.0) << true << s("13800138000") << false;
    QTest::newRow("date cell") << "F_CSdate" << QVariant(QDate(1990, 5, 6)) << true << s("1990-05-06") << false;
    // Excel's 1900 date system counts a 29 February 1900 as serial 60. So 32874 is 1990-01-01 and
    // 59 is 1900-02-28, whereas 1899-12-30 plus 59 days would give 1900-02-27.
    QTest::newRow("date as serial") << "F_CSdate" << num(32874) << true << s("1990-01-01") << false;
    QTest::newRow("serial before March 1900") << "F_CSdate" << num(59) << true << s("1900-02-28") << false;
    QTest::newRow("date as text") << "F_CSdate" << QVariant(s("1990/2/3")) << true << s("1990-02-03") << false;
    QTest::newRow("date as Chinese text")
        << "F_CSdate" << QVariant(s("1990年12月3日")) << true << s("1990-12-03") << false;
    QTest::newRow("date as digits") << "F_CSdate" << QVariant(s("19901203")) << true << s("1990-12-03") << false;
    QTest::newRow("not a date") << "F_CSdate" << QVariant(s("不详")) << false << QString() << false;
    QTest::newRow("impossible date") << "F_CSdate" << QVariant(s("1990-02-30")) << false << QString() << false;
    // F_Name takes 50 characters but not 300, while F_memo1 takes 300. The text column only
    // matters for rows that are ok.
    QTest::newRow("50 characters fit") << "F_Name" << QVariant(QString(50, QChar(0x5f20))) << true
                                       << QString(50, QChar(0x5f20)) << false;
    QTest::newRow("300 characters do not")
        << "F_Name" << QVariant(QString(300, QChar(0x5f20))) << false << QString(300, QChar(0x5f20)) << false;
    QTest::newRow("memo takes long text")
        << "F_memo1" << QVariant(QString(300, QChar('a'))) << true << QString(300, QChar('a')) << false;
    QTest::newRow("text trimmed") << "F_Name" << QVariant(s("  张三 ")) << true << s("张三") << false;
}

void TestImport::cellsBecomeColumnValues()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(bool, warned);
    // The cell is built by hand with the same three kinds that makeXlsx writes.
    SheetCell cell;
    if (value.typeId() == QMetaType::Double) {
        cell.kind = SheetCell::Number;
        cell.number = value.toDouble();
    } else if (value.typeId() == QMetaType::QDate) {
        cell.kind = SheetCell::Date;
        cell.date = value.toDate();
    } else {
        cell.kind = SheetCell::Text;
        cell.text = value.toString();
    }
    QString got;
    QString warning;
    QCOMPARE(ImportStore::cellText(QStringLiteral("ZuZav"), column, cell, &got, &warning), ok);
    if (ok)
        QCOMPARE(got, text);
    QCOMPARE(!warning.isEmpty(), warned);
}

void TestImport::writeIsAllOrNothing()
{
    // This row's F_mainID of 5 is where the numbering of new rows continues from.
    exec(QStringLiteral("insert into ZuZav(F_mainID, F_Code, F_Name) values(5, 'A1', '老住户')"));
    const QList<ImportField> fields { { QStringLiteral("F_Name"), s("姓名"), s("姓名") },
        { QStringLiteral("F_CSdate"), s("出生日期"), s("出生日期") } };
    // a bad value anywhere stops the whole write before anything goes in
    ImportStore::Written w = ImportStore::write(QStringLiteral("ZuZav"), fields,
        { { s("甲"), s("1990-01-01") }, { QString(300, QChar('x')), QString() } }, false);
    // The over-long name is in the second row (index 1), first field (index 0); nothing was
    // inserted, so the count stays at the old row's 1.
    QCOMPARE(w.result, ImportStore::Written::FieldError);
    QCOMPARE(w.row, 1);
    QCOMPARE(w.field, 0);
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 1);

    w = ImportStore::write(QStringLiteral("ZuZav"), fields,
        { { s("甲"), s("1990-01-01") }, { QString(), s(" ") }, { s("乙"), QString() } }, false);
    QCOMPARE(w.result, ImportStore::Written::Done);
    QCOMPARE(w.count, 2); // the empty row is not written
    // each person his own serial after the highest; empty dates are the null date
    QCOMPARE(rowsOf(QStringLiteral("select F_Name, F_mainID, F_CSdate, F_QFdate from ZuZav order by F_ID")),
        s("老住户|5||;甲|6|1990-01-01|1900-08-14;乙|7|1900-08-14|1900-08-14"));
}

void TestImport::cancelledWriteLeavesNothing()
{
    // reading and building stop too, without an error to show
    const QString path = makeXlsx(
        { residents({ { s("1"), s("甲"), QVariant(), QVariant() }, { s("2"), s("乙"), QVariant(), QVariant() } }) },
        m_dir->path() + QStringLiteral("/c.xlsx"));
    SheetReader reader;
    QVERIFY(reader.open(path));
    SheetTable t;
    // The callback lets work go on while done is 0 and stops it at 1. A stopped read returns false
    // with no error text, and a full read afterwards still works.
    QVERIFY(!reader.read(0, &t, [](int done, int) { return done < 1; }));
    QVERIFY(reader.errorString().isEmpty());
    QVERIFY(reader.read(0, &t));
    const ImportStore::Built built = ImportStore::build(QStringLiteral("ZuZav"), t,
        { { QStringLiteral("F_Name"), s("姓名"), s("姓名") } }, [](int done, int) { return done < 1; });
    QVERIFY(built.cancelled);
    QVERIFY(built.failedField.isEmpty());

    const QList<ImportField> fields { { QStringLiteral("F_Name"), s("姓名"), s("姓名") } };
    const ImportStore::Written w = ImportStore::write(
        QStringLiteral("ZuZav"), fields, { { s("甲") }, { s("乙") } }, false, [](int done, int) { return done < 1; });
    QCOMPARE(w.result, ImportStore::Written::Cancelled);
    // Nothing stays after the cancel, not even the first row.
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 0);
}

void TestImport::numberingThatCannotContinueWritesNothing()
{
    const QList<ImportField> fields { { QStringLiteral("F_Code"), s("编号"), s("编号") },
        { QStringLiteral("F_Name"), s("姓名"), s("姓名") } };
    // The last argument turns numbering on. The second row has no code and needs one following
    // "A1"; the write fails at row 1, names "A1" in its message, and keeps neither row.
    const ImportStore::Written w
        = ImportStore::write(QStringLiteral("ZuZav"), fields, { { s("A1"), s("甲") }, { QString(), s("乙") } }, true);
    QCOMPARE(w.result, ImportStore::Written::Failed);
    QCOMPARE(w.row, 1);
    QVERIFY2(w.message.contains(s("“A1”")), qPrintable(w.message));
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 0);
}

void TestImport::wizardImportsRows_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("autoNumber");
    QTest::newRow("xlsx") << "xlsx" << false;
    QTest::newRow("xls") << "xls" << false;
    QTest::newRow("xlsx, automatic numbering") << "xlsx" << true;
}

void TestImport::wizardImportsRows()
{
    QFETCH(QString, format);
    QFETCH(bool, autoNumber);
    m_session.autoNumbering = autoNumber;
    // 张三 has code 00000005, then comes an empty sheet row. 李四 has no code, a numeric ID and a text
    // date, and 王五 has code 00000003 and a serial date.
    const QString path = makeBook(format,
        { residents({ { s("00000005"), s("张三"), kId18, QDate(1990, 1, 1) }, {},
            { QVariant(), s("李四"), num(110101900101123.0), s("1985/12/31") },
            { s("00000003"), s("王五"), QVariant(), num(32874) } }) },
        m_dir->path() + QLatin1Char('/'));
    ImportWizard *w = openWizard(path);
    QCOMPARE(w->objectName(), QStringLiteral("TfrmExcelImport"));
    QCOMPARE(w->windowTitle(), s("Excel 数据导入"));
    // Button3 is disabled on the first page.
    QVERIFY(!child<QPushButton>(w, "Button3")->isEnabled());
    QTest::mouseClick(child<QPushButton>(w, "Button4"), Qt::LeftButton);
    QCOMPARE(w->page(), 1);
    QCOMPARE(child<QComboBox>(w, "ComboBox1")->currentText(), s("居民"));
    QCOMPARE(child<QTableView>(w, "DBGridEh1")->model()->rowCount(), 4);
    w->next();
    QCOMPARE(w->page(), 2);
    mapOnly(w,
        { { QStringLiteral("F_Code"), s("编号") }, { QStringLiteral("F_Name"), s("姓名") },
            { QStringLiteral("F_SFZcode"), s("身份证号") }, { QStringLiteral("F_CSdate"), s("出生日期") } });
    w->next();
    QCOMPARE(w->page(), 3);
    QCOMPARE(child<QPushButton>(w, "Button4")->text(), s("完成"));
    QVERIFY(child<QPushButton>(w, "Button4")->isEnabled());
    QCOMPARE(w->preview()->rowCount(), 4); // the empty row is shown
    QCOMPARE(m_messages->messages.size(), 0);
    QTest::mouseClick(child<QPushButton>(w, "Button4"), Qt::LeftButton);
    QCOMPARE(
        m_messages->texts(), QStringList { s("导入非常成功，请检查资料表核对！\n共导入3行。\n跳过空行：第3行。") });
    QCOMPARE(w->result(), int(QDialog::Accepted));
    // With numbering on, 李四 gets 00000006, after 张三's 00000005; without it, the code stays empty.
    const QString second = autoNumber ? s("00000006") : QString();
    QCOMPARE(
        rowsOf(QStringLiteral("select F_Code, F_Name, F_SFZcode, F_CSdate, F_mainID = F_ID from ZuZav order by F_ID")),
        s("00000005|张三|") + kId18 + s("|1990-01-01|1;") + second + s("|李四|110101900101123|1985-12-31|1;")
            + s("00000003|王五||1990-01-01|1"));
}

void TestImport::wizardStopsAtFieldError_data()
{
    QTest::addColumn<QVariant>("bad");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("detail"); // where, by the sheet's row and column
    QTest::newRow("300 characters for a 50-character column") << QVariant(
        QString(300, QChar('x'))) << "F_Name" << s("姓名") << s("第3行 B列：“xxxxxxxxxxxxxxxxxxxx…”不能存入“姓名”。");
    QTest::newRow("a date that is none") << QVariant(s("九零年")) << "F_CSdate" << s("出生日期")
                                         << s("第3行 D列：“九零年”不能存入“出生日期”。");
    // The map names a header that the sheet does not have.
    QTest::newRow("a header the sheet lacks")
        << QVariant(s("x")) << "F_Name" << s("名字") << s("工作表中没有名为“名字”的列。");
}

void TestImport::wizardStopsAtFieldError()
{
    QFETCH(QVariant, bad);
    QFETCH(QString, column);
    QFETCH(QString, header);
    QFETCH(QString, detail);
    QVariantList badRow { s("A2"), s("乙"), QVariant(), QVariant() };
    // Index 1 is the 姓名 column and index 3 the 出生日期 column.
    badRow[column == QLatin1String("F_Name") ? 1 : 3] = bad;
    const QString path = makeXlsx({ residents({ { s("A1"), s("甲"), QVariant(), QVariant() }, badRow,
                                      { s("A3"), s("丙"), QVariant(), QVariant() } }) },
        m_dir->path() + QStringLiteral("/bad.xlsx"));
    ImportWizard *w = openWizard(path);
    w->next();
    w->next();
    mapOnly(w, { { QStringLiteral("F_Code"), s("编号") }, { column, header } });
    // The move to the preview happens even though building stops; Button4 stays disabled, so
    // nothing can be written.
    w->next();
    QCOMPARE(m_messages->texts(), QStringList { s("字段“%1”出错，导入失败！\n%2").arg(header, detail) });
    QCOMPARE(w->page(), 3);
    // what was built stays to look at, but cannot be written
    QVERIFY(w->preview()->rowCount() <= 1);
    QVERIFY(!child<QPushButton>(w, "Button4")->isEnabled());
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 0);
}

void TestImport::wizardRejectsEditedValueAtWrite()
{
    const QString path = makeXlsx(
        { residents({ { s("A1"), s("甲"), QVariant(), QVariant() }, { s("A2"), s("乙"), QVariant(), QVariant() } }) },
        m_dir->path() + QStringLiteral("/ok.xlsx"));
    ImportWizard *w = openWizard(path);
    w->next();
    w->next();
    mapOnly(w, { { QStringLiteral("F_Code"), s("编号") }, { QStringLiteral("F_Name"), s("姓名") } });
    w->next();
    const int name = fieldIndex(w, QStringLiteral("F_Name"));
    // The preview accepts the edit; the length check only comes when writing.
    QVERIFY(w->preview()->setData(w->preview()->index(1, name), QString(300, QChar('x'))));
    w->next();
    QCOMPARE(m_messages->texts(), QStringList { s("字段“姓名”出错，导入失败！") });
    QCOMPARE(w->page(), 3);
    // The grid's current cell moves to the edited cell that failed.
    QCOMPARE(child<QTableView>(w, "DBGridEh3")->currentIndex(), w->preview()->index(1, name));
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 0);
}

void TestImport::wizardWarnsForLostDigits()
{
    const QString path = makeXlsx({ residents({ { s("A1"), s("甲"), num(110101199001011234.0), QVariant() },
                                      { s("A2"), s("乙"), kId18, QVariant() } }) },
        m_dir->path() + QStringLiteral("/ids.xlsx"));
    ImportWizard *w = openWizard(path);
    w->next();
    w->next();
    mapOnly(w, { { QStringLiteral("F_Name"), s("姓名") }, { QStringLiteral("F_SFZcode"), s("身份证号") } });
    w->next();
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages[0].kind, int(MessWarning));
    // 甲 is row 2 of the sheet, under the header; the number is in column C
    QVERIFY2(
        m_messages->messages[0].text.contains(s("第2行 C列：“身份证号”")), qPrintable(m_messages->messages[0].text));
    QVERIFY(!m_messages->messages[0].text.contains(s("第3行")));
    const int id = fieldIndex(w, QStringLiteral("F_SFZcode"));
    QCOMPARE(w->preview()->rows()[0][id], QString());
    QCOMPARE(w->preview()->rows()[1][id], kId18);
    // Only the row that lost digits gets a tooltip on its vertical header.
    QVERIFY(!w->preview()->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString().isEmpty());
    QVERIFY(w->preview()->headerData(1, Qt::Vertical, Qt::ToolTipRole).toString().isEmpty());
    // the clerk types the right number in before writing
    w->preview()->setData(w->preview()->index(0, id), s("110101199001011235"));
    w->next();
    QCOMPARE(rowsOf(QStringLiteral("select F_SFZcode from ZuZav order by F_ID")), s("110101199001011235;") + kId18);
}

void TestImport::wizardNamesSheetRows_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("titled");
    for (const char *f : { "xlsx", "xls" }) {
        QTest::addRow("%s", f) << f << false;
        QTest::addRow("%s under a title", f) << f << true;
    }
}

// Warnings, the preview's row numbers and the summary name rows as the
// spreadsheet program shows them, with the column's letter.
void TestImport::wizardNamesSheetRows()
{
    QFETCH(QString, format);
    QFETCH(bool, titled);
    // Sheet rows: header 1, 张三 2, 李四 3 with the numeric ID, empty rows 4 and 5, and 王五 6. A title
    // row shifts each of these by one.
    Sheet sheet = residents(
        { { s("A1"), s("张三"), kId18, QVariant() }, { s("A2"), s("李四"), num(110101199001011234.0), QVariant() }, {},
            {}, { s("A5"), s("王五"), QVariant(), QVariant() } });
    if (titled) {
        sheet.rows.prepend({ s("幸福社区居民花名册"), QVariant(), QVariant(), QVariant() });
        sheet.merges << QRect(0, 0, 4, 1);
    }
    const int offset = titled ? 1 : 0;
    ImportWizard *w = openWizard(makeBook(format, { sheet }, m_dir->path() + QLatin1Char('/')));
    w->next();
    w->next();
    mapOnly(w,
        { { QStringLiteral("F_Code"), s("编号") }, { QStringLiteral("F_Name"), s("姓名") },
            { QStringLiteral("F_SFZcode"), s("身份证号") } });
    w->next();
    QCOMPARE(m_messages->messages.size(), 1);
    const QString warning = m_messages->messages[0].text;
    QVERIFY2(warning.contains(s("\n第%1行 C列：“身份证号”").arg(3 + offset)), qPrintable(warning));
    QVERIFY2(!warning.contains(s("第%1行").arg(2 + offset)), qPrintable(warning));
    // The preview labels each row with its sheet row number, marking the warned row with " !".
    QCOMPARE(w->preview()->headerData(1, Qt::Vertical).toString(), s("%1 !").arg(3 + offset));
    QCOMPARE(w->preview()->headerData(4, Qt::Vertical).toString(), QString::number(6 + offset));
    QVERIFY(w->preview()
                ->headerData(1, Qt::Vertical, Qt::ToolTipRole)
                .toString()
                .startsWith(s("第%1行 C列").arg(3 + offset)));
    // a row deleted in the preview takes its number along
    child<QTableView>(w, "DBGridEh3")->setCurrentIndex(w->preview()->index(0, 0));
    child<QTableView>(w, "DBGridEh3")->selectionModel()->clearSelection();
    w->deleteRows();
    QCOMPARE(w->preview()->headerData(0, Qt::Vertical).toString(), s("%1 !").arg(3 + offset));
    // Typing the full ID lets 李四 be written with all its digits.
    w->preview()->setData(w->preview()->index(0, fieldIndex(w, QStringLiteral("F_SFZcode"))), kId18);
    m_messages->clear();
    w->next();
    QString summary
        = s("导入非常成功，请检查资料表核对！\n共导入2行。\n跳过空行：第%1至%2行。").arg(4 + offset).arg(5 + offset);
    if (titled)
        summary += s("\n跳过标题行：第1行“幸福社区居民花名册”。");
    QCOMPARE(m_messages->texts(), QStringList { summary });
    QCOMPARE(
        rowsOf(QStringLiteral("select F_Name, F_SFZcode from ZuZav order by F_ID")), s("李四|") + kId18 + s(";王五|"));
}

void TestImport::wizardRefusesEmptySheet_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<Book>("book");
    // None of these sheets has a data row: one is empty, one has a header over empty rows, one has
    // a merged title over a header.
    const Sheet empty { s("空表"), {} };
    const Sheet headerOnly = Sheet { s("空表"), { { s("编号"), s("姓名") }, {}, {} } };
    const Sheet titleOnly { s("空表"), { { s("幸福社区居民花名册"), QVariant() }, { s("编号"), s("姓名") } },
        { QRect(0, 0, 2, 1) } };
    for (const char *f : { "xlsx", "xls" }) {
        QTest::addRow("%s: nothing", f) << f << Book { empty };
        QTest::addRow("%s: a header, empty rows", f) << f << Book { headerOnly };
        QTest::addRow("%s: a title and a header", f) << f << Book { titleOnly };
    }
}

void TestImport::wizardRefusesEmptySheet()
{
    QFETCH(QString, format);
    QFETCH(Book, book);
    ImportWizard *w = openWizard(makeBook(format, book, m_dir->path() + QLatin1Char('/')));
    // The first next() opens the file; the second is refused, and the wizard stays on the sheet
    // page.
    w->next();
    QCOMPARE(w->page(), 1);
    w->next();
    QCOMPARE(m_messages->texts(), QStringList { s("工作表“空表”中没有数据行，无法导入，请选择其他工作表！") });
    QCOMPARE(w->page(), 1);
}

// A sheet with eight of the default columns and one the map does not know.
void TestImport::wizardMapStartsWithSheetColumns()
{
    const QStringList headers { s("编号"), s("姓名"), s("性别"), s("民族"), s("出生日期"), s("身份证号"), s("现住址"),
        s("楼层"), s("联系电话") };
    const QString path = makeXlsx({ { s("居民"),
                                      { QVariantList(headers.cbegin(), headers.cend()),
                                          { s("A1"), s("甲"), s("男"), s("汉族"), QDate(1990, 1, 1), kId18,
                                              s("幸福路1号"), s("3"), s("13800000001") } } } },
        m_dir->path() + QStringLiteral("/eight.xlsx"));
    ImportWizard *w = openWizard(path);
    w->next();
    w->next();
    const QList<ImportField> fields = ImportStore::fields(QStringLiteral("ZuZav")).value();
    // Of the 35 import fields of ZuZav, eight have default headers that appear in this sheet; 楼层
    // matches none of them.
    QCOMPARE(fields.size(), 35);
    int mapped = 0;
    for (const ImportField &f : fields) {
        const QString shown = child<QComboBox>(w, qPrintable(QStringLiteral("map_") + f.column))->currentText();
        // A combo starts with the field's default header when the sheet has that column, and empty
        // otherwise.
        QCOMPARE(shown, headers.contains(f.sheetColumn) ? f.sheetColumn : QString());
        mapped += shown.isEmpty() ? 0 : 1;
    }
    QCOMPARE(mapped, 8);
    w->next();
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    QCOMPARE(w->page(), 3);
    QCOMPARE(w->preview()->rows()[0][fieldIndex(w, QStringLiteral("F_ZZaddress"))], s("幸福路1号"));
    // back on the map the choices stay; 清空对应 clears every one
    child<QComboBox>(w, "map_F_memo1")->setCurrentText(s("楼层"));
    w->back();
    QCOMPARE(child<QComboBox>(w, "map_F_memo1")->currentText(), s("楼层"));
    QTest::mouseClick(child<QPushButton>(w, "btnClearMap"), Qt::LeftButton);
    for (QComboBox *c : w->findChildren<QComboBox *>())
        if (c->objectName().startsWith(QLatin1String("map_")))
            QVERIFY2(c->currentText().isEmpty(), qPrintable(c->objectName()));
    w->next();
    QCOMPARE(w->preview()->rowCount(), 0);
    QVERIFY(m_messages->messages.isEmpty());
}

void TestImport::wizardKeepsRowsAfterFailedWrite()
{
    const QString path = makeXlsx(
        { residents({ { s("A1"), s("甲"), QVariant(), QVariant() }, { s("A2"), s("坏"), QVariant(), QVariant() } }) },
        m_dir->path() + QStringLiteral("/fail.xlsx"));
    // The trigger aborts the insert of 坏, the second row, after 甲 has gone in.
    exec(QStringLiteral("create trigger refuse before insert on ZuZav when new.F_Name = '坏' "
                        "begin select raise(abort, 'refused'); end"));
    ImportWizard *w = openWizard(path);
    w->next();
    w->next();
    mapOnly(w, { { QStringLiteral("F_Code"), s("编号") }, { QStringLiteral("F_Name"), s("姓名") } });
    w->next();
    w->next();
    QCOMPARE(m_messages->texts(), QStringList { s("导入失败，请联系管理人员.....") });
    QCOMPARE(w->page(), 3);
    QCOMPARE(w->preview()->rowCount(), 2);
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 0); // the first row went back too
    // 完成 again, once the cause is gone, writes the same rows
    exec(QStringLiteral("drop trigger refuse"));
    m_messages->clear();
    w->next();
    QCOMPARE(m_messages->texts(), QStringList { s("导入非常成功，请检查资料表核对！\n共导入2行。") });
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 2);
}

void TestImport::wizardEmptyMapGivesEmptyPreview()
{
    const QString path = makeXlsx(
        { residents({ { s("A1"), s("甲"), QVariant(), QVariant() } }) }, m_dir->path() + QStringLiteral("/e.xlsx"));
    ImportWizard *w = openWizard(path);
    w->next();
    w->next();
    // Every map combo is cleared, so the preview has no columns and no rows.
    mapOnly(w, {});
    w->next();
    QCOMPARE(w->preview()->rowCount(), 0);
    QVERIFY(m_messages->messages.isEmpty());
    // 完成 with nothing to write says so and stays
    w->next();
    QCOMPARE(m_messages->texts(), QStringList { s("预览中没有可导入的数据（空行不导入），没有写入任何数据。") });
    QCOMPARE(w->page(), 3);
    QVERIFY(w->result() != QDialog::Accepted);
}

void TestImport::wizardMapIsNotSaved()
{
    const QString path = makeXlsx(
        { residents({ { s("A1"), s("甲"), QVariant(), QVariant() } }) }, m_dir->path() + QStringLiteral("/m.xlsx"));
    ImportWizard *w = openWizard(path);
    w->next();
    w->next();
    QCOMPARE(child<QComboBox>(w, "map_F_Name")->currentText(), s("姓名"));
    // 姓名 is fed from the 编号 column, so F_Name receives "A1".
    mapOnly(w, { { QStringLiteral("F_Name"), s("编号") } });
    w->next();
    w->next();
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav where F_Name = 'A1'")), 1);
    // a new wizard shows the delivered map again
    w = openWizard(path);
    w->next();
    w->next();
    QCOMPARE(child<QComboBox>(w, "map_F_Name")->currentText(), s("姓名"));
    // cfg_import still holds 姓名 for F_Name, so the hand-made map was not stored.
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_Field from cfg_import where S_Field = 'F_Name'")).value(),
        s("姓名"));
}

void TestImport::wizardSheetChoiceFeedsMap()
{
    const QString path
        = makeXlsx({ residents({}), { s("第二页"), { { s("名字"), s("住址") }, { s("甲"), s("幸福路1号") } } } },
            m_dir->path() + QStringLiteral("/two.xlsx"));
    ImportWizard *w = openWizard(path);
    w->next();
    auto *sheets = child<QComboBox>(w, "ComboBox1");
    QCOMPARE(sheets->count(), 2);
    sheets->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so the
    // test emits it as a click would.
    emit sheets->activated(1);
    QCOMPARE(child<QTableView>(w, "DBGridEh1")->model()->headerData(1, Qt::Horizontal).toString(), s("住址"));
    w->next();
    auto *map = child<QComboBox>(w, "map_F_Name");
    QStringList items;
    for (int i = 0; i < map->count(); ++i)
        items << map->itemText(i);
    // The first item is empty, to leave a column unmapped; the chosen sheet's headers follow in
    // order.
    QCOMPARE(items, (QStringList { QString(), s("名字"), s("住址") }));
    // going back to the sheet page and forth again keeps the chosen sheet's list
    w->back();
    QCOMPARE(w->page(), 1);
}

void TestImport::wizardBulkEditAndDelete()
{
    const QString path = makeXlsx(
        { residents({ { s("A1"), s("甲"), QVariant(), QVariant() }, { s("A2"), s("乙"), QVariant(), QVariant() }, {},
            { s("A4"), s("丁"), QVariant(), QVariant() } }) },
        m_dir->path() + QStringLiteral("/b.xlsx"));
    ImportWizard *w = openWizard(path);
    w->next();
    w->next();
    // An empty header leaves F_LDcode unmapped.
    mapOnly(w,
        { { QStringLiteral("F_Code"), s("编号") }, { QStringLiteral("F_Name"), s("姓名") },
            { QStringLiteral("F_LDcode"), QString() } });
    w->next();
    auto *grid = child<QTableView>(w, "DBGridEh3");
    // nothing selected: the hint
    grid->clearSelection();
    w->bulkEdit();
    QCOMPARE(m_messages->texts(), QStringList { s("请选中要更新的行，前面的固定行显示为箭头，\n表示选中行！") });
    m_messages->clear();
    grid->selectRow(0);
    grid->selectionModel()->select(w->preview()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // right-clicking the name column of a chosen row keeps both rows chosen
    const QRect cell = grid->visualRect(w->preview()->index(1, 1));
    // The context-menu signal is raised at the centre of row 1, column 1; the popup it opens, if
    // any, is closed afterwards.
    QVERIFY(QMetaObject::invokeMethod(grid, "customContextMenuRequested", Q_ARG(QPoint, cell.center())));
    QCOMPARE(grid->selectionModel()->selectedRows().size(), 2);
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // The fill dialog is answered with 同名, which goes into the chosen rows only; 丁's row is not
    // chosen and keeps its name.
    whenShown<ColumnFillDialog>([](ColumnFillDialog *d) {
        child<QLineEdit>(d, "edtCurValue")->setText(QStringLiteral("同名"));
        d->accept();
    });
    w->bulkEdit();
    QCOMPARE(w->preview()->rows()[0][1], s("同名"));
    QCOMPARE(w->preview()->rows()[1][1], s("同名"));
    QCOMPARE(w->preview()->rows()[3][1], s("丁"));
    // the empty row selected and deleted; Cancel on the question keeps it
    grid->selectionModel()->clearSelection();
    grid->selectRow(2);
    m_messages->answers = { MessCancel };
    w->deleteRows();
    QCOMPARE(w->preview()->rowCount(), 4);
    grid->selectRow(2);
    // With no answer queued, this second try deletes the empty row, leaving 甲, 乙 and 丁.
    w->deleteRows();
    QCOMPARE(m_messages->texts().last(), s("真的要删除当前选中的多行数据吗？"));
    QCOMPARE(w->preview()->rowCount(), 3);
    // no selection: the current row, after asking
    grid->selectionModel()->clearSelection();
    // Index 2 is now 丁. Clearing the selection after setting the current index makes deleteRows
    // ask about the current row alone, so only A1 and A2 are written.
    grid->setCurrentIndex(w->preview()->index(2, 0));
    grid->selectionModel()->clearSelection();
    w->deleteRows();
    QCOMPARE(m_messages->texts().last(), s("真的要删除当前行吗？"));
    QCOMPARE(w->preview()->rowCount(), 2);
    w->next();
    QCOMPARE(rowsOf(QStringLiteral("select F_Code, F_Name from ZuZav order by F_ID")), s("A1|同名;A2|同名"));
}

void TestImport::wizardRefusesBadFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file chosen") << "" << s("请选择要导入的excel源文件！");
    // A missing file gets the same prompt as an empty file box.
    QTest::newRow("missing file") << "gone.xls" << s("请选择要导入的excel源文件！");
    QTest::newRow("not a workbook") << "notes.xls"
                                    << s("“notes.xls”不是可以读取的Excel工作簿（.xls 或 .xlsx），请检查文件！");
}

void TestImport::wizardRefusesBadFile()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // notes.xls is written for every row; only the third row opens it.
    QFile notes(m_dir->path() + QStringLiteral("/notes.xls"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("just text");
    notes.close();
    ImportWizard *w = openWizard(name.isEmpty() ? QString() : m_dir->path() + QLatin1Char('/') + name);
    w->next();
    QCOMPARE(m_messages->texts(), QStringList { message });
    QCOMPARE(w->page(), 0);
    // The wizard stays on the file page with TabSheet1 showing.
    QCOMPARE(child<QWidget>(w, "PageControl1")->findChild<QWidget *>(QStringLiteral("TabSheet1"))->isVisible(), true);
}

void TestImport::wizardSampleAndFileDialog()
{
    ImportWizard *w = openWizard(QString());
    QCOMPARE(
        QDir::fromNativeSeparators(child<QLineEdit>(w, "edtSamplePath")->text()), m_home->folder() + s("sample.xls"));
    // The home holds no sample.xls at this point, so Button1 reports it missing.
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    QCOMPARE(m_messages->texts(), QStringList { s("例子Excel文件不存在，请检查！") });

    // The answer for Button2's file chooser is queued here, and the title recorded shows which
    // chooser opened.
    FileDialogAnswers answers;
    answers.answers = { m_dir->path() + QStringLiteral("/chosen.xlsx") };
    QTest::mouseClick(child<QPushButton>(w, "Button2"), Qt::LeftButton);
    QCOMPARE(answers.titles, QStringList { s("请选择excel源文件") });
    QCOMPARE(QDir::fromNativeSeparators(child<QLineEdit>(w, "edtXlsFileName")->text()),
        m_dir->path() + QStringLiteral("/chosen.xlsx"));
    // Enter in the file box moves on to the sheet page
    const QString path = makeXlsx({ residents({}) }, m_dir->path() + QStringLiteral("/enter.xlsx"));
    child<QLineEdit>(w, "edtXlsFileName")->setText(path);
    child<QLineEdit>(w, "edtXlsFileName")->setFocus();
    QTest::keyClick(child<QLineEdit>(w, "edtXlsFileName"), Qt::Key_Return);
    QCOMPARE(w->page(), 1);
    // Esc leaves without writing
    QTest::keyClick(w, Qt::Key_Escape);
    QCOMPARE(w->result(), int(QDialog::Rejected));
}

void TestImport::mainWindowOpensWizard()
{
    MainWindow main(m_session);
    QAction *a = main.action(QStringLiteral("Action501"));
    QVERIFY(a);
    QString seen;
    // The first opening is rejected at once, to check only which window Action501 shows.
    whenShown<ImportWizard>([&](ImportWizard *w) {
        seen = w->objectName();
        w->reject();
    });
    a->trigger();
    QCOMPARE(seen, QStringLiteral("TfrmExcelImport"));

    // after an import the list shows the new residents
    const QString path = makeXlsx({ residents({ { s("00000001"), s("甲"), QVariant(), QVariant() } }) },
        m_dir->path() + QStringLiteral("/main.xlsx"));
    QSignalSpy rebuilt(&main, &MainWindow::listRebuildRequested);
    // The second opening runs a full import, after which the main window must ask once for the
    // list to be rebuilt.
    whenShown<ImportWizard>([&](ImportWizard *w) {
        child<QLineEdit>(w, "edtXlsFileName")->setText(path);
        w->next();
        w->next();
        mapOnly(w, { { QStringLiteral("F_Code"), s("编号") }, { QStringLiteral("F_Name"), s("姓名") } });
        w->next();
        w->next();
    });
    a->trigger();
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 1);
    QCOMPARE(rebuilt.size(), 1);
}

void TestImport::sampleMatchesTheDefaultMap()
{
    const QString sample = m_home->folder() + QStringLiteral("sample.xls");
    QProcess p;
    // SAMPLE_MAKER writes the sample into the home, where edtSamplePath points.
    p.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(SAMPLE_MAKER), sample });
    QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
    SheetReader reader;
    QVERIFY(reader.open(sample));
    SheetTable t;
    QVERIFY(reader.read(0, &t));
    const QList<ImportField> fields = ImportStore::fields(QStringLiteral("ZuZav")).value();
    // Every default header of the import map must appear among the sample's columns.
    for (const ImportField &f : fields)
        QVERIFY2(t.columns.contains(f.sheetColumn), qPrintable(f.sheetColumn));
    // the whole sample goes through the wizard with the default map
    ImportWizard *w = openWizard(sample);
    // The default map is left untouched, so the whole sample is imported as the program delivers
    // it.
    w->next();
    w->next();
    w->next();
    QCOMPARE(w->preview()->rowCount(), int(t.rows.size()));
    w->next();
    QCOMPARE(
        m_messages->texts(), QStringList { s("导入非常成功，请检查资料表核对！\n共导入%1行。").arg(t.rows.size()) });
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_SFZcode from ZuZav order by F_ID")).value(),
        s("11010519800101001X"));
}

QTEST_MAIN(TestImport)
#include "tst_import.moc"
