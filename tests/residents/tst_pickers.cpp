/*
 * Tests that check the resident pick store's SQL statements, the resident picker dialog and the
 * resident query dialog against a small register of five persons. QtTest calls init before every
 * test function and every data row, so each one starts with a new TestHome, a new MessageRecorder
 * and the five inserted rows. The statement tests run each built Statement with its bound
 * parameters through namesOf and compare the F_name values it returns. The dialog tests register a
 * whenShown callback that drives the modal dialog once it appears, then check what the callback
 * recorded after the blocking call returns.
 */
#include "TestSupport.h"
#include "auth/Session.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "mainwin/ResidentListPanel.h"
#include "residents/ResidentEditor.h"
#include "residents/ResidentPickStore.h"
#include "residents/ResidentPicker.h"
#include "residents/ResidentQueryDialog.h"
#include "widgets/Messages.h"
#include "widgets/DateEditCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using Query = ResidentPickStore::Query;
using Cancelled = ResidentPickStore::Cancelled;
// Registering the enum as a metatype is what lets queryFields_data use Cancelled as a column type
// and queryFields read it back with QFETCH.
Q_DECLARE_METATYPE(ResidentPickStore::Cancelled)

namespace {

// Returns the F_ID of the first row with this exact name, or 0 when nobody has it.
qint64 idOf(const QString &name)
{
    QSqlQuery q;
    Database::exec(q, QStringLiteral("select F_ID from ZuZav where F_name = ?"), QVariantList { name });
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Five persons. Codes in order: 钱七, 王张伟, 李四, 张三, 赵六. 王张伟 is
// cancelled, 赵六 deceased; 李四 is in the address book; the texts carry the
// LIKE wildcards, a quote and a backslash.
void addRegister()
{
    // Seventeen placeholders, one for each listed column; every entry in rows below supplies
    // seventeen values in the same column order.
    const QString sql = QStringLiteral(
        "insert into ZuZav(F_mainID,F_code,F_name,F_JGaddress,F_ZZaddress,F_HKtype,F_DBflag,F_LNflag,F_CJflag,"
        "F_TXflag,F_ZXflag,F_WGflag,F_sex,F_minZu,F_CSdate,F_editDate,F_JTphone) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // 李四's edit date carries a time of day, which the "up to the day of a date-time" row depends
    // on; 钱七 is the only person with a family phone.
    const QList<QVariantList> rows = {
        { 1, "12000001", "张三", "北京", "幸福路1号", "非农业家庭户口", 1, 0, 0, 0, 0, 0, "男", "汉族", "1950-05-01",
            "2024-01-10", "" },
        { 2, "00001200", "李四", "上海", "幸福路2号", "农业家庭户口", 0, 1, 0, 1, 0, 0, "女", "回族", "1990-02-03",
            "2024-03-05 10:20:30", "" },
        { 3, "00000120", "王张伟", "50%折", "O'Brien路", "非农业家庭户口", 0, 0, 0, 0, 1, 0, "男", "汉族", "2010-07-08",
            "2024-03-31", "" },
        { 4, "12300000", "赵六", "a_b", "back\\slash", "居民家庭户口", 0, 0, 1, 0, 0, 1, "女", "满族", "1980-12-31",
            "2023-12-31", "" },
        { 5, "00000014", "钱七", "axb", "", "集体户口", 0, 0, 0, 0, 0, 0, "女", "汉族", "2000-01-01", "2024-02-29",
            "88886666" },
    };
    // The insert is run once for each person, in the order listed here, so F_ID values follow this
    // order.
    for (const QVariantList &r : rows) {
        QVariantList values;
        for (const QVariant &v : r)
            values << (v.typeId() == QMetaType::QByteArray ? QVariant(v.toString()) : v);
        exec(sql, values);
    }
}

// Runs the statement's SQL with its bound params and collects F_name from each row in the order
// returned. A failed execution gives the single entry "<failed>", so a broken statement cannot
// pass as an empty result. The column is found by name in each record, so the statement may select
// its columns in any order.
QStringList namesOf(const ResidentStore::Statement &s)
{
    QSqlQuery q;
    if (!Database::exec(q, s.sql, s.params))
        return { QStringLiteral("<failed>") };
    QStringList out;
    while (q.next())
        out << q.value(q.record().indexOf(QStringLiteral("F_name"))).toString();
    return out;
}

using ::namesOf; // the model's rows, from TestSupport

// Takes the list by value and sorts that copy; it is used wherever the order of the rows is not
// part of the check.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

class TestPickers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pickerStatement_data();
    void pickerStatement();
    void pickResident_data();
    void pickResident();
    void pickerAddsResidentOnTheSpot();
    void queryFields_data();
    void queryFields();
    void emptyQueryIsTheBareStatement();
    void dateRangesAndAge_data();
    void dateRangesAndAge();
    void queryDialogFillsTheList();
    void queryDialogRefusesReversedAgeBand();
    void queryDialogKeys();
    void statusListsRefillOnFocus();
    void queryDialogNumberBoxes_data();
    void queryDialogNumberBoxes();

private:
    // A new home is made for every test function and data row, and it is destroyed in cleanup.
    std::unique_ptr<TestHome> m_home;
    // Records every message the code under test shows, so tests can assert on the texts and their
    // kinds.
    std::unique_ptr<MessageRecorder> m_messages;
};

void TestPickers::init()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    // The register is inserted only after the home exists.
    addRegister();
}

void TestPickers::cleanup()
{
    // The recorder is released before the home, the reverse of the order in which they were
    // created.
    m_messages.reset();
    m_home.reset();
}

void TestPickers::pickerStatement_data()
{
    QTest::addColumn<int>("category");
    // Names the single filter field that receives value; an empty box leaves the filter unset.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("names");
    // The expected lists are in ascending F_code order: 00000014, 00000120, 00001200, 12000001,
    // 12300000.
    const QStringList noSpecialCare { "钱七", "王张伟", "李四", "张三", "赵六" };
    // the cancelled 王张伟 and the deceased 赵六 are offered
    QTest::newRow("subsistence") << 0 << ""
                                 << "" << QStringList { "钱七", "王张伟", "李四", "赵六" };
    QTest::newRow("special care: nobody is in it") << 2 << ""
                                                   << "" << noSpecialCare;
    QTest::newRow("elderly") << 4 << ""
                             << "" << QStringList { "钱七", "王张伟", "张三", "赵六" };
    QTest::newRow("disabled") << 5 << ""
                              << "" << QStringList { "钱七", "王张伟", "李四", "张三" };
    // 李四, who is in the address book, and the cancelled 王张伟 are expected to be left out.
    QTest::newRow("address book: not cancelled, not in it") << int(ResidentPickStore::AddressBook) << ""
                                                            << "" << QStringList { "钱七", "张三", "赵六" };
    // The code is matched as a prefix: "12" finds 12000001 and 12300000 but not 00001200, which
    // contains 12 further in.
    QTest::newRow("number begins with 12") << 2 << "code"
                                           << "12" << QStringList { "张三", "赵六" };
    // Category 5 has already removed 赵六, so only 张三 is left of the two codes that begin with 12.
    QTest::newRow("number, within a category") << 5 << "code"
                                               << "12" << QStringList { "张三" };
    // The name is matched anywhere, so "张" finds the middle character of 王张伟.
    QTest::newRow("name anywhere") << 2 << "name"
                                   << "张" << QStringList { "王张伟", "张三" };
    // % must match only itself: only "50%折" contains it, while a wildcard would match every
    // origin.
    QTest::newRow("origin: % is a percent sign") << 2 << "origin"
                                                 << "%" << QStringList { "王张伟" };
    // _ must match only itself: "a_b" matches but "axb" does not, although a wildcard _ would
    // match both.
    QTest::newRow("origin: _ is an underscore") << 2 << "origin"
                                                << "_" << QStringList { "赵六" };
    QTest::newRow("address: a quote") << 2 << "address"
                                      << "'" << QStringList { "王张伟" };
    QTest::newRow("address: a backslash") << 2 << "address"
                                          << "\\" << QStringList { "赵六" };
    // The spaces around the value are dropped, so both 幸福路1号 and 幸福路2号 match.
    QTest::newRow("address, trimmed") << 2 << "address"
                                      << " 幸福路 " << QStringList { "李四", "张三" };
    // The household type must equal the value: "农业家庭户口" finds 李四 but not the "非农业家庭户口" rows that
    // contain it.
    QTest::newRow("type is the whole type") << 2 << "type"
                                            << "农业家庭户口" << QStringList { "李四" };
    // The only person whose name contains "四" is 李四, who is in the address book, so the result is
    // empty.
    QTest::newRow("address book by name") << int(ResidentPickStore::AddressBook) << "name"
                                          << "四" << QStringList {};
}

void TestPickers::pickerStatement()
{
    QFETCH(int, category);
    QFETCH(QString, box);
    QFETCH(QString, value);
    QFETCH(QStringList, names);
    ResidentPickStore::PickerFilter f;
    if (box == "code")
        f.code = value;
    else if (box == "name")
        f.name = value;
    else if (box == "origin")
        f.origin = value;
    else if (box == "address")
        f.address = value;
    else if (box == "type")
        f.householdType = value;
    const ResidentStore::Statement s = ResidentPickStore::pickerStatement(category, f);
    // the value travels bound, never in the text
    QCOMPARE(s.params.size(), box.isEmpty() ? 0 : 1);
    // The statement text must never name F_empImage, in any letter case.
    QVERIFY(!s.sql.contains(QStringLiteral("F_empImage"), Qt::CaseInsensitive));
    QCOMPARE(namesOf(s), names);
}

void TestPickers::pickResident_data()
{
    QTest::addColumn<QString>("action"); // what the user does
    QTest::addColumn<QString>("result");
    // Filtering by "张伟" under category 4 leaves 王张伟, so confirming picks him instead of the person
    // the picker started on.
    QTest::newRow("confirmed on another person") << "ok"
                                                 << "王张伟";
    QTest::newRow("double-click") << "double"
                                  << "王张伟";
    // Cancelling and confirming on an empty list are both expected to return the id the picker was
    // given.
    QTest::newRow("cancelled") << "cancel"
                               << "钱七";
    QTest::newRow("confirmed on an empty list") << "empty"
                                                << "钱七";
}

void TestPickers::pickResident()
{
    QFETCH(QString, action);
    QFETCH(QString, result);
    ResidentPicker picker;
    // Category 4 offers everyone except 李四, so both 钱七 and 王张伟 are in the list.
    picker.setCategory(4);
    QString startedOn;
    QStringList types;
    // The callback runs while PickResident blocks in its modal loop, so it records into locals
    // that are checked after the call returns.
    whenShown<ResidentPicker>([&](ResidentPicker *d) {
        // the picker stands on the person it was given; the tree lists the types
        startedOn = d->grid()->currentValue(QStringLiteral("F_name")).toString();
        auto *tree = child<QTreeWidget>(d, "tvTree");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            types << tree->topLevelItem(i)->text(0);
        if (action == "cancel") {
            child<QPushButton>(d, "btnCancel")->click();
            return;
        }
        // "无此人" matches nobody and leaves the list empty for the "empty" row.
        child<QLineEdit>(d, "edtName")->setText(action == "empty" ? QStringLiteral("无此人") : QStringLiteral("张伟"));
        // Double-clicks the first row when there is one; OK is then clicked only if the dialog is
        // still open.
        if (action == "double" && d->rows()->rowCount() > 0) {
            const QModelIndex cell = d->grid()->model()->index(0, 1);
            QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton, {}, d->grid()->visualRect(cell).center());
        }
        if (d->isVisible())
            child<QPushButton>(d, "btnOK")->click();
    });
    // The picker is given 钱七's id and must open with that person current.
    const qint64 picked = picker.PickResident(idOf(QStringLiteral("钱七")));
    QCOMPARE(startedOn, QStringLiteral("钱七"));
    QVERIFY(types.size() > 1);
    // The tree must list more than one type, and its first entry must be 全部.
    QCOMPARE(types.first(), QStringLiteral("全部"));
    QCOMPARE(picked, idOf(result));
}

void TestPickers::pickerAddsResidentOnTheSpot()
{
    {
        ResidentPicker bare;
        // A picker built without an add callback keeps its new-resident button hidden.
        QVERIFY(child<QPushButton>(&bare, "btnNewResident")->isHidden());
    }
    // the main window's way of adding a person from the picker
    const Session session;
    // The callback receives the picker's cursor and a parent widget, and opens the editor in Add
    // mode flagged as coming from the picker.
    ResidentPicker picker([&session](ResidentCursor *cursor, QWidget *parent) {
        ResidentEditor editor(cursor, session, {}, parent);
        editor.SetFromPicker(true);
        editor.ShowEditor(ResidentEditor::Add);
    });
    picker.setCategory(0);
    bool editorClosed = false;
    QString standsOn;
    whenShown<ResidentPicker>([&](ResidentPicker *d) {
        // This is registered inside the picker's callback, so it fires when btnNewResident opens
        // the editor nested inside the picker's modal loop.
        whenShown<ResidentEditor>([&](ResidentEditor *editor) {
            child<QLineEdit>(editor, "edtcode")->setText(QStringLiteral("00000099"));
            child<QLineEdit>(editor, "edtName")->setText(QStringLiteral("新来的"));
            // Button1 is expected to close the editor. If the editor is still open, it is rejected
            // so the picker's loop can go on, and editorClosed stays false.
            child<QPushButton>(editor, "Button1")->click();
            editorClosed = !editor->isVisible();
            if (!editorClosed)
                editor->reject();
        });
        child<QPushButton>(d, "btnNewResident")->click();
        // the list is read again and stands on him
        standsOn = d->grid()->currentValue(QStringLiteral("F_name")).toString();
        child<QPushButton>(d, "btnOK")->click();
    });
    // The picker is started from id 0 instead of any existing person.
    const qint64 picked = picker.PickResident(0);
    QVERIFY(editorClosed);
    QCOMPARE(standsOn, QStringLiteral("新来的"));
    QVERIFY(picked > 0);
    // The id returned must be the row that was just added, found by its name.
    QCOMPARE(picked, idOf(QStringLiteral("新来的")));
}

void TestPickers::queryFields_data()
{
    QTest::addColumn<QString>("column");
    // Each non-empty column becomes one entry of Query::values; the dialog's column names are used
    // as the keys.
    QTest::addColumn<QString>("value");
    QTest::addColumn<Cancelled>("cancelled");
    QTest::addColumn<QStringList>("names");
    const QStringList everyone { "张三", "李四", "王张伟", "赵六", "钱七" };
    QTest::newRow("nothing, all") << ""
                                  << "" << Cancelled::All << everyone;
    QTest::newRow("nothing, not cancelled")
        << ""
        << "" << Cancelled::NotCancelled << QStringList { "张三", "李四", "赵六", "钱七" };
    QTest::newRow("nothing, cancelled only") << ""
                                             << "" << Cancelled::OnlyCancelled << QStringList { "王张伟" };
    // Here the name is matched at the start, so "张" finds 张三 but not 王张伟, unlike the picker's name
    // filter.
    QTest::newRow("name begins with") << "F_name"
                                      << "张" << Cancelled::All << QStringList { "张三" };
    // The code is matched anywhere here: "12" finds four codes, and only 00000014 has no "12".
    QTest::newRow("number contains") << "F_code"
                                     << "12" << Cancelled::All << QStringList { "张三", "李四", "王张伟", "赵六" };
    QTest::newRow("number contains, not cancelled")
        << "F_code"
        << "12" << Cancelled::NotCancelled << QStringList { "张三", "李四", "赵六" };
    // "农业" is matched as a prefix, so it finds 李四's "农业家庭户口" but not the "非农业…" types.
    QTest::newRow("type begins with") << "F_HKtype"
                                      << "农业" << Cancelled::All << QStringList { "李四" };
    QTest::newRow("sex") << "F_sex"
                         << "女" << Cancelled::All << QStringList { "李四", "赵六", "钱七" };
    QTest::newRow("nationality") << "F_minZu"
                                 << "回" << Cancelled::All << QStringList { "李四" };
    // 张三, 王张伟 and 钱七 are all 汉族, and only the cancelled 王张伟 remains.
    QTest::newRow("nationality, cancelled only") << "F_minZu"
                                                 << "汉族" << Cancelled::OnlyCancelled << QStringList { "王张伟" };
    QTest::newRow("origin: %") << "F_JGaddress"
                               << "%" << Cancelled::All << QStringList { "王张伟" };
    QTest::newRow("origin: _") << "F_JGaddress"
                               << "_" << Cancelled::All << QStringList { "赵六" };
    QTest::newRow("address: quote") << "F_ZZaddress"
                                    << "'" << Cancelled::All << QStringList { "王张伟" };
    QTest::newRow("address: backslash") << "F_ZZaddress"
                                        << "\\" << Cancelled::All << QStringList { "赵六" };
    // "8888" is found within 钱七's phone 88886666.
    QTest::newRow("family phone") << "F_JTphone"
                                  << "8888" << Cancelled::NotCancelled << QStringList { "钱七" };
    // A value that is blank after trimming adds no condition and binds no parameter.
    QTest::newRow("blank value adds nothing") << "F_name"
                                              << "  " << Cancelled::All << everyone;
}

void TestPickers::queryFields()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(Cancelled, cancelled);
    QFETCH(QStringList, names);
    Query q;
    if (!column.isEmpty())
        q.values.insert(column, value);
    q.cancelled = cancelled;
    const ResidentStore::Statement s = ResidentPickStore::queryStatement(q);
    // Each value that is not blank must add exactly one bound parameter.
    QCOMPARE(s.params.size(), value.trimmed().isEmpty() ? 0 : 1);
    QCOMPARE(sorted(namesOf(s)), sorted(names));
}

void TestPickers::emptyQueryIsTheBareStatement()
{
    const ResidentStore::Statement s = ResidentPickStore::queryStatement(Query {});
    // An empty Query must give exactly the base statement, with no conditions and no parameters.
    QCOMPARE(s.sql, ResidentPickStore::baseStatement());
    QVERIFY(s.sql.endsWith(QStringLiteral("from ZuZav where (1=1) ")));
    QVERIFY(s.params.isEmpty());
    // every box of the dialog names a column of the register
    for (const ResidentPickStore::QueryField &f : ResidentPickStore::queryFields()) {
        Query one;
        one.values.insert(f.column, QStringLiteral("x"));
        QVERIFY2(namesOf(ResidentPickStore::queryStatement(one)) != QStringList { "<failed>" }, qPrintable(f.column));
    }
}

void TestPickers::dateRangesAndAge_data()
{
    QTest::addColumn<QVariantList>("registered"); // on, from, to (invalid date: box unticked)
    QTest::addColumn<QVariantList>("born");
    QTest::addColumn<QVariantList>("age"); // from, to; empty: no band
    QTest::addColumn<QStringList>("names");
    // An unticked range with no dates, used wherever a test row leaves that range out.
    const QVariantList off { false, QDate(), QDate() };
    // Both 2024-03-05 10:20:30 and 2024-03-31 fall within the range, so the last day counts in
    // full; 2024-01-10 does not.
    QTest::newRow("registered in March, the last day whole") << QVariantList { true, QDate(2024, 3, 1),
        QDate(2024, 3, 31) } << off << QVariantList {} << QStringList { "李四", "王张伟" };
    // 钱七, registered on 2024-02-29 itself, is included by the lower bound.
    QTest::newRow("registered from a day on") << QVariantList { true, QDate(2024, 2, 29), QDate() } << off
                                              << QVariantList {} << QStringList { "李四", "王张伟", "钱七" };
    // 李四's 2024-03-05 10:20:30 still counts as on or before 2024-03-05; 王张伟's 2024-03-31 does not.
    QTest::newRow("registered up to the day of a date-time") << QVariantList { true, QDate(),
        QDate(2024, 3, 5) } << off << QVariantList {} << QStringList { "张三", "李四", "赵六", "钱七" };
    QTest::newRow("registered up to a day")
        << QVariantList { true, QDate(), QDate(2023, 12, 31) } << off << QVariantList {} << QStringList { "赵六" };
    // 赵六, born 1980-12-31, and 钱七, born 2000-01-01, sit exactly on the bounds and are both kept.
    QTest::newRow("born between, both bounds kept")
        << off << QVariantList { true, QDate(1980, 12, 31), QDate(2000, 1, 1) } << QVariantList {}
        << QStringList { "李四", "赵六", "钱七" };
    // 2024 registration removes 赵六 (2023-12-31), and births from 1985 to 2015 remove 张三 (1950),
    // leaving 李四, 王张伟 and 钱七.
    QTest::newRow("both ranges, each with its own bounds")
        << QVariantList { true, QDate(2024, 1, 1), QDate(2024, 12, 31) }
        << QVariantList { true, QDate(1985, 1, 1), QDate(2015, 12, 31) } << QVariantList {}
        << QStringList { "李四", "王张伟", "钱七" };
    // If either range were applied, its 2030 dates would match nobody, so receiving everyone shows
    // that both are ignored.
    QTest::newRow("unticked ranges add nothing")
        << QVariantList { false, QDate(2030, 1, 1), QDate(2030, 1, 2) }
        << QVariantList { false, QDate(2030, 1, 1), QDate(2030, 1, 2) } << QVariantList {}
        << QStringList { "张三", "李四", "王张伟", "赵六", "钱七" };
    // on 2026-06-01: 张三 76, 赵六 45, 李四 36, 钱七 26, 王张伟 15
    QTest::newRow("age band in completed years")
        << off << off << QVariantList { 26, 36 } << QStringList { "李四", "钱七" };
    // 赵六, born 1980-12-31, is 45 on 2026-06-01 and turns 46 only in December, so a band of 45 to
    // 45 finds him.
    QTest::newRow("age band of one year") << off << off << QVariantList { 45, 45 } << QStringList { "赵六" };
    // Registration from 2024-03-01 gives 李四 and 王张伟; the band 10–40 keeps 王张伟 (15) and 李四 (36).
    QTest::newRow("age band and registration") << QVariantList { true, QDate(2024, 3, 1), QDate() } << off
                                               << QVariantList { 10, 40 } << QStringList { "李四", "王张伟" };
}

void TestPickers::dateRangesAndAge()
{
    QFETCH(QVariantList, registered);
    QFETCH(QVariantList, born);
    QFETCH(QVariantList, age);
    QFETCH(QStringList, names);
    // Turns a test row into a DateRange; invalid dates leave from and to unset rather than setting
    // them to an invalid date.
    auto range = [](const QVariantList &v) {
        ResidentPickStore::DateRange r;
        r.on = v.at(0).toBool();
        if (v.at(1).toDate().isValid())
            r.from = v.at(1).toDate();
        if (v.at(2).toDate().isValid())
            r.to = v.at(2).toDate();
        return r;
    };
    Query q;
    q.registered = range(registered);
    q.born = range(born);
    if (!age.isEmpty())
        q.age = ResidentStore::AgeRange { age.at(0).toInt(), age.at(1).toInt() };
    // The fixed reference date keeps the ages in the comments above true whatever day the test
    // runs.
    QCOMPARE(sorted(namesOf(ResidentPickStore::queryStatement(q, QDate(2026, 6, 1)))), sorted(names));
}

void TestPickers::queryDialogFillsTheList()
{
    ResidentListPanel panel;
    panel.firstShowSetup();
    QCOMPARE(panel.rowCount(), 4);
    // Clicking SpeedButton2 opens the query dialog and toggles the panel between the query's
    // result and its own filters.
    auto *button = child<QToolButton>(&panel, "SpeedButton2");
    const QDate today = QDate::currentDate();
    QVariantMap seen;
    // Values are recorded into seen and compared after the click, because a failing QCOMPARE
    // inside the lambda would only return from the lambda.
    whenShown<ResidentQueryDialog>([&](ResidentQueryDialog *d) {
        seen["title"] = d->windowTitle();
        auto *regFrom = child<DateEditCheck>(d, "dtpRegFrom");
        seen["regFrom"] = regFrom->date();
        seen["birthTo"] = child<DateEditCheck>(d, "dtpBirthTo")->date();
        // These two are read before cbRegDate is ticked: the date box reports itself checked while
        // still disabled.
        seen["ticked"] = regFrom->isChecked();
        seen["shut"] = !regFrom->isEnabled();
        seen["nationalities"] = child<QComboBox>(d, "cbminZu")->count();
        seen["maritalTyped"] = child<QComboBox>(d, "cbHYmem")->isEditable();
        seen["sexes"] = child<QComboBox>(d, "cbsex")->count();

        child<QCheckBox>(d, "cbRegDate")->setChecked(true);
        // Ticking cbRegDate must enable the registration date boxes.
        seen["open"] = regFrom->isEnabled();
        regFrom->setDate(QDate(2024, 1, 1));
        child<DateEditCheck>(d, "dtpRegTo")->setDate(QDate(2024, 12, 31));
        child<QCheckBox>(d, "cbBirthDate")->setChecked(true);
        child<DateEditCheck>(d, "dtpBirthFrom")->setDate(QDate(1985, 1, 1));
        child<DateEditCheck>(d, "dtpBirthTo")->setDate(QDate(2015, 12, 31));
        // With registration in 2024 and births from 1985 to 2015, rbActive is expected to drop the
        // cancelled 王张伟, leaving 钱七 and 李四.
        child<QRadioButton>(d, "rbActive")->setChecked(true);
        child<QPushButton>(d, "btnQuery")->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(seen["title"].toString(), QStringLiteral("户口查询对话框"));
    // both ranges start from the first of this month to today, unticked, their dates shut
    QCOMPARE(seen["regFrom"].toDate(), QDate(today.year(), today.month(), 1));
    QCOMPARE(seen["birthTo"].toDate(), today);
    QVERIFY(seen["ticked"].toBool());
    QVERIFY(seen["shut"].toBool());
    QVERIFY(seen["open"].toBool());
    // the lists are filled from the codes; 婚姻状况 takes only its items
    QVERIFY(seen["nationalities"].toInt() > 1);
    QVERIFY(!seen["maritalTyped"].toBool());
    QCOMPARE(seen["sexes"].toInt(), 3);

    QVERIFY(button->isChecked());
    // While a query is in force, the button stays checked and its style sheet contains red.
    QVERIFY(button->styleSheet().contains(QStringLiteral("red")));
    QCOMPARE(namesOf(panel.listModel()), (QStringList { "钱七", "李四" }));
    // The count label must show the number of rows the query returned.
    QCOMPARE(child<QLabel>(&panel, "lblCLTnum")->text(), QStringLiteral("户口总数： 2 个"));
    QCOMPARE(panel.currentValue(QStringLiteral("F_name")).toString(), QStringLiteral("钱七"));

    QTest::mouseClick(button, Qt::LeftButton); // released: the list's own filters
    QVERIFY(!button->isChecked());
    QCOMPARE(panel.rowCount(), 4);

    // the nationality list adds its condition
    whenShown<ResidentQueryDialog>([&](ResidentQueryDialog *d) {
        // The nationality is typed into the combo's edit text, not picked by index.
        child<QComboBox>(d, "cbminZu")->setEditText(QStringLiteral("回族"));
        child<QPushButton>(d, "btnQuery")->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(namesOf(panel.listModel()), QStringList { "李四" });
    // None of these steps may show a message.
    QVERIFY(m_messages->texts().isEmpty());
}

void TestPickers::queryDialogRefusesReversedAgeBand()
{
    ResidentQueryDialog d;
    d.show();
    child<QCheckBox>(&d, "cbAge")->setChecked(true);
    child<QSpinBox>(&d, "seAgeMin")->setValue(50);
    child<QSpinBox>(&d, "seAgeMax")->setValue(20);
    child<QPushButton>(&d, "btnQuery")->click();
    // The band 50 to 20 is refused with a warning, and the dialog stays open.
    QCOMPARE(m_messages->texts(), QStringList { "自定义范围有误，请得新指定！" });
    QCOMPARE(m_messages->messages.first().kind, int(MessWarning));
    QVERIFY(d.isVisible());
    // Raising the maximum to 50 makes an equal band, which must be accepted without a second
    // message.
    child<QSpinBox>(&d, "seAgeMax")->setValue(50); // equal ages are a band
    child<QPushButton>(&d, "btnQuery")->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(d.query().age->from, 50);
    QCOMPARE(d.query().age->to, 50);
}

void TestPickers::queryDialogKeys()
{
    ResidentQueryDialog d;
    d.show();
    // The dialog is made the active window so that key events reach the focused box.
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto *building = child<QLineEdit>(&d, "edtLDcode");
    building->setFocus();
    QTest::keyClicks(building, QStringLiteral("1"));
    // Return must move the focus on to edtHScode without accepting the dialog.
    QTest::keyClick(building, Qt::Key_Return); // Enter moves on
    QVERIFY(d.isVisible());
    QCOMPARE(d.focusWidget(), child<QLineEdit>(&d, "edtHScode"));
    QTest::keyClick(d.focusWidget(), Qt::Key_S, Qt::ControlModifier); // Ctrl+S queries
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const ResidentStore::Statement s = d.statement();
    // The typed "1" is bound as the prefix pattern "1%", and no person in the register matches it.
    QCOMPARE(s.params, QVariantList { QStringLiteral("%1%") });
    QCOMPARE(namesOf(s).size(), 0);

    ResidentQueryDialog closed;
    closed.show();
    QApplication::setActiveWindow(&closed);
    // Esc must reject and hide the dialog.
    QTest::keyClick(&closed, Qt::Key_Escape); // Esc closes without a result
    QCOMPARE(closed.result(), int(QDialog::Rejected));
    QVERIFY(!closed.isVisible());
}

void TestPickers::statusListsRefillOnFocus()
{
    ResidentQueryDialog d;
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto *status = child<QComboBox>(&d, "cbHJstatus");
    auto *marital = child<QComboBox>(&d, "cbHYmem");
    // These codes are added after the dialog has filled its lists, so they can appear only if a
    // list is read again.
    exec(QStringLiteral("insert into t_code(F_type,F_name) values('hjstatus','新状况')"));
    exec(QStringLiteral("insert into t_code(F_type,F_name) values('hymem','新婚姻')"));
    status->setEditText(QStringLiteral("已打"));
    QCOMPARE(status->findText(QStringLiteral("新状况")), -1);
    // Giving the status list focus refills it; moving the focus on to the marital list then does
    // not refill that one.
    status->setFocus();
    marital->setFocus();
    // The new status must appear, and not at index 0.
    QVERIFY(status->findText(QStringLiteral("新状况")) > 0);
    QCOMPARE(status->currentText(), QStringLiteral("已打")); // what was typed stays
    QCOMPARE(marital->findText(QStringLiteral("新婚姻")), -1); // filled once
}

void TestPickers::queryDialogNumberBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    // kept is what must remain in the box after typing; message is the single expected message, or
    // empty when none.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("message");
    QTest::newRow("identity: digits and X") << "edtSFZcode"
                                            << "12X"
                                            << "12X"
                                            << "";
    // A letter is refused in the identity box, leaving "1".
    QTest::newRow("identity: a letter") << "edtSFZcode"
                                        << "1a"
                                        << "1"
                                        << "身份证号只能是数字，请重新输入！";
    QTest::newRow("family number: digits") << "edtJTcode"
                                           << "007"
                                           << "007"
                                           << "";
    // X is allowed in the identity box but refused in the family number box.
    QTest::newRow("family number: X") << "edtJTcode"
                                      << "7X"
                                      << "7"
                                      << "家庭编号只能是数字，请重新输入！";
}

void TestPickers::queryDialogNumberBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, message);
    ResidentQueryDialog d;
    d.show();
    auto *edit = child<QLineEdit>(&d, qPrintable(box));
    edit->setFocus();
    // Characters are typed one at a time: a refused character is dropped from the box and its
    // message is shown.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), kept);
    QCOMPARE(m_messages->texts(), message.isEmpty() ? QStringList {} : QStringList { message });
}

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
