/*
 * Exercises the maintenance features: selective data clearing and its dialog, the custom-settings
 * store with resident renumbering and its dialog, the community-info store with its homepage and
 * mail helpers and its dialog, and the main-window commands that open these screens. Before each
 * test, init creates a new TestHome, a MessageRecorder that captures message boxes and supplies
 * their answers, and an "admin" Session, and it points CommunityInfoDialog's URL opener into
 * m_opened; cleanup undoes these in reverse. The anonymous-namespace helpers seed residents and
 * read table state back, so a test can compare snapshots taken before and after. Several tests add
 * a trigger that raises abort, to show that a failing statement leaves every row as it was. Under
 * SQLite, further checks use valueCountMismatches to confirm that the register's derived counts
 * still agree with the residents.
 */
#include "TestSupport.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "maintenance/CommunityInfoDialog.h"
#include "maintenance/CommunityInfoStore.h"
#include "maintenance/CustomSettingsDialog.h"
#include "maintenance/CustomSettingsStore.h"
#include "maintenance/DataClearStore.h"
#include "maintenance/DataClearingDialog.h"
#include "mainwin/MainWindow.h"
#include "residents/ResidentEditor.h"
#include "residents/ResidentTestSupport.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

namespace {

// Three residents, each in the address book and two relief categories, with
// change records and their own address-book and relief data.
void addResidents(const QList<int> &ids = { 1, 2, 15 })
{
    // Each id serves as both F_ID and F_mainID, and every text column is built from it; for
    // example, id 15 gives code "A15", F_TXphone "888815" and F_DBZcode "DB15".
    for (int id : ids) {
        QSqlQuery q(Database::db());
        // The four literal 1s set F_TXflag, F_DBflag, F_CJflag and F_LNflag, which the flag counts
        // in snapshot depend on.
        q.prepare(QStringLiteral("insert into ZuZav(F_ID, F_mainID, F_Code, F_Name, F_TXflag, F_TXphone, F_DBflag, "
                                 "F_DBZcode, F_CJflag, F_LNflag) values(?, ?, ?, ?, 1, ?, 1, ?, 1, 1)"));
        q.addBindValue(id);
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("A%1").arg(id));
        q.addBindValue(QStringLiteral("居民%1").arg(id));
        q.addBindValue(QStringLiteral("8888%1").arg(id));
        q.addBindValue(QStringLiteral("DB%1").arg(id));
        // Seeding failure aborts the whole run, because every later comparison assumes these rows
        // exist.
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        // One change record per resident, so by default t_BGrec holds three rows, the same as
        // ZuZav.
        exec(QStringLiteral("insert into t_BGrec(F_mainID, F_BGtype) values(%1, '迁入')").arg(id));
    }
}

// What the clearing may touch, and one column it must not.
QVariantList snapshot()
{
    // The six values come in a fixed order: resident count, change-record count, residents with
    // F_TXflag, residents with any of the six listed flags, whether t_code has rows, and all
    // F_TXphone||F_DBZcode strings joined by commas. The default residents give {3, 3, 3, 3, true,
    // "88881DB1,88882DB2,888815DB15"}. When no residents remain, group_concat has nothing to join,
    // and the data rows expect QString() there.
    return { count(QStringLiteral("select count(*) from ZuZav")), count(QStringLiteral("select count(*) from t_BGrec")),
        count(QStringLiteral("select count(*) from ZuZav where F_TXflag")),
        count(QStringLiteral("select count(*) from ZuZav where F_DBflag or F_SYflag or F_YFflag or F_LLflag or "
                             "F_LNflag or F_CJflag")),
        count(QStringLiteral("select count(*) from t_code")) > 0,
        DataModule::QueryText(QStringLiteral("select group_concat(F_TXphone || F_DBZcode) from ZuZav")).value() };
}

// Lists the resident codes in F_ID order, so renumbering results can be compared position by
// position.
QStringList codes()
{
    QStringList out;
    QSqlQuery q(Database::db());
    q.exec(QStringLiteral("select F_Code from ZuZav order by F_ID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Lists the values of the flagged KeyValue rows in F_ID order. The tests expect twelve: the
// captions first, then the decimals count as text.
QStringList flaggedValues()
{
    QStringList out;
    QSqlQuery q(Database::db());
    q.exec(QStringLiteral("select F_Value from KeyValue where F_flag = 1 order by F_ID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// A fixed Info for round trips. Its fields follow the order that communityScreen lists them in,
// and the memo holds a newline so that multi-line text is also checked.
CommunityInfoStore::Info sampleInfo()
{
    return { QStringLiteral("幸福社区"), QStringLiteral("和平路1号"), QStringLiteral("王主任"),
        QStringLiteral("010-1234"), QStringLiteral("13800000000"), QStringLiteral("www.xf.cn"),
        QStringLiteral("office@xf-sq.com"), QStringLiteral("李法人"), QStringLiteral("第一行\n第二行") };
}

} // namespace

// QtTest calls init before and cleanup after every slot. Each "_data" slot supplies rows to the
// slot of the same name without that suffix.
class TestMaintenance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void clearRunsTheChosenStatements_data();
    void clearRunsTheChosenStatements();
    void clearFailingLastStatementChangesNothing();
    void clearingScreen();
    void clearingScreenCancelOrFailure();

    void renumberPadsIdsToEightDigits();
    void renumberFailureKeepsEveryNumber();
    void saveSettingsWritesSlotsAndRunValues_data();
    void saveSettingsWritesSlotsAndRunValues();
    void saveSettingsFailureChangesNothing();
    void saveSettingsFillsMissingSlots();
    void settingsScreenRenamesEditorCaption();
    void settingsScreenNumberingButton();

    void communitySaveKeepsBackupFolderAndQuotes();
    void communitySaveOnEmptyTableKeepsValues();
    void homepageUrl_data();
    void homepageUrl();
    void mailAddress_data();
    void mailAddress();
    void communityScreen();
    void communityScreenDoubleClicks();

    void mainWindowOpensScreens_data();
    void mainWindowOpensScreens();
    void mainWindowReloadsListAfterRenumberingAndClearing();

private:
    // Owned per test and reset in cleanup, so no database state carries over between tests.
    std::unique_ptr<TestHome> m_home;
    // Reloaded in each init. Several tests check that a save updates this object in place, not
    // only the database.
    Session m_session;
    // Records every message box shown. Its answers list supplies replies to questions, consumed in
    // order.
    std::unique_ptr<MessageRecorder> m_messages;
    // Collects the URLs that the dialog asks to open, in order, instead of handing them to the
    // desktop.
    QList<QUrl> m_opened;
};

void TestMaintenance::init()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    // Loaded only after the TestHome exists, so it reads the data of this test's home.
    m_session = Session::load(QStringLiteral("admin"));
    m_opened.clear();
    // Returning true reports the open as successful, so the dialog shows no error for it.
    CommunityInfoDialog::setUrlOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TestMaintenance::cleanup()
{
    // An empty function replaces this test's lambda, which captures this, before the fixture goes
    // away.
    CommunityInfoDialog::setUrlOpener({});
    m_messages.reset();
    m_home.reset();
}

void TestMaintenance::clearRunsTheChosenStatements_data()
{
    // Five ticks in checkbox order (residents, change records, address book, relief, codes) and
    // the snapshot expected after clearing.
    QTest::addColumn<QList<bool>>("ticked");
    QTest::addColumn<QVariantList>("after");
    // Rows that keep the residents keep this exact text, which shows that clearing a flag leaves
    // the phone and code columns alone.
    const QString kept = QStringLiteral("88881DB1,88882DB2,888815DB15");
    QTest::newRow("nothing") << QList<bool> { false, false, false, false, false }
                             << QVariantList { 3, 3, 3, 3, true, kept };
    // Clearing residents empties ZuZav, so both flag counts fall to 0 and the joined text becomes
    // empty, while the three change records stay.
    QTest::newRow("residents") << QList<bool> { true, false, false, false, false }
                               << QVariantList { 0, 3, 0, 0, true, QString() };
    QTest::newRow("change records") << QList<bool> { false, true, false, false, false }
                                    << QVariantList { 3, 0, 3, 3, true, kept };
    QTest::newRow("address book") << QList<bool> { false, false, true, false, false }
                                  << QVariantList { 3, 3, 0, 3, true, kept };
    QTest::newRow("relief") << QList<bool> { false, false, false, true, false }
                            << QVariantList { 3, 3, 3, 0, true, kept };
    // Only the codes row turns the t_code presence value to false.
    QTest::newRow("codes") << QList<bool> { false, false, false, false, true }
                           << QVariantList { 3, 3, 3, 3, false, kept };
    QTest::newRow("all") << QList<bool> { true, true, true, true, true }
                         << QVariantList { 0, 0, 0, 0, false, QString() };
}

void TestMaintenance::clearRunsTheChosenStatements()
{
    QFETCH(QList<bool>, ticked);
    QFETCH(QVariantList, after);
    addResidents();
    DataClearStore::Selection parts {};
    // Copies the ticks into the Selection in order. parts starts value-initialised, so any
    // position not copied stays false.
    std::copy(ticked.cbegin(), ticked.cend(), parts.begin());
    QVERIFY(DataClearStore::clear(parts));
    QCOMPARE(snapshot(), after);
    // Whatever combination is chosen, the single OperList row and the twelve flagged settings rows
    // survive.
    QCOMPARE(count(QStringLiteral("select count(*) from OperList")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from KeyValue where F_flag = 1")), 12);
    if (Database::engine() != EngineKind::Sqlite)
        return;
    // what the register keeps beside its residents follows them, and goes on
    // following whoever is added next
    QCOMPARE(valueCountMismatches(), 0);
    // Adding a resident after the clear checks that the maintaining triggers still run, not just
    // that the counts were rebuilt once.
    addResidents({ 7 });
    QCOMPARE(valueCountMismatches(), 0);
    // ZuZavNamePair holds one row per adjacent character pair of each name; for example, "居民7" has
    // three characters and so two pairs.
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZavNamePair")),
        count(QStringLiteral("select sum(length(F_Name) - 1) from ZuZav")));
    exec(QStringLiteral("update ZuZav set F_HZname = '居民七号' where F_ID = 7"));
    // The full-text table must pick up an F_HZname change made after clearing, matching a
    // substring of the new value.
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZavGrams where ZuZavGrams match '\"民七号\"'")), 1);
    // The FTS5 integrity-check command makes this insert fail if the index disagrees with its
    // content.
    exec(QStringLiteral("insert into ZuZavGrams (ZuZavGrams, rank) values ('integrity-check', 1)"));
}

void TestMaintenance::clearFailingLastStatementChangesNothing()
{
    addResidents();
    // The trigger aborts any delete from t_code. Codes are the last part cleared, so every other
    // statement has already run when it fires.
    exec(QStringLiteral("create trigger no_code_delete before delete on t_code "
                        "begin select raise(abort, 'codes are locked'); end"));
    const QVariantList before = snapshot();
    QSqlError error;
    // All five parts are ticked; an unchanged snapshot proves that the earlier deletes were rolled
    // back together with the failed one.
    QVERIFY(!DataClearStore::clear({ true, true, true, true, true }, &error));
    // The error is passed out through the pointer, so the caller can read the trigger's own
    // message.
    QVERIFY(error.databaseText().contains(QStringLiteral("codes are locked")));
    QCOMPARE(snapshot(), before);
    // the connection is usable again: nothing is left half-open
    QVERIFY(DataClearStore::clear({ false, true, false, false, false }));
    QCOMPARE(count(QStringLiteral("select count(*) from t_BGrec")), 0);
}

void TestMaintenance::clearingScreen()
{
    addResidents();
    DataClearingDialog dlg;
    // The main-window test identifies screens by this object name.
    QCOMPARE(dlg.objectName(), QStringLiteral("TFrmDataClear"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("数据清理"));
    QList<QCheckBox *> boxes;
    for (const char *n : { "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5" })
        boxes << child<QCheckBox>(&dlg, n);
    auto states = [&] {
        QList<bool> out;
        for (QCheckBox *b : boxes)
            out << b->isChecked();
        return out;
    };
    QCOMPARE(states(), (QList<bool> { false, false, false, false, false }));

    // nothing ticked: still asks, and reports success without changing anything
    const QVariantList before = snapshot();
    // Button1 runs the clearing: one question, then a success message, even with no box ticked.
    click(&dlg, "Button1");
    QCOMPARE(m_messages->messages.size(), 2);
    QCOMPARE(m_messages->messages.at(0).kind, int(MessQuestion));
    QCOMPARE(m_messages->messages.at(1).text, QStringLiteral("数据清理成功！"));
    QCOMPARE(snapshot(), before);

    // Button3 ticks every box and Button4 clears them all.
    click(&dlg, "Button3");
    QCOMPARE(states(), (QList<bool> { true, true, true, true, true }));
    click(&dlg, "Button4");
    QCOMPARE(states(), (QList<bool> { false, false, false, false, false }));
    // Ticking the first box also ticks the next three but not the codes box. Unticking it, as
    // further down, changes only that box.
    boxes[0]->click();
    QCOMPARE(states(), (QList<bool> { true, true, true, true, false }));
    boxes[1]->click(); // keep the change records after all
    QCOMPARE(states(), (QList<bool> { true, false, true, true, false }));
    boxes[0]->click();
    QCOMPARE(states(), (QList<bool> { false, false, true, true, false }));

    // address book and relief only: every resident stays with his data
    QSignalSpy cleared(&dlg, &DataClearingDialog::cleared);
    m_messages->clear();
    click(&dlg, "Button1");
    QCOMPARE(m_messages->texts().last(), QStringLiteral("数据清理成功！"));
    QCOMPARE(cleared.size(), 1);
    // Only the two flag counts fall to 0; residents, change records, codes and the joined text
    // stay as before.
    QCOMPARE(snapshot(), (QVariantList { 3, 3, 0, 0, true, before.last() }));
    // A result of 0 means the dialog neither accepted nor rejected itself after clearing.
    QCOMPARE(dlg.result(), 0); // the screen stays open
}

void TestMaintenance::clearingScreenCancelOrFailure()
{
    addResidents();
    const QVariantList before = snapshot();
    DataClearingDialog dlg;
    click(&dlg, "Button3");
    // Cancel answers the question, so the run stops after that single message and nothing is
    // deleted.
    m_messages->answers = { MessCancel };
    click(&dlg, "Button1");
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(snapshot(), before);

    exec(QStringLiteral("create trigger no_code_delete before delete on t_code "
                        "begin select raise(abort, 'codes are locked'); end"));
    QSignalSpy cleared(&dlg, &DataClearingDialog::cleared);
    m_messages->clear();
    click(&dlg, "Button1");
    // The question is followed by an error message instead of the success text, and no cleared
    // signal is emitted.
    QCOMPARE(m_messages->messages.size(), 2);
    QCOMPARE(m_messages->messages.at(1).kind, int(MessError));
    QCOMPARE(m_messages->messages.at(1).text, QStringLiteral("操作失败，请检查连接..."));
    QCOMPARE(snapshot(), before);
    QCOMPARE(cleared.size(), 0);
}

void TestMaintenance::renumberPadsIdsToEightDigits()
{
    // The new code is the F_ID zero-padded to eight digits; a longer id keeps only its last eight,
    // so 123456789 becomes "23456789".
    addResidents({ 1, 2, 15, 123456789 });
    QVERIFY(CustomSettingsStore::renumberResidents());
    QCOMPARE(codes(), (QStringList { "00000001", "00000002", "00000015", "23456789" }));
    if (Database::engine() != EngineKind::Sqlite)
        return;
    // the numbers' counts made anew, and kept again from then on
    QCOMPARE(valueCountMismatches(), 0);
    addResidents({ 7 });
    // A direct code change after renumbering must also keep the counts consistent.
    exec(QStringLiteral("update ZuZav set F_Code = 'B11' where F_ID = 2"));
    QCOMPARE(valueCountMismatches(), 0);
}

void TestMaintenance::renumberFailureKeepsEveryNumber()
{
    addResidents();
    // Only row 15 is blocked, so rows 1 and 2 may already be renumbered when the abort comes;
    // unchanged codes prove they were rolled back.
    exec(QStringLiteral("create trigger no_renumber before update of F_Code on ZuZav when new.F_ID = 15 "
                        "begin select raise(abort, 'row 15 is locked'); end"));
    QSqlError error;
    QVERIFY(!CustomSettingsStore::renumberResidents(&error));
    QVERIFY(error.databaseText().contains(QStringLiteral("row 15 is locked")));
    QCOMPARE(codes(), (QStringList { "A1", "A2", "A15" }));
    if (Database::engine() != EngineKind::Sqlite)
        return;
    // the triggers dropped for it are back with the rest
    addResidents({ 7 });
    QCOMPARE(valueCountMismatches(), 0);
}

void TestMaintenance::saveSettingsWritesSlotsAndRunValues_data()
{
    // The amount format is "￥,0." followed by the decimals: the first two as 0 and any more as #.
    // So 3 gives "￥,0.00#" and 0 gives "￥,0.".
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("autoNumbering");
    QTest::addColumn<QString>("format");
    QTest::newRow("no decimals") << 0 << false << QStringLiteral("￥,0.");
    QTest::newRow("three") << 3 << true << QStringLiteral("￥,0.00#");
    QTest::newRow("eight") << 8 << false << QStringLiteral("￥,0.00######");
}

void TestMaintenance::saveSettingsWritesSlotsAndRunValues()
{
    QFETCH(int, decimals);
    QFETCH(bool, autoNumbering);
    QFETCH(QString, format);
    // The delivered settings start with this first caption and two decimals.
    CustomSettingsStore::Settings s = CustomSettingsStore::current(m_session);
    QCOMPARE(s.captions[0], QStringLiteral("字符项一"));
    QCOMPARE(s.decimals, 2);
    for (int i = 0; i < CustomSettingsStore::kCaptionCount; ++i)
        s.captions[i] = QStringLiteral("项'%1\"").arg(i + 1);
    s.decimals = decimals;
    s.autoNumbering = autoNumbering;
    QVERIFY(CustomSettingsStore::save(s, m_session));

    QStringList expected;
    for (int i = 0; i < CustomSettingsStore::kCaptionCount; ++i)
        expected << QStringLiteral("项'%1\"").arg(i + 1);
    expected << QString::number(decimals);
    QCOMPARE(flaggedValues(), expected);
    // The auto-numbering choice is stored in SysInfo.F_ZDhkcode, not among the KeyValue rows.
    QCOMPARE(DataModule::QueryBoolean(QStringLiteral("select F_ZDhkcode from SysInfo")).value(), autoNumbering);
    QCOMPARE(m_session.amountFormat, format);
    QCOMPARE(m_session.autoNumbering, autoNumbering);
    // customValues counts from 1: slot 1 holds the first caption and slot 12 the decimals.
    QCOMPARE(m_session.customValues[1], expected.first());
    QCOMPARE(m_session.customValues[12], QString::number(decimals));

    // the next login reads the same
    const Session next = Session::load(QStringLiteral("admin"));
    QCOMPARE(next.amountFormat, format);
    QCOMPARE(next.autoNumbering, autoNumbering);
}

void TestMaintenance::saveSettingsFailureChangesNothing()
{
    // The trigger blocks only the write of '5', the new decimals value, which makes the decimals
    // write fail after the other changes have been attempted.
    exec(QStringLiteral("create trigger no_decimals before update on KeyValue when new.F_Value = '5' "
                        "begin select raise(abort, 'locked'); end"));
    const QStringList before = flaggedValues();
    const QString format = m_session.amountFormat;
    CustomSettingsStore::Settings s = CustomSettingsStore::current(m_session);
    s.captions[0] = QStringLiteral("工作单位");
    s.decimals = 5;
    s.autoNumbering = !s.autoNumbering;
    // After the failure, the caption rows, the SysInfo flag and the session's values and format
    // must all still read as before.
    QVERIFY(!CustomSettingsStore::save(s, m_session));
    QCOMPARE(flaggedValues(), before);
    QCOMPARE(DataModule::QueryBoolean(QStringLiteral("select F_ZDhkcode from SysInfo")).value(), !s.autoNumbering);
    QCOMPARE(m_session.autoNumbering, !s.autoNumbering);
    QCOMPARE(m_session.customValues[1], QStringLiteral("字符项一"));
    QCOMPARE(m_session.amountFormat, format);
}

void TestMaintenance::saveSettingsFillsMissingSlots()
{
    // With two slot rows deleted, save must recreate them: twelve flagged values come back, and
    // the last two are the edited caption and the decimals.
    exec(QStringLiteral("delete from KeyValue where KeyID in ('RQ3', 'XS')"));
    CustomSettingsStore::Settings s = CustomSettingsStore::current(m_session);
    s.captions[10] = QStringLiteral("入党日期");
    s.decimals = 1;
    QVERIFY(CustomSettingsStore::save(s, m_session));
    QCOMPARE(flaggedValues().size(), 12);
    QCOMPARE(flaggedValues().mid(10), (QStringList { "入党日期", "1" }));
}

void TestMaintenance::settingsScreenRenamesEditorCaption()
{
    // The edit boxes and the decimals spin box are filled from the session's current settings.
    CustomSettingsDialog dlg(m_session);
    QCOMPARE(dlg.objectName(), QStringLiteral("TfrmZDYset"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtZF1")->text(), QStringLiteral("字符项一"));
    QCOMPARE(child<QLineEdit>(&dlg, "edtRQ3")->text(), QStringLiteral("日期项三"));
    QCOMPARE(child<QSpinBox>(&dlg, "rsTotal")->value(), 2);
    // The spin box's upper limit matches the eight-decimal row of the save test.
    QCOMPARE(child<QSpinBox>(&dlg, "rsTotal")->maximum(), 8);
    // The surrounding spaces are trimmed on save, as the first flagged value below shows.
    child<QLineEdit>(&dlg, "edtZF1")->setText(QStringLiteral(" 工作单位 "));
    child<QSpinBox>(&dlg, "rsTotal")->setValue(3);
    click(&dlg, "Button2");
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("当前软件设置更改成功！") });
    // Button2 saves, reports success and accepts the dialog.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(flaggedValues().first(), QStringLiteral("工作单位"));

    IdListCursor cursor;
    // An editor built after the save shows the new caption followed by a full-width colon, and the
    // session now carries the three-decimal format.
    ResidentEditor editor(&cursor, m_session);
    QVERIFY(editor.prepare(ResidentEditor::Add));
    QCOMPARE(child<QLabel>(&editor, "lblZF1")->text(), QStringLiteral("工作单位："));
    QCOMPARE(m_session.amountFormat, QStringLiteral("￥,0.00#"));
}

void TestMaintenance::settingsScreenNumberingButton()
{
    addResidents();
    QVERIFY(m_session.autoNumbering); // the delivered database numbers automatically
    CustomSettingsDialog dlg(m_session);
    dlg.show();
    auto *tick = child<QCheckBox>(&dlg, "cbZDhkcode");
    auto *button = child<QPushButton>(&dlg, "btnHKcode");
    // The renumbering button sits on the second page, so that page must be current before
    // isVisible can report it as shown.
    child<QTabWidget>(&dlg, "pages")->setCurrentIndex(1);
    QVERIFY(tick->isChecked());
    QVERIFY(button->isVisible());

    // renumbering writes at once, and asks first
    QSignalSpy renumbered(&dlg, &CustomSettingsDialog::residentsRenumbered);
    // The first click is cancelled and leaves the codes alone; the second gets the recorder's
    // default reply and renumbers straight away, without a save.
    m_messages->answers = { MessCancel };
    click(&dlg, "btnHKcode");
    QCOMPARE(codes(), (QStringList { "A1", "A2", "A15" }));
    click(&dlg, "btnHKcode");
    QCOMPARE(codes(), (QStringList { "00000001", "00000002", "00000015" }));
    QCOMPARE(renumbered.size(), 1);
    QCOMPARE(m_messages->texts().last(), QStringLiteral("生成户口流水编号成功！"));

    // Unticking hides the button. Button3 then rejects the dialog, so neither the stored flag nor
    // the session changes.
    tick->click();
    QVERIFY(!button->isVisible());
    click(&dlg, "Button3");
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(DataModule::QueryBoolean(QStringLiteral("select F_ZDhkcode from SysInfo")).value());
    QVERIFY(m_session.autoNumbering);
}

void TestMaintenance::communitySaveKeepsBackupFolderAndQuotes()
{
    // Values outside Info are set first, so the test can show that save leaves them alone.
    exec(QStringLiteral("update SysInfo set F_BakPath = '/srv/backup', F_ZDhkcode = 1"));
    CommunityInfoStore::Info info = sampleInfo();
    // Spaces, both kinds of quote, a semicolon and a comment marker: the value must come back
    // trimmed and exact, and ZuZav must still exist.
    info.code = QStringLiteral(" O'Brien \"社区\"; drop table ZuZav; -- ");
    info.mem = QStringLiteral("它's \"引号\"\n第二行");
    QVERIFY(CommunityInfoStore::save(info));
    CommunityInfoStore::Info back;
    QVERIFY(CommunityInfoStore::load(&back));
    info.code = info.code.trimmed();
    QCOMPARE(back, info);
    QCOMPARE(
        DataModule::QueryText(QStringLiteral("select F_BakPath from SysInfo")).value(), QStringLiteral("/srv/backup"));
    QVERIFY(DataModule::QueryBoolean(QStringLiteral("select F_ZDhkcode from SysInfo")).value());
    // Save updates the single SysInfo row; it must not add another.
    QCOMPARE(count(QStringLiteral("select count(*) from SysInfo")), 1);
}

void TestMaintenance::communitySaveOnEmptyTableKeepsValues()
{
    // With SysInfo empty, save has no row to update and must insert one.
    exec(QStringLiteral("delete from SysInfo"));
    QVERIFY(CommunityInfoStore::save(sampleInfo()));
    CommunityInfoStore::Info back;
    QVERIFY(CommunityInfoStore::load(&back));
    QCOMPARE(back, sampleInfo());
    QCOMPARE(count(QStringLiteral("select count(*) from SysInfo")), 1);
}

void TestMaintenance::homepageUrl_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::newRow("empty") << QStringLiteral("  ") << QString();
    QTest::newRow("bare host") << QStringLiteral(" www.xf.cn ") << QStringLiteral("http://www.xf.cn");
    QTest::newRow("host and port") << QStringLiteral("xf.cn:8080/a") << QStringLiteral("http://xf.cn:8080/a");
    QTest::newRow("http") << QStringLiteral("http://xf.cn/x") << QStringLiteral("http://xf.cn/x");
    QTest::newRow("https") << QStringLiteral("https://xf.cn") << QStringLiteral("https://xf.cn");
    QTest::newRow("windows slashes") << QStringLiteral("http:\\\\xf.cn") << QStringLiteral("http://xf.cn");
}

void TestMaintenance::homepageUrl()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QCOMPARE(CommunityInfoStore::homepageUrl(typed).toString(), opened);
}

void TestMaintenance::mailAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    // The rows define the accepted form: a non-empty ASCII local part of letters, digits, dot,
    // underscore and hyphen, with no double dot; and a domain containing a dot, with at least
    // three characters after its first dot.
    QTest::newRow("plain") << QStringLiteral("office@xf-sq.com") << true;
    QTest::newRow("all allowed characters") << QStringLiteral("A.b_c-9@163.com.cn") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("no at") << QStringLiteral("office.xf.com") << false;
    QTest::newRow("double dot") << QStringLiteral("a..b@xf.com") << false;
    QTest::newRow("chinese local part") << QStringLiteral("办公室@xf.com") << false;
    QTest::newRow("space") << QStringLiteral("of fice@xf.com") << false;
    QTest::newRow("empty local part") << QStringLiteral("@xfsq.com") << false;
    QTest::newRow("short domain") << QStringLiteral("a@x.c") << false;
    QTest::newRow("no dot in domain") << QStringLiteral("a@xfsqcom") << false;
    QTest::newRow("two after first dot") << QStringLiteral("a@abc.cn") << false;
    QTest::newRow("three after first dot") << QStringLiteral("a@ab.com") << true;
}

void TestMaintenance::mailAddress()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QCOMPARE(CommunityInfoStore::isMailAddress(typed), valid);
    // A valid address becomes "mailto:", then the address, then "?subject"; an invalid one gives
    // an empty URL.
    QCOMPARE(CommunityInfoStore::mailUrl(typed).toString(),
        valid ? QStringLiteral("mailto:") + typed + QStringLiteral("?subject") : QString());
}

void TestMaintenance::communityScreen()
{
    exec(QStringLiteral("update SysInfo set F_BakPath = '/srv/backup'"));
    // The sample is saved first so that the dialog loads it when it is built.
    QVERIFY(CommunityInfoStore::save(sampleInfo()));
    CommunityInfoDialog dlg;
    QCOMPARE(dlg.objectName(), QStringLiteral("TFrmUserInfo"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("社区信息"));
    // The boxes are listed in Info field order, so shown() compares directly with the stored
    // fields.
    const char *edits[]
        = { "edtCode", "edtName", "edtManager", "edtPhone", "edtMovePhone", "edtHomepage", "edtEmail", "edtEnroler" };
    auto shown = [&] {
        QStringList out;
        for (const char *n : edits)
            out << child<QLineEdit>(&dlg, n)->text();
        out << child<QPlainTextEdit>(&dlg, "Mem")->toPlainText();
        return out;
    };
    const CommunityInfoStore::Info s = sampleInfo();
    const QStringList stored
        = { s.code, s.name, s.manager, s.phone, s.handPhone, s.homepage, s.email, s.enroler, s.mem };
    QCOMPARE(shown(), stored);

    // Enter moves on, except in the memo
    dlg.show();
    // The window must be active for the key click to move the focus.
    QApplication::setActiveWindow(&dlg);
    child<QLineEdit>(&dlg, "edtCode")->setFocus();
    QTest::keyClick(child<QLineEdit>(&dlg, "edtCode"), Qt::Key_Return);
    QVERIFY(dlg.focusWidget());
    QCOMPARE(dlg.focusWidget()->objectName(), QStringLiteral("edtName"));
    // The memo is on the second page and must be shown before it can take focus.
    child<QTabWidget>(&dlg, "pages")->setCurrentIndex(1);
    auto *memo = child<QPlainTextEdit>(&dlg, "Mem");
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(dlg.focusWidget(), memo);
    QCOMPARE(memo->toPlainText(), s.mem + QLatin1Char('\n'));
    // BitBtn3 reloads from the store, dropping the typed newline; BitBtn1 empties all nine boxes.
    click(&dlg, "BitBtn3");

    click(&dlg, "BitBtn1");
    QCOMPARE(shown(), QStringList(9, QString()));
    click(&dlg, "BitBtn3");
    QCOMPARE(shown(), stored);

    // a quote in every box saves and reads back exactly
    QStringList typed;
    for (const char *n : edits) {
        child<QLineEdit>(&dlg, n)->setText(QStringLiteral("%1 'x' \"y\"").arg(QLatin1String(n)));
        typed << child<QLineEdit>(&dlg, n)->text();
    }
    child<QPlainTextEdit>(&dlg, "Mem")->setPlainText(QStringLiteral("简介'\n\"第二行\""));
    typed << child<QPlainTextEdit>(&dlg, "Mem")->toPlainText();
    // BitBtn2 saves what is shown and reports success.
    click(&dlg, "BitBtn2");
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("当前信息更改成功！") });
    // Emptying and then reloading proves that the quoted texts came back from the database and not
    // from the boxes.
    click(&dlg, "BitBtn1");
    click(&dlg, "BitBtn3");
    QCOMPARE(shown(), typed);
    QCOMPARE(
        DataModule::QueryText(QStringLiteral("select F_BakPath from SysInfo")).value(), QStringLiteral("/srv/backup"));

    // 重填 then 保存 stores empty texts
    click(&dlg, "BitBtn1");
    click(&dlg, "BitBtn2");
    CommunityInfoStore::Info back;
    QVERIFY(CommunityInfoStore::load(&back));
    // A save of empty boxes reads back as a default Info, and the backup folder is still kept.
    QCOMPARE(back, CommunityInfoStore::Info());
    QCOMPARE(
        DataModule::QueryText(QStringLiteral("select F_BakPath from SysInfo")).value(), QStringLiteral("/srv/backup"));
}

void TestMaintenance::communityScreenDoubleClicks()
{
    CommunityInfoDialog dlg;
    dlg.show();
    auto *homepage = child<QLineEdit>(&dlg, "edtHomepage");
    auto *email = child<QLineEdit>(&dlg, "edtEmail");
    homepage->setText(QStringLiteral("www.xf.cn"));
    // A double-click opens the homepageUrl result. An empty box opens nothing, so only two URLs
    // are recorded.
    QTest::mouseDClick(homepage, Qt::LeftButton);
    homepage->setText(QStringLiteral("http://xf.cn/home"));
    QTest::mouseDClick(homepage, Qt::LeftButton);
    homepage->clear();
    QTest::mouseDClick(homepage, Qt::LeftButton);
    QCOMPARE(m_opened,
        (QList<QUrl> { QUrl(QStringLiteral("http://www.xf.cn")), QUrl(QStringLiteral("http://xf.cn/home")) }));

    m_opened.clear();
    email->clear();
    // Empty and non-ASCII addresses open nothing. Surrounding spaces are trimmed before the
    // address is checked.
    QTest::mouseDClick(email, Qt::LeftButton);
    email->setText(QStringLiteral("办公室@xf.com"));
    QTest::mouseDClick(email, Qt::LeftButton);
    QVERIFY(m_opened.isEmpty());
    email->setText(QStringLiteral(" office@xf-sq.com "));
    QTest::mouseDClick(email, Qt::LeftButton);
    QCOMPARE(m_opened, (QList<QUrl> { QUrl(QStringLiteral("mailto:office@xf-sq.com?subject")) }));

    // a desktop without a program for it says so
    CommunityInfoDialog::setUrlOpener([](const QUrl &) { return false; });
    m_messages->clear();
    QTest::mouseDClick(email, Qt::LeftButton);
    // A failed open produces exactly one message box.
    QCOMPARE(m_messages->messages.size(), 1);
}

void TestMaintenance::mainWindowOpensScreens_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("screen");
    QTest::newRow("community") << QStringLiteral("Action101") << QStringLiteral("TFrmUserInfo");
    QTest::newRow("settings") << QStringLiteral("Action105") << QStringLiteral("TfrmZDYset");
    QTest::newRow("clearing") << QStringLiteral("Action502") << QStringLiteral("TFrmDataClear");
}

void TestMaintenance::mainWindowOpensScreens()
{
    QFETCH(QString, action);
    QFETCH(QString, screen);
    MainWindow main(m_session);
    // Actions are looked up by object name; each row pairs one with the object name of the dialog
    // it opens.
    QAction *a = main.action(action);
    QVERIFY(a);
    QString seen;
    // The callback runs when a modal dialog appears, and rejects it so that trigger returns.
    whenModal([&](QDialog *d) {
        seen = d->objectName();
        d->reject();
    });
    a->trigger();
    QCOMPARE(seen, screen);
    QVERIFY(!m_messages->texts().contains(QStringLiteral("此功能尚未完成")));

    // an operator without the permission does not have the command
    a->setVisible(false);
    seen.clear();
    // The 200 ms deadline lets the watch give up when no dialog appears; the wait below outlasts
    // it.
    whenModal(
        [&](QDialog *d) {
            seen = d->objectName();
            d->reject();
        },
        QDeadlineTimer(200));
    a->trigger();
    QTest::qWait(300); // let the watch above run out
    QVERIFY(seen.isEmpty());
}

void TestMaintenance::mainWindowReloadsListAfterRenumberingAndClearing()
{
    addResidents();
    MainWindow main(m_session);
    // The main window asks for its list to be rebuilt after each change that affects the residents
    // shown.
    QSignalSpy rebuilt(&main, &MainWindow::listRebuildRequested);
    // Inside the settings screen the renumber button gets the recorder's default reply, and the
    // screen is then rejected. The renumbering still stands and triggers one rebuild.
    whenModal([](QDialog *d) {
        click(d, "btnHKcode");
        d->reject();
    });
    main.action(QStringLiteral("Action105"))->trigger();
    QCOMPARE(codes(), (QStringList { "00000001", "00000002", "00000015" }));
    QCOMPARE(rebuilt.size(), 1);

    // Tick everything, run the clearing, then close the screen: ZuZav ends empty and a second
    // rebuild is requested.
    whenModal([](QDialog *d) {
        click(d, "Button3");
        click(d, "Button1");
        d->reject();
    });
    main.action(QStringLiteral("Action502"))->trigger();
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 0);
    QCOMPARE(rebuilt.size(), 2);
}

// The test class is declared in this .cpp file, so its moc output must be included here for
// Q_OBJECT to link.
QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
