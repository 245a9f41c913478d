/*
 * Drives a ResidentListPanel through its widgets against a freshly seeded database, then checks
 * the listed names, the count label, both trees, the dialogs, the detail grids and the deletions.
 * Before each test, init creates a TestHome, commits seven ZuZav rows plus change and reminder
 * rows in one Transaction, starts a MessageRecorder that records shown messages and supplies
 * queued answers, and shows a panel on which firstShowSetup runs. cleanup destroys these in
 * reverse order of creation. Helpers read the listed names row by row, click tree nodes found by
 * exact text, and send typed characters as key events. Dialogs block the call that opens them, so
 * they are answered through whenShown, whenModal or a timer-driven closer.
 */
#include "TestSupport.h"
#include "support/IniFile.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "mainwin/ResidentListPanel.h"
#include "register/ResidentStore.h"
#include "residents/AgeRangeDialog.h"
#include "residents/ResidentQueryDialog.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// The birth date of someone who is `years` old today, moved by `days`.
QString bornYearsAgo(int years, int days = 0)
{
    // Example: bornYearsAgo(50, 1) gives the day after the date exactly 50 years back, so that
    // person is 49 today and turns 50 tomorrow. Negative days push the birth earlier;
    // bornYearsAgo(15, -100) is 15 years and 100 days old.
    return QDate::currentDate().addYears(-years).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
}

// Seven persons; 钱七 has no code, 赵六 is cancelled, birth dates cover the null
// date, an empty text and NULL.
void addResidents()
{
    // Sixteen placeholders, one per column, match the sixteen values in each row below, in the
    // same order.
    const QString sql = QStringLiteral(
        "insert into ZuZav(F_mainID,F_Code,F_Name,F_sex,F_HKtype,F_CSdate,F_ZXflag,F_HZguanxi,F_memo1,F_LDcode,"
        "F_minZu,F_HKxingzhi,F_XX,F_HZname,F_ZZaddress,F_QFdate) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // A default-constructed QVariant binds as SQL NULL, unlike the empty strings in other rows;
    // the filter tests tell the two apart.
    const QVariant null;
    // F_mainID values are inserted out of code order, so any list order the tests see comes from
    // sorting, not from insertion.
    const QList<QVariantList> rows = {
        { 3, "00000003", "张三", "男", "非农业家庭户口", bornYearsAgo(15, -100), 0, "户主", "100%纯", "1栋", "汉族",
            "常住户口", "A型", "张大", "幸福路1号", "1901-08-14" },
        { 1, "00000001", "李四", "女", "农业家庭户口", bornYearsAgo(50, 1), 0, "妻", "O'Brien", "2栋", "回族",
            "暂住户口", "AB型", "李大", "幸福路2号", "2001-03-04" },
        { 2, "00000002", "王张伟", "男", "非农业家庭户口", bornYearsAgo(70), 0, "子", "a_b", "3栋", "汉族",
            "非常住户口", "A型RH阴性", "王大", "幸福路3号", "1900-08-14" },
        { 4, "00000004", "赵六", "女", "居民家庭户口", bornYearsAgo(5, -30), 1, "女", "", "1栋", "汉族", "常住户口",
            "O型", "赵大", "", "1900-08-14" },
        { 5, null, "钱七", "女", "集体户口", "", 0, "长女", "axb", "4栋", "汉族", "常住户口", "B型", "钱大", "", "" },
        { 6, "00000005", "孙八", null, "非农业家庭户口", "1900-08-14", 0, "女", "50%", "5栋", "满族", "常住户口", "O型",
            "孙大", "", "" },
        { 7, "00000006", "周九", "男", "农业家庭户口", null, 0, "子", "back\\slash", "5栋", "汉族", "常住户口", "B型",
            "周大", "", "" },
    };
    // Each row is inserted by its own exec call; init wraps the whole batch in one transaction.
    for (const QVariantList &r : rows) {
        QVariantList values;
        // A value that arrives as a Char or QByteArray variant is rebound as a QString so it is
        // stored as text; ints and the null variant pass through unchanged.
        for (const QVariant &v : r)
            values << (v.typeId() == QMetaType::Char || v.typeId() == QMetaType::QByteArray ? QVariant(v.toString())
                                                                                            : v);
        exec(sql, values);
    }
}

// Main ID 1 gets two change records and two reminders, and main ID 3 gets one of each; every other
// resident has none. detailsFollowCurrentResident, deleteDetail and deleteResident count on
// exactly these numbers.
void addDetails()
{
    // F_Memo3 holds the remark that changeRemarkView shows for the current change record.
    const QString change = QStringLiteral("insert into t_BGrec(F_mainID,F_Date,F_BGtype,F_Memo3) values(?,?,?,?)");
    exec(change, QVariantList { 1, "2020-01-02", "迁入", "第一条" });
    exec(change, QVariantList { 1, "2021-05-06", "变更", "第二条" });
    exec(change, QVariantList { 3, "2022-07-08", "变更", "张的" });
    const QString reminder
        = QStringLiteral("insert into t_TXrec(F_mainID,F_AwokeDate,F_Caption,F_editDate) values(?,?,?,?)");
    exec(reminder, QVariantList { 1, "2030-01-01", "复查", "2024-02-03" });
    // This reminder's awoke date is the same value the tests call the null date;
    // detailsFollowCurrentResident expects it to display as empty.
    exec(reminder, QVariantList { 1, "1900-08-14", "无日期", "2024-02-04" });
    exec(reminder, QVariantList { 3, "2030-02-02", "体检", "2024-02-05" });
}

// Returns F_Name for each row of the panel's list model, in model order, so comparisons check both
// membership and sort order.
QStringList names(const ResidentListPanel &p)
{
    QStringList out;
    for (int r = 0; r < p.rowCount(); ++r)
        out << p.listModel()->value(r, QStringLiteral("F_Name")).toString();
    return out;
}

// Takes the first top-level or nested item whose text matches exactly. A missing node aborts the
// whole run through qFatal instead of dereferencing null later.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        qFatal("no node %s", qPrintable(text));
    return found.first();
}

void clickNode(QTreeWidget *tree, const QString &text)
{
    QTreeWidgetItem *item = node(tree, text);
    // Scrolling first keeps visualItemRect inside the viewport, so the click lands on the item
    // rather than outside the visible area.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Returns column 0 of the first selected item, or an empty string when nothing is selected.
QString highlighted(QTreeWidget *tree)
{
    const QList<QTreeWidgetItem *> sel = tree->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text(0);
}

// Sends a single click before the double-click, as a real mouse does, so the node is already
// current when the double-click arrives.
void doubleClickNode(QTreeWidget *tree, const QString &text)
{
    QTreeWidgetItem *item = node(tree, text);
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// Types text key by key (QTest's key clicks take only ASCII).
void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        // Key_unknown carries the character only as event text. A line edit inserts that text,
        // which lets Chinese input reach it where QTest::keyClicks would not.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// Clicks the centre of the list entry at the given row; the tests pass 0 for change records, 1 for
// the family page and 2 for reminders.
void clickListEntry(QListWidget *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Closes every age dialog that comes up while it lives, and counts them.
class AgeDialogCloser : public QObject
{
public:
    // Polls every 5 ms for as long as the object exists. The timer stops when the object is
    // destroyed at the end of the enclosing scope.
    AgeDialogCloser() { startTimer(5); }
    // The number of dialogs rejected so far; a test that expects no prompt checks it stays 0.
    int closed = 0;

protected:
    void timerEvent(QTimerEvent *) override
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Only visible AgeRangeDialog top-levels are counted. A hidden leftover instance is
            // neither counted nor rejected.
            if (auto *d = qobject_cast<AgeRangeDialog *>(w); d && d->isVisible()) {
                ++closed;
                d->reject();
            }
        }
    }
};

} // namespace

// QtTest runs each private slot as a test, with init before it and cleanup after it. A slot with a
// _data partner runs once per newRow, reading its columns through QFETCH.
class TestResidentList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startupList();
    void chooserSwitchesValueControl();
    void chooserKeepsValue_data();
    void chooserKeepsValue();
    void advancedQueryOffersLastQuery();
    void fieldFilter_data();
    void fieldFilter();
    void typeTree_data();
    void typeTree();
    void treeHighlightAndListAgree();
    void ageNode_data();
    void ageNode();
    void ageInCompletedYears_data();
    void ageInCompletedYears();
    void customAgeRange_data();
    void customAgeRange();
    void customAgeRangeAskedAgain();
    void customAgeRangeRefusesReversedBounds();
    void includeCancelled();
    void nullDateDisplay();
    void idColumnNeverSorts();
    void deleteResident();
    void deleteResidentCancelled();
    void failingDeleteRollsBack();
    void deleteDetail_data();
    void deleteDetail();
    void deleteDetailWithoutTablePage_data();
    void deleteDetailWithoutTablePage();
    void listFailure_data();
    void listFailure();
    void detailsFollowCurrentResident();
    void advancedQuery();
    void listSqlKeepsStatementWithoutOrder();
    void mnemonicsAreDistinct();
    void treeRowsAreEven_data();
    void treeRowsAreEven();

private:
    // The test home comes first and is released last, so the panel and recorder never outlive the
    // data they use.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<ResidentListPanel> m_panel;

    ResidentListPanel &panel() { return *m_panel; }
    // Finds a named descendant of the panel through child; the tests use it for every widget they
    // drive by object name.
    template <typename T> T *w(const char *name) { return child<T>(m_panel.get(), name); }
};

void TestResidentList::init()
{
    m_home = std::make_unique<TestHome>();
    // All seed rows are committed together; QVERIFY on commit stops the test before any panel is
    // built over partial data.
    Transaction t;
    addResidents();
    addDetails();
    QVERIFY(t.commit());
    // The recorder exists before the panel, so a message raised during panel construction or setup
    // is recorded as well.
    m_messages = std::make_unique<MessageRecorder>();
    m_panel = std::make_unique<ResidentListPanel>();
    m_panel->resize(1100, 700);
    // The panel is shown and exposed before firstShowSetup runs, and only then does the list load.
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    m_panel->firstShowSetup();
}

void TestResidentList::cleanup()
{
    m_panel.reset();
    m_messages.reset();
    m_home.reset();
}

// Six of the seven residents are listed because the cancelled one is excluded by default.
void TestResidentList::startupList()
{
    // NULL sorts before every code
    QCOMPARE(names(panel()), (QStringList { "钱七", "李四", "王张伟", "张三", "孙八", "周九" }));
    QCOMPARE(w<QLabel>("lblCLTnum")->text(), QStringLiteral("户口总数： 6 个"));
    QCOMPARE(w<QComboBox>("ComboBox1")->count(), 28);
    // No field is chosen at startup, so the free-text box is shown and the drop-down and
    // SpeedButton3 stay hidden.
    QCOMPARE(w<QComboBox>("ComboBox1")->currentIndex(), -1);
    QVERIFY(w<QLineEdit>("Edit1")->isVisible());
    QVERIFY(!w<QComboBox>("ComboBox2")->isVisible());
    QVERIFY(!w<QToolButton>("SpeedButton3")->isVisible());
    QCOMPARE(w<QTreeWidget>("tvTree")->currentItem()->text(0), QStringLiteral("全部"));
    QCOMPARE(w<QTreeWidget>("tvTree")->topLevelItemCount(), 5);
    QCOMPARE(w<QTreeWidget>("tvTree1")->topLevelItemCount(), 17);
    // The age tree's last top-level node is the open-ended band, at index 16 of 17.
    QCOMPARE(w<QTreeWidget>("tvTree1")->topLevelItem(16)->text(0), QStringLiteral("100以上"));
    // detailPage 0 means no detail page has been picked yet; deleteDetail later expects page + 1
    // once an entry is clicked.
    QCOMPARE(panel().detailPage(), 0);
    QVERIFY(m_messages->messages.isEmpty());
}

void TestResidentList::chooserSwitchesValueControl()
{
    auto *chooser = w<QComboBox>("ComboBox1");
    // A field with a fixed value list swaps the text box for the drop-down, which offers exactly
    // two entries here.
    chooser->setCurrentIndex(10); // 性别
    QVERIFY(!w<QLineEdit>("Edit1")->isVisible());
    QVERIFY(w<QComboBox>("ComboBox2")->isVisible());
    QCOMPARE(w<QComboBox>("ComboBox2")->count(), 2);
    w<QComboBox>("ComboBox2")->setCurrentIndex(1);
    // After a value was chosen in the drop-down, switching to a text field leaves the drop-down
    // empty, so no stale value follows the field change.
    chooser->setCurrentIndex(1); // 姓名 empties the drop-down
    QVERIFY(w<QLineEdit>("Edit1")->isVisible());
    QVERIFY(!w<QComboBox>("ComboBox2")->isVisible());
    QVERIFY(w<QComboBox>("ComboBox2")->currentText().isEmpty());
    QVERIFY(!w<QToolButton>("SpeedButton3")->isVisible());
    // Values loaded from the code table start with an empty entry, which selects "no value" for
    // that field.
    chooser->setCurrentIndex(15); // 民族 from the code table
    QCOMPARE(w<QComboBox>("ComboBox2")->itemText(0), QString());
    QCOMPARE(w<QComboBox>("ComboBox2")->itemText(1), QStringLiteral("汉族"));
}

void TestResidentList::chooserKeepsValue_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("to");
    // Example: with 张 typed under 姓名 and then 性别 chosen, the drop-down has no 张, so it shows
    // blank. That blank then filters 性别 as empty, which drops the row whose sex is NULL and leaves
    // five names.
    QTest::addColumn<QString>("kept"); // what 值 shows under the new field
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("box to box") << 1 << "张" << 5 << "张" << QStringList { "张三" };
    // Here 女 moves into the 姓名 box, and no name contains 女, so nothing is listed.
    QTest::newRow("list to box") << 10 << "女" << 1 << "女" << QStringList {};
    QTest::newRow("box to list that has it") << 1 << "女" << 10 << "女" << QStringList { "钱七", "李四" };
    QTest::newRow("box to list without it")
        << 1 << "张" << 10 << "" << QStringList { "钱七", "李四", "王张伟", "张三", "周九" };
    QTest::newRow("list to list without it")
        << 15 << "回族" << 10 << "" << QStringList { "钱七", "李四", "王张伟", "张三", "周九" };
}

void TestResidentList::chooserKeepsValue()
{
    QFETCH(int, from);
    QFETCH(QString, value);
    QFETCH(int, to);
    QFETCH(QString, kept);
    QFETCH(QStringList, expected);
    auto *chooser = w<QComboBox>("ComboBox1");
    auto *box = w<QLineEdit>("Edit1");
    auto *list = w<QComboBox>("ComboBox2");
    chooser->setCurrentIndex(from);
    // The control that is visible for the first field decides how the value is entered: chosen by
    // exact text in the drop-down, or typed key by key into the box.
    if (list->isVisible())
        list->setCurrentIndex(list->findText(value));
    else
        typeText(box, value);
    chooser->setCurrentIndex(to);
    // Reads whichever control belongs to the new field, so the same column checks both the
    // drop-down case and the text case.
    QCOMPARE(list->isVisible() ? list->currentText() : box->text(), kept);
    QCOMPARE(names(panel()), expected);
}

// 高级查找 opens with the query it was last confirmed with.
void TestResidentList::advancedQueryOffersLastQuery()
{
    auto *button = w<QToolButton>("SpeedButton2");
    // The first dialog fills a name, restricts to cancelled persons and sets an age range 3 to 60,
    // then confirms with btnQuery, which leaves the button checked.
    whenShown<ResidentQueryDialog>([](ResidentQueryDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("edtname"))->setText(QStringLiteral("张"));
        d->findChild<QRadioButton *>(QStringLiteral("rbCancelled"))->setChecked(true);
        d->findChild<QCheckBox *>(QStringLiteral("cbAge"))->setChecked(true);
        d->findChild<QSpinBox *>(QStringLiteral("seAgeMin"))->setValue(3);
        d->findChild<QSpinBox *>(QStringLiteral("seAgeMax"))->setValue(60);
        d->findChild<QPushButton *>(QStringLiteral("btnQuery"))->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    // A second click unchecks the button and brings back the ordinary filters.
    QTest::mouseClick(button, Qt::LeftButton); // released
    QVERIFY(!button->isChecked());

    ResidentPickStore::Query offered;
    // The next dialog reports what it was pre-filled with and is rejected, so it changes nothing.
    whenShown<ResidentQueryDialog>([&offered](ResidentQueryDialog *d) {
        offered = d->query();
        d->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(offered.values.value(QStringLiteral("F_name")), QStringLiteral("张"));
    QCOMPARE(int(offered.cancelled), int(ResidentPickStore::Cancelled::OnlyCancelled));
    QVERIFY(offered.age.has_value());
    QCOMPARE(offered.age->from, 3);
    QCOMPARE(offered.age->to, 60);
    // closed without a query: the next time still offers the confirmed one
    offered = {};
    whenShown<ResidentQueryDialog>([&offered](ResidentQueryDialog *d) {
        offered = d->query();
        d->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(offered.values.value(QStringLiteral("F_name")), QStringLiteral("张"));
}

void TestResidentList::fieldFilter_data()
{
    // entry is the ComboBox1 index of the field to filter on; value is either typed into the text
    // box or picked from the drop-down.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("姓名 contains") << 1 << "张" << QStringList { "王张伟", "张三" };
    QTest::newRow("姓名 trimmed") << 1 << " 张三 " << QStringList { "张三" };
    // An empty 编号 still excludes the row whose code is NULL, so 钱七 drops out while every other
    // active row stays.
    QTest::newRow("编号 empty hides NULL codes") << 0 << "" << QStringList { "李四", "王张伟", "张三", "孙八", "周九" };
    QTest::newRow("编号 contains") << 0 << "05" << QStringList { "孙八" };
    QTest::newRow("楼号 contains") << 2 << "栋" << QStringList { "钱七", "李四", "王张伟", "张三", "孙八", "周九" };
    QTest::newRow("性别 女") << 10 << "女" << QStringList { "钱七", "李四" };
    QTest::newRow("性别 empty hides NULL") << 10 << "" << QStringList { "钱七", "李四", "王张伟", "张三", "周九" };
    // Prefix match: 女 matches 孙八's relation 女 but not 钱七's 长女.
    QTest::newRow("与户主关系 is a prefix") << 6 << "女" << QStringList { "孙八" };
    // Prefix match: A型 takes A型 and A型RH阴性 but not AB型.
    QTest::newRow("血型 is a prefix") << 12 << "A型" << QStringList { "王张伟", "张三" };
    QTest::newRow("户口性质 contains") << 26 << "常住户口" << QStringList { "钱七", "王张伟", "张三", "孙八", "周九" };
    QTest::newRow("民族") << 15 << "回族" << QStringList { "李四" };
    // % matches only the memos that really contain it, 100%纯 and 50%. As a LIKE wildcard it would
    // have matched every row.
    QTest::newRow("备注 percent is literal") << 27 << "%" << QStringList { "张三", "孙八" };
    // _ matches only a_b and not axb, so it is not treated as a one-character wildcard.
    QTest::newRow("备注 underscore is literal") << 27 << "_" << QStringList { "王张伟" };
    QTest::newRow("备注 quote") << 27 << "'" << QStringList { "李四" };
    QTest::newRow("备注 quoted word") << 27 << "O'Brien" << QStringList { "李四" };
    QTest::newRow("备注 backslash") << 27 << "\\" << QStringList { "周九" };
    // Text shaped like a condition is matched as a plain value: no row has it and no error message
    // appears.
    QTest::newRow("备注 statement text") << 27 << "') or (1=1" << QStringList {};
    QTest::newRow("户主姓名") << 5 << "大" << QStringList { "钱七", "李四", "王张伟", "张三", "孙八", "周九" };
    // Every row is kept, including those whose address is an empty string.
    QTest::newRow("现住址 empty keeps empty text")
        << 17 << "" << QStringList { "钱七", "李四", "王张伟", "张三", "孙八", "周九" };
}

void TestResidentList::fieldFilter()
{
    QFETCH(int, entry);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    w<QComboBox>("ComboBox1")->setCurrentIndex(entry);
    // An empty value is applied by BitBtn1 when the drop-down is shown and by F3 in the text box;
    // a non-empty value is chosen or typed and applies itself.
    if (w<QComboBox>("ComboBox2")->isVisible() && value.isEmpty()) {
        QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
    } else if (w<QComboBox>("ComboBox2")->isVisible()) {
        auto *values = w<QComboBox>("ComboBox2");
        const int i = values->findText(value);
        // The failure message names the value that was missing from the drop-down.
        QVERIFY2(i >= 0, qPrintable(value));
        values->setCurrentIndex(i);
    } else if (value.isEmpty()) {
        QTest::keyClick(w<QLineEdit>("Edit1"), Qt::Key_F3);
    } else {
        typeText(w<QLineEdit>("Edit1"), value);
    }
    QCOMPARE(names(panel()), expected);
    // The label is compared with ResidentStore::countText for the expected count, so it must track
    // every filter.
    QCOMPARE(w<QLabel>("lblCLTnum")->text(), ResidentStore::countText(expected.size()));
    // On failure, every recorded message text is printed joined with |.
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
}

void TestResidentList::typeTree_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("全部") << "全部" << QStringList { "钱七", "李四", "王张伟", "张三", "孙八", "周九" };
    QTest::newRow("农业") << "农业家庭户口" << QStringList { "李四", "周九" };
    QTest::newRow("非农业") << "非农业家庭户口" << QStringList { "王张伟", "张三", "孙八" };
    // Only the cancelled resident has this household type, so the default list under this node is
    // empty.
    QTest::newRow("only cancelled persons") << "居民家庭户口" << QStringList {};
}

void TestResidentList::typeTree()
{
    QFETCH(QString, node);
    QFETCH(QStringList, expected);
    // The double-click applies the node; the list is then compared in code order.
    doubleClickNode(w<QTreeWidget>("tvTree"), node);
    QCOMPARE(names(panel()), expected);
}

// The list always shows what the highlighted node of the shown tree says:
// a click, a key or a page switch applies it, and F3 has nothing left over.
void TestResidentList::treeHighlightAndListAgree()
{
    // Both trees sit on the tabs of rpcTVtree: page 0 holds household types and page 1 holds ages.
    auto *types = w<QTreeWidget>("tvTree");
    auto *ages = w<QTreeWidget>("tvTree1");
    clickNode(types, QStringLiteral("集体户口"));
    QCOMPARE(names(panel()), QStringList { "钱七" });
    // BitBtn1 with an empty value keeps the chosen node's filter rather than clearing it.
    QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
    QCOMPARE(names(panel()), QStringList { "钱七" });
    // Home moves the highlight back to 全部, and the list follows the key without a click.
    QTest::keyClick(types, Qt::Key_Home);
    QCOMPARE(highlighted(types), QStringLiteral("全部"));
    QCOMPARE(panel().rowCount(), 6);

    // Switching to a page whose tree has nothing highlighted keeps the unfiltered list.
    w<QTabWidget>("rpcTVtree")->setCurrentIndex(1); // nothing highlighted there
    QCOMPARE(panel().rowCount(), 6);
    clickNode(ages, QStringLiteral("老年人"));
    QCOMPARE(names(panel()), (QStringList { "王张伟", "孙八" }));
    QTest::keyClick(ages, Qt::Key_Down);
    QCOMPARE(highlighted(ages), QStringLiteral("学龄前儿童"));
    QCOMPARE(panel().rowCount(), 0); // 赵六 is cancelled
    // Back on the type page the highlight is still 全部, so all six are listed again even though the
    // age page filtered to none.
    w<QTabWidget>("rpcTVtree")->setCurrentIndex(0);
    QCOMPARE(panel().rowCount(), 6);
    clickNode(types, QStringLiteral("农业家庭户口"));
    // The shown tree's highlight wins over a node chosen on the other page: the age page's 学龄前儿童
    // applies, not 农业家庭户口.
    w<QTabWidget>("rpcTVtree")->setCurrentIndex(1);
    QCOMPARE(panel().rowCount(), 0);
    QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
    QCOMPARE(panel().rowCount(), 0);
    QVERIFY(m_messages->messages.isEmpty());
}

void TestResidentList::ageNode_data()
{
    QTest::addColumn<QString>("node");
    // When set, CheckBox1 is clicked first, so the cancelled resident joins the rows that the band
    // filters.
    QTest::addColumn<bool>("cancelledToo");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("全部") << "全部" << false << QStringList { "钱七", "李四", "王张伟", "张三", "孙八", "周九" };
    QTest::newRow("未成年人") << "未成年人" << false << QStringList { "张三" };
    QTest::newRow("未成年人 with cancelled") << "未成年人" << true << QStringList { "张三", "赵六" };
    // 孙八's birth date 1900-08-14 is treated as a real date and counts as adult. The empty-string
    // and NULL birth dates fall in no age node.
    QTest::newRow("成年人 counts the null date") << "成年人" << false << QStringList { "李四", "王张伟", "孙八" };
    QTest::newRow("10-19") << "10-19" << false << QStringList { "张三" };
    // Born one day after the date exactly 50 years back, 李四 is still 49 and belongs to 40-49, not
    // 50-59.
    QTest::newRow("40-49 until the eve of the 50th birthday") << "40-49" << false << QStringList { "李四" };
    QTest::newRow("50-59 not before the birthday") << "50-59" << false << QStringList {};
    // 王张伟 was born exactly 70 years back today and already counts as 70.
    QTest::newRow("70-79 from the birthday itself") << "70-79" << false << QStringList { "王张伟" };
    QTest::newRow("老年人") << "老年人" << false << QStringList { "王张伟", "孙八" };
    QTest::newRow("学龄前儿童") << "学龄前儿童" << true << QStringList { "赵六" };
    QTest::newRow("100以上 is the null date") << "100以上" << false << QStringList { "孙八" };
    QTest::newRow("90-99") << "90-99" << false << QStringList {};
}

void TestResidentList::ageNode()
{
    QFETCH(QString, node);
    QFETCH(bool, cancelledToo);
    QFETCH(QStringList, expected);
    // Ticking CheckBox1 before switching tabs ensures the band runs over cancelled rows too.
    if (cancelledToo)
        QTest::mouseClick(w<QCheckBox>("CheckBox1"), Qt::LeftButton);
    w<QTabWidget>("rpcTVtree")->setCurrentIndex(1);
    doubleClickNode(w<QTreeWidget>("tvTree1"), node);
    QStringList got = names(panel());
    QCOMPARE(got, expected);
    QVERIFY(m_messages->messages.isEmpty());
}

void TestResidentList::ageInCompletedYears_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QVariant>("born");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("inside");
    // A fixed today keeps these cases independent of the real date. born is a bound value: a date,
    // a date-time, an empty string or NULL.
    const QDate day(2026, 12, 12);
    // Born 2008-12-17 with today 2026-12-12: 17 completed years, not yet 18, so outside 18 to 200.
    QTest::newRow("adult: birthday in five days") << day << QVariant("2008-12-17") << 18 << 200 << false;
    QTest::newRow("adult: birthday today") << day << QVariant("2008-12-12") << 18 << 200 << true;
    QTest::newRow("adult: birthday yesterday") << day << QVariant("2008-12-11") << 18 << 200 << true;
    QTest::newRow("adult: date-time on the birthday") << day << QVariant("2008-12-12 10:11:12") << 18 << 200 << true;
    QTest::newRow("minor: birthday in five days") << day << QVariant("2008-12-17") << 0 << 17 << true;
    // A birthday today makes this person 18, so the minor range 0 to 17 no longer holds.
    QTest::newRow("minor: birthday today") << day << QVariant("2008-12-12") << 0 << 17 << false;
    QTest::newRow("elderly: birthday today") << day << QVariant("1966-12-12") << 60 << 200 << true;
    QTest::newRow("elderly: birthday tomorrow") << day << QVariant("1966-12-13") << 60 << 200 << false;
    QTest::newRow("10-19: turns 20 tomorrow") << day << QVariant("2006-12-13") << 10 << 19 << true;
    QTest::newRow("10-19: turned 20 today") << day << QVariant("2006-12-12") << 10 << 19 << false;
    // A time of day on the birthday still counts as that date, so this person is already 20.
    QTest::newRow("10-19: date-time on the 20th birthday")
        << day << QVariant("2006-12-12 00:00:01") << 10 << 19 << false;
    QTest::newRow("born today is 0") << day << QVariant("2026-12-12") << 0 << 0 << true;
    QTest::newRow("born tomorrow is not 0") << day << QVariant("2026-12-13") << 0 << 0 << false;
    QTest::newRow("null date is a birthday") << day << QVariant("1900-08-14") << 100 << 200 << true;
    QTest::newRow("empty date") << day << QVariant("") << 0 << 200 << false;
    QTest::newRow("NULL date") << day << QVariant() << 0 << 200 << false;
    QTest::newRow("older than dates go") << day << QVariant("0001-01-01") << 0 << 20000 << true;
    // A lower bound of 10000 years reaches back before the earliest date, and even 0001-01-01
    // falls outside.
    QTest::newRow("younger than dates go") << day << QVariant("0001-01-01") << 10000 << 20000 << false;
    // from above to matches nothing, and no error is raised.
    QTest::newRow("reversed range") << day << QVariant("2000-01-01") << 30 << 20 << false;
    // 29 February: a year older on 1 March of common years
    QTest::newRow("leap child, 28 Feb of a common year")
        << QDate(2026, 2, 28) << QVariant("2008-02-29") << 18 << 200 << false;
    // Born 29 Feb 2008: still 17 on 28 Feb 2026, and 18 from 1 Mar 2026.
    QTest::newRow("leap child, 1 Mar of a common year")
        << QDate(2026, 3, 1) << QVariant("2008-02-29") << 18 << 200 << true;
    QTest::newRow("leap child, 29 Feb") << QDate(2028, 2, 29) << QVariant("2008-02-29") << 20 << 20 << true;
    QTest::newRow("leap child, 28 Feb of a leap year")
        << QDate(2028, 2, 28) << QVariant("2008-02-29") << 19 << 19 << true;
    QTest::newRow("leap day: born 28 Feb") << QDate(2028, 2, 29) << QVariant("2010-02-28") << 18 << 18 << true;
    QTest::newRow("leap day: born 1 Mar") << QDate(2028, 2, 29) << QVariant("2010-03-01") << 17 << 17 << true;
    QTest::newRow("leap day: born 29 Feb four years ago")
        << QDate(2028, 2, 29) << QVariant("2024-02-29") << 4 << 4 << true;
    // Born 29 Feb 2024, on 28 Feb 2027 the person has only 2 completed years, because a common
    // year has no 29 Feb.
    QTest::newRow("common year: born 29 Feb three years ago")
        << QDate(2027, 2, 28) << QVariant("2024-02-29") << 2 << 2 << true;
}

// The birth-date range is the age in completed years, whatever the calendar
// years say.
void TestResidentList::ageInCompletedYears()
{
    QFETCH(QDate, today);
    QFETCH(QVariant, born);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, inside);
    // born is placed in params first because its placeholder comes before any that ageCondition
    // appends.
    QVariantList params { born };
    // ageCondition returns a SQL fragment and appends its own bound values to params in
    // placeholder order.
    const QString range = ResidentStore::ageCondition({ from, to }, today, params);
    QSqlQuery q;
    QVERIFY(
        Database::exec(q, QStringLiteral("select count(*) from (select ? as F_CSdate) where (1=1) ") + range, params));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt() == 1, inside);
}

void TestResidentList::customAgeRange_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("shownNode");
    QTest::addColumn<QStringList>("expected");
    // With 30 to 75, 李四 (49) and 王张伟 (70) are in; 孙八's 1900 birth date puts him far above 75.
    QTest::newRow("confirmed 30-75") << true << "自定义范围" << QStringList { "李四", "王张伟" };
    QTest::newRow("closed: the node before stays") << false << "老年人" << QStringList { "王张伟", "孙八" };
}

// The range is asked once, when the node is chosen, and kept while it stays
// chosen; closing the dialog leaves list and tree as they were.
void TestResidentList::customAgeRange()
{
    QFETCH(bool, confirm);
    QFETCH(QString, shownNode);
    QFETCH(QStringList, expected);
    // Stored bounds 30 and 50 must appear in the dialog as its starting values.
    appConfig().writeInteger(QStringLiteral("Config"), QStringLiteral("iMin"), 30);
    appConfig().writeInteger(QStringLiteral("Config"), QStringLiteral("iMax"), 50);
    auto *ages = w<QTreeWidget>("tvTree1");
    w<QTabWidget>("rpcTVtree")->setCurrentIndex(1);
    // A node is chosen first, so that closing the dialog has a previous filter to fall back on.
    clickNode(ages, QStringLiteral("老年人"));
    int asked = 0, shownMin = 0, shownMax = 0;
    whenShown<AgeRangeDialog>([&](AgeRangeDialog *dlg) {
        ++asked;
        QCOMPARE(dlg->windowTitle(), QStringLiteral("自定义取值范围"));
        shownMin = child<QSpinBox>(dlg, "seMin")->value();
        shownMax = child<QSpinBox>(dlg, "seMax")->value();
        child<QSpinBox>(dlg, "seMax")->setValue(75);
        QTest::mouseClick(child<QPushButton>(dlg, confirm ? "btnOK" : "btnClose"), Qt::LeftButton);
    });
    clickNode(ages, QStringLiteral("自定义范围"));
    // The dialog runs modally after the click, so the test waits for the handler and then for the
    // modal to close.
    QTRY_COMPARE(asked, 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(shownMin, 30);
    QCOMPARE(shownMax, 50);
    QCOMPARE(names(panel()), expected);
    QCOMPARE(highlighted(ages), shownNode);
    // The new maximum is written back to the configuration only when confirmed; a closed dialog
    // leaves 50.
    QCOMPARE(appConfig().readInteger(QStringLiteral("Config"), QStringLiteral("iMax"), 0), confirm ? 75 : 50);

    // typing in the value box and F3 keep the filter without asking again
    AgeDialogCloser closer;
    w<QComboBox>("ComboBox1")->setCurrentIndex(1);
    typeText(w<QLineEdit>("Edit1"), QStringLiteral("王张"));
    QTest::mouseClick(w<QPushButton>("BitBtn1"), Qt::LeftButton);
    // 50 ms lets the 5 ms closer run several times before its count is read.
    QTest::qWait(50);
    QCOMPARE(closer.closed, 0);
    // 王张伟 is 70, inside both 30 to 75 and the 老年人 band, so the name filter combined with either
    // age filter leaves only him.
    QCOMPARE(names(panel()), QStringList { "王张伟" });
    w<QLineEdit>("Edit1")->clear();
    QCOMPARE(names(panel()), expected);
    QCOMPARE(closer.closed, 0);
}

// A double-click on the chosen custom node asks again; closing keeps the range.
void TestResidentList::customAgeRangeAskedAgain()
{
    auto *ages = w<QTreeWidget>("tvTree1");
    w<QTabWidget>("rpcTVtree")->setCurrentIndex(1);
    // The answers are taken in turn by the asked counter: confirm 30 to 75, close on 1 to 10,
    // confirm 60 to 80.
    QList<QPair<int, int>> ranges { { 30, 75 }, { 1, 10 }, { 60, 80 } };
    QList<bool> confirms { true, false, true };
    int asked = 0;
    std::function<void(AgeRangeDialog *)> answer = [&](AgeRangeDialog *dlg) {
        child<QSpinBox>(dlg, "seMin")->setValue(ranges.at(asked).first);
        child<QSpinBox>(dlg, "seMax")->setValue(ranges.at(asked).second);
        QTest::mouseClick(child<QPushButton>(dlg, confirms.at(asked) ? "btnOK" : "btnClose"), Qt::LeftButton);
        ++asked;
    };
    whenShown<AgeRangeDialog>(answer);
    clickNode(ages, QStringLiteral("自定义范围"));
    QTRY_COMPARE(asked, 1);
    QCOMPARE(names(panel()), (QStringList { "李四", "王张伟" }));

    whenShown<AgeRangeDialog>(answer);
    // The node is already chosen, so a bare double-click, with no preceding click, asks again.
    QTest::mouseDClick(ages->viewport(), Qt::LeftButton, {}, ages->visualItemRect(node(ages, "自定义范围")).center());
    QTRY_COMPARE(asked, 2);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // Closing on 1 to 10 leaves the earlier 30 to 75 list and highlight untouched.
    QCOMPARE(names(panel()), (QStringList { "李四", "王张伟" }));
    QCOMPARE(highlighted(ages), QStringLiteral("自定义范围"));

    whenShown<AgeRangeDialog>(answer);
    QTest::mouseDClick(ages->viewport(), Qt::LeftButton, {}, ages->visualItemRect(node(ages, "自定义范围")).center());
    QTRY_COMPARE(asked, 3);
    // 60 to 80 leaves only 王张伟 (70); 李四 at 49 is too young, and the 1900 birth date is over 80.
    QTRY_COMPARE(names(panel()), QStringList { "王张伟" });
}

void TestResidentList::customAgeRangeRefusesReversedBounds()
{
    AgeRangeDialog dlg;
    int a = 0, b = 0;
    // The handler runs inside the modal loop that AskAgeBand starts below.
    whenModal([this](QWidget *d) {
        child<QSpinBox>(d, "seMin")->setValue(40);
        // 40 above 39 is refused with a warning, and the dialog stays open.
        child<QSpinBox>(d, "seMax")->setValue(39);
        QTest::mouseClick(child<QPushButton>(d, "btnOK"), Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(m_messages->texts(), QStringList { "自定义范围有误，请得新指定！" });
        QCOMPARE(m_messages->messages.first().kind, int(MessWarning));
        // Equal bounds are accepted, so the second OK closes the dialog.
        child<QSpinBox>(d, "seMax")->setValue(40);
        QTest::mouseClick(child<QPushButton>(d, "btnOK"), Qt::LeftButton);
    });
    // AskAgeBand returns true on confirmation, writes both bounds to its arguments and stores the
    // minimum as iMin.
    QVERIFY(AgeRangeDialog::AskAgeBand(a, b));
    QCOMPARE(a, 40);
    QCOMPARE(b, 40);
    QCOMPARE(appConfig().readInteger(QStringLiteral("Config"), QStringLiteral("iMin"), 0), 40);
}

void TestResidentList::includeCancelled()
{
    QTest::mouseClick(w<QCheckBox>("CheckBox1"), Qt::LeftButton);
    QCOMPARE(names(panel()), (QStringList { "钱七", "李四", "王张伟", "张三", "赵六", "孙八", "周九" }));
    QCOMPARE(w<QLabel>("lblCLTnum")->text(), QStringLiteral("户口总数： 7 个"));
    QAbstractItemModel *shown = panel().grid()->model();
    // Row 4 is the cancelled resident once all seven are listed. Its text is red on the palette's
    // button colour, while active rows such as row 3 set no foreground.
    QCOMPARE(shown->index(4, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(shown->index(4, 1).data(Qt::BackgroundRole).value<QColor>(), panel().palette().color(QPalette::Button));
    QVERIFY(!shown->index(3, 1).data(Qt::ForegroundRole).isValid());
}

void TestResidentList::nullDateDisplay()
{
    DataGrid *g = panel().grid();
    // Columns are found by field name, so the checks survive a change in column order.
    const int qf = g->columnOfField(QStringLiteral("F_QFdate"));
    const int cs = g->columnOfField(QStringLiteral("F_CSdate"));
    QVERIFY(qf >= 0 && cs >= 0);
    // rows: 钱七, 李四, 王张伟, 张三, 孙八
    QCOMPARE(g->displayText(3, qf), QString()); // 1901-08-14 is still empty
    QCOMPARE(g->displayText(1, qf), QStringLiteral("2001-03-04"));
    // The same 1900-08-14 value in F_CSdate is shown as text, while 1901-08-14 in F_QFdate shows
    // empty.
    QCOMPARE(g->displayText(4, cs), QStringLiteral("1900-08-14"));
}

void TestResidentList::idColumnNeverSorts()
{
    DataGrid *g = panel().grid();
    const QStringList before = names(panel());
    // Two clicks on the ID title, which would toggle direction on a sortable column, leave the
    // order and the first ID unchanged.
    g->titleClick(g->columnOfField(QStringLiteral("ID")));
    g->titleClick(g->columnOfField(QStringLiteral("ID")));
    QCOMPARE(names(panel()), before);
    QCOMPARE(panel().listModel()->value(0, QStringLiteral("ID")).toInt(), 1);
    // A title click on F_Name does reorder, so the unchanged order above is not just a grid that
    // never sorts.
    g->titleClick(g->columnOfField(QStringLiteral("F_Name")));
    QVERIFY(names(panel()) != before);
}

void TestResidentList::deleteResident()
{
    // Index 10 is 性别; choosing 女 narrows the list to 钱七 and 李四 before the delete.
    w<QComboBox>("ComboBox1")->setCurrentIndex(10);
    w<QComboBox>("ComboBox2")->setCurrentIndex(w<QComboBox>("ComboBox2")->findText(QStringLiteral("女")));
    QCOMPARE(names(panel()), (QStringList { "钱七", "李四" }));
    panel().grid()->setCurrentRow(1);
    panel().deleteResident();
    // The confirmation asks about the current row's name; with no queued answer the delete goes
    // ahead here.
    QCOMPARE(m_messages->texts(),
        QStringList { "删除当前户口资料，将删除当前户口所有的相关记录，\n真的要删除当前姓名为“李四”的相关资料吗？" });
    QCOMPARE(m_messages->messages.first().kind, int(MessQuestion));
    QCOMPARE(names(panel()), QStringList { "钱七" });
    QCOMPARE(w<QLabel>("lblCLTnum")->text(), QStringLiteral("户口总数： 1 个"));
    // After the delete the list reloads with the same filter, and the drop-down still shows 女.
    QCOMPARE(w<QComboBox>("ComboBox2")->currentText(), QStringLiteral("女"));
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav where F_mainID = 1")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from t_BGrec where F_mainID = 1")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from t_TXrec where F_mainID = 1")), 0);
    // The deletion reaches the resident's rows in all three tables and nothing more: one change
    // record and one reminder, both of main ID 3, remain.
    QCOMPARE(count(QStringLiteral("select count(*) from t_BGrec")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from t_TXrec")), 1);
}

void TestResidentList::deleteResidentCancelled()
{
    // The queued MessCancel answers the confirmation question, so nothing is removed and no
    // further message follows.
    m_messages->answers << MessCancel;
    panel().deleteResident();
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(panel().rowCount(), 6);
    // All seven ZuZav rows remain, including the cancelled one that the list hides.
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 7);
}

void TestResidentList::failingDeleteRollsBack()
{
    // The trigger makes every delete on t_TXrec fail, so deleting a resident with reminders fails
    // partway.
    exec(QStringLiteral("create trigger refuse before delete on t_TXrec begin select raise(abort, 'refused'); end"));
    panel().grid()->setCurrentRow(1); // 李四, who has reminders
    panel().deleteResident();
    QCOMPARE(m_messages->texts().last(), QStringLiteral("操作失败，请检查连接..."));
    QCOMPARE(m_messages->messages.last().kind, int(MessError));
    // The resident row and both change records are still there, so the earlier deletes were rolled
    // back with the failing one.
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav where F_mainID = 1")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from t_BGrec where F_mainID = 1")), 2);
    QCOMPARE(panel().rowCount(), 6);
}

void TestResidentList::deleteDetail_data()
{
    // page is the ListView1 row: 0 for change records and 2 for reminders. left is how many of
    // main ID 1's two records remain after the answer.
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("left");
    QTest::newRow("change record") << 0 << int(MessOk) << "真的要删除当前变更日期为“2020-01-02”的户口变更记录吗？" << 1;
    QTest::newRow("change record kept") << 0 << int(MessCancel)
                                        << "真的要删除当前变更日期为“2020-01-02”的户口变更记录吗？" << 2;
    // The reminder question names F_editDate, here 2024-02-03, not the awoke date.
    QTest::newRow("reminder") << 2 << int(MessOk) << "真的要删除当前2024-02-03日的事务提醒记录吗？" << 1;
    QTest::newRow("reminder kept") << 2 << int(MessCancel) << "真的要删除当前2024-02-03日的事务提醒记录吗？" << 2;
}

void TestResidentList::deleteDetail()
{
    QFETCH(int, page);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(int, left);
    panel().grid()->setCurrentRow(1); // 李四
    clickListEntry(w<QListWidget>("ListView1"), page);
    // detailPage counts from 1 for a picked page, while the stacked widget index stays 0-based.
    QCOMPARE(panel().detailPage(), page + 1);
    QCOMPARE(w<QStackedWidget>("rpcList")->currentIndex(), page);
    m_messages->answers << answer;
    panel().deleteDetail();
    QCOMPARE(m_messages->texts(), QStringList { question });
    // The grid on the chosen page and the matching table must agree on the number of rows left.
    DataGrid *g = page == 0 ? panel().detailGrid1() : panel().detailGrid3();
    QCOMPARE(g->rowModel()->rowCount(), left);
    const QString table = page == 0 ? QStringLiteral("t_BGrec") : QStringLiteral("t_TXrec");
    QCOMPARE(count(QStringLiteral("select count(*) from %1 where F_mainID = 1").arg(table)), left);
}

void TestResidentList::deleteDetailWithoutTablePage_data()
{
    QTest::addColumn<int>("page");
    // -1 means no ListView1 entry is clicked, so no detail page is picked.
    QTest::newRow("no page picked yet") << -1;
    QTest::newRow("family page") << 1;
}

void TestResidentList::deleteDetailWithoutTablePage()
{
    QFETCH(int, page);
    // Page 1 is a page without a record table, so it is treated like no page at all.
    if (page >= 0)
        clickListEntry(w<QListWidget>("ListView1"), page);
    panel().deleteDetail();
    QCOMPARE(m_messages->texts(), QStringList { "请点击一下相关的表格。" });
    QCOMPARE(m_messages->messages.first().kind, int(MessInfo));
    // All three change records remain, so nothing was deleted in either case.
    QCOMPARE(count(QStringLiteral("select count(*) from t_BGrec")), 3);
}

void TestResidentList::listFailure_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("node");
    // Removing the KeyValue row named 10-19 leaves that age node without bounds, so building its
    // list fails.
    QTest::newRow("age band without bounds") << "delete from KeyValue where F_name = '10-19'"
                                             << "10-19";
    // Renaming the main table makes even the unfiltered 全部 list fail.
    QTest::newRow("table gone") << "alter table ZuZav rename to ZuZav_old"
                                << "全部";
}

void TestResidentList::listFailure()
{
    QFETCH(QString, breakage);
    QFETCH(QString, node);
    // 全部 and 10-19 are both looked up in the age tree, so that page is shown first.
    w<QTabWidget>("rpcTVtree")->setCurrentIndex(1);
    exec(breakage);
    doubleClickNode(w<QTreeWidget>("tvTree1"), node);
    QCOMPARE(m_messages->texts(), QStringList { "打开操作失败，请检查数据连接... " });
    QCOMPARE(m_messages->messages.first().kind, int(MessError));
    // A failed load leaves the list model, the grid's model, the count label and the detail grid
    // all empty, not holding the previous rows.
    QCOMPARE(panel().rowCount(), 0);
    QCOMPARE(panel().grid()->model()->rowCount(), 0);
    QCOMPARE(w<QLabel>("lblCLTnum")->text(), QStringLiteral("户口总数： 0 个"));
    QCOMPARE(panel().detailGrid1()->rowModel()->rowCount(), 0);
}

void TestResidentList::detailsFollowCurrentResident()
{
    DataGrid *g = panel().grid();
    g->setCurrentRow(1); // 李四
    // Choosing 李四 loads his two change records and shows the first one's F_Memo3 in
    // changeRemarkView.
    QCOMPARE(panel().detailGrid1()->rowModel()->rowCount(), 2);
    QCOMPARE(w<QPlainTextEdit>("changeRemarkView")->toPlainText(), QStringLiteral("第一条"));
    panel().detailGrid1()->setCurrentRow(1);
    QCOMPARE(w<QPlainTextEdit>("changeRemarkView")->toPlainText(), QStringLiteral("第二条"));
    DataGrid *reminders = panel().detailGrid3();
    QCOMPARE(reminders->rowModel()->rowCount(), 2);
    const int awoke = reminders->columnOfField(QStringLiteral("F_AwokeDate"));
    QCOMPARE(reminders->displayText(0, awoke), QStringLiteral("2030-01-01"));
    // An awoke date equal to the null date displays as empty.
    QCOMPARE(reminders->displayText(1, awoke), QString());
    // The family fields show the current resident's F_HZname and F_ZZaddress.
    QCOMPARE(w<QLineEdit>("headNameField")->text(), QStringLiteral("李大"));
    QCOMPARE(w<QLineEdit>("familyAddressField")->text(), QStringLiteral("幸福路2号"));

    // Key Down in the grid moves to the next row, and the details follow: no records, an empty
    // remark and the new head name.
    QTest::keyClick(g, Qt::Key_Down); // 王张伟: nothing hangs on him
    QCOMPARE(panel().currentValue(QStringLiteral("F_Name")).toString(), QStringLiteral("王张伟"));
    QCOMPARE(panel().detailGrid1()->rowModel()->rowCount(), 0);
    QCOMPARE(w<QPlainTextEdit>("changeRemarkView")->toPlainText(), QString());
    QCOMPARE(w<QLineEdit>("headNameField")->text(), QStringLiteral("王大"));
    QTest::keyClick(g, Qt::Key_Down); // 张三
    QCOMPARE(panel().detailGrid1()->rowModel()->rowCount(), 1);
    // For 张三 the reminder grid holds only his own reminder.
    QCOMPARE(reminders->rowModel()->value(0, QStringLiteral("F_Caption")).toString(), QStringLiteral("体检"));

    // reopenAt reloads the list and moves to the row whose F_Code matches; the details reload
    // along with it.
    QVERIFY(panel().reopenAt(QStringLiteral("F_Code"), QStringLiteral("00000001")));
    QCOMPARE(panel().currentValue(QStringLiteral("F_Name")).toString(), QStringLiteral("李四"));
    QCOMPARE(panel().detailGrid1()->rowModel()->rowCount(), 2);
}

void TestResidentList::advancedQuery()
{
    auto *button = w<QToolButton>("SpeedButton2");
    bool dialogShown = false;
    // A rejected dialog shows no message, leaves the button unchecked and keeps all six rows.
    whenShown<ResidentQueryDialog>([&dialogShown](ResidentQueryDialog *d) {
        dialogShown = true;
        d->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton); // the query dialog, closed
    QVERIFY(dialogShown);
    QVERIFY(m_messages->texts().isEmpty());
    QVERIFY(!button->isChecked());
    QCOMPARE(panel().rowCount(), 6);

    QString answer = QStringLiteral("select * from ZuZav where F_sex = '男' order by F_Code");
    // Replaces the dialog with a function returning a Statement. answer is captured by reference,
    // so later changes to it change what the function returns.
    panel().setQueryDialog([&answer](QWidget *) { return ResidentStore::Statement { answer, {} }; });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    // The statement's own order by F_Code gives codes 00000002, 00000003 and 00000006, and the
    // count label follows the result.
    QCOMPARE(names(panel()), (QStringList { "王张伟", "张三", "周九" }));
    QCOMPARE(w<QLabel>("lblCLTnum")->text(), QStringLiteral("户口总数： 3 个"));
    // The statement's condition does not appear in listSql.
    QVERIFY(!panel().listSql().contains(QStringLiteral("F_sex = '男'")));

    QTest::mouseClick(button, Qt::LeftButton); // released: the filters again
    QVERIFY(!button->isChecked());
    QCOMPARE(panel().rowCount(), 6);

    // With an empty statement the click runs no query: the button stays unchecked and the filtered
    // list of six stays.
    answer.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isChecked());
    QCOMPARE(panel().rowCount(), 6);
}

void TestResidentList::listSqlKeepsStatementWithoutOrder()
{
    w<QComboBox>("ComboBox1")->setCurrentIndex(1);
    typeText(w<QLineEdit>("Edit1"), QStringLiteral("张"));
    // listSql has no order by and carries the typed value only as a bound parameter, so it can be
    // wrapped as a subquery and run with listParams.
    QVERIFY(!panel().listSql().contains(QStringLiteral("order by"), Qt::CaseInsensitive));
    QVERIFY(!panel().listSql().contains(QStringLiteral("张")));
    // The statement does not name the F_empImage column.
    QVERIFY(!panel().listSql().contains(QStringLiteral("F_empImage"), Qt::CaseInsensitive));
    QSqlQuery q;
    QVERIFY(
        Database::exec(q, QStringLiteral("select count(*) from (") + panel().listSql() + ") ", panel().listParams()));
    QVERIFY(q.next());
    // 王张伟 and 张三 are the two names containing 张, the same count the list shows.
    QCOMPARE(q.value(0).toInt(), 2);
}

void TestResidentList::mnemonicsAreDistinct()
{
    // Maps each mnemonic key to the first text that used it, so a clash can report both texts.
    QHash<QKeySequence, QString> taken;
    QStringList texts;
    for (QLabel *l : m_panel->findChildren<QLabel *>())
        texts << l->text();
    for (QAbstractButton *b : m_panel->findChildren<QAbstractButton *>())
        texts << b->text();
    for (const QString &text : std::as_const(texts)) {
        // QKeySequence::mnemonic reads the &-marked letter; a text without one yields an empty key
        // and is skipped.
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            continue;
        QVERIFY2(!taken.contains(key), qPrintable(text + QStringLiteral(" / ") + taken.value(key)));
        taken.insert(key, text);
    }
    // At least two mnemonics must exist, so the check cannot pass merely because none were found.
    QVERIFY(taken.size() >= 2);
}

void TestResidentList::treeRowsAreEven_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("tree");
    QTest::newRow("household types") << 0 << "tvTree";
    QTest::newRow("ages") << 1 << "tvTree1";
}

void TestResidentList::treeRowsAreEven()
{
    QFETCH(int, page);
    QFETCH(QString, tree);
    // The tab is switched first so the tree is shown and laid out before its row rectangles are
    // measured.
    w<QTabWidget>("rpcTVtree")->setCurrentIndex(page);
    auto *t = m_panel->findChild<QTreeWidget *>(tree);
    QVERIFY(t);
    QSet<int> heights;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        heights << t->visualItemRect(t->topLevelItem(i)).height();
    // Every top-level row has the same height, so the set of heights holds exactly one value.
    QCOMPARE(heights.size(), 1);
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot of the test
// class.
QTEST_MAIN(TestResidentList)
#include "tst_residentlist.moc"
