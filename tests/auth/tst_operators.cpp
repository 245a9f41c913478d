/*
 * Qt Test suite for operator accounts: creating and editing them through OperatorEditor, listing
 * and deleting them through OperatorManager, changing one's own password through
 * PasswordChangeDialog, and reading grants through Permissions. Each test gets a fresh TestHome
 * from init, which cleanup drops, so no test sees another's rows. MessageRecorder collects every
 * message box a step raises and answers questions from its queued answers in order. A modal dialog
 * is driven by a whenShown callback, which is registered before the click that opens the dialog
 * and must close it. Helpers read OperList, OperLimit and Limits directly, so the assertions check
 * what was stored and not only what a widget shows.
 */
#include "TestSupport.h"
#include "auth/OperatorEditor.h"
#include "auth/OperatorManager.h"
#include "auth/OperatorStore.h"
#include "auth/PasswordChangeDialog.h"
#include "auth/Permissions.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "grid/DataGrid.h"
#include "residents/ResidentTestSupport.h"
#include "support/Passwords.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Looks up the label stored for a permission code. Grants in OperLimit and the editor's checkbox
// items are matched by this label, not by the code, so every helper that ticks or seeds grants
// goes through it.
QString labelOf(const QString &code)
{
    return DataModule::QueryText(QStringLiteral("select F_name from Limits where F_code = ?"), QVariantList { code })
        .value();
}

// Raw OperLimit rows for one operator name, in F_ID order. Reading the table directly shows rows
// that were left behind after a rename or delete, which a Permissions lookup of the new name could
// hide.
QStringList grantRows(const QString &name)
{
    QStringList out;
    QSqlQuery q;
    DataModule::OpenSql(
        QStringLiteral("select F_lmtName from OperLimit where F_OperName = ? order by F_ID"), q, QVariantList { name });
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Returns the stored password column unchanged. Tests pass it to CheckPass and compare it with the
// plain text to show the password is not kept as typed.
QString storedPassword(const QString &name)
{
    return DataModule::QueryText(
        QStringLiteral("select F_PassWord from OperList where F_Name = ?"), QVariantList { name })
        .value();
}

// Total OperList rows; a refused save must leave this number unchanged.
int operatorCount()
{
    return DataModule::QueryInteger(QStringLiteral("select count(*) from OperList")).value();
}

// Codes the named operator holds, asked the way the main window asks.
QStringList heldCodes(const QString &name)
{
    QStringList out;
    // The result follows catalogue order, so a QCOMPARE against a literal list depends on that
    // order. Tests that cannot rely on it sort both sides first.
    for (const Permissions::Entry &e : Permissions::catalogue())
        if (Permissions::mayUse(name, e.permission).value())
            out << Permissions::code(e.permission);
    return out;
}

// Types name, password and confirmation, then sets every permission item. An item is checked only
// if its text equals the label of one of the codes; all others are unchecked, so ticks from an
// earlier fill are cleared and an empty list leaves nothing ticked.
void fill(OperatorEditor *e, const QString &name, const QString &password, const QString &confirm,
    const QStringList &codes = {})
{
    child<QComboBox>(e, "cbbName")->setEditText(name);
    child<QLineEdit>(e, "edtPassWord")->setText(password);
    child<QLineEdit>(e, "edtRepPass")->setText(confirm);
    QListWidget *list = child<QListWidget>(e, "clbOperLimt");
    QStringList labels;
    for (const QString &c : codes)
        labels << labelOf(c);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(labels.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
}

// Texts of the checked permission items in list order, which are labels rather than codes.
QStringList ticked(OperatorEditor *e)
{
    QStringList out;
    QListWidget *list = child<QListWidget>(e, "clbOperLimt");
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

} // namespace

// Each private slot is one test. QTest runs init before and cleanup after every test, and again
// for each row of a _data table.
class TestOperators : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void createdOperatorHoldsOnlyHisGrants_data();
    void createdOperatorHoldsOnlyHisGrants();
    void selectAllGrantsEveryOffered();
    void editorRefuses_data();
    void editorRefuses();
    void editShowsNoPasswordAndKeepsIt();
    void editWithNewPasswordReplacesIt();
    void renameMovesGrants();
    void changedElsewhereWhileOpen_data();
    void changedElsewhereWhileOpen();
    void fullDiskSaysSo();
    void failedSaveRollsBackAndKeepsTheForm();
    void nameBoxOffersHandlersAndKeepsTyping();
    void listRefusesAdmin_data();
    void listRefusesAdmin();
    void listDeletesOperatorAndGrants();
    void listHidesDisabledUntilAsked();
    void listShowsDescriptionOfCurrentRow();
    void passwordChange_data();
    void passwordChange();
    void grantIsReadByBoundName();

private:
    // Seeds an operator through OperatorStore::save with 0 as the id, as for a new operator. The
    // confirmation is set to the password so validation passes, and codes are turned into labels.
    // qFatal stops the whole run on failure, because every later check would rest on a missing
    // row. Returns the id that save writes through its out pointer.
    qint64 addOperator(const QString &name, const QString &password, const QStringList &codes, bool disabled = false,
        const QString &mem = {})
    {
        OperatorInput in;
        in.name = name;
        in.password = password;
        in.confirm = password;
        in.disabled = disabled;
        in.mem = mem;
        for (const QString &c : codes)
            in.grants << labelOf(c);
        qint64 id = 0;
        if (OperatorStore::save(0, in, &id) != OperatorStore::SaveResult::Saved)
            qFatal("operator not saved");
        return id;
    }
    // Names in the grid's row model in the order shown, so it reflects the manager's current
    // filtering, such as hidden disabled operators.
    static QStringList listed(OperatorManager &list)
    {
        QStringList out;
        const SqlRowModel *rows = child<DataGrid>(&list, "operatorGrid")->rowModel();
        for (int r = 0; r < rows->rowCount(); ++r)
            out << rows->value(r, QStringLiteral("F_Name")).toString();
        return out;
    }
    static void selectOperator(OperatorManager &list, const QString &name)
    {
        // QVERIFY inside this helper returns only from the helper. The calling test records the
        // failure but keeps running.
        QVERIFY(child<DataGrid>(&list, "operatorGrid")->locate(QStringLiteral("F_Name"), name));
    }

    // Recreated in init and reset in cleanup. The data it starts with includes an admin operator,
    // which the list tests rely on.
    std::unique_ptr<TestHome> m_home;
    // Reset in init. passwordChange sets operatorName before it builds the dialog that reads it.
    Session m_session;
};

void TestOperators::init()
{
    m_home = std::make_unique<TestHome>();
    m_session = Session();
}

void TestOperators::cleanup()
{
    m_home.reset();
}

// Rows cover a name with three grants, an empty password with no grants, and quotes plus an emoji
// in both name and password. That last password ends in a blank, which must survive because
// passwords are not trimmed.
void TestOperators::createdOperatorHoldsOnlyHisGrants_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("clerk") << QStringLiteral("王干事") << QStringLiteral("pw1") << QStringList { "102", "201", "303" };
    QTest::newRow("none") << QStringLiteral("临时工") << QString() << QStringList {};
    QTest::newRow("quotes and emoji") << QStringLiteral("O'Brien \"老王\" 😀") << QStringLiteral("a'b\"c 😀 ")
                                      << QStringList { "104", "503" };
}

void TestOperators::createdOperatorHoldsOnlyHisGrants()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QStringList, codes);
    MessageRecorder rec;
    OperatorManager list;
    bool stayedOpenEmpty = false;
    whenShown<OperatorEditor>([&](OperatorEditor *e) {
        // The name is padded with blanks on both sides. The assertions below expect the listed and
        // granted name without them, while the password is passed exactly as written.
        fill(e, QStringLiteral("  ") + name + QStringLiteral(" "), password, password, codes);
        // Saving in new mode keeps the editor open. The state is read here, while the editor still
        // exists, and checked after the modal call returns.
        click(e, "btnSave");
        // ready for the next operator
        stayedOpenEmpty = e->isVisible() && child<QComboBox>(e, "cbbName")->currentText().isEmpty()
            && child<QLineEdit>(e, "edtPassWord")->text().isEmpty() && ticked(e).isEmpty();
        // Closing ends the modal editor, so the click on tbNew below can return.
        click(e, "btnClose");
    });
    // Opens the editor modally; the callback above runs while it is shown.
    click(&list, "tbNew");

    // No message box of any kind may appear on a valid create.
    QVERIFY(rec.messages.isEmpty());
    QVERIFY(stayedOpenEmpty);
    QVERIFY(listed(list).contains(name));
    // After the editor closes, the grid's current row is the operator just created.
    QCOMPARE(child<DataGrid>(&list, "operatorGrid")->currentValue(QStringLiteral("F_Name")).toString(), name);
    // Exact equality proves the operator holds the ticked grants and no others, including none for
    // the empty row.
    QCOMPARE(heldCodes(name), codes);
    const QString stored = storedPassword(name);
    // The stored value verifies the password and fails for one extra character. It also differs
    // from the plain text, even for the empty password, where the stored value is not empty.
    QVERIFY(CheckPass(stored, password));
    QVERIFY(!CheckPass(stored, password + QLatin1Char('x')));
    QVERIFY(stored != password);
}

// One editor in new mode is reused for two operators; this works because it stays open and clears
// itself after each save.
void TestOperators::selectAllGrantsEveryOffered()
{
    MessageRecorder rec;
    OperatorEditor e(OperatorEditor::NewMode);
    fill(&e, QStringLiteral("全能"), QString(), QString());
    click(&e, "btnSelectAll");
    click(&e, "btnSave");
    // Every offered permission becomes one OperLimit row, in offered order. The next line keeps
    // the comparison from passing on two empty lists.
    QCOMPARE(grantRows(QStringLiteral("全能")), OperatorStore::offeredPermissions());
    QVERIFY(!OperatorStore::offeredPermissions().isEmpty());
    fill(&e, QStringLiteral("无权"), QString(), QString());
    click(&e, "btnSelectAll");
    // Clearing after select-all has to untick everything, so the second operator ends with no
    // grants at all.
    click(&e, "btnClear");
    click(&e, "btnSave");
    QCOMPARE(heldCodes(QStringLiteral("无权")), QStringList());
    QVERIFY(rec.messages.isEmpty());
}

// Each row gives the typed name, password and confirmation, the single info message expected, and
// the object name of the widget that must get focus. "abc" against "abc " shows that the
// confirmation is compared without trimming. "CLERK" clashes with the seeded lower-case operator,
// and "Admin " clashes with admin after trimming and ignoring case. 51 copies of one character are
// one over the 50-character limit, which is counted in characters.
void TestOperators::editorRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("empty name") << QStringLiteral("   ") << ""
                                << "" << QStringLiteral("操作员名称不能为空！") << "cbbName";
    QTest::newRow("mismatch") << QStringLiteral("新人") << "abc"
                              << "abc " << QStringLiteral("验正码不正确，请重新确认输入！") << "edtRepPass";
    QTest::newRow("duplicate in other case") << QStringLiteral("CLERK") << ""
                                             << "" << QStringLiteral("操作员名称重复，请重新输入！") << "cbbName";
    QTest::newRow("admin again") << QStringLiteral("Admin ") << ""
                                 << "" << QStringLiteral("操作员名称重复，请重新输入！") << "cbbName";
    QTest::newRow("too long") << QString(51, QChar(0x738B)) << ""
                              << "" << QStringLiteral("操作员名称不能超过50个字符！") << "cbbName";
}

// The editor is shown and activated because the Ctrl+S shortcut reaches only an active window.
// Every refusal must add no row, raise exactly one MessInfo, move focus to the faulty field and
// leave the editor open.
void TestOperators::editorRefuses()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    addOperator(QStringLiteral("clerk"), QString(), {});
    const int before = operatorCount();
    MessageRecorder rec;
    OperatorEditor e(OperatorEditor::NewMode);
    e.show();
    QVERIFY(QTest::qWaitForWindowActive(&e));
    fill(&e, name, password, confirm, { "201" });
    QTest::keyClick(&e, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(rec.texts(), QStringList { message });
    QCOMPARE(rec.messages.first().kind, int(MessInfo));
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(operatorCount(), before);
    QCOMPARE(child<QComboBox>(&e, "cbbName")->currentText(), name); // left as typed
    QVERIFY(e.isVisible());
}

void TestOperators::editShowsNoPasswordAndKeepsIt()
{
    // The operator is seeded with one grant and a password that the edit must keep.
    const qint64 id = addOperator(QStringLiteral("clerk"), QStringLiteral("secret"), { "201" });
    MessageRecorder rec;
    OperatorEditor e(OperatorEditor::EditMode, id);
    // Edit mode loads the name and grants but leaves both password fields empty.
    QCOMPARE(child<QComboBox>(&e, "cbbName")->currentText(), QStringLiteral("clerk"));
    QCOMPARE(child<QLineEdit>(&e, "edtPassWord")->text(), QString());
    QCOMPARE(child<QLineEdit>(&e, "edtRepPass")->text(), QString());
    QCOMPARE(ticked(&e), QStringList { labelOf("201") });
    // Mem1 and cbXtFlag are stored as the operator's mem and ownOnly fields, read back through
    // byId below.
    child<QPlainTextEdit>(&e, "Mem1")->setPlainText(QStringLiteral("窗口一"));
    child<QCheckBox>(&e, "cbXtFlag")->setChecked(true);
    click(&e, "btnSave");
    QVERIFY(rec.messages.isEmpty());
    // Unlike new mode, saving in edit mode closes the editor with Accepted.
    QCOMPARE(e.result(), int(QDialog::Accepted));
    // Both password fields were left empty, so the old password must still verify.
    QVERIFY(CheckPass(storedPassword(QStringLiteral("clerk")), QStringLiteral("secret")));
    const auto op = OperatorStore::byId(id);
    QVERIFY(op);
    QCOMPARE(op->mem, QStringLiteral("窗口一"));
    QVERIFY(op->ownOnly);
    QCOMPARE(heldCodes(QStringLiteral("clerk")), QStringList { "201" });
}

// Typing the same new password in both fields replaces the stored one, and the old one stops
// verifying.
void TestOperators::editWithNewPasswordReplacesIt()
{
    const qint64 id = addOperator(QStringLiteral("clerk"), QStringLiteral("secret"), {});
    MessageRecorder rec;
    OperatorEditor e(OperatorEditor::EditMode, id);
    child<QLineEdit>(&e, "edtPassWord")->setText(QStringLiteral("new one"));
    child<QLineEdit>(&e, "edtRepPass")->setText(QStringLiteral("new one"));
    click(&e, "btnSave");
    QVERIFY(rec.messages.isEmpty());
    const QString stored = storedPassword(QStringLiteral("clerk"));
    QVERIFY(CheckPass(stored, QStringLiteral("new one")));
    QVERIFY(!CheckPass(stored, QStringLiteral("secret")));
}

// Renames through the manager's edit path. Grants are stored by operator name, so they must move
// to the new name and leave none under the old one. The other operator's grant must stay as it
// was.
void TestOperators::renameMovesGrants()
{
    const qint64 id = addOperator(QStringLiteral("张三"), QStringLiteral("pw"), { "101", "201", "405" });
    addOperator(QStringLiteral("李四"), QString(), { "202" });
    MessageRecorder rec;
    OperatorManager list;
    selectOperator(list, QStringLiteral("张三"));
    whenShown<OperatorEditor>([](OperatorEditor *e) {
        // QCOMPARE inside the lambda returns only from the lambda, and the editor would then stay
        // open. The failure is still recorded.
        QCOMPARE(e->mode(), OperatorEditor::EditMode);
        child<QComboBox>(e, "cbbName")->setEditText(QStringLiteral("张三丰"));
        click(e, "btnSave");
    });
    click(&list, "tbEdit");
    QVERIFY(rec.messages.isEmpty());
    QCOMPARE(grantRows(QStringLiteral("张三")), QStringList());
    QCOMPARE(heldCodes(QStringLiteral("张三丰")), (QStringList { "101", "201", "405" }));
    QCOMPARE(heldCodes(QStringLiteral("李四")), QStringList { "202" });
    // The row keeps its id and password; only the name changes, and the grid's current row follows
    // it.
    QCOMPARE(OperatorStore::byId(id)->name, QStringLiteral("张三丰"));
    QVERIFY(CheckPass(storedPassword(QStringLiteral("张三丰")), QStringLiteral("pw")));
    QCOMPARE(child<DataGrid>(&list, "operatorGrid")->currentValue(QStringLiteral("F_Name")).toString(),
        QStringLiteral("张三丰"));
}

// what picks the field another connection changes while the editor is open. shown is a fragment
// the conflict question must contain. answer is queued for that question: MessCancel to reload,
// MessOk to overwrite. For the password only a mask and a changed marker may appear, never the
// values.
void TestOperators::changedElsewhereWhileOpen_data()
{
    QTest::addColumn<QString>("what"); // what the other workstation changes
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("answer");
    QTest::newRow("description, reload") << "mem"
                                         << "详细描述：（空） → 别处写的" << int(MessCancel);
    QTest::newRow("description, overwrite") << "mem"
                                            << "详细描述：（空） → 别处写的" << int(MessOk);
    QTest::newRow("a grant, reload") << "grant"
                                     << "权限：" << int(MessCancel);
    QTest::newRow("password, overwrite") << "password"
                                         << "密码：****** → （已更改）" << int(MessOk);
}

// Flow: open the editor, let another connection change the same operator, tick one more permission
// here, then save. The save must detect the change and ask exactly one question.
void TestOperators::changedElsewhereWhileOpen()
{
    QFETCH(QString, what);
    QFETCH(QString, shown);
    QFETCH(int, answer);
    const qint64 id = addOperator(QStringLiteral("clerk"), QStringLiteral("secret"), { "201" });
    MessageRecorder rec;
    // The recorder hands this answer to the first question raised.
    rec.answers << answer;
    OperatorEditor e(OperatorEditor::EditMode, id);
    e.show();
    if (what == QLatin1String("mem"))
        QVERIFY(writeFromElsewhere(
            QStringLiteral("update OperList set F_Mem = ? where F_ID = ?"), { QStringLiteral("别处写的"), id }));
    else if (what == QLatin1String("grant"))
        QVERIFY(writeFromElsewhere(
            QStringLiteral("insert into OperLimit(F_OperName, F_lmtName) values('clerk', ?)"), { labelOf("303") }));
    else
        QVERIFY(writeFromElsewhere(QStringLiteral("update OperList set F_PassWord = ? where F_ID = ?"),
            { SavePass(QStringLiteral("别处")), id }));
    // this window ticks one more permission
    QListWidget *list = child<QListWidget>(&e, "clbOperLimt");
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == labelOf("102"))
            list->item(i)->setCheckState(Qt::Checked);
    // This save runs into the change made elsewhere and asks the one question.
    click(&e, "btnSave");
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages.first().kind, int(MessQuestion));
    QVERIFY2(rec.messages.first().text.contains(shown), qPrintable(rec.messages.first().text));
    // The question must not leak the encoded stored password.
    QVERIFY(!rec.messages.first().text.contains(QStringLiteral("$argon2")));

    if (answer == MessOk) {
        QCOMPARE(e.result(), int(QDialog::Accepted));
        // Overwrite writes this window's state as a whole. Grants become the seeded one plus the
        // tick made here. Mem goes back to the empty text the window held, undoing the description
        // written elsewhere.
        QCOMPARE(heldCodes(QStringLiteral("clerk")), (QStringList { "102", "201" }));
        QCOMPARE(OperatorStore::byId(id)->mem, QString());
        return;
    }
    // nothing written; the stored operator is shown with this window's tick on top
    QVERIFY(e.isVisible());
    if (what == QLatin1String("mem"))
        QCOMPARE(child<QPlainTextEdit>(&e, "Mem1")->toPlainText(), QStringLiteral("别处写的"));
    // Read after the reload, so it includes any grant written elsewhere (303 in the grant row) but
    // not this window's unsaved 102.
    const QStringList before = heldCodes(QStringLiteral("clerk"));
    QVERIFY(!before.contains(QStringLiteral("102")));
    rec.clear();
    // The second save must go through with no question, because the editor now matches the store.
    click(&e, "btnSave");
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    QStringList expected = before;
    expected << QStringLiteral("102");
    expected.sort();
    QStringList held = heldCodes(QStringLiteral("clerk"));
    held.sort();
    QCOMPARE(held, expected);
    // After the reload, the description written elsewhere is what gets saved again.
    if (what == QLatin1String("mem"))
        QCOMPARE(OperatorStore::byId(id)->mem, QStringLiteral("别处写的"));
}

void TestOperators::fullDiskSaysSo()
{
    const qint64 id = addOperator(QStringLiteral("clerk"), QStringLiteral("secret"), { "201" });
    // the file may not grow: what needs a new page fails as on a full disk
    const int pages = DataModule::QueryInteger(QStringLiteral("PRAGMA page_count")).value();
    QVERIFY(DataModule::ExecSql(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
    MessageRecorder rec;
    OperatorEditor e(OperatorEditor::EditMode, id);
    e.show();
    child<QPlainTextEdit>(&e, "Mem1")->setPlainText(QString(200000, QLatin1Char('x')));
    click(&e, "btnSave");
    // The message uses \r to break its two lines. The editor stays open and the stored description
    // stays empty.
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("磁盘空间已满，数据没有保存。\r请腾出磁盘空间后再试。") });
    QVERIFY(e.isVisible());
    QCOMPARE(OperatorStore::byId(id)->mem, QString());
}

// The trigger aborts every OperLimit insert. A save that changes the name, password and grants
// therefore fails at the grant step, after earlier statements may already have run.
void TestOperators::failedSaveRollsBackAndKeepsTheForm()
{
    const qint64 id = addOperator(QStringLiteral("张三"), QStringLiteral("pw"), { "101" });
    QVERIFY(DataModule::ExecSql(QStringLiteral("create trigger no_grants before insert on OperLimit "
                                               "begin select raise(abort, 'refused'); end")));
    MessageRecorder rec;
    OperatorEditor e(OperatorEditor::EditMode, id);
    e.show();
    fill(&e, QStringLiteral("张三丰"), QStringLiteral("x"), QStringLiteral("x"), { "102" });
    click(&e, "btnSave");
    // One MessError. The form keeps the typed name and ticks so the user can retry.
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("保存失败，请检测数据库连接！") });
    QCOMPARE(rec.messages.first().kind, int(MessError));
    QVERIFY(e.isVisible());
    QCOMPARE(child<QComboBox>(&e, "cbbName")->currentText(), QStringLiteral("张三丰"));
    QCOMPARE(ticked(&e), QStringList { labelOf("102") });
    // Name, grants and password are all as before, so the earlier statements of the failed save
    // were rolled back with it.
    QCOMPARE(OperatorStore::byId(id)->name, QStringLiteral("张三"));
    QCOMPARE(grantRows(QStringLiteral("张三")), QStringList { labelOf("101") });
    QVERIFY(CheckPass(storedPassword(QStringLiteral("张三")), QStringLiteral("pw")));
}

// Seeds t_code with one non-empty 'empname' row, one empty 'empname' row and a row of another
// type.
void TestOperators::nameBoxOffersHandlersAndKeepsTyping()
{
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into t_code(F_type, F_name) values('empname', '李干事'), "
                                               "('empname', ''), ('hzguanxi', '不是经手人')")));
    OperatorEditor e(OperatorEditor::NewMode);
    QComboBox *box = child<QComboBox>(&e, "cbbName");
    box->setEditText(QStringLiteral("王"));
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    // Focusing the name box refills it. It must offer a leading empty choice plus the non-empty
    // 'empname' names only, and keep the text already typed.
    QApplication::sendEvent(box, &in);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, (QStringList { QString(), QStringLiteral("李干事") }));
    QCOMPARE(box->currentText(), QStringLiteral("王"));
}

// The admin row is renamed to each spelling, so the refusal must not depend on letter case.
void TestOperators::listRefusesAdmin_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("admin") << QStringLiteral("admin");
    QTest::newRow("capitals") << QStringLiteral("ADMIN");
}

// Tries four actions on admin: the edit button, a single click, a double-click and the delete
// button. The single click raises nothing. The double-click opens an edit and is refused like the
// button, which gives the three expected MessError messages. The row stays listed.
void TestOperators::listRefusesAdmin()
{
    QFETCH(QString, spelling);
    QVERIFY(DataModule::ExecSql(
        QStringLiteral("update OperList set F_Name = ? where F_Name = 'admin'"), QVariantList { spelling }));
    MessageRecorder rec;
    OperatorManager list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    selectOperator(list, spelling);
    click(&list, "tbEdit");
    DataGrid *grid = child<DataGrid>(&list, "operatorGrid");
    const QPoint cell = grid->visualRect(grid->currentIndex()).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    click(&list, "tbDel");
    QCOMPARE(rec.texts(),
        (QStringList { QStringLiteral("此用户为系统默认用户，不能修改和编辑！"),
            QStringLiteral("此用户为系统默认用户，不能修改和编辑！"),
            QStringLiteral("此用户为系统默认用户，不能删除！") }));
    for (const auto &m : rec.messages)
        QCOMPARE(m.kind, int(MessError));
    QVERIFY(listed(list).contains(spelling));
}

void TestOperators::listDeletesOperatorAndGrants()
{
    // An apostrophe in the name checks that the question and the delete handle quotes.
    addOperator(QStringLiteral("O'Neil"), QString(), { "201", "202" });
    addOperator(QStringLiteral("留下"), QString(), { "201" });
    MessageRecorder rec;
    OperatorManager list;
    list.show();
    QVERIFY(QTest::qWaitForWindowActive(&list));
    selectOperator(list, QStringLiteral("O'Neil"));
    const QString question = QStringLiteral("真的要删除当前操作员 \"O'Neil\" 吗？");

    // A cancelled question must leave the operator in place.
    rec.answers << MessCancel;
    click(&list, "tbDel");
    QCOMPARE(rec.texts(), QStringList { question });
    QCOMPARE(rec.messages.first().kind, int(MessQuestion));
    QVERIFY(listed(list).contains(QStringLiteral("O'Neil")));

    rec.clear();
    rec.answers << MessOk;
    // The Delete key asks the same question as tbDel and, once answered with MessOk, deletes.
    QTest::keyClick(&list, Qt::Key_Delete);
    QCOMPARE(rec.texts(), QStringList { question });
    QVERIFY(!listed(list).contains(QStringLiteral("O'Neil")));
    // Both the OperList row and its OperLimit grants are gone, while another operator's grant is
    // kept.
    QCOMPARE(OperatorStore::idOfName(QStringLiteral("O'Neil")), qint64(0));
    QCOMPARE(grantRows(QStringLiteral("O'Neil")), QStringList());
    QCOMPARE(heldCodes(QStringLiteral("留下")), QStringList { "201" });
    // a later operator of the same name starts without the old grants
    addOperator(QStringLiteral("o'neil"), QString(), {});
    QCOMPARE(heldCodes(QStringLiteral("o'neil")), QStringList());
}

// Disabled operators are hidden until the checkbox is ticked, and hidden again when it is
// unticked. The expected lists also fix the order the manager uses.
void TestOperators::listHidesDisabledUntilAsked()
{
    addOperator(QStringLiteral("停用的"), QString(), {}, true);
    addOperator(QStringLiteral("在岗的"), QString(), {});
    OperatorManager list;
    QCOMPARE(listed(list), (QStringList { QStringLiteral("admin"), QStringLiteral("在岗的") }));
    click(&list, "cbShowDisabled");
    QCOMPARE(
        listed(list), (QStringList { QStringLiteral("admin"), QStringLiteral("停用的"), QStringLiteral("在岗的") }));
    click(&list, "cbShowDisabled");
    QCOMPARE(listed(list), (QStringList { QStringLiteral("admin"), QStringLiteral("在岗的") }));
}

void TestOperators::listShowsDescriptionOfCurrentRow()
{
    const qint64 id = addOperator(QStringLiteral("说明"), QString(), {}, false, QStringLiteral("负责户籍\n周一值班"));
    // F_xtFlag is set directly in the table, so the check below proves the manager's checkbox
    // reads that column.
    QVERIFY(
        DataModule::ExecSql(QStringLiteral("update OperList set F_xtFlag = 1 where F_ID = ?"), QVariantList { id }));
    OperatorManager list;
    selectOperator(list, QStringLiteral("说明"));
    // The remark view shows the current row's F_Mem, multi-line text included, and follows
    // selection changes. For admin it is compared with whatever is stored.
    QCOMPARE(child<QPlainTextEdit>(&list, "remarkView")->toPlainText(), QStringLiteral("负责户籍\n周一值班"));
    QVERIFY(child<QCheckBox>(&list, "ownContractsOnlyCheck")->isChecked());
    selectOperator(list, QStringLiteral("admin"));
    QCOMPARE(child<QPlainTextEdit>(&list, "remarkView")->toPlainText(),
        DataModule::QueryText(QStringLiteral("select F_Mem from OperList where F_Name = 'admin'")).value());
    QVERIFY(!child<QCheckBox>(&list, "ownContractsOnlyCheck")->isChecked());
}

// nowValid is the password that must verify after the attempt. The old password is compared
// exactly, so a trailing blank is refused with MessWarning. The repeat must match exactly, in case
// and blanks, or a MessInfo refusal follows. A change may be to text with a quote and an emoji, or
// to empty.
void TestOperators::passwordChange_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("nowValid");
    QTest::newRow("wrong old") << "nope"
                               << "n3w"
                               << "n3w" << QStringLiteral("旧口令输入错误，不能更改！") << int(MessWarning) << "old pw";
    QTest::newRow("old with a blank") << "old pw "
                                      << "n3w"
                                      << "n3w" << QStringLiteral("旧口令输入错误，不能更改！") << int(MessWarning)
                                      << "old pw";
    QTest::newRow("repeat differs") << "old pw"
                                    << "n3w"
                                    << "n3W" << QStringLiteral("新口令错误，不能更改！") << int(MessInfo) << "old pw";
    QTest::newRow("repeat differs by a blank")
        << "old pw"
        << "n3w "
        << "n3w" << QStringLiteral("新口令错误，不能更改！") << int(MessInfo) << "old pw";
    QTest::newRow("changed") << "old pw" << QStringLiteral("新密码 ' 😀") << QStringLiteral("新密码 ' 😀")
                             << QStringLiteral("更改口令成功！") << int(MessInfo) << QStringLiteral("新密码 ' 😀");
    QTest::newRow("changed to empty") << "old pw"
                                      << ""
                                      << "" << QStringLiteral("更改口令成功！") << int(MessInfo) << "";
}

void TestOperators::passwordChange()
{
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    QFETCH(QString, repeated);
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QString, nowValid);
    addOperator(QStringLiteral("clerk"), QStringLiteral("old pw"), {});
    m_session.operatorName = QStringLiteral("clerk");
    MessageRecorder rec;
    PasswordChangeDialog dlg(m_session);
    // The label text ends in a blank and is compared exactly.
    QCOMPARE(child<QLabel>(&dlg, "lblOperator")->text(), QStringLiteral("当前操作员：clerk "));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    child<QLineEdit>(&dlg, "edtOldPass")->setFocus();
    QTest::keyClicks(child<QLineEdit>(&dlg, "edtOldPass"), old);
    // Return in the old-password field moves focus to the new-password field instead of accepting
    // the dialog.
    QTest::keyClick(&dlg, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtNewPass"));
    child<QLineEdit>(&dlg, "edtNewPass")->setText(fresh);
    child<QLineEdit>(&dlg, "edtRepPass")->setText(repeated);
    click(&dlg, "btnOK");

    QCOMPARE(rec.texts(), QStringList { message });
    QCOMPARE(rec.messages.first().kind, kind);
    // only a change closes the dialog; a typing mistake is corrected in place
    QCOMPARE(dlg.isVisible(), message != QStringLiteral("更改口令成功！"));
    const QString stored = storedPassword(QStringLiteral("clerk"));
    // Even an empty new password is stored in a form that differs from the plain text.
    QVERIFY(CheckPass(stored, nowValid));
    QVERIFY(stored != nowValid);
    if (nowValid != QLatin1String("old pw"))
        QVERIFY(!CheckPass(stored, QStringLiteral("old pw")));
}

// One grant row is written by label. It must allow only that permission, and only for that exact
// name. A name that carries SQL quote text finds nothing, which holds only if the name is bound as
// a parameter rather than spliced into the query.
void TestOperators::grantIsReadByBoundName()
{
    exec(QStringLiteral("insert into OperLimit(F_OperName,F_lmtName) values('王五','数据备份恢复')"));
    QVERIFY(Permissions::mayUse(QStringLiteral("王五"), Permission::BackupRestore).value());
    QVERIFY(!Permissions::mayUse(QStringLiteral("王五"), Permission::CompactDatabase).value());
    QVERIFY(!Permissions::mayUse(QStringLiteral("王五' or '1'='1"), Permission::BackupRestore).value());
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
