/*
 * Tests the relief register: the per-category list screen (ReliefList), the entry editor
 * (ReliefEditor), the SQL statements built by ReliefStore and ReliefStatsStore, and the statistics
 * dialog (ReliefStatistics). Before each test, init builds a fresh TestHome and MessageRecorder
 * and seeds five residents through addRegister; cleanup drops them in reverse order. Modal dialogs
 * are driven by whenShown handlers, which must be registered before the click that opens the
 * dialog. The recorder captures each message box and hands out queued answers. Assertions check
 * both what the grids show and what the ZuZav columns hold afterwards.
 */
#include "TestSupport.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "mainwin/MainWindow.h"
#include "printing/Reports.h"
#include "relief/ReliefEditor.h"
#include "relief/ReliefList.h"
#include "relief/ReliefStatistics.h"
#include "relief/ReliefStatsStore.h"
#include "relief/ReliefStore.h"
#include "reports/ReportPreview.h"
#include "residents/ResidentPicker.h"
#include "widgets/DateEditCheck.h"
#include "widgets/Messages.h"
#include "widgets/MoneyEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Reads one column of the ZuZav row with this name. Ordering by F_ID means that when namesakes
// exist, the earliest inserted row answers. The column is spliced into the SQL with arg, so it
// must be a plain column name; the resident name is bound as a parameter.
QVariant stored(const QString &name, const QString &column)
{
    return valueOf(
        QStringLiteral("select %1 from ZuZav where F_name = ? order by F_ID").arg(column), QVariantList { name });
}

// 张三: subsistence and disabled, a remark with wildcards. 李四 (cancelled):
// subsistence and unemployed. 张小三: subsistence and unemployed, a quote in
// his former work. 王五: in no category. 赵六: released offender.
void addRegister()
{
    // The placeholders follow the column list: code, name, identity number, sex, building, room,
    // the cancelled flag F_ZXflag, then the category flags DB, SY, CJ and LL, and finally the
    // subsistence number, remark, subsistence reason, former work and disabled number.
    const QString sql = QStringLiteral(
        "insert into ZuZav(F_code,F_name,F_SFZcode,F_sex,F_LDcode,F_HScode,F_ZXflag,F_DBflag,F_SYflag,F_CJflag,"
        "F_LLflag,F_DBZcode,F_memo3,F_DBreason,F_OLDwork,F_CJZcode) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // A default-constructed QVariant is null, so these cells bind as SQL NULL for data a resident
    // does not have.
    const QVariant null;
    // Row 0002 has F_ZXflag set, so it appears only when the cancelled are included. Row 0004 has
    // every flag at 0, which is why later tests use it as the resident newly added through the
    // picker.
    const QList<QVariantList> rows = {
        { "0001", "张三", "110101198001011234", "男", "1栋", "101", 0, 1, 0, 1, 0, "DB-001", "100%_满意\\", "失业",
            null, "CJ-9" },
        { "0002", "李四", "110101197502021111", "女", "2栋", "202", 1, 1, 1, 0, 0, "DB-002", "", null, "车工", null },
        { "0003", "张小三", "110101199003033333", "男", "1栋", "102", 0, 1, 1, 0, 0, null, null, null, "O'Brien厂",
            null },
        { "0004", "王五", "110101196004044444", "男", "3栋", "303", 0, 0, 0, 0, 0, null, null, null, null, null },
        { "0005", "赵六", "110101195005055555", "男", "3栋", "304", 0, 0, 0, 0, 1, null, null, null, null, null },
    };
    // Each value held as a QByteArray is turned into a QString before binding, so text columns
    // receive strings rather than raw bytes.
    for (const QVariantList &r : rows) {
        QVariantList values;
        for (const QVariant &v : r)
            values << (v.typeId() == QMetaType::QByteArray ? QVariant(v.toString()) : v);
        exec(sql, values);
    }
    // The subsistence-reason codes are replaced rather than appended to, so the reason filter list
    // in filterBar always offers exactly the empty entry, 失业 and 疾病.
    exec(QStringLiteral("delete from t_code where F_type = 'dbreason'"));
    exec(QStringLiteral("insert into t_code(F_type,F_name) values('dbreason','失业'),"
                        "('dbreason','疾病'),('dbreason','')"));
}

// Runs a built statement and returns column 1 of every row, which these tests compare against
// resident names. A failed run yields the single sentinel "<failed>". Because of that, an expected
// empty list cannot match a broken statement by accident.
QStringList namesOf(const ResidentStore::Statement &s)
{
    QSqlQuery q;
    if (!Database::exec(q, s.sql, s.params))
        return { QStringLiteral("<failed>") };
    QStringList out;
    while (q.next())
        out << q.value(1).toString();
    return out;
}

using ::namesOf; // the model's rows, from TestSupport

// Queues a handler for the next ResidentPicker that is shown. The handler optionally records the
// names the picker offers, moves to the row with this name and presses OK. Call it before the
// action that opens the picker, because the picker runs modally and blocks the caller.
void pickInPicker(const QString &name, QStringList *offered = nullptr)
{
    whenShown<ResidentPicker>([name, offered](ResidentPicker *picker) {
        if (offered)
            *offered = namesOf(picker->rows());
        picker->grid()->locate(QStringLiteral("F_name"), name);
        child<QPushButton>(picker, "btnOK")->click();
    });
}

// Runs act on the visible editor of that category once it is shown.
void whenEditorShown(int category, std::function<void(ReliefEditor *)> act, int triesLeft = 200)
{
    // Polls every 10 ms, up to 200 more times, for a visible editor of the given category.
    // Matching on category is needed when two editors are visible at once, as when the
    // unemployment link opens a subsistence editor on top. When the tries run out it stops
    // silently, and the caller's check on what act captured then fails.
    QTimer::singleShot(10, [category, act, triesLeft] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *e = qobject_cast<ReliefEditor *>(w); e && e->isVisible() && e->category() == category) {
                act(e);
                return;
            }
        }
        if (triesLeft > 0)
            whenEditorShown(category, act, triesLeft - 1);
    });
}

} // namespace

// Each private slot is a Qt Test case. init and cleanup run around every case, and each slot
// ending in _data supplies the rows for the slot of the same name.
class TestRelief : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listStatement_data();
    void listStatement();
    void listScreen();
    void navigatorMarks();
    void filterBar();
    void editorsFollowTheirCategory_data();
    void editorsFollowTheirCategory();
    void editorRowsKeepTogether_data();
    void editorRowsKeepTogether();
    void addThroughPicker();
    void continuousEntry();
    void editEntry();
    void unknownResidentRefused();
    void sameTextsAskWhichResident();
    void editMovedToOtherResidentAsks();
    void unemploymentRules();
    void removeKeepsData();
    void editOnEmptyTab();
    void printAndEmptyPrint();
    void tooLongRefused();
    void failedSaveRollsBack();
    void changedElsewhereIsShown();
    void mainWindowOpensIt();
    void statsStatement_data();
    void statsStatement();
    void statsScreen();
    void statsLayoutReset();
    void statsCountsMatchTable_data();
    void statsCountsMatchTable();
    void statsDateBoundsInclusive_data();
    void statsDateBoundsInclusive();
    void statsReleasedDefaults();
    void statsToolbarHasIcons();

private:
    // Rebuilt by init for every case, so no state carries between test functions.
    std::unique_ptr<TestHome> m_home;
    // Collects every message box text and kind in messages, and answers questions from the answers
    // queue; tests clear it between steps.
    std::unique_ptr<MessageRecorder> m_messages;
};

void TestRelief::init()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    // Runs after both helpers exist, so every case starts on the same five residents and the same
    // reason codes.
    addRegister();
}

void TestRelief::cleanup()
{
    // Released in the reverse order of creation: the recorder goes first, then the home.
    m_messages.reset();
    m_home.reset();
}

// Column meanings: the category is the tab index 0–5 in tab order, the field is the index in the
// filter field box (-1 for no filter), the value is the typed filter text, the flag says whether
// to include the cancelled, and names lists the expected residents in result order.
void TestRelief::listStatement_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("subsistence") << 0 << -1 << "" << false << QStringList { "张三", "张小三" };
    QTest::newRow("subsistence with the cancelled")
        << 0 << -1 << "" << true << QStringList { "张三", "李四", "张小三" };
    // The value is trimmed and the name field matches as a prefix, so " 张 " finds both residents
    // whose names begin with 张.
    QTest::newRow("name begins") << 0 << 0 << " 张 " << false << QStringList { "张三", "张小三" };
    // Because name matching is a prefix match, a character that occurs only later in the name
    // finds nobody.
    QTest::newRow("name does not merely contain") << 0 << 0 << "三" << false << QStringList {};
    // The identity-number field matches anywhere in the text; 1980 occurs only in the first
    // resident's number.
    QTest::newRow("identity number contains") << 0 << 1 << "1980" << false << QStringList { "张三" };
    QTest::newRow("sex, cancelled off") << 0 << 2 << "女" << false << QStringList {};
    QTest::newRow("sex, cancelled on") << 0 << 2 << "女" << true << QStringList { "李四" };
    QTest::newRow("building contains") << 0 << 5 << "栋" << false << QStringList { "张三", "张小三" };
    // Field 8 of the subsistence tab is the reason, matched as a prefix; only one fixture row has
    // a reason at all.
    QTest::newRow("reason begins") << 0 << 8 << "失" << true << QStringList { "张三" };
    // Each of %, _ and backslash is taken literally, so it matches only the one remark that holds
    // it.
    QTest::newRow("remark: %") << 0 << 9 << "%" << true << QStringList { "张三" };
    QTest::newRow("remark: _") << 0 << 9 << "_" << true << QStringList { "张三" };
    QTest::newRow("remark: backslash") << 0 << 9 << "\\" << true << QStringList { "张三" };
    // Taken as a LIKE wildcard, "0_" would match "00" or "0%" inside "100%_…". Taken literally it
    // does not occur there, so nothing is found.
    QTest::newRow("remark: _ is no wildcard") << 0 << 9 << "0_" << true << QStringList {};
    // an empty value still asks for a value in the column
    QTest::newRow("remark, empty value") << 0 << 9 << "" << true << QStringList { "张三", "李四" };
    // For the unemployed tab, only 张小三 carries the flag without being cancelled; 李四 joins once the
    // cancelled are included.
    QTest::newRow("unemployed") << 1 << -1 << "" << false << QStringList { "张小三" };
    QTest::newRow("unemployed with the cancelled") << 1 << -1 << "" << true << QStringList { "李四", "张小三" };
    // The apostrophe in the value is bound as a parameter, so it reaches the query as text.
    QTest::newRow("former work: quote") << 1 << 8 << "O'B" << true << QStringList { "张小三" };
    // No fixture resident has the special-care or elderly flag, so those tabs stay empty even with
    // the cancelled included.
    QTest::newRow("special care") << 2 << -1 << "" << true << QStringList {};
    QTest::newRow("released offenders") << 3 << -1 << "" << false << QStringList { "赵六" };
    QTest::newRow("released offenders, building") << 3 << 5 << "3栋" << false << QStringList { "赵六" };
    QTest::newRow("elderly") << 4 << -1 << "" << true << QStringList {};
    QTest::newRow("disabled") << 5 << -1 << "" << false << QStringList { "张三" };
    // The disabled number filter matches anywhere in the text: "J-" lies inside "CJ-9".
    QTest::newRow("disabled, number") << 5 << 7 << "J-" << false << QStringList { "张三" };
}

void TestRelief::listStatement()
{
    QFETCH(int, category);
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, cancelled);
    QFETCH(QStringList, names);
    const ResidentStore::Statement s = ReliefStore::listStatement(category, field, value, cancelled);
    // A filter adds exactly one bound parameter and no filter adds none, which shows the typed
    // value is never pasted into the SQL text.
    QCOMPARE(s.params.size(), field < 0 ? 0 : 1);
    QCOMPARE(namesOf(s), names);
}

void TestRelief::listScreen()
{
    ReliefList list;
    list.show();
    // The list opens with the subsistence tab current, which is why the first counts below are for
    // tab 0.
    QCOMPARE(list.windowTitle(), QStringLiteral("救助对象簿"));
    auto *tabs = child<QTabWidget>(&list, "PageControl1");
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    // The tab order here fixes the category indices used throughout: 0 subsistence, 1 unemployed,
    // 2 special care, 3 released, 4 elderly, 5 disabled.
    QCOMPARE(captions, (QStringList { "低保人员", "失业人员", "优抚对象", "两劳人员", "老 年 人", "残 疾 人" }));
    QCOMPARE(namesOf(list.rows(0)), (QStringList { "张三", "张小三" }));
    QCOMPARE(list.countText(), QStringLiteral("记录数：2"));
    QCOMPARE(list.grid(0)->column(0).fieldName, QStringLiteral("F_name"));
    // Column 14 of the subsistence grid is the subsistence number, checking that the grid's column
    // layout is loaded.
    QCOMPARE(list.grid(0)->column(14).caption, QStringLiteral("低保证号"));
    // the other tabs open when first shown
    QVERIFY(!list.rows(5)->isOpen());
    tabs->setCurrentIndex(5);
    QCOMPARE(namesOf(list.rows(5)), QStringList { "张三" });
    QCOMPARE(list.countText(), QStringLiteral("记录数：1"));
    // the cancelled come in red on the button face, at the next run
    tabs->setCurrentIndex(1);
    // Ticking the cancelled box alone does not rerun the query; the rows change only after 查询 is
    // clicked.
    list.cancelledBox(1)->click();
    QCOMPARE(namesOf(list.rows(1)), QStringList { "张小三" });
    child<QToolButton>(&list, "tbQuery")->click();
    QCOMPARE(namesOf(list.rows(1)), (QStringList { "李四", "张小三" }));
    // The first row is now the cancelled resident. That row gets a red foreground on the
    // button-face background, while an ordinary row has no foreground role at all.
    const QModelIndex cancelled = list.grid(1)->model()->index(0, 0);
    QCOMPARE(cancelled.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    QCOMPARE(cancelled.data(Qt::BackgroundRole).value<QColor>(), list.palette().color(QPalette::Button));
    QVERIFY(!list.grid(1)->model()->index(1, 0).data(Qt::ForegroundRole).isValid());
    QCOMPARE(list.countText(), QStringLiteral("记录数：2"));
    QVERIFY(m_messages->texts().isEmpty());
}

void TestRelief::navigatorMarks()
{
    // Gives the subsistence tab four members, so the navigator has rows to move over.
    exec(QStringLiteral("update ZuZav set F_DBflag = true where F_name in ('王五','赵六')"));
    ReliefList list;
    list.show();
    auto *first = child<QToolButton>(&list, "tbFirst");
    auto *prior = child<QToolButton>(&list, "tbPrior");
    auto *next = child<QToolButton>(&list, "tbNext");
    auto *last = child<QToolButton>(&list, "tbLast");
    DataGrid *g = list.grid(0);
    QCOMPARE(list.rows(0)->rowCount(), 4);
    // right after opening: 前项 disables without moving
    prior->click();
    QCOMPARE(g->currentRow(), 0);
    QVERIFY(!first->isEnabled() && !prior->isEnabled());
    QVERIFY(next->isEnabled() && last->isEnabled());
    next->click();
    QCOMPARE(g->currentRow(), 1);
    QVERIFY(first->isEnabled() && prior->isEnabled());
    // from the second row: move, try and stay, then disable
    prior->click();
    QCOMPARE(g->currentRow(), 0);
    QVERIFY(prior->isEnabled());
    prior->click();
    QCOMPARE(g->currentRow(), 0);
    QVERIFY(prior->isEnabled());
    prior->click();
    QVERIFY(!first->isEnabled() && !prior->isEnabled());
    // 末项 goes to row 3, the last of four, and turns off 后项 and 末项 while turning 首项 and 前项 back on.
    last->click();
    QCOMPARE(g->currentRow(), 3);
    QVERIFY(first->isEnabled() && prior->isEnabled() && !next->isEnabled() && !last->isEnabled());
    // a click in the grid keeps the buttons as they are
    g->setCurrentRow(2);
    QVERIFY(!next->isEnabled());
    QTest::keyClick(g, Qt::Key_PageDown);
    QCOMPARE(g->currentRow(), 2);
    QTest::keyClick(g, Qt::Key_PageUp);
    QCOMPARE(g->currentRow(), 1);
    // Home returns to row 0 and, unlike a direct row change, updates the buttons, disabling 首项.
    QTest::keyClick(g, Qt::Key_Home);
    QCOMPARE(g->currentRow(), 0);
    QVERIFY(!first->isEnabled());
}

void TestRelief::filterBar()
{
    ReliefList list;
    list.show();
    QComboBox *field = list.fieldBox(0);
    QLineEdit *value = list.valueBox(0);
    QComboBox *items = list.valueList(0);
    // No field is chosen at first, so the free-text box is shown and the value list is hidden.
    QCOMPARE(field->currentIndex(), -1);
    QVERIFY(value->isVisible() && !items->isVisible());
    QCOMPARE(field->count(), 10);
    // The same field position has a different caption on the released tab, so each tab builds its
    // own field list.
    QCOMPARE(field->itemText(5), QStringLiteral("楼幢号"));
    QCOMPARE(list.fieldBox(3)->itemText(5), QStringLiteral("楼(幢)号"));
    field->setCurrentIndex(0);
    // Typing reruns the filter at once, with no 查询 click needed.
    value->setText(QStringLiteral("张小"));
    QCOMPARE(namesOf(list.rows(0)), QStringList { "张小三" });
    // a list field empties the box, which lists again
    field->setCurrentIndex(2);
    QCOMPARE(value->text(), QString());
    QVERIFY(!value->isVisible() && items->isVisible());
    QStringList offered;
    for (int i = 0; i < items->count(); ++i)
        offered << items->itemText(i);
    QCOMPARE(offered, (QStringList { "男", "女" }));
    items->setCurrentIndex(0);
    QCOMPARE(namesOf(list.rows(0)), (QStringList { "张三", "张小三" }));
    // The reason field's list comes from the dbreason codes, with the empty code first.
    field->setCurrentIndex(8);
    offered.clear();
    for (int i = 0; i < items->count(); ++i)
        offered << items->itemText(i);
    QCOMPARE(offered, (QStringList { "", "失业", "疾病" }));
    items->setCurrentIndex(1);
    QCOMPARE(namesOf(list.rows(0)), QStringList { "张三" });
    field->setCurrentIndex(9);
    QVERIFY(value->isVisible() && !items->isVisible());
    // "%_" is matched literally, so only the remark holding that pair matches.
    value->setText(QStringLiteral("%_"));
    QCOMPARE(namesOf(list.rows(0)), QStringList { "张三" });
    QVERIFY(m_messages->texts().isEmpty());
}

void TestRelief::editorsFollowTheirCategory_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("newCaption");
    QTest::addColumn<QString>("group");
    // Each row gives the editor's object name, its window title in new mode, and the title of its
    // category group box.
    QTest::newRow("subsistence") << 0 << "TfrmJZduxiangEdit"
                                 << "救助对象 - 低保人员档案 - 新增"
                                 << "低保信息";
    QTest::newRow("unemployed") << 1 << "TfrmJZduxiangEdit1"
                                << "救助对象 - 失业人员档案 - 新增"
                                << "失业信息";
    QTest::newRow("special care") << 2 << "TfrmJZduxiangEdit2"
                                  << "救助对象 - 优抚对象档案 - 新增"
                                  << "优抚信息";
    QTest::newRow("released") << 3 << "TfrmJZduxiangEdit3"
                              << "救助对象 - 两劳人员档案 - 新增"
                              << "两劳信息";
    QTest::newRow("elderly") << 4 << "TfrmJZduxiangEdit4"
                             << "救助对象 - 老年人档案 - 新增"
                             << "老年人信息";
    QTest::newRow("disabled") << 5 << "TfrmJZduxiangEdit5"
                              << "救助对象 - 残疾人档案 - 新增"
                              << "残疾人信息";
}

void TestRelief::editorsFollowTheirCategory()
{
    QFETCH(int, category);
    QFETCH(QString, objectName);
    QFETCH(QString, newCaption);
    QFETCH(QString, group);
    ReliefList list;
    list.show();
    list.setActiveCategory(category);
    ReliefEditor editor(category, &list);
    // prepare(false) sets the editor up for a new entry. The other tests call prepare(true) after
    // locating a row in the list, which edits that row.
    QVERIFY(editor.prepare(false));
    editor.show();
    QCOMPARE(editor.objectName(), objectName);
    QCOMPARE(editor.windowTitle(), newCaption);
    QCOMPARE(child<QWidget>(&editor, "categoryBox")->property("title").toString(), group);
    // In new mode the resident pick button and the continuous-entry box are shown, and the record
    // navigator is hidden.
    QVERIFY(child<QPushButton>(&editor, "btXZhukou")->isVisible());
    QVERIFY(child<QCheckBox>(&editor, "CheckBox1")->isVisible());
    QVERIFY(!child<QWidget>(&editor, "DBNavigator1")->isVisible());
    // Every column that ReliefStore describes for the category has a control in the editor. Code
    // columns also have their own picker button, and Date columns start unticked.
    for (const ReliefColumn &c : ReliefStore::category(category).columns) {
        QVERIFY2(editor.findChild<QWidget *>(c.control), qPrintable(c.control));
        if (c.kind == ReliefColumn::Code)
            QVERIFY2(editor.findChild<QToolButton *>(c.pickerButton), qPrintable(c.pickerButton));
        if (c.kind == ReliefColumn::Date)
            QVERIFY(!static_cast<DateEditCheck *>(editor.control(c.control))->isChecked());
    }
    QWidget *first = editor.control(ReliefStore::category(category).firstControl);
    // Focus starts on the category's first control or inside it, because a date control is a
    // composite whose inner editor takes focus.
    QVERIFY(first == editor.focusWidget() || first->isAncestorOf(editor.focusWidget()));
    // the three identifying boxes are shaded and skipped by Tab, yet editable
    QCOMPARE(child<QLineEdit>(&editor, "edtName")->focusPolicy(), Qt::ClickFocus);
    QVERIFY(!child<QLineEdit>(&editor, "edtName")->isReadOnly());
    // The update statement holds one named placeholder per column plus one more. Counting colons
    // assumes no other colon appears in the statement.
    QCOMPARE(ReliefStore::updateStatement(category).count(QLatin1Char(':')),
        ReliefStore::category(category).columns.size() + 1);
}

void TestRelief::editorRowsKeepTogether_data()
{
    QTest::addColumn<int>("category");
    QTest::newRow("低保") << 0;
    QTest::newRow("优抚") << 2;
}

// A tall window does not open gaps between the category's rows.
void TestRelief::editorRowsKeepTogether()
{
    QFETCH(int, category);
    ReliefList list;
    list.setActiveCategory(category);
    ReliefEditor editor(category, &list);
    QVERIFY(editor.prepare(false));
    // The height is well above what the fields need, so any stretching of rows would show up.
    editor.resize(720, 700);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *grid = qobject_cast<QGridLayout *>(child<QWidget>(&editor, "categoryBox")->layout());
    QVERIFY(grid);
    // each row is as tall as its tallest field wants, no taller
    int rows = 0;
    // For each row, the tallest size hint among its visible widgets is compared with the row's
    // actual height, read from column 1, with 2 px of slack.
    for (int r = 0; r < grid->rowCount(); ++r) {
        int wanted = 0;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (QLayoutItem *item = grid->itemAtPosition(r, c); item && item->widget() && !item->widget()->isHidden())
                wanted = qMax(wanted, item->sizeHint().height());
        // Rows with no visible widget are skipped and not counted.
        if (wanted == 0)
            continue;
        ++rows;
        const int height = grid->cellRect(r, 1).height();
        QVERIFY2(height <= wanted + 2, qPrintable(QStringLiteral("row %1: %2 for %3").arg(r).arg(height).arg(wanted)));
    }
    // Requiring at least four checked rows stops an empty or unfilled layout from passing without
    // checking anything.
    QVERIFY(rows >= 4);
}

void TestRelief::addThroughPicker()
{
    ReliefList list;
    list.show();
    QStringList offered;
    QVariantMap seen;
    // Registered before tbNew is clicked, because the editor opens modally. Inside it,
    // pickInPicker is registered before btXZhukou, so the picker opens on top of the editor and
    // closes again.
    whenShown<ReliefEditor>([&](ReliefEditor *editor) {
        seen["title"] = editor->windowTitle();
        pickInPicker(QStringLiteral("王五"), &offered);
        child<QPushButton>(editor, "btXZhukou")->click();
        seen["name"] = child<QLineEdit>(editor, "edtName")->text();
        seen["room"] = child<QLineEdit>(editor, "edtHScode")->text();
        // The padding checks that codes are trimmed before being stored: "DB-100" is written.
        child<QLineEdit>(editor, "edtDBZcode")->setText(QStringLiteral(" DB-100 "));
        static_cast<MoneyEdit *>(editor->control(QStringLiteral("ceBZprice")))->setValue(321.5);
        auto *from = static_cast<DateEditCheck *>(editor->control(QStringLiteral("dtpDBfromDate")));
        from->setChecked(true);
        from->setDate(QDate(2024, 3, 1));
        // Unticking continuous entry lets OK close the editor. If the save failed and the editor
        // stayed open, reject closes it so the test does not hang.
        child<QCheckBox>(editor, "CheckBox1")->setChecked(false);
        child<QPushButton>(editor, "btnOK")->click();
        if (editor->isVisible())
            editor->reject();
    });
    child<QToolButton>(&list, "tbNew")->click();
    QCOMPARE(seen["title"].toString(), QStringLiteral("救助对象 - 低保人员档案 - 新增"));
    // The picker offers only residents not yet in the category: 王五 is offered, while 张三, already a
    // subsistence member, is not.
    QVERIFY(offered.contains(QStringLiteral("王五")));
    QVERIFY(!offered.contains(QStringLiteral("张三")));
    QCOMPARE(seen["name"].toString(), QStringLiteral("王五"));
    QCOMPARE(seen["room"].toString(), QStringLiteral("303"));
    QVERIFY2(m_messages->texts().isEmpty(), qPrintable(m_messages->texts().join('|')));
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_DBflag")).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_DBZcode")).toString(), QStringLiteral("DB-100"));
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_BZprice")).toDouble(), 321.5);
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_DBfromDate")).toString(), QStringLiteral("2024-03-01"));
    // The unticked to-date is written as the same empty-date value that the statistics tests place
    // in date columns.
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_DBtoDate")).toString(), QStringLiteral("1900-08-14"));
    // the list is read again and stands on him
    QCOMPARE(namesOf(list.rows(0)), (QStringList { "张三", "张小三", "王五" }));
    QCOMPARE(list.grid(0)->currentValue(QStringLiteral("F_name")).toString(), QStringLiteral("王五"));
    QCOMPARE(list.countText(), QStringLiteral("记录数：3"));
}

void TestRelief::continuousEntry()
{
    ReliefList list;
    list.show();
    list.setActiveCategory(3);
    ReliefEditor editor(3, &list);
    QVERIFY(editor.prepare(false));
    editor.show();
    // Continuous entry is ticked by default for a new entry.
    QVERIFY(child<QCheckBox>(&editor, "CheckBox1")->isChecked());
    pickInPicker(QStringLiteral("王五"));
    editor.pickResident();
    child<QLineEdit>(&editor, "edtXingQI")->setText(QStringLiteral("三年"));
    child<QCheckBox>(&editor, "cbLFflag")->setChecked(true);
    // With continuous entry on, a successful save keeps the editor open in new mode. It clears the
    // texts and check boxes, resets the resident id to -1 and moves focus into the released tab's
    // first control, the release date.
    QVERIFY(editor.save());
    QVERIFY(editor.isVisible());
    QCOMPARE(editor.windowTitle(), QStringLiteral("救助对象 - 两劳人员档案 - 新增"));
    QCOMPARE(editor.residentId(), -1);
    QCOMPARE(child<QLineEdit>(&editor, "edtName")->text(), QString());
    QCOMPARE(child<QLineEdit>(&editor, "edtXingQI")->text(), QString());
    QVERIFY(!child<QCheckBox>(&editor, "cbLFflag")->isChecked());
    QCOMPARE(editor.focusWidget()->parentWidget(), editor.control(QStringLiteral("dtpCYdate")));
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_xingQI")).toString(), QStringLiteral("三年"));
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_LFflag")).toInt(), 1);
    QCOMPARE(list.grid(3)->currentValue(QStringLiteral("F_name")).toString(), QStringLiteral("王五"));
    // typing the three texts finds the resident without a pick
    child<QLineEdit>(&editor, "edtName")->setText(QStringLiteral("张三"));
    child<QLineEdit>(&editor, "edtLDcode")->setText(QStringLiteral(" 1栋"));
    child<QLineEdit>(&editor, "edtHScode")->setText(QStringLiteral("101 "));
    QVERIFY(editor.save());
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_LLflag")).toInt(), 1);
    QVERIFY(m_messages->texts().isEmpty());
}

void TestRelief::editEntry()
{
    ReliefList list;
    list.show();
    list.grid(0)->locate(QStringLiteral("F_name"), QStringLiteral("张三"));
    QVariantMap seen;
    whenShown<ReliefEditor>([&](ReliefEditor *editor) {
        seen["title"] = editor->windowTitle();
        seen["name"] = child<QLineEdit>(editor, "edtName")->text();
        seen["code"] = child<QLineEdit>(editor, "edtDBZcode")->text();
        seen["reason"] = child<QComboBox>(editor, "cbbDBreason")->currentText();
        seen["memo"] = child<QPlainTextEdit>(editor, "Memo3")->toPlainText();
        // The fixture leaves the subsistence from-date empty, so it loads unticked.
        seen["from"] = static_cast<DateEditCheck *>(editor->control(QStringLiteral("dtpDBfromDate")))->isChecked();
        seen["pick"] = child<QPushButton>(editor, "btXZhukou")->isVisible();
        seen["navigator"] = child<QWidget>(editor, "DBNavigator1")->isVisible();
        // The padded remark is stored trimmed, replacing the wildcard remark.
        child<QPlainTextEdit>(editor, "Memo3")->setPlainText(QStringLiteral("  复查  "));
        // Ctrl+S is a window shortcut: it needs the editor to be the active window
        QApplication::setActiveWindow(editor);
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        if (editor->isVisible())
            editor->reject();
    });
    // Ctrl+E on the grid opens the editor for the current row in edit mode.
    QTest::keyClick(list.grid(0), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(seen["title"].toString(), QStringLiteral("救助对象 - 低保人员档案 - 修改"));
    QCOMPARE(seen["name"].toString(), QStringLiteral("张三"));
    QCOMPARE(seen["code"].toString(), QStringLiteral("DB-001"));
    QCOMPARE(seen["reason"].toString(), QStringLiteral("失业"));
    QCOMPARE(seen["memo"].toString(), QStringLiteral("100%_满意\\"));
    QVERIFY(!seen["from"].toBool());
    // In edit mode the pick button is hidden and the record navigator is shown, the reverse of new
    // mode.
    QVERIFY(!seen["pick"].toBool());
    QVERIFY(seen["navigator"].toBool());
    QVERIFY2(m_messages->texts().isEmpty(), qPrintable(m_messages->texts().join('|')));
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_memo3")).toString(), QStringLiteral("复查"));
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_DBZcode")).toString(), QStringLiteral("DB-001"));
    // After an edit the list row is refreshed in place with the stored value.
    QCOMPARE(list.grid(0)->currentValue(QStringLiteral("F_memo3")).toString(), QStringLiteral("复查"));
}

void TestRelief::unknownResidentRefused()
{
    // Without a parent list the editor still works for a new entry.
    ReliefEditor editor(0, nullptr);
    QVERIFY(editor.prepare(false));
    editor.show();
    child<QLineEdit>(&editor, "edtName")->setText(QStringLiteral(" 无名 "));
    child<QLineEdit>(&editor, "edtLDcode")->setText(QStringLiteral("9栋"));
    child<QLineEdit>(&editor, "edtDBZcode")->setText(QStringLiteral("X"));
    QVERIFY(!editor.save());
    // The message shows the trimmed name and the empty room text exactly as they were given.
    QCOMPARE(m_messages->texts(),
        QStringList { "当前户名为“无名”、楼(幢)号为“9栋”、户(室)号为“”的居民记录不存在，请检查后再录入！" });
    QCOMPARE(m_messages->messages.first().kind, int(MessWarning));
    // After the warning, focus returns to the name box, the editor stays open and nothing is
    // written.
    QCOMPARE(editor.focusWidget(), child<QLineEdit>(&editor, "edtName"));
    QVERIFY(editor.isVisible());
    QCOMPARE(valueOf(QStringLiteral("select count(*) from ZuZav where F_DBZcode = 'X'")).toInt(), 0);
}

namespace {

// A second 张三 in 1栋 101, in no category.
qint64 addNamesake()
{
    exec(QStringLiteral("insert into ZuZav(F_code,F_name,F_LDcode,F_HScode,F_ZXflag,F_DBflag) "
                        "values('0006','张三','1栋','101',0,0)"));
    return valueOf(QStringLiteral("select F_ID from ZuZav where F_code = '0006'")).toLongLong();
}

// Reads by the unique F_code, which tells namesakes apart where stored() would always answer with
// the first.
QVariant storedByCode(const QString &code, const QString &column)
{
    return valueOf(QStringLiteral("select %1 from ZuZav where F_code = ?").arg(column), QVariantList { code });
}

} // namespace

void TestRelief::sameTextsAskWhichResident()
{
    const qint64 namesake = addNamesake();
    ReliefEditor editor(3, nullptr);
    QVERIFY(editor.prepare(false));
    editor.show();
    auto typeTexts = [&editor] {
        child<QLineEdit>(&editor, "edtName")->setText(QStringLiteral("张三"));
        child<QLineEdit>(&editor, "edtLDcode")->setText(QStringLiteral("1栋"));
        child<QLineEdit>(&editor, "edtHScode")->setText(QStringLiteral("101"));
    };
    // typed texts that fit two: asked, and the picker offers just those two
    typeTexts();
    child<QLineEdit>(&editor, "edtXingQI")->setText(QStringLiteral("一年"));
    QStringList offered;
    whenShown<ResidentPicker>([&](ResidentPicker *picker) {
        offered = namesOf(picker->rows());
        picker->reject();
    });
    QVERIFY(!editor.save());
    QCOMPARE(m_messages->texts(),
        QStringList { "户名为“张三”、楼(幢)号为“1栋”、户(室)号为“101”的居民共有 2 位，请在列表中选定其中一位！" });
    QCOMPARE(offered, (QStringList { "张三", "张三" }));
    QCOMPARE(valueOf(QStringLiteral("select count(*) from ZuZav where F_xingQI = '一年'")).toInt(), 0);

    m_messages->clear();
    // This time the picker is answered by F_ID, since both rows have the same name.
    whenShown<ResidentPicker>([namesake](ResidentPicker *picker) {
        picker->grid()->locate(QStringLiteral("F_ID"), namesake);
        child<QPushButton>(picker, "btnOK")->click();
    });
    child<QCheckBox>(&editor, "CheckBox1")->setChecked(false);
    QVERIFY(editor.save());
    QCOMPARE(storedByCode(QStringLiteral("0006"), QStringLiteral("F_xingQI")).toString(), QStringLiteral("一年"));
    QCOMPARE(storedByCode(QStringLiteral("0006"), QStringLiteral("F_LLflag")).toInt(), 1);
    // The first 张三 is left untouched, so the choice made in the picker decides which row is
    // written.
    QCOMPARE(storedByCode(QStringLiteral("0001"), QStringLiteral("F_LLflag")).toInt(), 0);

    // a resident picked by hand is the one written, not the first of his namesakes
    ReliefEditor picked(0, nullptr);
    QVERIFY(picked.prepare(false));
    picked.show();
    // The subsistence picker leaves out 0001, who is already a member, so locating by name can
    // only land on the namesake.
    pickInPicker(QStringLiteral("张三"));
    picked.pickResident();
    QCOMPARE(picked.residentId(), namesake);
    child<QLineEdit>(&picked, "edtDBZcode")->setText(QStringLiteral("DB-777"));
    m_messages->clear();
    QVERIFY(picked.save());
    QVERIFY2(m_messages->texts().isEmpty(), qPrintable(m_messages->texts().join('|')));
    QCOMPARE(storedByCode(QStringLiteral("0006"), QStringLiteral("F_DBZcode")).toString(), QStringLiteral("DB-777"));
    QCOMPARE(storedByCode(QStringLiteral("0001"), QStringLiteral("F_DBZcode")).toString(), QStringLiteral("DB-001"));
}

void TestRelief::editMovedToOtherResidentAsks()
{
    ReliefList list;
    list.show();
    QVERIFY(list.grid(0)->locate(QStringLiteral("F_name"), QStringLiteral("张三")));
    ReliefEditor editor(0, &list);
    // prepare(true) loads 张三's subsistence record from the list's current row.
    QVERIFY(editor.prepare(true));
    editor.show();
    child<QLineEdit>(&editor, "edtName")->setText(QStringLiteral("王五"));
    child<QLineEdit>(&editor, "edtLDcode")->setText(QStringLiteral("3栋"));
    child<QLineEdit>(&editor, "edtHScode")->setText(QStringLiteral("303"));
    const QString question = QStringLiteral("户名、楼(幢)号、户(室)号已改为另一位居民（户名“王五”、楼(幢)号“3栋”、"
                                            "户(室)号“303”），真的要把这份低保人员资料存到这位居民名下吗？");
    // The question about moving the record to another resident is answered with cancel, so nothing
    // is written and the editor stays open.
    m_messages->answers << MessCancel;
    QVERIFY(!editor.save());
    QCOMPARE(m_messages->texts(), QStringList { question });
    QVERIFY(editor.isVisible());
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_DBflag")).toInt(), 0);

    m_messages->clear();
    // The queued cancel has been used, and the recorder's reply to the same question now lets the
    // save go ahead. The record's values, including DB-001, are written under 王五.
    QVERIFY(editor.save());
    QCOMPARE(m_messages->texts(), QStringList { question });
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_DBflag")).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_DBZcode")).toString(), QStringLiteral("DB-001"));
    // back on his own texts it saves on him without asking
    QVERIFY(list.grid(0)->locate(QStringLiteral("F_name"), QStringLiteral("张三")));
    // A fresh editor on 张三's own, unchanged texts saves without asking.
    ReliefEditor again(0, &list);
    QVERIFY(again.prepare(true));
    m_messages->clear();
    QVERIFY(again.save());
    QVERIFY(m_messages->texts().isEmpty());
}

void TestRelief::unemploymentRules()
{
    ReliefList list;
    list.show();
    list.setActiveCategory(1);
    ReliefEditor editor(1, &list);
    QVERIFY(editor.prepare(false));
    editor.show();
    auto *xs = child<QCheckBox>(&editor, "cbXSflag");
    auto *ybl = child<QCheckBox>(&editor, "cbYBLflag");
    auto *end = static_cast<DateEditCheck *>(editor.control(QStringLiteral("dtpXStoDate")));
    auto *link = child<QLabel>(&editor, "Label11");
    // The employment-status box starts at its first entry, and the end date and link label start
    // hidden.
    QCOMPARE(child<QComboBox>(&editor, "cbbJYstatus")->currentIndex(), 0);
    QVERIFY(!end->isVisible() && !link->isVisible());
    xs->setChecked(true);
    QVERIFY(end->isVisible());
    end->setChecked(true);
    end->setDate(QDate(2025, 1, 31));
    // Unticking the flag both hides the end date and unticks it, so the date is stored as the
    // empty-date value.
    xs->setChecked(false);
    QVERIFY(!end->isVisible() && !end->isChecked());
    // Ticking the YBL flag shows the link label to the subsistence record.
    ybl->setChecked(true);
    QVERIFY(link->isVisible());
    pickInPicker(QStringLiteral("张三"));
    editor.pickResident();
    child<QCheckBox>(&editor, "CheckBox1")->setChecked(false);
    QVERIFY(editor.save());
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_XStoDate")).toString(), QStringLiteral("1900-08-14"));
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_YBLflag")).toInt(), 1);

    // the link opens his subsistence record on top
    list.grid(1)->locate(QStringLiteral("F_name"), QStringLiteral("张三"));
    ReliefEditor again(1, &list);
    QVERIFY(again.prepare(true));
    again.show();
    QVERIFY(child<QLabel>(&again, "Label11")->isVisible());
    QString opened;
    // Matching on category 0 is needed here, because the unemployed editor is also visible when
    // the subsistence editor opens.
    whenEditorShown(0, [&](ReliefEditor *e) {
        opened = e->windowTitle() + "|" + child<QLineEdit>(e, "edtDBZcode")->text();
        e->reject();
    });
    // Double-clicking the link opens the same resident's subsistence record in edit mode, showing
    // his DB-001.
    QTest::mouseDClick(child<QLabel>(&again, "Label11"), Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("救助对象 - 低保人员档案 - 修改|DB-001"));
}

void TestRelief::removeKeepsData()
{
    ReliefList list;
    list.show();
    list.grid(0)->locate(QStringLiteral("F_name"), QStringLiteral("张三"));
    m_messages->answers = { MessCancel };
    // The Delete key asks first; the queued cancel leaves both rows in the list.
    QTest::keyClick(list.grid(0), Qt::Key_Delete);
    QCOMPARE(m_messages->texts(), QStringList { "真的要删除当前户名为“张三”的低保记录吗？" });
    QCOMPARE(list.rows(0)->rowCount(), 2);
    m_messages->clear();
    // With no queued cancel, the delete goes ahead. Only the category flag is cleared: the
    // subsistence number and the disabled flag stay, so he still appears on the disabled tab.
    child<QToolButton>(&list, "tbDel")->click();
    QCOMPARE(namesOf(list.rows(0)), QStringList { "张小三" });
    QCOMPARE(list.countText(), QStringLiteral("记录数：1"));
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_DBflag")).toInt(), 0);
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_DBZcode")).toString(), QStringLiteral("DB-001"));
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_CJflag")).toInt(), 1);
    list.setActiveCategory(5);
    QCOMPARE(namesOf(list.rows(5)), QStringList { "张三" });
    // Deleting on an empty tab does nothing and shows no message.
    list.setActiveCategory(4);
    m_messages->clear();
    child<QToolButton>(&list, "tbDel")->click();
    QVERIFY(m_messages->texts().isEmpty());
}

void TestRelief::editOnEmptyTab()
{
    ReliefList list;
    list.show();
    list.setActiveCategory(2);
    QCOMPARE(list.rows(2)->rowCount(), 0);
    // Editing with no rows is refused with an error-kind message.
    child<QToolButton>(&list, "tbEdit")->click();
    QCOMPARE(m_messages->texts(), QStringList { "此表为空，没有记录需要修改！" });
    QCOMPARE(m_messages->messages.first().kind, int(MessError));
}

void TestRelief::printAndEmptyPrint()
{
    ReliefList list;
    list.show();
    int shownCount = 0;
    std::shared_ptr<Rpt::Report> shown;
    // The presenter is swapped so a report is captured instead of being previewed in a window.
    const ReportPreview::Presenter before = ReportPreview::setPresenter(
        [&](std::shared_ptr<Rpt::Report> report, std::shared_ptr<Rpt::PreparedReport>, QWidget *) {
            ++shownCount;
            shown = report;
        });
    list.setActiveCategory(4);
    child<QToolButton>(&list, "tbPrint")->click();
    // The empty elderly tab prints nothing.
    QCOMPARE(shownCount, 0);
    list.setActiveCategory(0);
    child<QToolButton>(&list, "tbPrint")->click();
    // The old presenter is restored before the checks, because a failing QCOMPARE returns at once
    // and would otherwise leave the stub in place.
    ReportPreview::setPresenter(before);
    QCOMPARE(shownCount, 1);
    // The report's frxDM data set holds the tab's two rows.
    const auto ds = shown->dataSet(QStringLiteral("frxDM"));
    QVERIFY(ds);
    QCOMPARE(ds->rowCount(), 2);
    QVERIFY(m_messages->texts().isEmpty());
}

void TestRelief::tooLongRefused()
{
    ReliefList list;
    list.show();
    list.grid(0)->locate(QStringLiteral("F_name"), QStringLiteral("张三"));
    ReliefEditor editor(0, &list);
    QVERIFY(editor.prepare(true));
    editor.show();
    // Fifty-one characters is one over the fifty-character limit named in the message.
    const QString longText(51, QLatin1Char('5'));
    child<QLineEdit>(&editor, "edtDBZcode")->setText(longText);
    QVERIFY(!editor.save());
    QCOMPARE(m_messages->texts(), QStringList { "“低保证号”太长，最多 50 个字。" });
    // The refusal puts focus on the offending box, keeps the typed text and writes nothing.
    QCOMPARE(editor.focusWidget(), child<QLineEdit>(&editor, "edtDBZcode"));
    QCOMPARE(child<QLineEdit>(&editor, "edtDBZcode")->text(), longText);
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_DBZcode")).toString(), QStringLiteral("DB-001"));
}

void TestRelief::failedSaveRollsBack()
{
    // The trigger aborts any update of F_YFflag, so the special-care save fails at the database.
    exec(QStringLiteral("create trigger refuse after update of F_YFflag on ZuZav "
                        "begin select raise(abort, 'refused'); end"));
    ReliefList list;
    list.show();
    list.setActiveCategory(2);
    ReliefEditor editor(2, &list);
    QVERIFY(editor.prepare(false));
    editor.show();
    pickInPicker(QStringLiteral("王五"));
    editor.pickResident();
    child<QLineEdit>(&editor, "edtYFZcode")->setText(QStringLiteral("YF-7"));
    QVERIFY(!editor.save());
    QCOMPARE(m_messages->texts(), QStringList { "保存失败，请检测数据库连接！" });
    QCOMPARE(m_messages->messages.first().kind, int(MessError));
    // Neither the special-care number nor the flag is stored, so the whole save is undone, not
    // only the flag.
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_YFZcode")).toString(), QString());
    QCOMPARE(stored(QStringLiteral("王五"), QStringLiteral("F_YFflag")).toInt(), 0);
    // On failure the editor stays open with the typed values and the picked resident intact, and
    // the list stays empty.
    QCOMPARE(child<QLineEdit>(&editor, "edtYFZcode")->text(), QStringLiteral("YF-7"));
    QCOMPARE(child<QLineEdit>(&editor, "edtName")->text(), QStringLiteral("王五"));
    QVERIFY(editor.isVisible());
    QCOMPARE(list.rows(2)->rowCount(), 0);
}

void TestRelief::changedElsewhereIsShown()
{
    ReliefList list;
    list.show();
    list.setActiveCategory(5);
    ReliefEditor editor(5, &list);
    QVERIFY(editor.prepare(true));
    // Changes 张三's skill column behind the editor, after it has loaded the record.
    QVERIFY(writeFromElsewhere(QStringLiteral("update ZuZav set F_JNtechang = '木工' where F_name = '张三'")));
    child<QLineEdit>(&editor, "edtJHempname")->setText(QStringLiteral("张妻"));
    m_messages->answers = { MessCancel }; // reload
    // The save detects the outside change and shows one message naming the changed field's caption
    // and its new value.
    QVERIFY(!editor.save());
    QCOMPARE(m_messages->messages.size(), 1);
    QVERIFY(m_messages->messages.first().text.contains(QStringLiteral("技能特长")));
    QVERIFY(m_messages->messages.first().text.contains(QStringLiteral("木工")));
    // The reload takes the outside value for the changed field yet keeps the spouse name typed in
    // the editor, and nothing is written yet.
    QCOMPARE(child<QLineEdit>(&editor, "edtJNtechang")->text(), QStringLiteral("木工"));
    QCOMPARE(child<QLineEdit>(&editor, "edtJHempname")->text(), QStringLiteral("张妻"));
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_JHempName")).toString(), QString());
    m_messages->clear();
    // The second save finds no new outside change, writes silently and keeps both values.
    QVERIFY(editor.save());
    QVERIFY(m_messages->messages.isEmpty());
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_JHempName")).toString(), QStringLiteral("张妻"));
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_JNtechang")).toString(), QStringLiteral("木工"));
}

void TestRelief::mainWindowOpensIt()
{
    MainWindow main;
    int shown = 0;
    auto closeList = [&shown] {
        // Each handler closes the next list window shown and counts it; it is re-registered before
        // each trigger.
        whenShown<ReliefList>([&shown](ReliefList *list) {
            ++shown;
            list->reject();
        });
    };
    closeList();
    main.action(QStringLiteral("Action208"))->trigger();
    QCOMPARE(shown, 1);
    QList<QAction *> entries;
    // Collects every action whose text is one of the two spellings of the register or of its short
    // name; each must open the list.
    for (QAction *a : main.findChildren<QAction *>())
        if (QStringList { "救助对像簿", "救助对象簿", "救助对像", "救助对象" }.contains(a->text()))
            entries << a;
    QVERIFY(entries.size() >= 2);
    for (QAction *a : entries) {
        closeList();
        a->trigger();
    }
    QCOMPARE(shown, 1 + entries.size());
    QVERIFY(m_messages->texts().isEmpty());
}

// The control column names a filter box by object name, used as the key into Filter::texts. An
// empty name means no text filter.
void TestRelief::statsStatement_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("subsistence") << 0 << ""
                                 << "" << false << QStringList { "张三", "张小三" };
    QTest::newRow("subsistence with the cancelled") << 0 << ""
                                                    << "" << true << QStringList { "张三", "李四", "张小三" };
    // The subsistence name box matches anywhere in the name, while the disabled tab's name box
    // matches only a prefix.
    QTest::newRow("name contains") << 0 << "edtName"
                                   << "三" << false << QStringList { "张三", "张小三" };
    QTest::newRow("disabled: name begins") << 5 << "edtName5"
                                           << "三" << false << QStringList {};
    QTest::newRow("disabled: name begins, found") << 5 << "edtName5"
                                                  << "张" << false << QStringList { "张三" };
    // The apostrophe is taken as text and matches no name, even with the cancelled included.
    QTest::newRow("unemployed: quote taken literally") << 1 << "edtName1"
                                                       << "'" << true << QStringList {};
    QTest::newRow("remark: % taken literally") << 0 << "edtMemo3"
                                               << "%_" << false << QStringList { "张三" };
    // A value of blanks only is no filter, so both members remain.
    QTest::newRow("remark: blank is no filter") << 0 << "edtMemo3"
                                                << "  " << false << QStringList { "张三", "张小三" };
    // without ticked dates both dates must be filled; the empty-date value counts as filled
    QTest::newRow("released: open bounds") << 3 << ""
                                           << "" << false << QStringList { "赵六" };
}

void TestRelief::statsStatement()
{
    QFETCH(int, category);
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(bool, cancelled);
    QFETCH(QStringList, names);
    // 赵六 gets the empty-date value as release date and a real placement date. 王五 is made released
    // with a release date but no placement date. Only 赵六 then has both dates filled, so the
    // open-bounds row expects him alone.
    exec(QStringLiteral("update ZuZav set F_CYdate = '1900-08-14', F_AZdate = '2020-05-01' where F_name = '赵六'"));
    exec(QStringLiteral("update ZuZav set F_LLflag = true, F_CYdate = '2024-03-10' where F_name = '王五'"));
    ReliefStatsStore::Filter f;
    if (!control.isEmpty())
        f.texts.insert(control, text);
    // Any control left out of the texts map applies no text filter.
    f.includeCancelled = cancelled;
    QCOMPARE(namesOf(ReliefStatsStore::statement(category, f)), names);
}

void TestRelief::statsScreen()
{
    // Both are made released with release dates one day apart, the 10th and the 11th of March.
    exec(QStringLiteral("update ZuZav set F_LLflag = true, F_CYdate = '2024-03-10', F_AZdate = '2024-04-01' "
                        "where F_name in ('王五','赵六')"));
    exec(QStringLiteral("update ZuZav set F_CYdate = '2024-03-11' where F_name = '赵六'"));
    ReliefStatistics dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("救助对象查询统计"));
    // nothing runs until 查询, and moving waits for it
    QVERIFY(!dialog.rows(0)->isOpen());
    QVERIFY(!child<QToolButton>(&dialog, "tbFirst")->isEnabled());
    QVERIFY(!child<QToolButton>(&dialog, "tbPrint")->isEnabled());
    for (const char *name : { "dtpCYfromdate", "dtpCYtodate", "dtpAZfromDate", "dtpAZtodate" })
        QVERIFY(!dialog.dateBound(QString::fromLatin1(name))->isChecked());
    // The release from-date defaults to the first day of a month while unticked.
    QCOMPARE(dialog.dateBound(QStringLiteral("dtpCYfromdate"))->date().day(), 1);
    dialog.setActiveCategory(3);
    // Ctrl+Q runs the query, like 查询.
    QTest::keyClick(&dialog, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(namesOf(dialog.rows(3)), (QStringList { "王五", "赵六" }));
    QCOMPARE(dialog.countText(), QStringLiteral("记录数：2"));
    // only the release to-date ticked: up to and including that day
    DateEditCheck *to = dialog.dateBound(QStringLiteral("dtpCYtodate"));
    to->setChecked(true);
    to->setDate(QDate(2024, 3, 10));
    child<QToolButton>(&dialog, "tbQuery")->click();
    QCOMPARE(namesOf(dialog.rows(3)), QStringList { "王五" });
    QCOMPARE(dialog.countText(), QStringLiteral("记录数：1"));
    // each tab keeps its own filters
    dialog.setActiveCategory(1);
    qobject_cast<QLineEdit *>(dialog.filterControl(QStringLiteral("edtName1")))->setText(QStringLiteral("无此人"));
    child<QToolButton>(&dialog, "tbQuery")->click();
    QCOMPARE(dialog.rows(1)->rowCount(), 0);
    QCOMPARE(dialog.rows(3)->rowCount(), 1);
    int shownCount = 0;
    const ReportPreview::Presenter before = ReportPreview::setPresenter(
        [&](std::shared_ptr<Rpt::Report>, std::shared_ptr<Rpt::PreparedReport>, QWidget *) { ++shownCount; });
    // Printing from a tab with no rows shows no report; printing from the released tab shows one.
    child<QToolButton>(&dialog, "tbPrint")->click();
    QCOMPARE(shownCount, 0);
    dialog.setActiveCategory(3);
    child<QToolButton>(&dialog, "tbPrint")->click();
    ReportPreview::setPresenter(before);
    QCOMPARE(shownCount, 1);
    QVERIFY(m_messages->texts().isEmpty());
    // the window opened from the menu must be the only one whenShown can find
    dialog.close();

    MainWindow main;
    bool opened = false;
    whenShown<ReliefStatistics>([&opened](ReliefStatistics *d) {
        opened = true;
        d->reject();
    });
    // Action404 in the main window opens the statistics dialog.
    main.action(QStringLiteral("Action404"))->trigger();
    QVERIFY(opened);
}

void TestRelief::statsLayoutReset()
{
    ReliefStatistics dialog;
    // The dialog is not shown; the layout action is triggered directly from its menu.
    dialog.setActiveCategory(1);
    // a row the grid no longer has, left from an older layout
    exec(QStringLiteral("insert into cfg_Grid(F_name,F_FieldName,F_Caption,F_Width,F_Visible,F_ReadOnly,F_Order,"
                        "F_AlignMent,F_DisplayFormat,F_FooterValue,F_FooterType) "
                        "values('jzdetailtj2','F_old','旧列',90,1,1,0,0,'','',0)"));
    const QString rowsOf = QStringLiteral("select count(*) from cfg_Grid where F_name = ?");
    const QString staleOf = QStringLiteral("select count(*) from cfg_Grid where F_FieldName = 'F_old'");
    // The first tab's row count is taken before the reset, to prove afterwards that it is left
    // alone.
    const int firstTabRows = valueOf(rowsOf, QVariantList { QStringLiteral("jzdetailtj1") }).toInt();
    auto *menu = dialog.findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    QVERIFY(menu);
    QAction *reset = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("更新网格列表"))
            reset = a;
    QVERIFY(reset);

    // The queued cancel stops the reset, so the stale row stays.
    m_messages->answers << MessCancel;
    reset->trigger();
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("真的要更新网格列表吗？") });
    QCOMPARE(valueOf(staleOf).toInt(), 1);

    m_messages->clear();
    // Once confirmed, the reset drops the stale row and rewrites exactly one row per column of the
    // grid, then reports success.
    reset->trigger();
    QCOMPARE(m_messages->texts(),
        (QStringList { QStringLiteral("真的要更新网格列表吗？"), QStringLiteral("更新网格列表成功！") }));
    QCOMPARE(valueOf(staleOf).toInt(), 0);
    QCOMPARE(valueOf(rowsOf, QVariantList { QStringLiteral("jzdetailtj2") }).toInt(),
        dialog.grid(1)->columnsInOrder().size());
    // the other tabs' layouts are not touched
    QCOMPARE(valueOf(rowsOf, QVariantList { QStringLiteral("jzdetailtj1") }).toInt(), firstTabRows);
}

namespace {

// Every category with members in and out of the cancelled, and released
// offenders whose dates are filled, hold the empty-date value or are missing.
void addStatsRegister()
{
    // 王五 and the cancelled 李四 become special-care and elderly members.
    exec(QStringLiteral("update ZuZav set F_YFflag = true, F_LNflag = true where F_name in ('王五','李四')"));
    // 李四 and 张三 become released with a release date and the empty-date value as placement date.
    exec(QStringLiteral("update ZuZav set F_LLflag = true, F_CYdate = '2024-03-10', F_AZdate = '1900-08-14' "
                        "where F_name in ('李四','张三')"));
    // 赵六 keeps his released flag but loses his placement date, so he counts only where a missing
    // date is allowed.
    exec(QStringLiteral("update ZuZav set F_CYdate = '2024-05-01', F_AZdate = null where F_name = '赵六'"));
    exec(QStringLiteral("update ZuZav set F_LNflag = true where F_name = '赵六'"));
}

} // namespace

void TestRelief::statsCountsMatchTable_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("cancelled");
    const QStringList tabs { "低保", "失业", "优抚", "两劳", "老年", "残疾" };
    for (int c = 0; c < tabs.size(); ++c) {
        // Each tab gets two rows, one without and one with the cancelled.
        QTest::addRow("%s", qPrintable(tabs.at(c))) << c << false;
        QTest::addRow("%s 含已注销", qPrintable(tabs.at(c))) << c << true;
    }
}

void TestRelief::statsCountsMatchTable()
{
    QFETCH(int, category);
    QFETCH(bool, cancelled);
    addStatsRegister();
    // The expected count is computed straight from the table using the category's flag column,
    // independently of the statement under test.
    QString where = QStringLiteral("%1 = 1").arg(ReliefStore::category(category).flag);
    if (!cancelled)
        where += QStringLiteral(" and F_ZXflag = 0");
    // released offenders count only with both dates there
    if (category == 3)
        where += QStringLiteral(" and F_CYdate is not null and F_AZdate is not null");
    const int expected = valueOf(QStringLiteral("select count(*) from ZuZav where ") + where).toInt();
    const int members
        = valueOf(QStringLiteral("select count(*) from ZuZav where %1 = 1").arg(ReliefStore::category(category).flag))
              .toInt();
    // Guards against an empty category, where zero would equal zero and prove nothing.
    QVERIFY2(members > 0, "the fixture must give every category members");

    ReliefStatistics dialog;
    dialog.show();
    dialog.setActiveCategory(category);
    // The cancelled box is named cbZXflag on the first tab and cbZXflag followed by the tab index
    // on the others.
    child<QCheckBox>(
        &dialog, qPrintable(category == 0 ? QStringLiteral("cbZXflag") : QStringLiteral("cbZXflag%1").arg(category)))
        ->setChecked(cancelled);
    child<QToolButton>(&dialog, "tbQuery")->click();
    QCOMPARE(dialog.rows(category)->rowCount(), expected);
    QCOMPARE(dialog.countText(), QStringLiteral("记录数：%1").arg(expected));
    QVERIFY(m_messages->texts().isEmpty());
}

void TestRelief::statsDateBoundsInclusive_data()
{
    QTest::addColumn<QString>("fromName");
    QTest::addColumn<QString>("toName");
    QTest::addColumn<QString>("column");
    QTest::newRow("出狱日期") << "dtpCYfromdate"
                              << "dtpCYtodate"
                              << "F_CYdate";
    QTest::newRow("安置日期") << "dtpAZfromDate"
                              << "dtpAZtodate"
                              << "F_AZdate";
}

void TestRelief::statsDateBoundsInclusive()
{
    QFETCH(QString, fromName);
    QFETCH(QString, toName);
    QFETCH(QString, column);
    // a day before, on the first day, inside, on the last day, a day after
    const QList<QPair<QString, QString>> dated { { "张三", "2024-02-29" }, { "李四", "2024-03-01" },
        { "张小三", "2024-03-15" }, { "王五", "2024-03-31" }, { "赵六", "2024-04-01" } };
    // Every resident is made released and not cancelled, with both dates in January. The later
    // updates then move only the column under test, while the other column's bounds stay unticked.
    exec(QStringLiteral("update ZuZav set F_LLflag = true, F_ZXflag = false, F_CYdate = '2024-01-01', "
                        "F_AZdate = '2024-01-01'"));
    for (const auto &[name, date] : dated)
        exec(QStringLiteral("update ZuZav set %1 = ? where F_name = ?").arg(column), QVariantList { date, name });

    ReliefStatistics dialog;
    dialog.show();
    dialog.setActiveCategory(3);
    DateEditCheck *from = dialog.dateBound(fromName);
    DateEditCheck *to = dialog.dateBound(toName);
    from->setChecked(true);
    from->setDate(QDate(2024, 3, 1));
    to->setChecked(true);
    to->setDate(QDate(2024, 3, 31));
    child<QToolButton>(&dialog, "tbQuery")->click();
    // Both bounds are inclusive: the first and the last of March are kept, while the 29th of
    // February and the 1st of April are dropped.
    QCOMPARE(namesOf(dialog.rows(3)), (QStringList { "李四", "张小三", "王五" }));
    // a single day is its own range
    to->setDate(QDate(2024, 3, 1));
    child<QToolButton>(&dialog, "tbQuery")->click();
    QCOMPARE(namesOf(dialog.rows(3)), QStringList { "李四" });
}

void TestRelief::statsReleasedDefaults()
{
    addStatsRegister();
    // Far-future dates check that an unticked to-date, though it shows today, does not cut anyone
    // off.
    exec(QStringLiteral("update ZuZav set F_LLflag = true, F_CYdate = '2999-12-31', F_AZdate = '2999-12-31' "
                        "where F_name = '王五'"));
    ReliefStatistics dialog;
    dialog.show();
    const QDate today = QDate::currentDate();
    // Unticked bounds show the first of the current month and today.
    const QHash<QString, QDate> shown { { "dtpCYfromdate", QDate(today.year(), today.month(), 1) },
        { "dtpCYtodate", today }, { "dtpAZfromDate", QDate(today.year(), today.month(), 1) },
        { "dtpAZtodate", today } };
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        QVERIFY2(!dialog.dateBound(it.key())->isChecked(), qPrintable(it.key()));
        QCOMPARE(dialog.dateBound(it.key())->date(), it.value());
    }
    // unticked bounds are open: the empty-date value and far dates pass, a missing date does not
    dialog.setActiveCategory(3);
    child<QToolButton>(&dialog, "tbQuery")->click();
    // 张三's empty-date placement and 王五's far dates pass. 赵六, whose placement date is missing, does
    // not, and the cancelled 李四 is left out.
    QCOMPARE(namesOf(dialog.rows(3)), (QStringList { "张三", "王五" }));
    // Ticking the released tab's cancelled box brings in 李四.
    child<QCheckBox>(&dialog, "cbZXflag3")->setChecked(true);
    child<QToolButton>(&dialog, "tbQuery")->click();
    QCOMPARE(namesOf(dialog.rows(3)), (QStringList { "张三", "李四", "王五" }));
}

// The statistics toolbar has the icons the relief list's toolbar has.
void TestRelief::statsToolbarHasIcons()
{
    // Neither window is shown; only their child buttons are inspected.
    ReliefStatistics stats;
    ReliefList list;
    int buttons = 0;
    // Only buttons whose names begin with tb count. Each must have an icon, and any button that
    // the list also has must draw the same 16-pixel image.
    for (QToolButton *b : stats.findChildren<QToolButton *>()) {
        if (!b->objectName().startsWith(QLatin1String("tb")))
            continue;
        ++buttons;
        QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
        if (auto *twin = list.findChild<QToolButton *>(b->objectName()))
            QCOMPARE(b->icon().pixmap(16).toImage(), twin->icon().pixmap(16).toImage());
    }
    QCOMPARE(buttons, 9);
}

// QTEST_MAIN builds the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestRelief)
#include "tst_relief.moc"
