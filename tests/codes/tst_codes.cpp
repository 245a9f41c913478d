/*
 * Qt Test suite for the code tables kept in t_code, one list of names per type key.
 * CodeTableManager shows one tab per type and collects edits in a cached editing mode that is
 * saved or cancelled as a whole. A conflict with another workstation, a full disk or an over-long
 * name must leave both the store and the edits intact. CodePickerDialog picks a name into a combo
 * and can add names through TitleNameDialog, and ColumnFillDialog returns one typed value. As in
 * the operator tests, each test gets a fresh TestHome, message boxes go to MessageRecorder, and
 * modal dialogs are driven by whenShown callbacks registered before they open.
 */
#include "TestSupport.h"
#include "codes/CodePickerDialog.h"
#include "codes/CodeStore.h"
#include "codes/CodeTableManager.h"
#include "codes/CodeTableModel.h"
#include "codes/ColumnFillDialog.h"
#include "codes/TitleNameDialog.h"
#include "data/DataModule.h"
#include "grid/DataGrid.h"
#include "residents/ResidentTestSupport.h"
#include "widgets/Messages.h"
#include "widgets/ItemLists.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {

// Names of one type in F_ID order, which is the order rows were added. Tests expect the manager's
// model to show them in this same order.
QStringList storedNames(const QString &key)
{
    QStringList out;
    QSqlQuery q;
    DataModule::OpenSql(
        QStringLiteral("select F_name from t_code where F_type = ? order by F_ID"), q, QVariantList { key });
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// All texts of a combo in index order, the leading empty choice included.
QStringList items(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

class TestCodes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tabShowsItsType_data();
    void tabShowsItsType();
    void addedRowsTakeTheActiveTabsKey_data();
    void addedRowsTakeTheActiveTabsKey();
    void editRenamesInPlace();
    void cancelDropsEveryCachedChange();
    void escapeCancelsThenCloses();
    void downPastLastRowAppends();
    void overLongNameIsRefusedAndKept();
    void emptyListRefusesEditAndDelete();
    void deleteAsksWithCaptionAndName();
    void refreshShowsRowsWrittenElsewhere();
    void changedElsewhereWhileEditing_data();
    void changedElsewhereWhileEditing();
    void fullDiskSaysSoAndKeepsEdits();
    void printShowsAPreview();

    void pickAddsValueIntoTheCombo();
    void cancelledPickKeepsTheAddedValue();
    void pickStartsOnTheCombosValue();
    void sameNameTwiceIsOfferedOnce();
    void pickHidesEmptyNamesUntilSearched();
    void searchTakesWildcardsLiterally();
    void enterInGridPicks();
    void addTextRefuses_data();
    void addTextRefuses();
    void editCurListAnswers_data();
    void editCurListAnswers();

private:
    static QTableView *grid(CodeTableManager &f) { return child<QTableView>(&f, "codeGrid"); }
    // Types text into the grid's cell editor for the row, as a user would.
    static void typeInCell(CodeTableManager &f, int row, const QString &text)
    {
        QTableView *g = grid(f);
        const QModelIndex i = g->model()->index(row, 0);
        g->setCurrentIndex(i);
        // edit opens the cell's line editor. The typed text reaches the model only when the
        // current cell changes or a save takes it in, which is why tests move the current index
        // afterwards.
        g->edit(i);
        QLineEdit *editor = openEditor(f);
        // QVERIFY here returns only from this helper; the caller keeps running after recording the
        // failure.
        QVERIFY(editor);
        editor->setText(text);
    }
    // The cell editor in use; closed ones linger hidden until deleted.
    static QLineEdit *openEditor(CodeTableManager &f)
    {
        for (QLineEdit *e : grid(f)->viewport()->findChildren<QLineEdit *>())
            if (!e->isHidden())
                return e;
        return nullptr;
    }
    // Shortcuts and keys reach only a shown, active window.
    static void showActive(CodeTableManager &f)
    {
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
    }
    // Names as the model holds them, so unsaved edits and appended rows are included.
    static QStringList shown(CodeTableManager &f)
    {
        QStringList out;
        for (int r = 0; r < f.model()->rowCount(); ++r)
            out << f.model()->name(r);
        return out;
    }
    // Position of the key in managedTypes, which the tests pass to activateTab as the tab index.
    // Returns -1 if the key is not managed.
    static int tabOf(const QString &key)
    {
        const QList<CodeType> &t = CodeStore::managedTypes();
        for (int i = 0; i < t.size(); ++i)
            if (t.at(i).key == key)
                return i;
        return -1;
    }

    std::unique_ptr<TestHome> m_home;
};

void TestCodes::init()
{
    m_home = std::make_unique<TestHome>();
}

void TestCodes::cleanup()
{
    m_home.reset();
}

// Each row gives the tab button's object name, the key it selects and the column header. Captions
// are compared exactly, blanks included.
void TestCodes::tabShowsItsType_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::newRow("first") << "thzguanxi"
                           << "hzguanxi" << QStringLiteral("与户主关系");
    QTest::newRow("blood") << "txx"
                           << "xx" << QStringLiteral(" 血    型 ");
    QTest::newRow("skills") << "tJNtechang"
                            << "JNtechang" << QStringLiteral(" 技能特长 ");
    QTest::newRow("last") << "tabSheet1"
                          << "abSheet1" << QStringLiteral(" 特殊字符 ");
}

void TestCodes::tabShowsItsType()
{
    QFETCH(QString, tab);
    QFETCH(QString, key);
    QFETCH(QString, caption);
    CodeTableManager f;
    // The manager always opens on the hzguanxi tab before any click.
    QCOMPARE(f.currentKey(), QStringLiteral("hzguanxi"));
    click(&f, tab.toLatin1());
    QCOMPARE(f.currentKey(), key);
    QCOMPARE(grid(f)->model()->headerData(0, Qt::Horizontal).toString(), caption);
    // Rows appear in stored order, and the next check keeps the comparison from passing on two
    // empty lists.
    QCOMPARE(shown(f), storedNames(key));
    QVERIFY(!shown(f).isEmpty());
}

// The names cover quotes, an emoji, padding that must be trimmed and an empty name. The empty name
// is still stored, as an empty row.
void TestCodes::addedRowsTakeTheActiveTabsKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "minzu" << QStringLiteral("基诺族");
    QTest::newRow("quotes") << "work" << QStringLiteral("O'Neil \"经理\"");
    QTest::newRow("emoji") << "tsmem" << QStringLiteral("退伍军人🎖️");
    QTest::newRow("padded") << "hktype" << QStringLiteral("  集体户  ");
    QTest::newRow("empty") << "empname" << QString();
}

void TestCodes::addedRowsTakeTheActiveTabsKey()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    MessageRecorder rec;
    CodeTableManager f;
    f.activateTab(tabOf(key));
    const QStringList before = storedNames(key);

    // tbNew enters editing mode. Every other tool button and the tab bar must be disabled and only
    // Save enabled, so a user cannot switch type with unsaved rows.
    click(&f, "tbNew");
    QVERIFY(f.isEditing());
    for (const char *off : { "tbNew", "tbEdit", "tbDel", "tbExit", "tbRefresh", "tbPrint" })
        QVERIFY2(!child<QToolButton>(&f, off)->isEnabled(), off);
    QVERIFY(!child<QWidget>(&f, "codeTableTabs")->isEnabled());
    QVERIFY(child<QToolButton>(&f, "tbSave")->isEnabled());
    // the new row's editor is open; the name is still being typed at "保存"
    QLineEdit *editor = openEditor(f);
    QVERIFY(editor);
    editor->setText(name);
    // Save is clicked while the cell editor still holds the text, so the save must take in the
    // open editor's text first.
    click(&f, "tbSave");

    QVERIFY(rec.messages.isEmpty());
    QVERIFY(!f.isEditing());
    QVERIFY(child<QToolButton>(&f, "tbNew")->isEnabled());
    QVERIFY(!child<QToolButton>(&f, "tbSave")->isEnabled());
    // Exactly one row is added at the end, holding the trimmed name.
    QCOMPARE(storedNames(key), before + QStringList { name.trimmed() });
    QCOMPARE(shown(f), storedNames(key));
}

void TestCodes::editRenamesInPlace()
{
    MessageRecorder rec;
    CodeTableManager f;
    showActive(f);
    f.activateTab(tabOf(QStringLiteral("xx")));
    const QStringList before = storedNames(QStringLiteral("xx"));
    QVERIFY(before.size() >= 2);

    // Ctrl+E enters editing; the window was activated first so the shortcut is delivered.
    QTest::keyClick(&f, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(f.isEditing());
    typeInCell(f, 1, QStringLiteral("RH阴性"));
    grid(f)->setCurrentIndex(grid(f)->model()->index(0, 0)); // leaving the cell takes the text in
    // further rows may be appended while editing
    QTest::keyClick(grid(f), Qt::Key_Insert);
    typeInCell(f, before.size(), QStringLiteral("稀有血型"));
    // Ctrl+S saves the rename in place, which keeps its position in F_ID order, and also saves the
    // appended row.
    QTest::keyClick(&f, Qt::Key_S, Qt::ControlModifier);

    QVERIFY(!f.isEditing());
    QStringList expected = before;
    expected[1] = QStringLiteral("RH阴性");
    expected << QStringLiteral("稀有血型");
    QCOMPARE(storedNames(QStringLiteral("xx")), expected);
}

// Cancel must drop every cached change: the rename, the appended row and the text still open in
// its editor. The store and the model both match the earlier names, and the tab bar is enabled
// again.
void TestCodes::cancelDropsEveryCachedChange()
{
    MessageRecorder rec;
    CodeTableManager f;
    const QStringList before = storedNames(QStringLiteral("hzguanxi"));
    click(&f, "tbEdit");
    typeInCell(f, 0, QStringLiteral("改过的"));
    grid(f)->setCurrentIndex(grid(f)->model()->index(1, 0));
    QTest::keyClick(grid(f), Qt::Key_Insert);
    typeInCell(f, before.size(), QStringLiteral("还在输入"));
    click(&f, "tbCancel");

    QVERIFY(!f.isEditing());
    QCOMPARE(storedNames(QStringLiteral("hzguanxi")), before);
    QCOMPARE(shown(f), before);
    QVERIFY(child<QWidget>(&f, "codeTableTabs")->isEnabled());
}

void TestCodes::escapeCancelsThenCloses()
{
    MessageRecorder rec;
    CodeTableManager f;
    showActive(f);
    const QStringList before = storedNames(QStringLiteral("hzguanxi"));
    click(&f, "tbNew");
    QLineEdit *editor = openEditor(f);
    QVERIFY(editor);
    editor->setText(QStringLiteral("不要"));
    grid(f)->setCurrentIndex(grid(f)->model()->index(0, 0));
    // The first Escape cancels editing and leaves the window open; only a second Escape closes it.
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(!f.isEditing());
    QVERIFY(f.isVisible());
    QCOMPARE(storedNames(QStringLiteral("hzguanxi")), before);
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
}

void TestCodes::downPastLastRowAppends()
{
    MessageRecorder rec;
    CodeTableManager f;
    f.activateTab(tabOf(QStringLiteral("bymem")));
    const int rows = f.model()->rowCount();
    click(&f, "tbEdit");
    grid(f)->setCurrentIndex(grid(f)->model()->index(rows - 1, 0));
    // Down on the last row while editing appends one empty row.
    QTest::keyClick(grid(f), Qt::Key_Down);
    QCOMPARE(f.model()->rowCount(), rows + 1);
    // an untouched new row is not followed by another
    QTest::keyClick(grid(f), Qt::Key_Down);
    QCOMPARE(f.model()->rowCount(), rows + 1);
    typeInCell(f, rows, QStringLiteral("预备役"));
    grid(f)->setCurrentIndex(grid(f)->model()->index(0, 0));
    click(&f, "tbSave");
    // The appended row is saved as the last stored name.
    QCOMPARE(storedNames(QStringLiteral("bymem")).last(), QStringLiteral("预备役"));
}

void TestCodes::overLongNameIsRefusedAndKept()
{
    MessageRecorder rec;
    CodeTableManager f;
    const QStringList before = storedNames(QStringLiteral("hzguanxi"));
    // nameLimit copies of one character plus an emoji give nameLimit + 1 characters, because the
    // emoji counts as one character even though it takes two UTF-16 units.
    const QString tooLong = QString(CodeStore::nameLimit(), QChar(0x6C49)) + QStringLiteral("😀");
    click(&f, "tbEdit");
    typeInCell(f, 2, QStringLiteral("外甥"));
    grid(f)->setCurrentIndex(grid(f)->model()->index(0, 0));
    QTest::keyClick(grid(f), Qt::Key_Insert);
    typeInCell(f, before.size(), tooLong);
    click(&f, "tbSave");

    // The save is refused as a whole, so even the valid rename of row 2 is not stored. Editing
    // continues with the long text kept and the current row moved to the offending row.
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("名称不能超过255个字符！") });
    QCOMPARE(rec.messages.first().kind, int(MessInfo));
    QVERIFY(f.isEditing());
    QCOMPARE(storedNames(QStringLiteral("hzguanxi")), before); // not even the valid rename
    QCOMPARE(f.model()->name(before.size()), tooLong);
    QCOMPARE(grid(f)->currentIndex().row(), int(before.size()));

    // exactly at the limit (an emoji is one character) is accepted
    const QString atLimit = QString(CodeStore::nameLimit() - 1, QChar(0x6C49)) + QStringLiteral("😀");
    typeInCell(f, before.size(), atLimit);
    grid(f)->setCurrentIndex(grid(f)->model()->index(0, 0));
    click(&f, "tbSave");
    QVERIFY(!f.isEditing());
    QCOMPARE(storedNames(QStringLiteral("hzguanxi")).last(), atLimit);
    QCOMPARE(storedNames(QStringLiteral("hzguanxi")).at(2), QStringLiteral("外甥"));
}

// The empname type has no rows in TestHome. Editing is refused with MessError and deleting with
// MessInfo, and editing mode is never entered.
void TestCodes::emptyListRefusesEditAndDelete()
{
    MessageRecorder rec;
    CodeTableManager f;
    f.activateTab(tabOf(QStringLiteral("empname")));
    QCOMPARE(f.model()->rowCount(), 0);
    click(&f, "tbEdit");
    QVERIFY(!f.isEditing());
    click(&f, "tbDel");
    QCOMPARE(rec.texts(),
        (QStringList { QStringLiteral("此表为空，没有记录需要修改！"), QStringLiteral("此表是空表，不需要删除！") }));
    QCOMPARE(rec.messages.at(0).kind, int(MessError));
    QCOMPARE(rec.messages.at(1).kind, int(MessInfo));
}

void TestCodes::deleteAsksWithCaptionAndName()
{
    MessageRecorder rec;
    CodeTableManager f;
    showActive(f);
    f.activateTab(tabOf(QStringLiteral("xx")));
    const QStringList before = storedNames(QStringLiteral("xx"));
    grid(f)->setCurrentIndex(grid(f)->model()->index(1, 0));
    // The question quotes the tab caption, blanks included, and the name of the current row.
    const QString question = QStringLiteral("真的要删除 \" 血    型 \"") + before.at(1) + QStringLiteral("吗？");

    // A cancelled question must leave the store as it was.
    rec.answers << MessCancel;
    click(&f, "tbDel");
    QCOMPARE(rec.texts(), QStringList { question });
    QCOMPARE(rec.messages.first().kind, int(MessQuestion));
    QCOMPARE(storedNames(QStringLiteral("xx")), before);

    rec.clear();
    rec.answers << MessOk;
    grid(f)->setFocus();
    // Delete on the focused grid asks the same question. Answered with MessOk, it removes only
    // that row from both the store and the model.
    QTest::keyClick(grid(f), Qt::Key_Delete);
    QCOMPARE(rec.texts(), QStringList { question });
    QStringList expected = before;
    expected.removeAt(1);
    QCOMPARE(storedNames(QStringLiteral("xx")), expected);
    QCOMPARE(shown(f), expected);
}

void TestCodes::refreshShowsRowsWrittenElsewhere()
{
    CodeTableManager f;
    // A row added through CodeStore behind the open manager must not appear until Refresh reloads.
    QVERIFY(CodeStore::add(QStringLiteral("hzguanxi"), QStringLiteral("测试关系")) > 0);
    QVERIFY(!shown(f).contains(QStringLiteral("测试关系")));
    click(&f, "tbRefresh");
    QCOMPARE(shown(f), storedNames(QStringLiteral("hzguanxi")));
}

// deleted picks whether the other workstation deletes or renames the second 'xx' row. answer is
// queued for the conflict question that saving then raises.
void TestCodes::changedElsewhereWhileEditing_data()
{
    QTest::addColumn<bool>("deleted"); // else renamed elsewhere
    QTest::addColumn<int>("answer");
    QTest::newRow("renamed, reload") << false << int(MessCancel);
    QTest::newRow("renamed, overwrite") << false << int(MessOk);
    QTest::newRow("deleted, reload") << true << int(MessCancel);
    QTest::newRow("deleted, overwrite") << true << int(MessOk);
}

void TestCodes::changedElsewhereWhileEditing()
{
    QFETCH(bool, deleted);
    QFETCH(int, answer);
    MessageRecorder rec;
    rec.answers << answer;
    CodeTableManager f;
    showActive(f);
    f.activateTab(tabOf(QStringLiteral("xx")));
    const QStringList before = storedNames(QStringLiteral("xx"));
    QVERIFY(before.size() >= 3);
    QSqlQuery q;
    // The id of the second 'xx' row in F_ID order, which is row 1 in the grid.
    QVERIFY(
        Database::exec(q, QStringLiteral("select F_ID from t_code where F_type = 'xx' order by F_ID limit 1 offset 1"))
        && q.next());
    const qint64 id = q.value(0).toLongLong();
    q.finish(); // an open read would keep the other workstation from writing

    f.editRows();
    typeInCell(f, 1, QStringLiteral("RH阴性"));
    grid(f)->setCurrentIndex(grid(f)->model()->index(0, 0));
    // another workstation changes the same value meanwhile
    if (deleted)
        QVERIFY(writeFromElsewhere(QStringLiteral("delete from t_code where F_ID = ?"), { id }));
    else
        QVERIFY(writeFromElsewhere(
            QStringLiteral("update t_code set F_name = ? where F_ID = ?"), { QStringLiteral("别处改的"), id }));
    click(&f, "tbSave");
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages.first().kind, int(MessQuestion));
    // The question names the old value and either the value written elsewhere or the deleted
    // marker.
    const QString line = QStringLiteral("名称：%1 → %2")
                             .arg(before.at(1), deleted ? QStringLiteral("（已删除）") : QStringLiteral("别处改的"));
    QVERIFY2(rec.messages.first().text.contains(line), qPrintable(rec.messages.first().text));

    // After a rename elsewhere, this window's text replaces it in place. After a delete elsewhere,
    // this window's text comes back as a new row at the end, because the old id no longer exists.
    QStringList expected = before;
    if (deleted) {
        expected.removeAt(1);
        expected << QStringLiteral("RH阴性");
    } else {
        expected[1] = QStringLiteral("RH阴性");
    }
    // On cancel nothing is written. The store keeps the other workstation's change, while the
    // model shows the stored rows with this window's edit on top and stays in editing mode. A
    // second save then goes through with no question.
    if (answer == MessCancel) {
        // nothing written; the stored values are back, this window's edit on top, still editing
        QVERIFY(f.isEditing());
        QStringList elsewhere = before;
        if (deleted)
            elsewhere.removeAt(1);
        else
            elsewhere[1] = QStringLiteral("别处改的");
        QCOMPARE(storedNames(QStringLiteral("xx")), elsewhere);
        QCOMPARE(shown(f), expected);
        rec.clear();
        click(&f, "tbSave");
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    }
    QVERIFY(!f.isEditing());
    QCOMPARE(storedNames(QStringLiteral("xx")), expected);
}

void TestCodes::fullDiskSaysSoAndKeepsEdits()
{
    MessageRecorder rec;
    CodeTableManager f;
    showActive(f);
    f.activateTab(tabOf(QStringLiteral("xx")));
    const QStringList before = storedNames(QStringLiteral("xx"));
    // the file may not grow: what needs a new page fails as on a full disk
    const int pages = DataModule::QueryInteger(QStringLiteral("PRAGMA page_count")).value();
    QVERIFY(DataModule::ExecSql(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
    // addRow opens one new row; the loop fills it and appends 399 more, 400 in all.
    f.addRow();
    for (int i = 0; i < 400; ++i) {
        const int row = i == 0 ? f.model()->rowCount() - 1 : f.model()->appendRow();
        // Each name is i padded with zeros to 40 digits; i = 7 gives 39 zeros then 7. Long names
        // make the 400 inserts need new pages.
        f.model()->setData(f.model()->index(row, 0), QStringLiteral("新血型%1").arg(i, 40, 10, QLatin1Char('0')));
    }
    click(&f, "tbSave");
    // The save fails with the disk-full message. Editing continues with all 400 rows kept in the
    // model, and none reaches the store.
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("磁盘空间已满，数据没有保存。\r请腾出磁盘空间后再试。") });
    QVERIFY(f.isEditing());
    QCOMPARE(f.model()->rowCount(), before.size() + 400);
    QCOMPARE(storedNames(QStringLiteral("xx")), before);
}

void TestCodes::printShowsAPreview()
{
    CodeTableManager f;
    f.activateTab(tabOf(QStringLiteral("xx")));
    bool previewed = false;
    // Print opens a modal preview, so the click does not return until it closes. The timer closes
    // any visible top-level dialog other than the manager and records that one appeared; with no
    // modal preview, the click returns before the timer fires and previewed stays false.
    QTimer::singleShot(50, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w != &f && qobject_cast<QDialog *>(w)) {
                previewed = true;
                w->close();
            }
        }
    });
    click(&f, "tbPrint");
    QVERIFY(previewed);
}

void TestCodes::pickAddsValueIntoTheCombo()
{
    MessageRecorder rec;
    QComboBox combo;
    // The combo is filled from CodeStore::itemsSql with the type key bound as its parameter.
    ItemLists::FillItems(CodeStore::itemsSql(), &combo, QVariantList { QStringLiteral("awoketime") });
    const int before = combo.count();
    QString title;
    whenShown<CodePickerDialog>([&](CodePickerDialog *d) {
        title = d->windowTitle();
        whenShown<TitleNameDialog>([](TitleNameDialog *a) {
            child<QLineEdit>(a, "edtName")->setText(QStringLiteral("每月1日 '早'"));
            click(a, "btnOK");
        });
        // btnNew asks for a name through TitleNameDialog, stores it, and leaves it as the row OK
        // then picks.
        click(d, "btnNew");
        click(d, "btnOK");
    });
    const QString picked
        = CodePickerDialog::pickCode(nullptr, QStringLiteral("awoketime"), QStringLiteral("提醒时间资料"), &combo);
    QCOMPARE(title, QStringLiteral("提醒时间资料"));
    QCOMPARE(picked, QStringLiteral("每月1日 '早'"));
    // The combo gains exactly one item and selects it, and the empty choice stays at index 0.
    QCOMPARE(combo.count(), before + 1);
    QCOMPARE(combo.currentText(), picked);
    QCOMPARE(combo.itemText(0), QString()); // the empty choice stays first
    QVERIFY(storedNames(QStringLiteral("awoketime")).contains(picked));
    QVERIFY(rec.messages.isEmpty());
}

void TestCodes::cancelledPickKeepsTheAddedValue()
{
    QComboBox combo;
    ItemLists::FillItems(CodeStore::itemsSql(), &combo, QVariantList { QStringLiteral("txcaption") });
    combo.setCurrentIndex(1);
    whenShown<CodePickerDialog>([](CodePickerDialog *d) {
        whenShown<TitleNameDialog>([](TitleNameDialog *a) {
            child<QLineEdit>(a, "edtName")->setText(QStringLiteral("走访"));
            click(a, "btnOK");
        });
        click(d, "btnNew");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // With no title given, the dialog uses its default title.
    CodePickerDialog dlg;
    dlg.setCodeType(QStringLiteral("txcaption"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("基础代码选择"));
    // Escape cancels the pick and returns empty, but the name added meanwhile stays stored. The
    // combo is refilled with it, which resets the selection to index 0.
    QCOMPARE(dlg.pick(&combo), QString());
    QVERIFY(storedNames(QStringLiteral("txcaption")).contains(QStringLiteral("走访")));
    QVERIFY(items(&combo).contains(QStringLiteral("走访")));
    QCOMPARE(combo.currentIndex(), 0); // the list was refilled, its selection lost
}

void TestCodes::pickStartsOnTheCombosValue()
{
    QComboBox combo;
    ItemLists::FillItems(CodeStore::itemsSql(), &combo, QVariantList { QStringLiteral("xx") });
    // Text of item 3. The combo is then made editable and shows this text while its index is 0, so
    // the picker must start from the text and not the index.
    const QString wanted = combo.itemText(3);
    combo.setCurrentIndex(3);
    combo.setCurrentIndex(0);
    combo.setEditable(true);
    combo.setEditText(wanted);
    whenShown<CodePickerDialog>([](CodePickerDialog *d) { click(d, "btnOK"); });
    QCOMPARE(CodePickerDialog::pickCode(nullptr, QStringLiteral("xx"), QString(), &combo), wanted);
    // Picking sets the combo's index to the matching item.
    QCOMPARE(combo.currentIndex(), 3);
}

void TestCodes::sameNameTwiceIsOfferedOnce()
{
    QComboBox combo;
    ItemLists::FillItems(CodeStore::itemsSql(), &combo, QVariantList { QStringLiteral("xx") });
    const QString existing = combo.itemText(1);
    whenShown<CodePickerDialog>([&](CodePickerDialog *d) {
        whenShown<TitleNameDialog>([&](TitleNameDialog *a) {
            child<QLineEdit>(a, "edtName")->setText(existing);
            click(a, "btnOK");
        });
        click(d, "btnNew");
        click(d, "btnOK");
    });
    QCOMPARE(CodePickerDialog::pickCode(nullptr, QStringLiteral("xx"), QString(), &combo), existing);
    // Adding an existing name stores a second row, but the combo lists that name only once and
    // selects it.
    QCOMPARE(storedNames(QStringLiteral("xx")).count(existing), 2);
    QCOMPARE(items(&combo).count(existing), 1);
    QCOMPARE(combo.currentText(), existing);
}

void TestCodes::pickHidesEmptyNamesUntilSearched()
{
    // Stores one empty name for the type.
    QVERIFY(CodeStore::add(QStringLiteral("jzmem"), QString()) > 0);
    const int stored = storedNames(QStringLiteral("jzmem")).size();
    int opened = -1;
    int searched = -1;
    whenShown<CodePickerDialog>([&](CodePickerDialog *d) {
        opened = child<DataGrid>(d, "codeGrid")->rowModel()->rowCount();
        click(d, "btnFind");
        searched = child<DataGrid>(d, "codeGrid")->rowModel()->rowCount();
        click(d, "btnClose");
    });
    QComboBox combo;
    QCOMPARE(CodePickerDialog::pickCode(nullptr, QStringLiteral("jzmem"), QString(), &combo), QString());
    // On opening, the picker leaves out the empty name. A search with an empty pattern shows every
    // stored row.
    QCOMPARE(opened, stored - 1);
    QCOMPARE(searched, stored);
}

void TestCodes::searchTakesWildcardsLiterally()
{
    QVERIFY(CodeStore::add(QStringLiteral("mtmem"), QStringLiteral("100%自理")) > 0);
    QVERIFY(CodeStore::add(QStringLiteral("mtmem"), QStringLiteral("1000元")) > 0);
    QStringList found;
    whenShown<CodePickerDialog>([&](CodePickerDialog *d) {
        // Typing searches as the text changes. "0%" must match only a name containing those two
        // characters. "1000元" would also match if % acted as a LIKE wildcard.
        QTest::keyClicks(child<QLineEdit>(d, "edtname"), QStringLiteral("0%"));
        const SqlRowModel *rows = child<DataGrid>(d, "codeGrid")->rowModel();
        for (int r = 0; r < rows->rowCount(); ++r)
            found << rows->value(r, QStringLiteral("F_name")).toString();
        click(d, "btnClose");
    });
    CodePickerDialog::pickCode(nullptr, QStringLiteral("mtmem"), QString(), nullptr);
    QCOMPARE(found, QStringList { QStringLiteral("100%自理") });
}

void TestCodes::enterInGridPicks()
{
    QComboBox combo;
    ItemLists::FillItems(CodeStore::itemsSql(), &combo, QVariantList { QStringLiteral("minzu") });
    QString expected;
    whenShown<CodePickerDialog>([&](CodePickerDialog *d) {
        auto *g = child<DataGrid>(d, "codeGrid");
        // Return on the grid picks the current row, here row 2, and sets the combo to it.
        g->setCurrentRow(2);
        expected = g->currentValue(QStringLiteral("F_name")).toString();
        QTest::keyClick(g, Qt::Key_Return);
    });
    QCOMPARE(CodePickerDialog::pickCode(nullptr, QStringLiteral("minzu"), QString(), &combo), expected);
    QCOMPARE(combo.currentText(), expected);
}

// Blanks alone count as empty. 256 characters are one over the limit passed below.
void TestCodes::addTextRefuses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << QStringLiteral("名称不能为空！");
    QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("名称不能为空！");
    QTest::newRow("too long") << QString(256, QLatin1Char('x')) << QStringLiteral("名称不能超过255个字符！");
}

void TestCodes::addTextRefuses()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    MessageRecorder rec;
    bool stillOpen = false;
    whenShown<TitleNameDialog>([&](TitleNameDialog *a) {
        child<QLineEdit>(a, "edtName")->setText(typed);
        click(a, "btnOK");
        // After a refused OK the dialog must still be open; it is then closed with btnClose, so
        // ask returns false.
        stillOpen = a->isVisible();
        click(a, "btnClose");
    });
    QString name = QStringLiteral("unchanged");
    QVERIFY(!TitleNameDialog::ask(nullptr, &name, CodeStore::nameLimit()));
    QVERIFY(stillOpen);
    QCOMPARE(rec.texts(), QStringList { message });
    QCOMPARE(rec.messages.first().kind, int(MessInfo));
    // A refused or closed dialog leaves the caller's string untouched.
    QCOMPARE(name, QStringLiteral("unchanged"));
}

// OK returns the typed text untrimmed, blanks included, while Cancel returns an empty string.
void TestCodes::editCurListAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ok") << "btnOK" << QStringLiteral(" 一号楼 ");
    QTest::newRow("cancel") << "btnCancel" << QString();
}

void TestCodes::editCurListAnswers()
{
    QFETCH(QString, button);
    QFETCH(QString, expected);
    QString title;
    whenShown<ColumnFillDialog>([&](ColumnFillDialog *d) {
        title = d->windowTitle();
        child<QLineEdit>(d, "edtCurValue")->setText(QStringLiteral(" 一号楼 "));
        click(d, button.toLatin1());
    });
    QCOMPARE(ColumnFillDialog::ask(nullptr), expected);
    QCOMPARE(title, QStringLiteral("批量修改当前列"));
}

// QTEST_MAIN supplies main, and the moc include is needed for the Q_OBJECT class declared in this
// .cpp.
QTEST_MAIN(TestCodes)
#include "tst_codes.moc"
