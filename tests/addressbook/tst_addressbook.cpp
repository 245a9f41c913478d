/*
 * Tests the resident address book: the list statement behind its filter, the list screen and its
 * filter bar, and adding, editing and removing entries in the editor. It also covers mail and
 * home-page links, refused and failed saves, a change made from another connection, printing, and
 * opening the book from the main window. Before each test function, init creates a fresh temporary
 * program folder with an open register, a message recorder and the same six ZuZav rows, and
 * cleanup removes them afterwards. Modal dialogs are driven by whenShown or whenModal callbacks
 * armed before the click that opens them, since that click only returns once the dialog closes.
 */
#include "TestSupport.h"
#include "addressbook/AddressBookEditor.h"
#include "addressbook/AddressBookList.h"
#include "addressbook/AddressBookStore.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "mainwin/MainWindow.h"
#include "printing/Reports.h"
#include "reports/ReportPreview.h"
#include "residents/ResidentPicker.h"
#include "support/DesktopOpener.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// The person of that name who is not cancelled.
qint64 idOf(const QString &name)
{
    // 赵六 has two rows, one of them cancelled; the F_ZXflag filter picks the live one, and
    // toLongLong gives 0 when no row matches.
    return valueOf(
        QStringLiteral("select F_ID from ZuZav where F_name = ? and F_ZXflag = false"), QVariantList { name })
        .toLongLong();
}

QString stored(const QString &name, const QString &column)
{
    // The column name is spliced in with arg, so only fixed column names from the tests go here; a
    // NULL value reads as an empty string.
    return valueOf(
        QStringLiteral("select %1 from ZuZav where F_name = ? and F_ZXflag = false").arg(column), QVariantList { name })
        .toString();
}

// In the book: 张三, 李四 (cancelled), 王五 (no mobile number, remark with
// wildcards). Outside it: 赵六, his own old cancelled record before him with
// the same building and room, and 钱七 (cancelled).
void addRegister()
{
    const QString sql = QStringLiteral("insert into ZuZav(F_code,F_name,F_LDcode,F_HScode,F_ZZaddress,F_TXflag,"
                                       "F_ZXflag,F_TXhandphone,F_TXphone,F_memo9) values(?,?,?,?,?,?,?,?,?,?)");
    // A default QVariant binds as SQL NULL, as for 王五's mobile number.
    const QVariant null;
    const QList<QVariantList> rows = {
        { "0003", "张三", "1栋", "101", "幸福路1号", 1, 0, "13900000001", "5550001", "老住户" },
        { "0001", "李四", "2栋", "202", "幸福路2号", 1, 1, "13900000002", "", "" },
        { "0002", "王五", "1栋", "303", "O'Brien路", 1, 0, null, "", "100%_满意\\" },
        { "0000", "赵六", "3栋", "404", "旧址", 0, 1, null, null, null },
        { "0004", "赵六", "3栋", "404", "幸福路4号", 0, 0, null, null, null },
        { "0005", "钱七", "3栋", "405", "幸福路5号", 0, 1, null, null, null },
    };
    for (const QVariantList &r : rows) {
        QVariantList values;
        for (const QVariant &v : r)
            values << (v.typeId() == QMetaType::QByteArray ? QVariant(v.toString()) : v);
        exec(sql, values);
    }
}

QStringList namesOf(const ResidentStore::Statement &s)
{
    QSqlQuery q;
    // A failure yields a single "<failed>" entry, so the comparison shows it rather than a plain
    // empty list.
    if (!Database::exec(q, s.sql, s.params))
        return { QStringLiteral("<failed>") };
    QStringList out;
    // Column 2 of the statement's result is read as the name.
    while (q.next())
        out << q.value(2).toString();
    return out;
}

using ::namesOf; // the model's rows, from TestSupport

// Links the editor hands to the desktop.
class LinkRecorder
{
public:
    LinkRecorder()
    {
        // Swaps in a recorder that answers true, as if the link had opened, and keeps the previous
        // opener to put back.
        m_before = DesktopOpener::setLinkOpener([this](const QUrl &url) {
            links << url;
            return true;
        });
    }
    // Restores the earlier opener, so later tests open links as before.
    ~LinkRecorder() { DesktopOpener::setLinkOpener(m_before); }
    QList<QUrl> links;

private:
    DesktopOpener::LinkOpener m_before;
};

} // namespace

// QtTest runs init before and cleanup after each test function, and does so once per data row for
// the data-driven ones.
class TestAddressBook : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listStatement_data();
    void listStatement();
    void listScreen();
    void filterBar();
    void addEntryThroughPicker();
    void continuousEntry();
    void editEntry();
    void editOnEmptyList();
    void removeEntry();
    void mailAndHomePage_data();
    void mailAndHomePage();
    void keyboardBackAfterMessage();
    void tooLongRefused();
    void failedSaveRollsBack();
    void changedElsewhereIsShown();
    void printGoesToTemplate();
    void mainWindowOpensIt();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MessageRecorder> m_messages;
};

void TestAddressBook::init()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    addRegister();
}

void TestAddressBook::cleanup()
{
    // The recorder goes first and restores the message responder; then the home closes the
    // register and clears the program folder.
    m_messages.reset();
    m_home.reset();
}

void TestAddressBook::listStatement_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QStringList>("names");
    // Field -1 means no filter and binds no parameter; fields 0 to 4 search the name, building,
    // room, address and remark for the value as a substring, as the rows show.
    QTest::newRow("members") << -1 << "" << false << QStringList { "王五", "张三" };
    QTest::newRow("members with the cancelled") << -1 << "" << true << QStringList { "李四", "王五", "张三" };
    QTest::newRow("name anywhere") << 0 << "三" << false << QStringList { "张三" };
    // 李四 has the name but is cancelled, so without the cancelled ones nothing is found.
    QTest::newRow("name, cancelled off") << 0 << "四" << false << QStringList {};
    QTest::newRow("name, cancelled on") << 0 << "四" << true << QStringList { "李四" };
    QTest::newRow("building") << 1 << "1栋" << true << QStringList { "王五", "张三" };
    // "0" occurs in 101, 202 and 303, so all three book members match.
    QTest::newRow("room") << 2 << "0" << true << QStringList { "李四", "王五", "张三" };
    // The quote has to reach the query as data; only 王五's address holds one.
    QTest::newRow("address: quote") << 3 << "'" << true << QStringList { "王五" };
    QTest::newRow("remark: %") << 4 << "%" << true << QStringList { "王五" };
    QTest::newRow("remark: _") << 4 << "_" << true << QStringList { "王五" };
    QTest::newRow("remark: backslash") << 4 << "\\" << true << QStringList { "王五" };
    // "老_" would match 老住户 if _ were a wildcard, so an empty result shows it is taken literally.
    QTest::newRow("remark: _ is no wildcard") << 4 << "老_" << true << QStringList {};
    // an empty value still asks for a value in the column
    QTest::newRow("remark, empty value") << 4 << "" << true << QStringList { "李四", "王五", "张三" };
}

void TestAddressBook::listStatement()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, cancelled);
    QFETCH(QStringList, names);
    const ResidentStore::Statement s = AddressBookStore::listStatement(field, value, cancelled);
    // With a filter, the value goes in as one bound parameter; without one, none is bound.
    QCOMPARE(s.params.size(), field < 0 ? 0 : 1);
    QCOMPARE(namesOf(s), names);
}

void TestAddressBook::listScreen()
{
    AddressBookList list;
    list.show();
    QCOMPARE(list.windowTitle(), QStringLiteral("居民通讯录"));
    // Only the two members who are not cancelled are listed; 李四 needs the check box, and 赵六 and 钱七
    // are not in the book.
    QCOMPARE(namesOf(list.rows()), (QStringList { "王五", "张三" }));
    QCOMPARE(list.countText(), QStringLiteral("记录数：2"));
    QCOMPARE(list.grid()->column(0).fieldName, QStringLiteral("F_name"));
    // standing on the first row: only forward moves
    QVERIFY(!child<QToolButton>(&list, "tbFirst")->isEnabled());
    QVERIFY(child<QToolButton>(&list, "tbLast")->isEnabled());
    // With two rows, PageDown lands on the last one, row 1, so next is disabled and prior is
    // enabled.
    QTest::keyClick(list.grid(), Qt::Key_PageDown);
    QCOMPARE(list.grid()->currentRow(), 1);
    QVERIFY(!child<QToolButton>(&list, "tbNext")->isEnabled());
    QVERIFY(child<QToolButton>(&list, "tbPrior")->isEnabled());

    // the cancelled come in red on the button face
    child<QCheckBox>(&list, "cbZXflag")->click();
    QCOMPARE(namesOf(list.rows()), (QStringList { "李四", "王五", "张三" }));
    // With the cancelled shown, 李四 is row 0; row 1 (王五) has no foreground colour of its own.
    const QModelIndex cancelled = list.grid()->model()->index(0, 0);
    QCOMPARE(cancelled.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(cancelled.data(Qt::BackgroundRole).value<QColor>(), list.palette().color(QPalette::Button));
    QVERIFY(!list.grid()->model()->index(1, 0).data(Qt::ForegroundRole).isValid());
    QCOMPARE(list.countText(), QStringLiteral("记录数：3"));
}

void TestAddressBook::filterBar()
{
    AddressBookList list;
    list.show();
    auto *field = child<QComboBox>(&list, "ComboBox1");
    auto *value = child<QLineEdit>(&list, "Edit1");
    // No field is chosen at first.
    QCOMPARE(field->currentIndex(), -1);
    // Index 3 is the address, as in listStatement_data; typing the value lists at once, with no
    // button.
    field->setCurrentIndex(3);
    value->setText(QStringLiteral("O'B"));
    QCOMPARE(namesOf(list.rows()), QStringList { "王五" });
    // another field empties the value, which lists again
    field->setCurrentIndex(0);
    QCOMPARE(value->text(), QString());
    QCOMPARE(namesOf(list.rows()), (QStringList { "王五", "张三" }));
    // The quote in the value raised no error message.
    QVERIFY(m_messages->texts().isEmpty());
}

void TestAddressBook::addEntryThroughPicker()
{
    AddressBookList list;
    list.show();
    QStringList offered;
    QVariantMap seen;
    // Armed before tbNew is clicked, because that click runs the editor modally and only returns
    // once it closes.
    whenShown<AddressBookEditor>([&](AddressBookEditor *editor) {
        seen["title"] = editor->windowTitle();
        seen["pick"] = child<QPushButton>(editor, "btXZhukou")->isVisible();
        seen["navigator"] = child<QWidget>(editor, "DBNavigator1")->isVisible();
        // Armed before btXZhukou, whose click in turn blocks in the picker; the picker then
        // chooses 赵六 and confirms.
        whenShown<ResidentPicker>([&](ResidentPicker *picker) {
            offered = namesOf(picker->rows());
            picker->grid()->locate(QStringLiteral("F_name"), QStringLiteral("赵六"));
            child<QPushButton>(picker, "btnOK")->click();
        });
        child<QPushButton>(editor, "btXZhukou")->click();
        seen["name"] = child<QLineEdit>(editor, "edtName")->text();
        seen["room"] = child<QLineEdit>(editor, "edtHScode")->text();
        // The spaces around the number are typed on purpose: the stored value below has them
        // trimmed.
        child<QLineEdit>(editor, "edtHandPhone")->setText(QStringLiteral(" 13900000004 "));
        // Unchecked so that OK closes the form; when checked, the form stays open for the next
        // entry, as continuousEntry shows.
        child<QCheckBox>(editor, "CheckBox1")->setChecked(false);
        child<QPushButton>(editor, "btnOK")->click();
        // Closes the editor if OK left it open, so the test does not hang in its loop and the
        // checks below fail instead.
        if (editor->isVisible())
            editor->reject();
    });
    child<QToolButton>(&list, "tbNew")->click();
    QCOMPARE(seen["title"].toString(), QStringLiteral("居民通讯录 - 编辑"));
    QVERIFY(seen["pick"].toBool());
    QVERIFY(!seen["navigator"].toBool());
    // not cancelled and not yet in the book
    QCOMPARE(offered, (QStringList { "赵六" }));
    QCOMPARE(seen["name"].toString(), QStringLiteral("赵六"));
    QCOMPARE(seen["room"].toString(), QStringLiteral("404"));
    QVERIFY2(m_messages->texts().isEmpty(), qPrintable(m_messages->texts().join('|')));
    QCOMPARE(stored(QStringLiteral("赵六"), QStringLiteral("F_TXflag")).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("赵六"), QStringLiteral("F_TXhandphone")), QStringLiteral("13900000004"));
    // written to the person picked, not to his old record of the same name and room
    QCOMPARE(
        valueOf(QStringLiteral("select count(*) from ZuZav where F_TXflag = true and F_ZXflag = true")).toInt(), 1);
    // the list is read again and stands on him
    QCOMPARE(namesOf(list.rows()), (QStringList { "王五", "张三", "赵六" }));
    QCOMPARE(list.grid()->currentValue(QStringLiteral("F_name")).toString(), QStringLiteral("赵六"));
    QCOMPARE(list.countText(), QStringLiteral("记录数：3"));
}

void TestAddressBook::continuousEntry()
{
    AddressBookList list;
    list.show();
    // Built directly on the list's grid and connected to reopenAt by hand, so a save makes the
    // list read its rows again and stand on the saved person.
    AddressBookEditor editor(list.grid());
    connect(&editor, &AddressBookEditor::saved, &list, &AddressBookList::reopenAt);
    // prepare(false) starts a new entry with nobody picked, unlike prepare(true), which the other
    // tests use with a located row.
    QVERIFY(editor.prepare(false));
    editor.show();
    // Continuous entry is on by default for a new entry.
    QVERIFY(child<QCheckBox>(&editor, "CheckBox1")->isChecked());
    whenShown<ResidentPicker>([](ResidentPicker *picker) {
        picker->grid()->locate(QStringLiteral("F_name"), QStringLiteral("赵六"));
        child<QPushButton>(picker, "btnOK")->click();
    });
    // The picker callback above is armed first, because pickResident blocks in the picker.
    editor.pickResident();
    child<QLineEdit>(&editor, "edtFax")->setText(QStringLiteral("5552222"));
    QVERIFY(editor.save());
    // the form empties for the next one and stays open
    QVERIFY(editor.isVisible());
    // -1 means no resident is picked yet for the next entry.
    QCOMPARE(editor.residentId(), -1);
    QCOMPARE(child<QLineEdit>(&editor, "edtName")->text(), QString());
    QCOMPARE(child<QLineEdit>(&editor, "edtFax")->text(), QString());
    QCOMPARE(editor.focusWidget(), child<QLineEdit>(&editor, "edtHandPhone"));
    QCOMPARE(stored(QStringLiteral("赵六"), QStringLiteral("F_TXfax")), QStringLiteral("5552222"));
    // The list, reopened through saved, now stands on the person just saved.
    QCOMPARE(list.grid()->currentValue(QStringLiteral("F_name")).toString(), QStringLiteral("赵六"));
    QVERIFY(m_messages->texts().isEmpty());
}

void TestAddressBook::editEntry()
{
    AddressBookList list;
    list.show();
    // Puts the grid on 张三, so Ctrl+E edits him.
    list.grid()->locate(QStringLiteral("F_name"), QStringLiteral("张三"));
    QVariantMap seen;
    whenShown<AddressBookEditor>([&](AddressBookEditor *editor) {
        seen["name"] = child<QLineEdit>(editor, "edtName")->text();
        seen["phone"] = child<QLineEdit>(editor, "edtPhone")->text();
        seen["memo"] = child<QPlainTextEdit>(editor, "Memo9")->toPlainText();
        seen["pick"] = child<QPushButton>(editor, "btXZhukou")->isVisible();
        seen["navigator"] = child<QWidget>(editor, "DBNavigator1")->isVisible();
        child<QLineEdit>(editor, "edtQQ")->setText(QStringLiteral("10001"));
        // Ctrl+S is tried first; the OK click and reject only run if the form is still open, so
        // the test cannot hang whichever step closes it.
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        if (editor->isVisible())
            child<QPushButton>(editor, "btnOK")->click();
        if (editor->isVisible())
            editor->reject();
    });
    QTest::keyClick(list.grid(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(seen["name"].toString(), QStringLiteral("张三"));
    QCOMPARE(seen["phone"].toString(), QStringLiteral("5550001"));
    QCOMPARE(seen["memo"].toString(), QStringLiteral("老住户"));
    QVERIFY(!seen["pick"].toBool());
    QVERIFY(seen["navigator"].toBool());
    QVERIFY2(m_messages->texts().isEmpty(), qPrintable(m_messages->texts().join('|')));
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_TXqq")), QStringLiteral("10001"));
    // Untouched fields keep what was read: the save writes the home phone back unchanged.
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_TXphone")), QStringLiteral("5550001"));
    // The grid shows the new value without the test reopening it.
    QCOMPARE(list.grid()->currentValue(QStringLiteral("F_TXqq")).toString(), QStringLiteral("10001"));
}

void TestAddressBook::editOnEmptyList()
{
    // Takes every row out of the book, so the list opens empty.
    exec(QStringLiteral("update ZuZav set F_TXflag = false"));
    AddressBookList list;
    list.show();
    QCOMPARE(list.rows()->rowCount(), 0);
    list.editEntry();
    QCOMPARE(m_messages->texts(), QStringList { "此表为空，没有记录需要修改！" });
    // Shown as an error, not as a question.
    QCOMPARE(m_messages->messages.first().kind, int(MessError));
}

void TestAddressBook::removeEntry()
{
    AddressBookList list;
    list.show();
    list.grid()->locate(QStringLiteral("F_name"), QStringLiteral("张三"));
    // The first question gets Cancel, so the row stays; after clear the queue is empty, so the
    // second Delete gets MessOk and goes ahead.
    m_messages->answers = { MessCancel };
    QTest::keyClick(list.grid(), Qt::Key_Delete);
    QCOMPARE(m_messages->texts(), QStringList { "真的要删除当前户名为“张三”的通讯录记录吗？" });
    QCOMPARE(list.rows()->rowCount(), 2);
    m_messages->clear();
    QTest::keyClick(list.grid(), Qt::Key_Delete);
    QCOMPARE(namesOf(list.rows()), QStringList { "王五" });
    QCOMPARE(list.countText(), QStringLiteral("记录数：1"));
    // only the flag goes: his row and contact data stay
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_TXflag")).toInt(), 0);
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_TXphone")), QStringLiteral("5550001"));
}

void TestAddressBook::mailAndHomePage_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("link"); // empty: nothing opened
    QTest::addColumn<QString>("message");
    // A mail address without @ is refused with an error message, and nothing is opened.
    QTest::newRow("mail without @") << "btSend"
                                    << "zhang.example.com"
                                    << ""
                                    << "非法电子邮箱！";
    QTest::newRow("mail, empty") << "btSend"
                                 << ""
                                 << ""
                                 << "非法电子邮箱！";
    // Spaces are trimmed and ?subject is appended, as the link column shows.
    QTest::newRow("mail") << "btSend"
                          << " zhang@example.com "
                          << "mailto:zhang@example.com?subject"
                          << "";
    // Only the @ is checked for, so "@" alone passes.
    QTest::newRow("any text with @") << "btSend"
                                     << "@"
                                     << "mailto:@?subject"
                                     << "";
    QTest::newRow("home page") << "btOpen"
                               << "www.example.com"
                               << "http://www.example.com"
                               << "";
    QTest::newRow("home page with scheme") << "btOpen"
                                           << "https://a.example/x"
                                           << "https://a.example/x"
                                           << "";
    // Blank after trimming: nothing is opened and, unlike an empty mail address, no message is
    // shown.
    QTest::newRow("home page, empty") << "btOpen"
                                      << "  "
                                      << ""
                                      << "";
}

void TestAddressBook::mailAndHomePage()
{
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, link);
    QFETCH(QString, message);
    LinkRecorder opened;
    // No grid: the editor stands alone, which is enough for the link buttons.
    AddressBookEditor editor(nullptr);
    QVERIFY(editor.prepare(false));
    editor.show();
    // The mail button reads edtEmail and the home-page button reads edtHomePage.
    auto *box = child<QLineEdit>(&editor, button == "btSend" ? "edtEmail" : "edtHomePage");
    box->setText(text);
    child<QPushButton>(&editor, qPrintable(button))->click();
    QCOMPARE(opened.links.size(), link.isEmpty() ? 0 : 1);
    if (!link.isEmpty())
        QCOMPARE(opened.links.first().toString(), link);
    QCOMPARE(m_messages->texts(), message.isEmpty() ? QStringList {} : QStringList { message });
    if (!message.isEmpty()) {
        QCOMPARE(m_messages->messages.first().kind, int(MessError));
        // After a refused address, the focus goes back to the field.
        QCOMPARE(editor.focusWidget(), box);
    }
}

// After a real message box the form has the keyboard again, in the field the
// message named: Ctrl+S saves without a click on the form first.
void TestAddressBook::keyboardBackAfterMessage()
{
    AddressBookList list;
    list.show();
    QVERIFY(list.grid()->locate(QStringLiteral("F_name"), QStringLiteral("张三")));
    AddressBookEditor editor(list.grid());
    QVERIFY(editor.prepare(true));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    auto *mail = child<QLineEdit>(&editor, "edtEmail");
    mail->setText(QStringLiteral("zhang.example.com"));
    // Drops the recorder's responder so that a real QMessageBox appears; the recorder's destructor
    // resets the responder again later.
    resetMessResponder(); // the real box
    QString shown;
    // Armed before the click, since btSend then blocks in the message box until one of its buttons
    // is clicked.
    whenModal([&shown](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        QVERIFY(box);
        shown = box->text();
        box->buttons().first()->click();
    });
    child<QPushButton>(&editor, "btSend")->click();
    QCOMPARE(shown, QStringLiteral("非法电子邮箱！"));
    // Waits for the editor to be active again before checking the focus.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QCOMPARE(QApplication::focusWidget(), mail);
    mail->setText(QStringLiteral("zhang@example.com"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_TXemail")), QStringLiteral("zhang@example.com"));
}

void TestAddressBook::tooLongRefused()
{
    AddressBookList list;
    list.show();
    list.grid()->locate(QStringLiteral("F_name"), QStringLiteral("张三"));
    AddressBookEditor editor(list.grid());
    QVERIFY(editor.prepare(true));
    editor.show();
    // 256 characters, one more than the 255 the message allows.
    const QString longText(256, QLatin1Char('5'));
    child<QLineEdit>(&editor, "edtWorkPhone")->setText(longText);
    QVERIFY(!editor.save());
    QCOMPARE(m_messages->texts(), QStringList { "“办公电话”太长，最多 255 个字。" });
    // The too-long text stays in the field with the focus on it, so it can be shortened.
    QCOMPARE(child<QLineEdit>(&editor, "edtWorkPhone")->text(), longText);
    QCOMPARE(editor.focusWidget(), child<QLineEdit>(&editor, "edtWorkPhone"));
    // Nothing was saved: 张三 had no work phone, and NULL reads as an empty string.
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_TXworkPhone")), QString());
}

void TestAddressBook::failedSaveRollsBack()
{
    // Any change to F_TXflag aborts, so the save fails at the point where it would put 赵六 into the
    // book.
    exec(QStringLiteral("create trigger refuse after update of F_TXflag on ZuZav "
                        "begin select raise(abort, 'refused'); end"));
    AddressBookEditor editor(nullptr);
    QVERIFY(editor.prepare(false));
    editor.show();
    QVariantMap seen;
    whenShown<ResidentPicker>([&](ResidentPicker *picker) {
        picker->grid()->locate(QStringLiteral("F_name"), QStringLiteral("赵六"));
        child<QPushButton>(picker, "btnOK")->click();
    });
    editor.pickResident();
    QCOMPARE(editor.residentId(), idOf(QStringLiteral("赵六")));
    child<QLineEdit>(&editor, "edtPhone")->setText(QStringLiteral("7770001"));
    QVERIFY(!editor.save());
    QCOMPARE(m_messages->texts(), QStringList { "保存失败，请检测数据库连接！" });
    QCOMPARE(m_messages->messages.first().kind, int(MessError));
    // nothing written, the form kept as typed
    QCOMPARE(stored(QStringLiteral("赵六"), QStringLiteral("F_TXphone")), QString());
    // The trigger aborted the flag update, and the phone above stayed empty along with it, so the
    // save was not left half done.
    QCOMPARE(stored(QStringLiteral("赵六"), QStringLiteral("F_TXflag")).toInt(), 0);
    QCOMPARE(child<QLineEdit>(&editor, "edtPhone")->text(), QStringLiteral("7770001"));
    QCOMPARE(child<QLineEdit>(&editor, "edtName")->text(), QStringLiteral("赵六"));
    QVERIFY(editor.isVisible());

    // nobody chosen: the resident is not found, nothing written
    m_messages->clear();
    // A fresh editor with nobody picked; the message quotes an empty name, building and room.
    AddressBookEditor empty(nullptr);
    QVERIFY(empty.prepare(false));
    QVERIFY(!empty.save());
    QCOMPARE(m_messages->texts(),
        QStringList { "当前户名为“”、楼(幢)号为“”、户(室)号为“”的居民记录不存在，请检查后再录入！" });
}

void TestAddressBook::changedElsewhereIsShown()
{
    AddressBookList list;
    list.show();
    list.grid()->locate(QStringLiteral("F_name"), QStringLiteral("张三"));
    AddressBookEditor editor(list.grid());
    QVERIFY(editor.prepare(true));
    // another workstation changes his home phone meanwhile
    QVERIFY(writeFromElsewhere(QStringLiteral("update ZuZav set F_TXphone = '5559999' where F_name = '张三'")));
    child<QLineEdit>(&editor, "edtQQ")->setText(QStringLiteral("10001"));
    m_messages->answers = { MessCancel }; // reload
    // The save notices the changed home phone and names it with its new value; the queued Cancel
    // then reloads instead of writing.
    QVERIFY(!editor.save());
    QCOMPARE(m_messages->messages.size(), 1);
    QVERIFY(m_messages->messages.first().text.contains(QStringLiteral("住宅电话")));
    QVERIFY(m_messages->messages.first().text.contains(QStringLiteral("5559999")));
    // his change is taken, mine stays
    QCOMPARE(child<QLineEdit>(&editor, "edtPhone")->text(), QStringLiteral("5559999"));
    QCOMPARE(child<QLineEdit>(&editor, "edtQQ")->text(), QStringLiteral("10001"));
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_TXqq")), QString());
    m_messages->clear();
    // On the second save the editor already holds 5559999, so no conflict is reported and both
    // values are written.
    QVERIFY(editor.save());
    QVERIFY(m_messages->messages.isEmpty());
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_TXqq")), QStringLiteral("10001"));
    QCOMPARE(stored(QStringLiteral("张三"), QStringLiteral("F_TXphone")), QStringLiteral("5559999"));
}

void TestAddressBook::printGoesToTemplate()
{
    AddressBookList list;
    list.show();
    std::shared_ptr<Rpt::Report> shown;
    const ReportPreview::Presenter before
        = ReportPreview::setPresenter([&shown](std::shared_ptr<Rpt::Report> report,
                                          std::shared_ptr<Rpt::PreparedReport>, QWidget *) { shown = report; });
    child<QToolButton>(&list, "tbPrint")->click();
    // Put back before any check, so a failing QVERIFY cannot leave this presenter installed.
    ReportPreview::setPresenter(before);
    QVERIFY(shown);
    const auto ds = shown->dataSet(QStringLiteral("frxDM"));
    QVERIFY(ds);
    // The data set frxDM holds the two book members, the same rows as the list.
    QCOMPARE(ds->rowCount(), 2);
}

void TestAddressBook::mainWindowOpensIt()
{
    MainWindow main;
    int shown = 0;
    // Each list opens modally, so a new watcher has to be armed before every trigger; it counts
    // the list and rejects it to end its loop.
    auto closeList = [&shown] {
        whenShown<AddressBookList>([&shown](AddressBookList *list) {
            ++shown;
            list->reject();
        });
    };
    closeList();
    // Action209 opens the list first; the other actions below are found by their text.
    main.action(QStringLiteral("Action209"))->trigger();
    QCOMPARE(shown, 1);
    // the toolbar's 通讯录 button and the 编辑 menu's entry
    QList<QAction *> entries;
    for (QAction *a : main.findChildren<QAction *>())
        if (a->text() == QStringLiteral("通讯录") || a->text() == QStringLiteral("居民通讯录"))
            entries << a;
    // At least two: the toolbar button and the menu entry.
    QVERIFY(entries.size() >= 2);
    for (QAction *a : entries) {
        closeList();
        a->trigger();
    }
    // Each trigger opened exactly one list.
    QCOMPARE(shown, 1 + entries.size());
    QVERIFY(m_messages->texts().isEmpty());
}

// QTEST_MAIN creates the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestAddressBook)
#include "tst_addressbook.moc"
