/*
 * Qt Test suite for the change-record editor dialog and for ChangeRecordStore, run against a fresh
 * TestHome for each test. ChangeFixture inserts person 7 and binds a DataGrid to that person's
 * t_BGrec rows. Each dialog test builds a ChangeRecordEditor over that grid and queues a
 * zero-delay timer that drives the widgets by object name once the modal ShowEditor loop is
 * running. It then checks the returned dialog code and the rows written. init also gives each test
 * a Session whose operator name the editor offers as handler.
 */
#include "TestSupport.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "residents/ChangeRecordEditor.h"
#include "residents/ChangeRecordStore.h"
#include "residents/PersonSummary.h"
#include "residents/ResidentTestSupport.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

// A person and the change-record grid of the main window, as the editor sees them.
class ChangeFixture
{
public:
    // Builds one person, a grid listing only that person's change records, and a lookup that reads
    // any field of that person; each test constructs its own fixture.
    ChangeFixture()
    {
        // The doubled quote in the memo literal is the SQL escape for a single quote, so F_memo1
        // stores one apostrophe.
        DataModule::ExecSql(
            QStringLiteral("insert into ZuZav(F_mainID,F_Code,F_Name,F_HKtype,F_LDcode,F_HScode,F_CSdate,F_memo1) "
                           "values(7,'00000007','王小红','城镇','3栋','201','1990-05-06','备注''一')"));
        model.setQuery(QStringLiteral("select * from t_BGrec where F_mainID = ?"), QVariantList { 7 });
        grid.setRowModel(&model);
        GridColumn date;
        date.fieldName = QStringLiteral("F_date");
        date.caption = QStringLiteral("变更日期");
        GridColumn type;
        type.fieldName = QStringLiteral("F_BGtype");
        type.caption = QStringLiteral("变更类型");
        grid.setColumns({ date, type });
        // The field name is spliced into the SQL text rather than bound, so callers pass column
        // names only.
        person = [](const QString &field) {
            return DataModule::QueryText(QStringLiteral("select %1 from ZuZav where F_mainID = 7").arg(field)).value();
        };
    }
    // Saves a record carrying only person, date and type, and returns what save returns; the tests
    // use that value as the new row's F_ID.
    qint64 add(const QString &date, const QString &type)
    {
        ChangeRecord r;
        r.mainId = 7;
        r.date = date;
        r.type = type;
        return ChangeRecordStore::save(r);
    }
    SqlRowModel model;
    DataGrid grid;
    PersonValue person;
};

class TestChangeRecords : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_session = Session();
        m_session.operatorName = QStringLiteral("李干事");
    }
    void cleanup() { m_home.reset(); }

    void summary_data();
    void summary();
    void addWithContinuousEntry();
    void emptyRecordSaves();
    void editKeepsEntryTimeAndPerson();
    void navigatorWalksTheList();
    void failedSaveKeepsForm();
    void overlongTypeRefused();
    void textRoundTrips();
    void changedElsewhereWhileOpen_data();
    void changedElsewhereWhileOpen();
    void codePickerComesFromTheCreator();

private:
    // Finds a child by object name; findChild returns null when no such child exists, and the
    // tests dereference the result directly.
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }
    std::unique_ptr<TestHome> m_home;
    Session m_session;
};

// Each row pairs a birth value with whether the summary is expected to show a birth-date line:
// 1900-08-14 counts as no date, 1901-08-14 is still shown, and an empty value is hidden.
void TestChangeRecords::summary_data()
{
    QTest::addColumn<QString>("birth");
    QTest::addColumn<bool>("hasBirthLine");
    QTest::newRow("birth date") << "1990-05-06" << true;
    QTest::newRow("null date") << "1900-08-14" << false;
    QTest::newRow("boundary shown") << "1901-08-14" << true;
    QTest::newRow("none") << "" << false;
}

void TestChangeRecords::summary()
{
    QFETCH(QString, birth);
    QFETCH(bool, hasBirthLine);
    // The lookup answers only the birth date and the name; every other field comes back as an
    // empty string, so the remaining lines carry labels with no values.
    const QString text = PersonSummaryText([&](const QString &f) -> QVariant {
        if (f == QLatin1String("F_csDate"))
            return birth;
        if (f == QLatin1String("F_name"))
            return QStringLiteral("王小红");
        return QString();
    });
    // Expected layout: a blank first line, the name on the third line, 15 lines when the birth
    // line is present and 14 without it, and a remark label closing the text.
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QString());
    QCOMPARE(lines.at(2), QStringLiteral("  户口名称:王小红"));
    QCOMPARE(lines.size(), hasBirthLine ? 15 : 14);
    QCOMPARE(text.contains(QStringLiteral("  出生日期:") + birth), hasBirthLine);
    QCOMPARE(lines.last(), QStringLiteral("  备    注:"));
}

void TestChangeRecords::addWithContinuousEntry()
{
    ChangeFixture fx;
    ChangeRecordEditor dlg(&fx.grid, fx.person, m_session);
    // The zero-delay timer fires only after ShowEditor has entered its modal loop, so the lambda
    // sees the dialog already shown.
    QTimer::singleShot(0, [&] {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("户口项目变更 - 新增"));
        QVERIFY(child<QPlainTextEdit>(dlg, "Memo1")->toPlainText().contains(QStringLiteral("王小红")));
        QCOMPARE(child<QComboBox>(dlg, "cbbEmpName")->currentText(), QStringLiteral("李干事"));
        QVERIFY(!child<QToolBar>(dlg, "navBar")->isVisible());
        QVERIFY(child<QCheckBox>(dlg, "cbContinue")->isChecked());
        child<QDateEdit>(dlg, "dtpDate")->setDate(QDate(2024, 3, 1));
        // The spaces around the type are expected to be trimmed before saving; the read-back below
        // expects the type without them.
        child<QComboBox>(dlg, "cbbBGtype")->setEditText(QStringLiteral(" 迁入 "));
        child<QPlainTextEdit>(dlg, "Memo2")->setPlainText(QStringLiteral("原：无"));
        child<QPlainTextEdit>(dlg, "Memo3")->setPlainText(QStringLiteral("现：3栋201"));
        // Ctrl+S saves while continuous entry is ticked, so the form should clear and stay open
        // for the next record.
        QTest::keyClick(&dlg, Qt::Key_S, Qt::ControlModifier);
        // continuous entry: the form is empty again and still open
        QVERIFY(dlg.isVisible());
        QCOMPARE(child<QPlainTextEdit>(dlg, "Memo2")->toPlainText(), QString());
        child<QComboBox>(dlg, "cbbBGtype")->setEditText(QStringLiteral("变更住址"));
        // With continuous entry off, OK saves the second record and closes the dialog with
        // Accepted.
        child<QCheckBox>(dlg, "cbContinue")->setChecked(false);
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
    });
    // Argument 0 opens the add form, as the title check shows; the edit tests pass 1.
    QCOMPARE(dlg.ShowEditor(0), int(QDialog::Accepted));
    QSqlQuery q;
    QVERIFY(Database::exec(q,
        QStringLiteral(
            "select F_mainID,F_Date,F_BGtype,F_Memo1,F_Memo2,F_EmpName,F_editDate from t_BGrec order by F_ID")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 7);
    QCOMPARE(q.value(1).toString(), QStringLiteral("2024-03-01"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("迁入"));
    // Read-back shows that widget Memo2 fills column F_Memo1 and Memo3 fills F_Memo2; Memo1 holds
    // the person summary.
    QCOMPARE(q.value(3).toString(), QStringLiteral("原：无"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("现：3栋201"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("李干事"));
    // The entry time is stamped in yyyy-MM-dd hh:mm:ss form, and only its parse is checked because
    // its value depends on the clock.
    QVERIFY(QDateTime::fromString(q.value(6).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
    QVERIFY(q.next());
    QCOMPARE(q.value(2).toString(), QStringLiteral("变更住址"));
    // the list was reopened on the last row
    QCOMPARE(fx.model.rowCount(), 2);
    // After two saves the grid should be reopened on row 1, the second and last record.
    QCOMPARE(fx.grid.currentRow(), 1);
    // a handler typed by hand is not added to the code list
    QCOMPARE(DataModule::QueryInteger(
                 QStringLiteral("select count(*) from t_code where F_type='empname' and F_name='李干事'"))
                 .value(),
        0);
}

// With a blank operator and nothing typed, OK is still expected to store a row, with an empty
// type.
void TestChangeRecords::emptyRecordSaves()
{
    ChangeFixture fx;
    m_session.operatorName.clear();
    ChangeRecordEditor dlg(&fx.grid, fx.person, m_session);
    QTimer::singleShot(0, [&] {
        child<QCheckBox>(dlg, "cbContinue")->setChecked(false);
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
    });
    QCOMPARE(dlg.ShowEditor(0), int(QDialog::Accepted));
    QCOMPARE(
        DataModule::QueryInteger(QStringLiteral("select count(*) from t_BGrec where F_mainID = 7 and F_BGtype = ''"))
            .value(),
        1);
}

// Editing an existing record must change only what was typed: the entry time, the person and the
// row count all stay as they were.
void TestChangeRecords::editKeepsEntryTimeAndPerson()
{
    ChangeFixture fx;
    const qint64 id = fx.add(QStringLiteral("2020-01-01"), QStringLiteral("出生"));
    // A fixed past entry time makes any re-stamping during the edit visible in the read-back.
    DataModule::ExecSql(
        QStringLiteral("update t_BGrec set F_editDate = '2020-01-02 08:00:00' where F_ID = ?"), QVariantList { id });
    // The grid must be refreshed to see the row inserted through the store before row 0 can be
    // selected.
    fx.grid.refresh();
    fx.grid.setCurrentRow(0);
    ChangeRecordEditor dlg(&fx.grid, fx.person, m_session);
    QTimer::singleShot(0, [&] {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("户口项目变更 - 修改"));
        QVERIFY(!child<QCheckBox>(dlg, "cbContinue")->isVisible());
        QCOMPARE(child<QComboBox>(dlg, "cbbBGtype")->currentText(), QStringLiteral("出生"));
        QCOMPARE(child<QLineEdit>(dlg, "edtEditDate")->text(), QStringLiteral("2020-01-02 08:00:00"));
        child<QComboBox>(dlg, "cbbBGtype")->setEditText(QStringLiteral("出生登记"));
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
    });
    QCOMPARE(dlg.ShowEditor(1), int(QDialog::Accepted));
    QSqlQuery q;
    // count(*) next to bare columns returns one row; with a single record the bare columns come
    // from that record, and a count of 1 shows no second row was inserted.
    QVERIFY(
        Database::exec(q, QStringLiteral("select F_BGtype, F_editDate, F_mainID, count(*) from t_BGrec")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("出生登记"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("2020-01-02 08:00:00"));
    QCOMPARE(q.value(2).toInt(), 7);
    QCOMPARE(q.value(3).toInt(), 1);
}

// Three records saved in date order; the navigator actions should move the form through them, and
// Next on the last record stays there.
void TestChangeRecords::navigatorWalksTheList()
{
    ChangeFixture fx;
    fx.add(QStringLiteral("2020-01-01"), QStringLiteral("一"));
    fx.add(QStringLiteral("2021-01-01"), QStringLiteral("二"));
    fx.add(QStringLiteral("2022-01-01"), QStringLiteral("三"));
    fx.grid.refresh();
    fx.grid.setCurrentRow(0);
    ChangeRecordEditor dlg(&fx.grid, fx.person, m_session);
    QTimer::singleShot(0, [&] {
        auto type = [&] { return child<QComboBox>(dlg, "cbbBGtype")->currentText(); };
        QCOMPARE(type(), QStringLiteral("一"));
        child<QAction>(dlg, "tbNext")->trigger();
        QCOMPARE(type(), QStringLiteral("二"));
        child<QAction>(dlg, "tbLast")->trigger();
        QCOMPARE(type(), QStringLiteral("三"));
        child<QAction>(dlg, "tbNext")->trigger();
        QCOMPARE(type(), QStringLiteral("三"));
        child<QAction>(dlg, "tbPrior")->trigger();
        QCOMPARE(type(), QStringLiteral("二"));
        child<QAction>(dlg, "tbFirst")->trigger();
        QCOMPARE(type(), QStringLiteral("一"));
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    // Escape closes the dialog with Rejected after browsing.
    QCOMPARE(dlg.ShowEditor(1), int(QDialog::Rejected));
}

void TestChangeRecords::failedSaveKeepsForm()
{
    ChangeFixture fx;
    // A trigger that aborts every insert into t_BGrec makes the save fail without touching the
    // editor code.
    DataModule::ExecSql(
        QStringLiteral("create trigger no_insert before insert on t_BGrec begin select raise(abort, 'locked'); end"));
    MessageRecorder rec;
    ChangeRecordEditor dlg(&fx.grid, fx.person, m_session);
    QTimer::singleShot(0, [&] {
        child<QPlainTextEdit>(dlg, "Memo3")->setPlainText(QStringLiteral("保留的内容"));
        child<QCheckBox>(dlg, "cbContinue")->setChecked(false);
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        // After the failed save the dialog must stay open with the typed text intact, so nothing
        // is lost.
        QVERIFY(dlg.isVisible());
        QCOMPARE(child<QPlainTextEdit>(dlg, "Memo3")->toPlainText(), QStringLiteral("保留的内容"));
        // reject ends the modal loop; the dialog code is not checked here, only the message and
        // the empty table.
        dlg.reject();
    });
    dlg.ShowEditor(0);
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("保存失败，请检测数据库连接！") });
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_BGrec")).value(), 0);
}

// The type may hold at most 255 characters: 256 is refused with a message naming the type field
// and a return of 0, while 255 saves and returns a positive id.
void TestChangeRecords::overlongTypeRefused()
{
    ChangeRecord r;
    r.mainId = 7;
    r.type = QString(256, QLatin1Char('x'));
    QString error;
    QCOMPARE(ChangeRecordStore::save(r, &error), 0);
    QVERIFY(error.contains(QStringLiteral("变更类型")));
    r.type = QString(255, QLatin1Char('x'));
    QVERIFY(ChangeRecordStore::save(r, &error) > 0);
}

// Quotes, percent and underscore, a newline and a character outside the Basic Multilingual Plane
// must all survive save and load unchanged.
void TestChangeRecords::textRoundTrips()
{
    ChangeRecord r;
    r.mainId = 7;
    r.type = QStringLiteral("it's 100%_😀");
    r.before = QStringLiteral("line1\nline2 ' \" %");
    const qint64 id = ChangeRecordStore::save(r);
    ChangeRecord back;
    QVERIFY(ChangeRecordStore::load(id, &back));
    QCOMPARE(back.type, r.type);
    QCOMPARE(back.before, r.before);
}

// answer is the reply to the conflict question: MessCancel reloads the other writer's values
// before saving, and MessOk overwrites them.
void TestChangeRecords::changedElsewhereWhileOpen_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("reload, then save") << int(MessCancel);
    QTest::newRow("overwrite") << int(MessOk);
}

void TestChangeRecords::changedElsewhereWhileOpen()
{
    QFETCH(int, answer);
    ChangeFixture fx;
    const qint64 id = fx.add(QStringLiteral("2020-01-01"), QStringLiteral("迁入"));
    fx.grid.refresh();
    fx.grid.setCurrentRow(0);
    MessageRecorder rec;
    rec.answers << answer;
    ChangeRecordEditor dlg(&fx.grid, fx.person, m_session);
    QTimer::singleShot(0, [&] {
        // another workstation corrects the remark while this one types the new content
        QVERIFY(writeFromElsewhere(
            QStringLiteral("update t_BGrec set F_Memo3 = ? where F_ID = ?"), { QStringLiteral("别处补的备注"), id }));
        // Following the widget-to-column offset, this types F_Memo2, while the other writer
        // changed F_Memo3, which the form shows in Memo4.
        child<QPlainTextEdit>(dlg, "Memo3")->setPlainText(QStringLiteral("新内容"));
        QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        // After a reload the form shows the other writer's remark in Memo4 but keeps the text
        // typed in Memo3; a second OK then saves without another question.
        if (answer == MessCancel) {
            QVERIFY(dlg.isVisible());
            QCOMPARE(child<QPlainTextEdit>(dlg, "Memo4")->toPlainText(), QStringLiteral("别处补的备注"));
            QCOMPARE(child<QPlainTextEdit>(dlg, "Memo3")->toPlainText(), QStringLiteral("新内容"));
            QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        }
    });
    QCOMPARE(dlg.ShowEditor(1), int(QDialog::Accepted));
    // Exactly one question is asked in either case, and it lists each changed field as old → new,
    // with （空） for an empty value.
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages.first().kind, int(MessQuestion));
    QVERIFY2(rec.messages.first().text.contains(QStringLiteral("备注：（空） → 别处补的备注")),
        qPrintable(rec.messages.first().text));
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("select F_Memo2, F_Memo3 from t_BGrec")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("新内容"));
    // Overwriting writes the form's still-empty remark over the other writer's change, while
    // reloading keeps that change.
    QCOMPARE(q.value(1).toString(), answer == MessOk ? QString() : QStringLiteral("别处补的备注"));
}

// The "…" buttons open whatever code picker the creator gave, and are hidden without one.
void TestChangeRecords::codePickerComesFromTheCreator()
{
    ChangeFixture fx;
    {
        // Without a picker argument both "…" buttons are expected to be hidden.
        ChangeRecordEditor dlg(&fx.grid, fx.person, m_session);
        QTimer::singleShot(0, [&] {
            QVERIFY(!child<QToolButton>(dlg, "btnAddType")->isVisible());
            QVERIFY(!child<QToolButton>(dlg, "btnAddEmp")->isVisible());
            dlg.reject();
        });
        dlg.ShowEditor(0);
    }
    QStringList asked;
    // The picker receives the code type, the caption, the combo to fill and the dialog as parent;
    // here it only records the call and sets the combo's text.
    ChangeRecordEditor dlg(&fx.grid, fx.person, m_session,
        [&](const QString &type, const QString &caption, QComboBox *combo, QWidget *parent) {
            asked << type + QLatin1Char('/') + caption;
            QCOMPARE(parent, static_cast<QWidget *>(&dlg));
            combo->setEditText(QStringLiteral("选中的"));
        });
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(child<QToolButton>(dlg, "btnAddType"), Qt::LeftButton);
        QTest::mouseClick(child<QToolButton>(dlg, "btnAddEmp"), Qt::LeftButton);
        QCOMPARE(child<QComboBox>(dlg, "cbbBGtype")->currentText(), QStringLiteral("选中的"));
        QCOMPARE(child<QComboBox>(dlg, "cbbEmpName")->currentText(), QStringLiteral("选中的"));
        dlg.reject();
    });
    dlg.ShowEditor(0);
    // The type button is expected to ask for bgtype and the handler button for empname, in the
    // order the buttons were clicked.
    QCOMPARE(asked, (QStringList { QStringLiteral("bgtype/变更类型"), QStringLiteral("empname/经手人") }));
}

// QTEST_MAIN builds the application object and runs every private slot as a test, with init and
// cleanup around each.
QTEST_MAIN(TestChangeRecords)
#include "tst_changerecords.moc"
