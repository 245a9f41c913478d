/*
 * Qt Test suite that checks how reminders are stored, which ones come due, and how the reminder
 * editor, reminder window and start-up pop-up behave. Before each test function and data row, init
 * builds a new TestHome, sets up a Session for operator "admin" and inserts two residents; cleanup
 * then destroys the home. Storage tests call ReminderStore directly and read rows back through
 * DataModule. UI tests either arm a whenShown callback before triggering the action that opens a
 * dialog, or queue a QTimer::singleShot before a blocking ShowEditor or exec, so the script runs
 * inside the dialog's own event loop. Several tests read or write the awokeflag and awokeday
 * settings through appConfig.
 */
#include "TestSupport.h"
#include "support/IniFile.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "mainwin/MainWindow.h"
#include "mainwin/ResidentListPanel.h"
#include "reminders/ReminderEditor.h"
#include "reminders/ReminderStore.h"
#include "reminders/ReminderWindow.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Turns an offset from today into a yyyy-MM-dd string; for example, day(-1) is yesterday and
// day(0) is today. Reminder dates in these tests are always built this way.
QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

// Inserts residents with F_mainID 1 and 2; tests use 99 as a resident id that has no row. On
// failure, QVERIFY returns only from this helper, so the caller carries on.
void insertPeople()
{
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_mainID,F_Code,F_Name,F_LDcode) values"
                                               "(1,'00000001','赵一','1栋'),(2,'00000002','钱二','2栋')")));
}

// Saves a reminder with operator "admin" and returns ReminderStore::save's result: a value above
// zero counts as a stored id, and saveRules treats 0 as a refusal.
qint64 addReminder(qint64 mainId, const QString &date, const QString &time, const QString &caption)
{
    Reminder r;
    r.mainId = mainId;
    r.date = date;
    r.time = time;
    r.caption = caption;
    r.operName = QStringLiteral("admin");
    return ReminderStore::save(r);
}

// Runs the due query for a look-ahead of days and collects f_num from each row in result order;
// the tests compare these values with the offsets given to day(). If the query cannot open, the
// result is {-99}, so the failure shows up as a mismatch instead of an empty list that could match
// an expected empty list.
QList<int> dueDays(int days)
{
    const ReminderStore::Statement s = ReminderStore::dueStatement(days);
    QSqlQuery q;
    QList<int> out;
    if (!DataModule::OpenSql(s.sql, q, s.params))
        return { -99 };
    while (q.next())
        out << q.value(QStringLiteral("f_num")).toInt();
    return out;
}

// Selects row of the ListView1 list widget in the main window; the UI tests pass 2 to reach the
// reminder page.
void pickPage(MainWindow &main, int row)
{
    main.findChild<QListWidget *>(QStringLiteral("ListView1"))->setCurrentRow(row);
}

// Returns the first visible ReminderWindow under owner, or nullptr. Hidden windows are skipped, so
// a pop-up that closed itself counts as absent.
ReminderWindow *shownReminderWindow(QWidget *owner)
{
    for (ReminderWindow *w : owner->findChildren<ReminderWindow *>())
        if (w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestReminders : public QObject
{
    Q_OBJECT
private slots:
    // Resetting m_session to a default Session first keeps an operator name set by one data row
    // from leaking into the next.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_session = Session();
        m_session.operatorName = QStringLiteral("admin");
        insertPeople();
    }
    // Destroys the home after every row, so the next init starts without this row's reminders or
    // residents.
    void cleanup() { m_home.reset(); }

    void dueWindow_data();
    void dueWindow();
    void dueOrderAndOrphans();
    void saveRules_data();
    void saveRules();

    void addFromMainWindowAndSeeItDue();
    void editKeepsTheSavedRowCurrent();
    void blankSubjectRefused();
    void startupPopup_data();
    void startupPopup();
    void reportSettingForAdministratorsOnly_data();
    void reportSettingForAdministratorsOnly();
    void locateEndsTheModalWindow_data();
    void locateEndsTheModalWindow();
    void lookAheadStaysInRange();
    void editFromTheWindow();
    void failedSaveKeepsTheForm();

private:
    std::unique_ptr<TestHome> m_home;
    Session m_session;
};

// Each row gives a look-ahead and the offsets expected back. The rows show that 0 acts as 1 and 45
// acts as 31, so values outside 1..31 are clamped.
void TestReminders::dueWindow_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QList<int>>("listed");
    QTest::newRow("one week") << 7 << QList<int> { 0, 1, 7 };
    QTest::newRow("zero works as one") << 0 << QList<int> { 0, 1 };
    QTest::newRow("45 works as 31") << 45 << QList<int> { 0, 1, 7, 8, 31 };
}

// From today up to and including today + days; yesterday never.
void TestReminders::dueWindow()
{
    QFETCH(int, days);
    QFETCH(QList<int>, listed);
    // Offsets -1 and 32 lie outside every window. For days = 7 the expected result is 0, 1 and 7:
    // offset 8 falls past the end and -1 falls before today.
    for (int offset : { -1, 0, 1, 7, 8, 31, 32 })
        QVERIFY(addReminder(1, day(offset), QString(), QStringLiteral("事")) > 0);
    QCOMPARE(dueDays(days), listed);
}

void TestReminders::dueOrderAndOrphans()
{
    // Rows are inserted out of order, and resident 99 has no row. The expected result orders by
    // date, then time: the day-1 orphan first, then 09:00 and 15:00 on day 2. The orphan still
    // appears, with an empty F_name.
    addReminder(1, day(2), QStringLiteral("15:00"), QStringLiteral("下午的"));
    addReminder(99, day(1), QString(), QStringLiteral("人已不在"));
    addReminder(2, day(2), QStringLiteral("09:00"), QStringLiteral("上午的"));
    const ReminderStore::Statement s = ReminderStore::dueStatement(5);
    QSqlQuery q;
    QVERIFY(DataModule::OpenSql(s.sql, q, s.params));
    QStringList subjects;
    QStringList names;
    while (q.next()) {
        subjects << q.value(QStringLiteral("F_caption")).toString();
        names << q.value(QStringLiteral("F_name")).toString();
    }
    QCOMPARE(subjects, (QStringList { "人已不在", "上午的", "下午的" }));
    QCOMPARE(names, (QStringList { "", "钱二", "赵一" }));
}

// An empty error means the save must succeed. A 51-character time and a 256-character subject are
// refused with the given messages, a 255-character subject is accepted, and surrounding spaces in
// the time are trimmed.
void TestReminders::saveRules_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("error");
    QTest::newRow("free time text, trimmed") << " 午饭后 "
                                             << "走访"
                                             << "";
    QTest::newRow("time too long") << QString(51, QLatin1Char('x')) << "走访"
                                   << "“提醒时间”太长，最多 50 个字。";
    QTest::newRow("subject too long") << "" << QString(256, QLatin1Char('x')) << "“事务主题”太长，最多 255 个字。";
    QTest::newRow("subject at the limit") << "" << QString(255, QLatin1Char('x')) << "";
}

// A new reminder carries its operator and entry time; an edit changes only
// date, time, subject and description.
void TestReminders::saveRules()
{
    QFETCH(QString, time);
    QFETCH(QString, caption);
    QFETCH(QString, error);
    Reminder r;
    r.mainId = 2;
    r.date = day(3);
    r.time = time;
    r.caption = caption;
    r.memo = QStringLiteral("  两边有空格\n");
    r.operName = QStringLiteral("李干事");
    QString why;
    // On refusal, why receives the message and id is 0; the test checks both together.
    const qint64 id = ReminderStore::save(r, &why);
    QCOMPARE(why, error);
    QCOMPARE(id > 0, error.isEmpty());
    if (id == 0)
        return;
    Reminder stored;
    QVERIFY(ReminderStore::load(id, &stored));
    // The stored time is trimmed, but the memo comes back exactly as given, including its
    // surrounding spaces and trailing newline.
    QCOMPARE(stored.time, time.trimmed());
    QCOMPARE(stored.memo, r.memo);
    QCOMPARE(stored.operName, QStringLiteral("李干事"));
    QVERIFY(!stored.editDate.isEmpty());

    // Besides date and subject, this also changes mainId and operName. Saving again must return
    // the same id and leave resident 2, the first operator and editDate unchanged.
    stored.date = day(4);
    stored.caption = QStringLiteral("改过");
    stored.mainId = 1;
    stored.operName = QStringLiteral("别人");
    QCOMPARE(ReminderStore::save(stored), id);
    Reminder edited;
    QVERIFY(ReminderStore::load(id, &edited));
    QCOMPARE(edited.date, day(4));
    QCOMPARE(edited.caption, QStringLiteral("改过"));
    QCOMPARE(edited.mainId, qint64(2));
    QCOMPARE(edited.operName, QStringLiteral("李干事"));
    QCOMPARE(edited.editDate, stored.editDate);
}

// The main road: a reminder due today, added on the reminder page, is red in
// the reminder window and shows in the start-up pop-up.
void TestReminders::addFromMainWindowAndSeeItDue()
{
    {
        // The first MainWindow lives in its own block, so it is destroyed, and its settings are
        // written, before awokeflag is read.
        MainWindow main(m_session);
        main.firstShow();
        QVERIFY(!shownReminderWindow(&main)); // awokeflag is off
        ResidentListPanel *list = main.listPanel();
        QVERIFY(list->grid()->locate(QStringLiteral("F_mainID"), 2));
        pickPage(main, 2);
        // The callback is registered before Action201 opens the editor in add mode. Ctrl+S saves
        // and clears the subject, but the editor stays open because CheckBox1 starts ticked.
        // Unticking it lets okButton save the second reminder and close.
        whenShown<ReminderEditor>([](ReminderEditor *e) {
            QCOMPARE(e->windowTitle(), QStringLiteral("事务提醒记录 - 新增"));
            QVERIFY(child<QPlainTextEdit>(e, "Memo2")->toPlainText().contains(QStringLiteral("钱二")));
            QCOMPARE(child<QLineEdit>(e, "edtOperName")->text(), QStringLiteral("admin"));
            QCOMPARE(child<QDateEdit>(e, "dtpAwokeDate")->date(), QDate::currentDate());
            child<QComboBox>(e, "cbbCaption")->setEditText(QStringLiteral(" 低保复核 "));
            child<QComboBox>(e, "cbbAwokeTime")->setEditText(QStringLiteral("10:00"));
            QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier);
            QVERIFY(e->isVisible()); // 连续新增 is ticked at start
            QCOMPARE(child<QComboBox>(e, "cbbCaption")->currentText(), QString());
            child<QComboBox>(e, "cbbCaption")->setEditText(QStringLiteral("下周走访"));
            child<QDateEdit>(e, "dtpAwokeDate")->setDate(QDate::currentDate().addDays(3));
            child<QCheckBox>(e, "CheckBox1")->setChecked(false);
            QTest::mouseClick(child<QPushButton>(e, "okButton"), Qt::LeftButton);
            QVERIFY(!e->isVisible());
        });
        main.action(QStringLiteral("Action201"))->trigger();
        // Resident 2 now has two reminders, and the one saved last becomes the current row.
        QCOMPARE(list->detailModel3()->rowCount(), 2);
        QCOMPARE(list->detailGrid3()->currentValue(QStringLiteral("F_caption")).toString(), QStringLiteral("下周走访"));

        // Action402 opens the window. The default one-day look-ahead lists only today's reminder.
        // Changing the spin box does not re-query; Button1 does, and with 7 days the day-3
        // reminder appears too. Today's row is red; later rows have no foreground. Ticking
        // CheckBox1 and pressing Button3 stores awokeflag and the 7-day look-ahead.
        whenShown<ReminderWindow>([](ReminderWindow *w) {
            QCOMPARE(w->rows()->rowCount(), 1); // one day ahead by default
            child<QSpinBox>(w, "rseDate")->setValue(7);
            QCOMPARE(w->rows()->rowCount(), 1); // the spin box alone runs nothing
            QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
            QCOMPARE(w->rows()->rowCount(), 2);
            QCOMPARE(w->grid()->currentValue(QStringLiteral("F_caption")).toString(), QStringLiteral("低保复核"));
            QCOMPARE(w->grid()->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
            QVERIFY(!w->grid()->model()->index(1, 0).data(Qt::ForegroundRole).isValid());
            child<QCheckBox>(w, "CheckBox1")->setChecked(true);
            QTest::mouseClick(child<QPushButton>(w, "Button3"), Qt::LeftButton);
        });
        main.action(QStringLiteral("Action402"))->trigger();
    }
    QVERIFY(appConfig().readBool(QStringLiteral("set"), QStringLiteral("awokeflag"), false));

    // the next start shows the pop-up, non-modal, above the main window
    MainWindow main(m_session);
    main.firstShow();
    // On the next start the pop-up opens on its own. It is non-modal and stays on top, and it uses
    // the stored 7-day look-ahead.
    ReminderWindow *popup = shownReminderWindow(&main);
    QVERIFY(popup);
    QVERIFY(popup->isPopup());
    QVERIFY(!popup->isModal());
    QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(popup->rows()->rowCount(), 2); // the look-ahead kept in Config.ini
    QCOMPARE(popup->grid()->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // 定位到此户口 moves the main list and leaves the pop-up open
    QVERIFY(main.listPanel()->grid()->locate(QStringLiteral("F_mainID"), 1));
    QCOMPARE(popup->grid()->currentValue(QStringLiteral("F_caption")).toString(), QStringLiteral("低保复核"));
    popup->locateResident();
    QCOMPARE(main.listPanel()->currentValue(QStringLiteral("F_mainID")).toInt(), 2);
    QVERIFY(popup->isVisible());
    popup->close();
}

// The saved reminder becomes the current row by its key, whatever its date.
void TestReminders::editKeepsTheSavedRowCurrent()
{
    // Both reminders belong to resident 1, on days 5 and 6. Row 1 is selected. After its date
    // moves to day 9, the saved row must still be row 1 and be found by its key, not by its
    // position.
    addReminder(1, day(5), QString(), QStringLiteral("第一条"));
    addReminder(1, day(6), QString(), QStringLiteral("第二条"));
    MainWindow main(m_session);
    main.firstShow();
    ResidentListPanel *list = main.listPanel();
    QVERIFY(list->grid()->locate(QStringLiteral("F_mainID"), 1));
    pickPage(main, 2);
    list->detailGrid3()->setCurrentRow(1);
    whenShown<ReminderEditor>([](ReminderEditor *e) {
        QCOMPARE(e->windowTitle(), QStringLiteral("事务提醒记录 - 修改"));
        QCOMPARE(child<QComboBox>(e, "cbbCaption")->currentText(), QStringLiteral("第二条"));
        // In edit mode, the continuous-add checkbox is hidden.
        QVERIFY(!child<QCheckBox>(e, "CheckBox1")->isVisible());
        child<QComboBox>(e, "cbbCaption")->setEditText(QStringLiteral("第二条改"));
        child<QDateEdit>(e, "dtpAwokeDate")->setDate(QDate::currentDate().addDays(9));
        QTest::mouseClick(child<QPushButton>(e, "okButton"), Qt::LeftButton);
    });
    main.action(QStringLiteral("Action202"))->trigger();
    QCOMPARE(list->detailGrid3()->currentRow(), 1);
    QCOMPARE(list->detailGrid3()->currentValue(QStringLiteral("F_caption")).toString(), QStringLiteral("第二条改"));
}

void TestReminders::blankSubjectRefused()
{
    // MessageRecorder collects the texts of the messages shown. The callback handed to the editor
    // answers 1 for every name it is given.
    MessageRecorder rec;
    ReminderEditor editor(
        nullptr, [](const QString &) { return QVariant(1); }, m_session);
    // ShowEditor blocks, so this zero-delay timer runs the script inside its event loop. A subject
    // of only spaces is refused, focus returns to the subject box, and reject ends the dialog.
    QTimer::singleShot(0, [&] {
        child<QComboBox>(&editor, "cbbCaption")->setEditText(QStringLiteral("   "));
        QTest::mouseClick(child<QPushButton>(&editor, "okButton"), Qt::LeftButton);
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.focusWidget(), child<QComboBox>(&editor, "cbbCaption"));
        editor.reject();
    });
    editor.ShowEditor(false);
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("事务主题不能为空！") });
    // Nothing reaches t_TXrec after a refused save.
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_TXrec")).value(), 0);
}

// With the flag on and a reminder due today, the pop-up stays open, and closing it writes awokeday
// 1. With only a day-5 reminder, nothing falls in the one-day look-ahead: the pop-up goes away,
// yet awokeday is still written as 1. With the flag off, no window opens and awokeday keeps the
// default 0 that is read back.
void TestReminders::startupPopup_data()
{
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("dueIn");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<int>("daysAfter");
    QTest::newRow("due, stays") << true << 0 << true << 1;
    QTest::newRow("nothing due, gone") << true << 5 << false << 1;
    QTest::newRow("flag off") << false << 0 << false << 0;
}

void TestReminders::startupPopup()
{
    QFETCH(bool, flag);
    QFETCH(int, dueIn);
    QFETCH(bool, stays);
    QFETCH(int, daysAfter);
    appConfig().writeBool(QStringLiteral("set"), QStringLiteral("awokeflag"), flag);
    addReminder(1, day(dueIn), QString(), QStringLiteral("到期"));
    MainWindow main(m_session);
    main.firstShow();
    // Gives queued events a turn before the visibility check, so a pop-up that hides itself has
    // already done so.
    QCoreApplication::processEvents();
    QCOMPARE(shownReminderWindow(&main) != nullptr, stays);
    if (ReminderWindow *w = shownReminderWindow(&main))
        w->close();
    // settings go back at every close, also of the empty pop-up
    QCOMPARE(appConfig().readInteger(QStringLiteral("set"), QStringLiteral("awokeday"), 0), daysAfter);
}

void TestReminders::reportSettingForAdministratorsOnly_data()
{
    QTest::addColumn<QString>("oper");
    QTest::addColumn<bool>("shown");
    // The "Admin" row expects the button too, so the administrator check ignores letter case.
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("Admin") << "Admin" << true;
    QTest::newRow("clerk") << "李干事" << false;
}

void TestReminders::reportSettingForAdministratorsOnly()
{
    QFETCH(QString, oper);
    QFETCH(bool, shown);
    m_session.operatorName = oper;
    ReminderWindow w(m_session, {});
    // isHidden reflects an explicit hide, so the check works without showing the window.
    QCOMPARE(!child<QPushButton>(&w, "btnSet")->isHidden(), shown);
}

// Resident 2 exists, so the locate callback receives its id. Resident 99 has no row, so the
// callback is never called, yet the window still closes as accepted.
void TestReminders::locateEndsTheModalWindow_data()
{
    QTest::addColumn<qint64>("mainId");
    QTest::addColumn<bool>("moves");
    QTest::newRow("resident") << qint64(2) << true;
    QTest::newRow("resident deleted") << qint64(99) << false;
}

void TestReminders::locateEndsTheModalWindow()
{
    QFETCH(qint64, mainId);
    QFETCH(bool, moves);
    addReminder(mainId, day(0), QString(), QStringLiteral("看看"));
    QList<qint64> located;
    // Each id handed to the locate callback is recorded, so the test can count the calls and check
    // the value.
    ReminderWindow w(m_session, [&](qint64 id) { located << id; });
    QTimer::singleShot(0, [&] {
        QCOMPARE(w.rows()->rowCount(), 1);
        w.locateResident();
    });
    // In both rows, locateResident ends exec with Accepted, whether or not a resident was found.
    QCOMPARE(w.exec(), int(QDialog::Accepted));
    QCOMPARE(located.size(), moves ? 1 : 0);
    if (moves)
        QCOMPARE(located.first(),
            qint64(DataModule::QueryInteger(QStringLiteral("select F_ID from ZuZav where F_mainID = 2")).value()));
}

// A stored awokeday of 45 shows as 31 in the spin box. Typing 45 or 0 into its text field must
// still leave a value within 1..31.
void TestReminders::lookAheadStaysInRange()
{
    appConfig().writeInteger(QStringLiteral("set"), QStringLiteral("awokeday"), 45);
    ReminderWindow w(m_session, {});
    auto *spin = child<QSpinBox>(&w, "rseDate");
    QCOMPARE(spin->value(), 31);
    auto *text = spin->findChild<QLineEdit *>();
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("45"));
    QVERIFY(spin->value() >= 1 && spin->value() <= 31);
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("0"));
    QVERIFY(spin->value() >= 1 && spin->value() <= 31);
}

// 修改提醒 of the window's menu edits the row's reminder, not its resident's first one.
void TestReminders::editFromTheWindow()
{
    // Resident 2 has two reminders; the test edits the second one by its F_awokeID, not the
    // resident's first reminder.
    addReminder(2, day(0), QString(), QStringLiteral("甲"));
    const qint64 second = addReminder(2, day(1), QString(), QStringLiteral("乙"));
    int changed = 0;
    // The fourth constructor argument is called after an edit; changed counts those calls.
    ReminderWindow w(m_session, {}, nullptr, [&] { ++changed; });
    QVERIFY(w.grid()->locate(QStringLiteral("F_awokeID"), second));
    whenShown<ReminderEditor>([](ReminderEditor *e) {
        QCOMPARE(child<QComboBox>(e, "cbbCaption")->currentText(), QStringLiteral("乙"));
        QVERIFY(child<QPlainTextEdit>(e, "Memo2")->toPlainText().contains(QStringLiteral("钱二")));
        child<QComboBox>(e, "cbbCaption")->setEditText(QStringLiteral("乙改"));
        QTest::mouseClick(child<QPushButton>(e, "okButton"), Qt::LeftButton);
    });
    // editReminder opens the editor on the current row's reminder. Saving calls the change
    // callback once, refreshes the grid row, and keeps mainId 2 in storage.
    w.editReminder();
    QCOMPARE(changed, 1);
    QCOMPARE(w.grid()->currentValue(QStringLiteral("F_caption")).toString(), QStringLiteral("乙改"));
    Reminder r;
    QVERIFY(ReminderStore::load(second, &r));
    QCOMPARE(r.caption, QStringLiteral("乙改"));
    QCOMPARE(r.mainId, qint64(2));
}

void TestReminders::failedSaveKeepsTheForm()
{
    // This SQLite trigger aborts every insert into t_TXrec, forcing the new reminder's save to
    // fail.
    QVERIFY(DataModule::ExecSql(
        QStringLiteral("create trigger no_insert before insert on t_TXrec begin select raise(abort, 'locked'); end")));
    MessageRecorder rec;
    ReminderEditor editor(
        nullptr, [](const QString &) { return QVariant(1); }, m_session);
    // After the failed save, the editor stays open with the subject and description still filled
    // in, so nothing typed is lost.
    QTimer::singleShot(0, [&] {
        child<QComboBox>(&editor, "cbbCaption")->setEditText(QStringLiteral("保留的主题"));
        child<QPlainTextEdit>(&editor, "Mem1")->setPlainText(QStringLiteral("保留的描述"));
        QTest::mouseClick(child<QPushButton>(&editor, "okButton"), Qt::LeftButton);
        QVERIFY(editor.isVisible());
        QCOMPARE(child<QComboBox>(&editor, "cbbCaption")->currentText(), QStringLiteral("保留的主题"));
        QCOMPARE(child<QPlainTextEdit>(&editor, "Mem1")->toPlainText(), QStringLiteral("保留的描述"));
        editor.reject();
    });
    editor.ShowEditor(false);
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("保存失败，请检测数据库连接！") });
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_TXrec")).value(), 0);
}

// QTEST_MAIN creates the application and runs each private slot in turn. The moc include is needed
// because this Q_OBJECT class is defined in the .cpp file.
QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
