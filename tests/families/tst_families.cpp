/*
 * Exercises family records: FamilyStore's search statements, save rules, copying family fields to
 * member residents and deletion, then the FamilyList, FamilyEditor and FamilyPicker dialogs and
 * their links to ResidentEditor and MainWindow. init gives each test a fresh home, an admin
 * session and the register of insertRegister, so every expected code and count below traces back
 * to those four families and five persons. Dialog tests queue their clicks with QTimer::singleShot
 * or whenShown before the call that opens the dialog and blocks until it closes. Helpers read rows
 * back through the default connection, and writeFromElsewhere writes through a second one as
 * another workstation would.
 */
#include "TestSupport.h"
#include "auth/Session.h"
#include "data/ColumnCatalogue.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "families/FamilyEditor.h"
#include "families/FamilyList.h"
#include "families/FamilyPicker.h"
#include "families/FamilyStore.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "mainwin/MainWindow.h"
#include "residents/ResidentEditor.h"
#include "residents/ResidentTestSupport.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// Lets Filter be a QTest data column in search_data.
Q_DECLARE_METATYPE(FamilyStore::Filter)

namespace {

// Four families and five persons: three in family 00000001, one in 00000002, one without.
void insertRegister()
{
    // Family 3 is the only disabled one (F_flag 1) and its book number holds a quote and a
    // backslash; family 2's holds a percent sign and an underscore; family 4 has no book number.
    // Persons 1 to 3 belong to family 1, person 4 to family 2, and person 5 has an empty family
    // code.
    const char *const families[] = {
        "insert into t_JTinfo(F_code,F_HKcode,F_HZname,F_LDcode,F_HScode,F_HJstatus,F_JTaddress,F_JTphone,F_Znum,"
        "F_Nnum,F_Fnum,F_SRprice,F_JJstatus,F_ZStype,F_memo1,F_flag,F_JSflag,F_DBflag,F_YFflag) values"
        "('00000001','B-1','张三','1栋','101','人户一致','幸福路1号','5551',3,2,1,1234.5,'困难','自有','甲',0,1,0,0),"
        "('00000002','50%_x','李四','2栋','202','人户一致','和平路2号','5552',1,1,0,800,'一般','租住','乙',0,0,1,0),"
        "('00000003','O''Neil\\','王五','3栋','303','空挂户','光明路3号','5553',0,0,0,0,'困难','自有','丙',1,0,1,1),"
        "('00000004',NULL,'赵六','4栋','404','人户一致','长安路4号','5554',0,0,0,0,'一般','租住','丁',0,0,0,0)",
        "insert into ZuZav(F_mainID,F_Code,F_Name,F_LDcode,F_HScode,F_JTcode,F_HZname,F_memo1,F_memo2,F_Znum) values"
        "(1,'00000001','张三','1栋','101','00000001','张三','本人备注1','旧',3),"
        "(2,'00000002','张小三','1栋','101','00000001','张三','本人备注2','旧',3),"
        "(3,'00000003','张小妹','1栋','101','00000001','张三','本人备注3','旧',3),"
        "(4,'00000004','李四','2栋','202','00000002','李四','本人备注4','旧',1),"
        "(5,'00000005','孤老','9栋','909','','孤老','本人备注5','旧',0)",
    };
    // A failed insert records the failure and returns from this helper; init carries on.
    for (const char *sql : families)
        QVERIFY(DataModule::ExecSql(QString::fromUtf8(sql)));
}

// Runs a search statement and lists the last digit of each F_code in result order, so 00000003
// becomes 3; a statement that fails to open gives the single entry failed, which no expected list
// matches.
QStringList codesOf(const FamilyStore::Statement &s)
{
    QSqlQuery q;
    QStringList codes;
    if (!DataModule::OpenSql(s.sql, q, s.params))
        return { QStringLiteral("failed") };
    while (q.next())
        codes << q.value(QStringLiteral("F_code")).toString().right(1);
    return codes;
}

// Every column of one person as a name-to-value map; empty when no person has that F_mainID.
QVariantMap personRow(int mainId)
{
    QSqlQuery q;
    Database::exec(q, QStringLiteral("select * from ZuZav where F_mainID = ?"), QVariantList { mainId });
    QVariantMap m;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            m.insert(q.record().fieldName(i), q.value(i));
    return m;
}

// Finds the family's F_ID by its code and loads it into a Family, read snapshot included.
Family familyByCode(const QString &code)
{
    Family f;
    FamilyStore::load(
        DataModule::QueryInteger(QStringLiteral("select F_ID from t_JTinfo where F_code = ?"), QVariantList { code })
            .value(),
        &f);
    return f;
}

} // namespace

class TestFamilies : public QObject
{
    Q_OBJECT
private slots:
    // Clears the session to a known state with an admin operator, then inserts the register.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_session = Session();
        m_session.operatorName = QStringLiteral("admin");
        insertRegister();
    }
    void cleanup() { m_home.reset(); }

    void search_data();
    void search();
    void saveRules_data();
    void saveRules();
    void numberTakenInsideTheSave();
    void copyToMembers_data();
    void copyToMembers();
    void failedCopyRollsBackTheFamily();
    void familyWithoutNumberCopiesToNobody();
    void unchangedSaveKeepsTheRow();
    void deleteReleasesMembers_data();
    void deleteReleasesMembers();
    void gridFillsTheWindow();
    void changedElsewhereIsAsked();

    void listShowsDisabledInRedAndFilters();
    void editWithCopyFromTheList();
    void addFamiliesInARow();
    void countsAddUp();
    void pickerFillsTheResidentEditor();
    void pickerAddsAFamily();
    void openedFromTheMainWindow();
    void failedSaveKeepsTheForm();

private:
    std::unique_ptr<TestHome> m_home;
    Session m_session;
};

// The default Filter includes disabled families, so F() gives all four. The percent and underscore
// rows match only family 2, showing they are not wildcards; the quote and backslash rows need
// includeDisabled because family 3 is disabled. Subsistence, military and special care use 1 for
// not set and 2 for set: family 1 alone has F_JSflag set, family 3 alone F_YFflag, and families 2
// and 3 F_DBflag.
void TestFamilies::search_data()
{
    using F = FamilyStore::Filter;
    QTest::addColumn<F>("filter");
    QTest::addColumn<QStringList>("codes");
    auto text = [](const char *column, const char *value, bool all = false) {
        F f;
        f.texts << qMakePair(QString::fromLatin1(column), QString::fromUtf8(value));
        f.includeDisabled = all;
        return f;
    };
    F hidden;
    hidden.includeDisabled = false;
    QTest::newRow("disabled hidden") << hidden << QStringList { "1", "2", "4" };
    QTest::newRow("disabled shown") << F() << QStringList { "1", "2", "3", "4" };
    QTest::newRow("percent literal") << text("F_HKcode", "%") << QStringList { "2" };
    QTest::newRow("underscore literal") << text("F_HKcode", "_") << QStringList { "2" };
    QTest::newRow("quote literal") << text("F_HKcode", "'", true) << QStringList { "3" };
    QTest::newRow("backslash literal") << text("F_HKcode", "\\", true) << QStringList { "3" };
    QTest::newRow("contains, trimmed") << text("F_JTaddress", " 路2 ") << QStringList { "2" };
    // Family 4's book number is null, so an empty search text still drops it.
    QTest::newRow("empty text keeps rows with a value") << text("F_HKcode", "", true) << QStringList { "1", "2", "3" };
    QTest::newRow("remark") << text("F_memo1", "丁") << QStringList { "4" };
    F notDb;
    notDb.subsistence = 1;
    QTest::newRow("not subsistence") << notDb << QStringList { "1", "4" };
    F db;
    db.subsistence = 2;
    db.includeDisabled = false;
    QTest::newRow("subsistence, in use") << db << QStringList { "2" };
    F military;
    military.military = 2;
    QTest::newRow("military") << military << QStringList { "1" };
    F care;
    care.specialCare = 1;
    QTest::newRow("not special care") << care << QStringList { "1", "2", "4" };
    F item;
    item.itemType = 1;
    item.itemName = QStringLiteral("困难");
    // Families 1 and 3 are the only ones with this value in F_JJstatus.
    QTest::newRow("economic item") << item << QStringList { "1", "3" };
    F dwelling;
    dwelling.itemType = 2;
    dwelling.itemName = QStringLiteral("租住");
    dwelling.texts << qMakePair(QStringLiteral("F_HZname"), QStringLiteral("赵"));
    // Families 2 and 4 share this F_ZStype value, and only family 4's head name contains the
    // searched text, so both conditions apply together.
    QTest::newRow("item and text together") << dwelling << QStringList { "4" };
}

void TestFamilies::search()
{
    QFETCH(FamilyStore::Filter, filter);
    QFETCH(QStringList, codes);
    QCOMPARE(codesOf(FamilyStore::statement(filter)), codes);
}

void TestFamilies::saveRules_data()
{
    // The message is compared exactly; an empty one goes with Saved.
    QTest::addColumn<qint64>("id"); // 0 adds, else edits that family
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    using O = FamilyStore::Outcome;
    // The book number is trimmed before the check, so it collides with family 1's B-1.
    QTest::newRow("new, book taken") << qint64(0) << "F_HKcode"
                                     << " B-1 " << int(O::DuplicateBook) << "户口簿号重复，请重新输入！";
    QTest::newRow("new, book free") << qint64(0) << "F_HKcode"
                                    << "B-9" << int(O::Saved) << "";
    // A blank book number is not checked against the others.
    QTest::newRow("new, no book repeats") << qint64(0) << "F_HKcode"
                                          << "  " << int(O::Saved) << "";
    // Editing family 1 with its own book number does not count as a duplicate of itself.
    QTest::newRow("edit keeps own book") << qint64(1) << "F_HKcode"
                                         << "B-1" << int(O::Saved) << "";
    QTest::newRow("edit takes another's book") << qint64(1) << "F_HKcode"
                                               << "50%_x" << int(O::DuplicateBook) << "户口簿号重复，请重新输入！";
    // The head name may hold 50 characters; 51 is refused with TooLong before anything is written.
    QTest::newRow("head too long") << qint64(0) << "F_HZname" << QString(51, QLatin1Char('x')) << int(O::TooLong)
                                   << "“户主姓名”太长，最多 50 个字。";
    QTest::newRow("head at the limit") << qint64(0) << "F_HZname" << QString(50, QLatin1Char('x')) << int(O::Saved)
                                       << "";
}

void TestFamilies::saveRules()
{
    QFETCH(qint64, id);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    Family f;
    if (id > 0)
        QVERIFY(FamilyStore::load(id, &f));
    f.values.insert(column, value);
    const int before = DataModule::QueryInteger(QStringLiteral("select count(*) from t_JTinfo")).value();
    const FamilyStore::SaveResult r = FamilyStore::save(f, false);
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.message, message);
    // Only a saved new family adds a row, and it takes the next free code after the four,
    // 00000005.
    const int added = outcome == int(FamilyStore::Outcome::Saved) && id == 0 ? 1 : 0;
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_JTinfo")).value(), before + added);
    if (added)
        QCOMPARE(r.code, QStringLiteral("00000005"));
}

// Another workstation adds a family between the form showing its number and the save.
void TestFamilies::numberTakenInsideTheSave()
{
    // The form shows 00000005; the other connection takes it first, so the save must choose
    // 00000006 itself and leave no code used twice.
    const QString shown = FamilyStore::nextCode().value();
    QCOMPARE(shown, QStringLiteral("00000005"));
    QVERIFY(writeFromElsewhere(
        QStringLiteral("insert into t_JTinfo(F_code,F_HZname) values(?,?)"), { shown, QStringLiteral("别处") }));
    Family f;
    f.code = shown;
    f.values.insert(QStringLiteral("F_HZname"), QStringLiteral("本处"));
    const FamilyStore::SaveResult r = FamilyStore::save(f, false);
    QCOMPARE(int(r.outcome), int(FamilyStore::Outcome::Saved));
    QCOMPARE(r.code, QStringLiteral("00000006"));
    // The largest count of rows per code must be 1.
    QCOMPARE(DataModule::QueryInteger(
                 QStringLiteral("select count(*) from t_JTinfo group by F_code order by count(*) desc limit 1"))
                 .value(),
        1);
}

void TestFamilies::copyToMembers_data()
{
    QTest::addColumn<bool>("copy");
    QTest::newRow("ticked") << true;
    QTest::newRow("not ticked") << false;
}

// The sixteen family columns and the remark copy reach every member, nothing else changes.
void TestFamilies::copyToMembers()
{
    QFETCH(bool, copy);
    QList<QVariantMap> before;
    for (int i = 1; i <= 5; ++i)
        before << personRow(i);
    Family f = familyByCode(QStringLiteral("00000001"));
    const QVariantMap changed { { QStringLiteral("F_HKcode"), QStringLiteral("新簿") },
        { QStringLiteral("F_HZname"), QStringLiteral(" 张大 ") }, { QStringLiteral("F_LDcode"), QStringLiteral("5栋") },
        { QStringLiteral("F_HScode"), QStringLiteral("505") }, { QStringLiteral("F_HJstatus"), QStringLiteral("暂住") },
        { QStringLiteral("F_JTaddress"), QStringLiteral("新路5号") },
        { QStringLiteral("F_JTphone"), QStringLiteral("9999") }, { QStringLiteral("F_Znum"), 4 },
        { QStringLiteral("F_Nnum"), 2 }, { QStringLiteral("F_Fnum"), 2 }, { QStringLiteral("F_SRprice"), 2000.25 },
        { QStringLiteral("F_JJstatus"), QStringLiteral("一般") },
        { QStringLiteral("F_ZStype"), QStringLiteral("租住") },
        { QStringLiteral("F_memo1"), QStringLiteral(" 新备注\n") }, { QStringLiteral("F_JSflag"), false },
        { QStringLiteral("F_DBflag"), true }, { QStringLiteral("F_YFflag"), true } };
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        f.values.insert(it.key(), it.value());
    QCOMPARE(int(FamilyStore::save(f, copy).outcome), int(FamilyStore::Outcome::Saved));

    for (int i = 1; i <= 5; ++i) {
        const QVariantMap now = personRow(i);
        const bool member = copy && i <= 3;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const QString c = it.key();
            // Only members of family 1 with the box ticked may differ, and only in the changed
            // columns and F_memo2; persons 4 and 5, and everyone when unticked, must keep every
            // column.
            const bool copied
                = member && (changed.contains(c) || c == QLatin1String("F_memo2")) && c != QLatin1String("F_memo1");
            if (!copied) {
                QVERIFY2(RowSnapshot::sameValue(it.value(), before.at(i - 1).value(c)),
                    qPrintable(QStringLiteral("person %1 column %2").arg(i).arg(c)));
            }
        }
        if (member) {
            QCOMPARE(now.value(QStringLiteral("F_HZname")).toString(), QStringLiteral("张大"));
            QCOMPARE(now.value(QStringLiteral("F_LDcode")).toString(), QStringLiteral("5栋"));
            QCOMPARE(now.value(QStringLiteral("F_Znum")).toInt(), 4);
            QCOMPARE(now.value(QStringLiteral("F_SRprice")).toDouble(), 2000.25);
            QCOMPARE(now.value(QStringLiteral("F_DBflag")).toInt(), 1);
            QCOMPARE(now.value(QStringLiteral("F_JSflag")).toInt(), 0);
            QCOMPARE(now.value(QStringLiteral("F_memo2")).toString(), QStringLiteral(" 新备注\n"));
            QCOMPARE(now.value(QStringLiteral("F_memo1")), before.at(i - 1).value(QStringLiteral("F_memo1")));
        }
    }
}

void TestFamilies::failedCopyRollsBackTheFamily()
{
    // The trigger aborts any update of ZuZav, so the copy to members fails part way through the
    // save.
    QVERIFY(DataModule::ExecSql(
        QStringLiteral("create trigger no_update before update on ZuZav begin select raise(abort, 'locked'); end")));
    Family f = familyByCode(QStringLiteral("00000001"));
    f.values.insert(QStringLiteral("F_HZname"), QStringLiteral("改了"));
    const FamilyStore::SaveResult r = FamilyStore::save(f, true);
    QCOMPARE(int(r.outcome), int(FamilyStore::Outcome::Failed));
    QCOMPARE(r.message, QStringLiteral("保存失败，请检测数据库连接！"));
    // The family's head name is still the old one, so the family update was undone together with
    // the failed copy.
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_HZname from t_JTinfo where F_code = '00000001'")).value(),
        QStringLiteral("张三"));
}

// Persons without a family have an empty number too; a family without one must not reach them.
void TestFamilies::familyWithoutNumberCopiesToNobody()
{
    // A family with an empty code, just like person 5's empty family code.
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into t_JTinfo(F_code,F_HZname) values('','无编号户')")));
    Family f = familyByCode(QStringLiteral(""));
    QCOMPARE(f.values.value(QStringLiteral("F_HZname")).toString(), QStringLiteral("无编号户"));
    f.values.insert(QStringLiteral("F_JTaddress"), QStringLiteral("不该出现的地址"));
    QCOMPARE(int(FamilyStore::save(f, true).outcome), int(FamilyStore::Outcome::Saved));
    // Person 5 keeps the head name, and no resident gets the new address.
    QCOMPARE(personRow(5).value(QStringLiteral("F_HZname")).toString(), QStringLiteral("孤老"));
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from ZuZav where F_JTaddress = '不该出现的地址'"))
                 .value(),
        0);
}

// Opened in the editor and saved as it is: every column stays as it was.
void TestFamilies::unchangedSaveKeepsTheRow()
{
    // a total that does not add up and an income finer than the box shows
    QVERIFY(DataModule::ExecSql(
        QStringLiteral("update t_JTinfo set F_Znum = 7, F_SRprice = 1.234567, F_HJstatus = '旧状况' where F_ID = 1")));
    FamilyList list(m_session);
    auto *grid = list.findChild<DataGrid *>(QStringLiteral("familyGrid"));
    // The editor opens on the grid's current row, so the list must first be on family 1.
    QVERIFY(grid->locate(QStringLiteral("F_ID"), 1));
    const Family before = familyByCode(QStringLiteral("00000001"));
    FamilyEditor editor(grid, m_session);
    // The click is queued because ShowEditor blocks until the dialog closes.
    QTimer::singleShot(0, [&] { QTest::mouseClick(child<QPushButton>(&editor, "Button1"), Qt::LeftButton); });
    QCOMPARE(editor.ShowEditor(1), int(QDialog::Accepted));
    const Family after = familyByCode(QStringLiteral("00000001"));
    // The snapshot loaded after the save matches the stored row.
    QCOMPARE(after.read.compare(), RowSnapshot::Check::Unchanged);
    for (const QString &c : FamilyStore::columns())
        QVERIFY2(RowSnapshot::sameValue(after.values.value(c), before.values.value(c)), qPrintable(c));
}

// Confirming deletes family 1, leaving 3 families and no resident with its code; cancelling leaves
// 4 families and its 3 members.
void TestFamilies::deleteReleasesMembers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("families");
    QTest::addColumn<int>("members");
    QTest::newRow("confirmed") << int(MessOk) << 3 << 0;
    QTest::newRow("cancelled") << int(MessCancel) << 4 << 3;
}

void TestFamilies::deleteReleasesMembers()
{
    QFETCH(int, answer);
    QFETCH(int, families);
    QFETCH(int, members);
    int reloaded = 0;
    FamilyList list(m_session, [&] { ++reloaded; });
    auto *grid = list.findChild<DataGrid *>(QStringLiteral("familyGrid"));
    QVERIFY(grid->locate(QStringLiteral("F_code"), QStringLiteral("00000001")));
    // Gives the members an address and counts first, so clearing them shows up as changed columns.
    QVERIFY(DataModule::ExecSql(QStringLiteral(
        "update ZuZav set F_JTaddress = '幸福路1号', F_Nnum = 2, F_Fnum = 1 where F_JTcode = '00000001'")));
    QList<QVariantMap> before;
    for (int i = 1; i <= 3; ++i)
        before << personRow(i);
    MessageRecorder rec;
    rec.answers << answer;
    QTest::mouseClick(child<QPushButton>(&list, "tbDel"), Qt::LeftButton);
    QCOMPARE(rec.texts(),
        QStringList { QStringLiteral("真的要删除户主姓名 \"张三\" 的家庭资料吗？\n有 3 个户口属于这个家庭，"
                                     "删除后他们的家庭编号、家庭地址、总人数、男人数、女人数将被清空。") });
    // the question names every field the deletion empties
    for (int i = 1; i <= 3; ++i) {
        const QVariantMap now = personRow(i);
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (!RowSnapshot::sameValue(it.value(), before.at(i - 1).value(it.key())))
                QVERIFY2(
                    rec.texts().first().contains(ColumnCatalogue::residentCaption(it.key())), qPrintable(it.key()));
    }
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_JTinfo")).value(), families);
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from ZuZav where F_JTcode = '00000001'")).value(),
        members);
    // The list hides family 3, so it shows one row fewer than the table holds.
    QCOMPARE(list.rows()->rowCount(), families - 1); // the disabled one stays hidden
    // The reload callback runs once after a confirmed deletion and never when cancelled.
    QCOMPARE(reloaded, answer == MessOk ? 1 : 0);
    // the members keep their own building and room
    QCOMPARE(personRow(2).value(QStringLiteral("F_LDcode")).toString(), QStringLiteral("1栋"));
    // A null address reads as empty text, which equals QString() here.
    QCOMPARE(personRow(2).value(QStringLiteral("F_JTaddress")).toString(),
        answer == MessOk ? QString() : QStringLiteral("幸福路1号"));
    // Family 2's member keeps its family code.
    QCOMPARE(personRow(4).value(QStringLiteral("F_JTcode")).toString(), QStringLiteral("00000002"));
}

// The grid takes the room the window has below its filters.
void TestFamilies::gridFillsTheWindow()
{
    FamilyList list(m_session);
    list.resize(1000, 640);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *grid = list.findChild<DataGrid *>(QStringLiteral("familyGrid"));
    // At 1000 by 640 the grid must take more than 60 percent of the window's height and of its
    // width.
    QVERIFY2(grid->height() > list.height() * 6 / 10, qPrintable(QString::number(grid->height())));
    QVERIFY2(grid->width() > list.width() * 6 / 10, qPrintable(QString::number(grid->width())));
}

void TestFamilies::changedElsewhereIsAsked()
{
    FamilyList list(m_session);
    auto *grid = list.findChild<DataGrid *>(QStringLiteral("familyGrid"));
    QVERIFY(grid->locate(QStringLiteral("F_code"), QStringLiteral("00000002")));
    MessageRecorder rec;
    rec.answers << MessCancel;
    FamilyEditor editor(grid, m_session);
    // Runs inside the editor's event loop, after the row was read: the phone changes elsewhere,
    // the user edits the head name, and the first save meets the conflict.
    QTimer::singleShot(0, [&] {
        QVERIFY(
            writeFromElsewhere(QStringLiteral("update t_JTinfo set F_JTphone = '别处电话' where F_code = '00000002'")));
        child<QLineEdit>(&editor, "edtHZname")->setText(QStringLiteral("李四改"));
        QTest::mouseClick(child<QPushButton>(&editor, "Button1"), Qt::LeftButton);
        // reloaded: the stored phone and the user's own change together
        QVERIFY(editor.isVisible());
        QCOMPARE(child<QLineEdit>(&editor, "edtJTphone")->text(), QStringLiteral("别处电话"));
        QCOMPARE(child<QLineEdit>(&editor, "edtHZname")->text(), QStringLiteral("李四改"));
        QTest::mouseClick(child<QPushButton>(&editor, "Button1"), Qt::LeftButton);
    });
    QCOMPARE(editor.ShowEditor(1), int(QDialog::Accepted));
    // Exactly one question was asked, and it names the changed phone by its caption.
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("联系电话")));
    const Family f = familyByCode(QStringLiteral("00000002"));
    QCOMPARE(f.values.value(QStringLiteral("F_JTphone")).toString(), QStringLiteral("别处电话"));
    QCOMPARE(f.values.value(QStringLiteral("F_HZname")).toString(), QStringLiteral("李四改"));
}

void TestFamilies::listShowsDisabledInRedAndFilters()
{
    FamilyList list(m_session);
    auto *grid = list.findChild<DataGrid *>(QStringLiteral("familyGrid"));
    // Family 3 is hidden at first, and the count label follows the rows shown.
    QCOMPARE(list.rows()->rowCount(), 3);
    QCOMPARE(child<QLabel>(&list, "countLabel")->text(), QStringLiteral("记录数：3"));
    QTest::mouseClick(child<QCheckBox>(&list, "cbShowDisabled"), Qt::LeftButton);
    QCOMPARE(list.rows()->rowCount(), 4);
    QVERIFY(grid->locate(QStringLiteral("F_code"), QStringLiteral("00000003")));
    const int red = grid->currentRow();
    // The disabled family's cells are drawn red; the first row carries no foreground colour at
    // all.
    QCOMPARE(grid->model()->index(red, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!grid->model()->index(0, 0).data(Qt::ForegroundRole).isValid());

    // a radio group waits for the search button
    child<QRadioButton>(&list, "notSubsistenceRadio")->setChecked(true);
    QCOMPARE(list.rows()->rowCount(), 4);
    QTest::mouseClick(child<QPushButton>(&list, "SpeedButton2"), Qt::LeftButton);
    // After the search button, families 1 and 4 remain, the two without the subsistence flag.
    QCOMPARE(list.rows()->rowCount(), 2);

    // the item list: a name narrows, 全部 widens again
    child<QRadioButton>(&list, "anySubsistenceRadio")->setChecked(true);
    auto *items = child<QTreeWidget>(&list, "ListView1");
    // Family 3 is the only family with this value in F_HJstatus; picking the first item of the
    // tree shows all four again.
    const QList<QTreeWidgetItem *> found = items->findItems(QStringLiteral("空挂户"), Qt::MatchExactly, 1);
    QCOMPARE(found.size(), 1);
    items->setCurrentItem(found.first());
    QCOMPARE(list.rows()->rowCount(), 1);
    items->setCurrentItem(items->topLevelItem(0));
    QCOMPARE(list.rows()->rowCount(), 4);

    // a quote typed into the value box matches literally
    child<QComboBox>(&list, "cbbFieldType")->setCurrentIndex(0);
    auto *value = child<QLineEdit>(&list, "edtValue");
    value->setText(QStringLiteral("'"));
    QTest::keyClick(value, Qt::Key_Return);
    // Only family 3's book number holds a quote, so the quote is searched for as text.
    QCOMPARE(list.rows()->rowCount(), 1);
}

// The main road: change a family on the list with the update box ticked.
void TestFamilies::editWithCopyFromTheList()
{
    int reloaded = 0;
    FamilyList list(m_session, [&] { ++reloaded; });
    auto *grid = list.findChild<DataGrid *>(QStringLiteral("familyGrid"));
    QVERIFY(grid->locate(QStringLiteral("F_code"), QStringLiteral("00000001")));
    // In edit mode the title and code label show the family, the add-another box is hidden and the
    // copy box is shown.
    whenShown<FamilyEditor>([&](FamilyEditor *e) {
        QCOMPARE(e->windowTitle(), QStringLiteral("家庭信息档案 - 修改"));
        QCOMPARE(child<QLabel>(e, "lbCode")->text(), QStringLiteral("00000001"));
        QVERIFY(!child<QCheckBox>(e, "CheckBox1")->isVisible());
        QVERIFY(child<QCheckBox>(e, "cbJiaTing")->isVisible());
        child<QLineEdit>(e, "edtJTaddress")->setText(QStringLiteral("新家路8号"));
        child<QLineEdit>(e, "edtHZname")->setText(QStringLiteral("张老大"));
        child<QCheckBox>(e, "cbJiaTing")->setChecked(true);
        QTest::mouseClick(child<QPushButton>(e, "Button1"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&list, "tbEdit"), Qt::LeftButton);
    // Ticking the copy box moved the new address and head name to all three members; persons 4 and
    // 5 keep theirs.
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(personRow(i).value(QStringLiteral("F_JTaddress")).toString(), QStringLiteral("新家路8号"));
        QCOMPARE(personRow(i).value(QStringLiteral("F_HZname")).toString(), QStringLiteral("张老大"));
    }
    QCOMPARE(personRow(4).value(QStringLiteral("F_HZname")).toString(), QStringLiteral("李四"));
    QCOMPARE(personRow(5).value(QStringLiteral("F_HZname")).toString(), QStringLiteral("孤老"));
    // The grid stays on the edited family and shows the saved value; the reload callback runs
    // once.
    QCOMPARE(grid->currentValue(QStringLiteral("F_HZname")).toString(), QStringLiteral("张老大"));
    QCOMPARE(reloaded, 1);
}

void TestFamilies::addFamiliesInARow()
{
    FamilyList list(m_session);
    auto *grid = list.findChild<DataGrid *>(QStringLiteral("familyGrid"));
    MessageRecorder rec;
    whenShown<FamilyEditor>([&](FamilyEditor *e) {
        QCOMPARE(e->windowTitle(), QStringLiteral("家庭信息档案 - 新增"));
        // The code shown for a new family is the next free one, 00000005.
        QCOMPARE(child<QLabel>(e, "lbCode")->text(), QStringLiteral("00000005"));
        child<QCheckBox>(e, "CheckBox1")->setChecked(true);
        child<QLineEdit>(e, "edtHZname")->setText(QStringLiteral("新户一"));
        // Enter moves the focus on; the family count still being 4 shows nothing was saved.
        QTest::keyClick(child<QLineEdit>(e, "edtHZname"), Qt::Key_Return); // Enter moves on, saves nothing
        QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_JTinfo")).value(), 4);
        // With the add-another box ticked the editor stays open after saving and empties the form
        // for the next family.
        QTest::mouseClick(child<QPushButton>(e, "Button1"), Qt::LeftButton);
        QVERIFY(e->isVisible());
        QCOMPARE(child<QLineEdit>(e, "edtHZname")->text(), QString());
        child<QLineEdit>(e, "edtHZname")->setText(QStringLiteral("新户二"));
        child<QLineEdit>(e, "edtHKcode")->setText(QStringLiteral("B-1"));
        QTest::mouseClick(child<QPushButton>(e, "Button1"), Qt::LeftButton);
        // The duplicate book number gives one message and puts the focus back on the book field.
        QCOMPARE(rec.texts(), QStringList { QStringLiteral("户口簿号重复，请重新输入！") });
        QCOMPARE(e->focusWidget(), child<QLineEdit>(e, "edtHKcode"));
        child<QLineEdit>(e, "edtHKcode")->clear();
        child<QCheckBox>(e, "CheckBox1")->setChecked(false);
        QTest::mouseClick(child<QPushButton>(e, "Button1"), Qt::LeftButton);
        QVERIFY(!e->isVisible()); // unticked: closes after the add
    });
    QTest::mouseClick(child<QPushButton>(&list, "tbNew"), Qt::LeftButton);
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_HZname from t_JTinfo where F_code = '00000005'")).value(),
        QStringLiteral("新户一"));
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_HZname from t_JTinfo where F_code = '00000006'")).value(),
        QStringLiteral("新户二"));
    // The grid moves to the last family added, and the count label shows the five families in use.
    QCOMPARE(grid->currentValue(QStringLiteral("F_code")).toString(), QStringLiteral("00000006"));
    QCOMPARE(child<QLabel>(&list, "countLabel")->text(), QStringLiteral("记录数：5"));
}

void TestFamilies::countsAddUp()
{
    // No grid: ShowEditor(0) opens the form for a new family, as in failedSaveKeepsTheForm.
    FamilyEditor editor(nullptr, m_session);
    QTimer::singleShot(0, [&] {
        auto *total = child<QSpinBox>(&editor, "rceZnum");
        // The total cannot be typed; it follows men plus women, so 2 and 3 give 5, then 0 and 3
        // give 3.
        QVERIFY(total->isReadOnly());
        child<QSpinBox>(&editor, "rceNnum")->setValue(2);
        child<QSpinBox>(&editor, "rceFnum")->setValue(3);
        QCOMPARE(total->value(), 5);
        child<QSpinBox>(&editor, "rceNnum")->setValue(0);
        QCOMPARE(total->value(), 3);
        // Rejecting ends ShowEditor without saving.
        editor.reject();
    });
    editor.ShowEditor(0);
}

// The family button of the resident editor: the picker writes the family group
// and, with no present address yet, the address.
void TestFamilies::pickerFillsTheResidentEditor()
{
    // The resident editor gets its family lookup as a function; here it opens the real picker.
    ResidentEditor editor(nullptr, m_session, [this](const QString &code, FamilyValues *out, QWidget *parent) {
        return FamilyPicker::pick(code, out, m_session, {}, parent);
    });
    QVERIFY(editor.prepare(ResidentEditor::Add));
    auto *button = child<QToolButton>(&editor, "sbJTcode");
    QVERIFY(!button->isHidden());
    whenShown<FamilyPicker>([](FamilyPicker *p) {
        // The picker lists all four families, the disabled one too; searching head names for the
        // typed text leaves family 2 only.
        QCOMPARE(p->rows()->rowCount(), 4); // disabled families too
        auto *head = child<QLineEdit>(p, "edtHZname");
        head->setText(QStringLiteral("李"));
        QTest::mouseClick(child<QPushButton>(p, "btnSearch"), Qt::LeftButton);
        QCOMPARE(p->rows()->rowCount(), 1);
        QTest::mouseClick(child<QPushButton>(p, "btnOk"), Qt::LeftButton);
    });
    button->click();
    // Choosing family 2 fills its code, head name and book number, its address into the
    // still-empty present address, and its subsistence flag.
    QCOMPARE(child<QLineEdit>(&editor, "edtJTcode")->text(), QStringLiteral("00000002"));
    QCOMPARE(child<QLineEdit>(&editor, "edtHZname")->text(), QStringLiteral("李四"));
    QCOMPARE(child<QLineEdit>(&editor, "edtHKcode")->text(), QStringLiteral("50%_x"));
    QCOMPARE(child<QLineEdit>(&editor, "edtZZaddress")->text(), QStringLiteral("和平路2号"));
    QVERIFY(child<QCheckBox>(&editor, "cbDBflag")->isChecked());

    // cancelled: nothing changes
    whenShown<FamilyPicker>([](FamilyPicker *p) { QTest::keyClick(p, Qt::Key_Escape); });
    button->click();
    QCOMPARE(child<QLineEdit>(&editor, "edtJTcode")->text(), QStringLiteral("00000002"));
}

void TestFamilies::pickerAddsAFamily()
{
    FamilyPicker picker(m_session);
    // The editor opened from the picker has no add-another box; saving there adds family 00000005.
    whenShown<FamilyEditor>([](FamilyEditor *e) {
        QVERIFY(!child<QCheckBox>(e, "CheckBox1")->isVisible());
        child<QLineEdit>(e, "edtHZname")->setText(QStringLiteral("现场新建"));
        QTest::mouseClick(child<QPushButton>(e, "Button1"), Qt::LeftButton);
    });
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(child<QPushButton>(&picker, "btnNewFamily"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&picker, "btnOk"), Qt::LeftButton);
    });
    FamilyValues v;
    bool chosen = false;
    // PickFamily returns the new family's code, sets chosen and fills the head name into the
    // values.
    QCOMPARE(picker.PickFamily(QString(), &v, &chosen), QStringLiteral("00000005"));
    QVERIFY(chosen);
    QCOMPARE(v.headName, QStringLiteral("现场新建"));
}

void TestFamilies::openedFromTheMainWindow()
{
    MainWindow main(m_session);
    // The list opened from the action must be the window named TfrmJiaTingGL; no message may
    // appear on the way.
    main.firstShow();
    MessageRecorder rec;
    bool shown = false;
    whenShown<FamilyList>([&](FamilyList *l) {
        shown = true;
        QCOMPARE(l->objectName(), QStringLiteral("TfrmJiaTingGL"));
        QTest::mouseClick(child<QPushButton>(l, "tbExit"), Qt::LeftButton);
    });
    main.action(QStringLiteral("Action210"))->trigger();
    QVERIFY(shown);
    QVERIFY(rec.messages.isEmpty());
}

void TestFamilies::failedSaveKeepsTheForm()
{
    // The trigger aborts any insert into t_JTinfo, so the new family cannot be saved.
    QVERIFY(DataModule::ExecSql(
        QStringLiteral("create trigger no_insert before insert on t_JTinfo begin select raise(abort, 'locked'); end")));
    MessageRecorder rec;
    FamilyEditor editor(nullptr, m_session);
    QTimer::singleShot(0, [&] {
        child<QLineEdit>(&editor, "edtHZname")->setText(QStringLiteral("保留的户主"));
        // Unticked, a successful save would close the form, so it staying open with the typed head
        // name shows the failure kept the user's input.
        child<QCheckBox>(&editor, "CheckBox1")->setChecked(false);
        QTest::mouseClick(child<QPushButton>(&editor, "Button1"), Qt::LeftButton);
        QVERIFY(editor.isVisible());
        QCOMPARE(child<QLineEdit>(&editor, "edtHZname")->text(), QStringLiteral("保留的户主"));
        editor.reject();
    });
    editor.ShowEditor(0);
    // One failure message appears, and the table still holds its four families.
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("保存失败，请检测数据库连接！") });
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_JTinfo")).value(), 4);
}

QTEST_MAIN(TestFamilies)
#include "tst_families.moc"
