/*
 * Drives the resident editor dialog the way a user would, through its named child controls, then
 * checks what reaches the ZuZav table and which message boxes the recorder saw. The init slot
 * gives each test slot a fresh TestHome, Session, MessageRecorder and FileDialogAnswers, so queued
 * answers and session settings from one slot never reach the next. The helpers in the anonymous
 * namespace insert and read rows directly, without the editor, so tests can stage rows the editor
 * never wrote and inspect exactly what it stored. A typical slot builds an editor over an
 * IdListCursor and calls prepare with Add, Edit or Copy before touching any control. It then
 * queues answers for expected questions, sets values, clicks Button1 to save, and compares stored
 * columns, focus, visibility and recorded messages.
 */
#include "ResidentTestSupport.h"
#include "TestSupport.h"
#include "auth/Session.h"
#include "data/ColumnCatalogue.h"
#include "data/DataModule.h"
#include "residents/IdentityNumber.h"
#include "residents/Photo.h"
#include "residents/ResidentEditor.h"
#include "residents/ResidentRecordStore.h"
#include "widgets/DateEditCheck.h"
#include "widgets/ItemLists.h"
#include "widgets/Messages.h"
#include "widgets/MoneyEdit.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Text a date column holds after a save in which its tick box was left unticked;
// datesWithTickBoxes expects it in all eight optional date columns.
const QString kNull = QStringLiteral("1900-08-14");

// Reads every column of the row with key id into a map keyed by column name. An id with no row
// gives an empty map, so a later value() returns an invalid variant and the comparison fails
// instead of reading another row.
QVariantMap row(qint64 id)
{
    QSqlQuery q;
    Database::exec(q, QStringLiteral("select * from ZuZav where F_ID = ?"), QVariantList { id });
    QVariantMap m;
    // Only the first result row is copied. Because the lookup is by key, there is at most one row
    // to copy.
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            m.insert(q.record().fieldName(i), q.value(i));
    return m;
}

// Counts every row in ZuZav. Tests use it to tell a refused save (count unchanged) from an
// accepted one (one more) or a second copy under the same name.
int persons()
{
    return DataModule::QueryInteger(QStringLiteral("select count(*) from ZuZav")).value();
}

// Returns the key of the newest row with exactly this name, or 0 when no row has it.
qint64 idOfName(const QString &name)
{
    QSqlQuery q;
    Database::exec(
        q, QStringLiteral("select F_ID from ZuZav where F_Name = ? order by F_ID desc"), QVariantList { name });
    // Ordering by F_ID descending makes this pick the later row when a test has saved two people
    // under the same name.
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Inserts a row straight into ZuZav, so a test can stage people the editor never saw. extraColumns
// is a comma-separated list whose entries pair in order with extraValues. For example,
// "F_HZname,F_JSflag" with {"户主甲", 1} gives seven columns and seven markers, and the last two are
// bound to the extras.
qint64 addPerson(const QString &code, const QString &name, qint64 mainId, const QString &extraColumns = {},
    const QVariantList &extraValues = {})
{
    QString cols = QStringLiteral("F_Code,F_Name,F_mainID,F_CSdate,F_editDate");
    // The birth and edit dates are literal in the statement, so every row staged here is born
    // 1980-02-03. Only code, name, mainId and the extras are bound, giving 3 markers plus one per
    // extra column.
    QString marks = QStringLiteral("?,?,?,'1980-02-03','2020-01-01'");
    // SkipEmptyParts means an empty extraColumns, or a stray trailing comma, adds no column and no
    // marker.
    for (const QString &c : extraColumns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        cols += QLatin1Char(',') + c;
        marks += QStringLiteral(",?");
    }
    QVariantList values { code, name, mainId };
    // The extras are appended after the three fixed values, so their order must match the column
    // list exactly.
    values << extraValues;
    QSqlQuery q;
    if (!Database::exec(q, QStringLiteral("insert into ZuZav(%1) values(%2)").arg(cols, marks), values))
        qWarning() << q.lastError().text();
    // On a failed insert the error is only printed as a warning, and the caller gets whatever
    // lastInsertId then holds.
    return q.lastInsertId().toLongLong();
}

// Builds a solid image of colour c whose left half is painted black. A stored copy can then be
// checked both for size and for the colour of a pixel in the right half, as photoLoadedAndStored
// does at x 50 of a 60-wide picture.
QImage picture(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    // The QPainter is a temporary that is destroyed at the end of this statement, so painting has
    // finished before img is returned.
    QPainter(&img).fillRect(0, 0, w / 2, h, Qt::black);
    return img;
}

// Names the image format that QImageReader detects in a byte array, such as "png" or "jpeg", or
// returns an empty array when none is recognised. Tests use it to check which format a save wrote
// into F_EmpImage.
QByteArray formatOfBytes(const QByteArray &bytes)
{
    QBuffer b;
    b.setData(bytes);
    // The buffer is not opened here; QImageReader opens the device itself when it needs to read.
    return QImageReader(&b).format();
}

} // namespace

// Holds one private slot per editor behaviour; each _data slot supplies the rows for the
// table-driven slot of the same name. The private helpers find controls by object name, so a
// control that has been renamed is reported by name in a warning.
class TestResidentEditor : public QObject
{
    Q_OBJECT
private slots:
    // Called by QtTest before every slot; together with cleanup it brackets each data row as well.
    void init();
    void cleanup();

    // A slot pair like this runs the matching slot once per row, each row between its own init and
    // cleanup.
    void identityNumbers_data();
    void identityNumbers();
    void addEveryField();
    void datesWithTickBoxes();
    void editThroughNavigator();
    void editWithoutChangesAsksNothing();
    void copyMakesANewPerson();
    void automaticNumbers_data();
    void automaticNumbers();
    void takenAutomaticNumberReplaced();
    void automaticNumberWithLetterTail();
    void twoEditorsNeverShareSerialOrNumber();
    void duplicateNumberRefused();
    void storeRechecksNumberInsideSave();
    void duplicateNameQuestion_data();
    void duplicateNameQuestion();
    void emptyNameRefused();
    void identityChecksOnSave_data();
    void identityChecksOnSave();
    void identityFillsBirthAndSex();
    void identityKeyFilter();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void overlongTextRefused_data();
    void overlongTextRefused();
    void failedSaveKeepsForm();
    void continuousAddKeepsFamily_data();
    void continuousAddKeepsFamily();
    void customCaptionsAndMoneyFormat();
    void keys();
    void addButtonsOpenCodePicker_data();
    void addButtonsOpenCodePicker();
    void familyPicker();
    void photoLoadedAndStored_data();
    void photoLoadedAndStored();
    void photoClearedAndKept();
    void oldBitmapAndGifRows();
    void addressFollowsFamilyAddress();
    void pickerModeClosesAfterOneSave();
    void openRunsModally_data();
    void openRunsModally();

    void familyAddressKeptApart();
    void birthAndSexFollowTheNumber();
    void birthOrSexAgainstNumber_data();
    void birthOrSexAgainstNumber();
    void duplicateIdentityNumber_data();
    void duplicateIdentityNumber();
    void statusTickOpensItsDate_data();
    void statusTickOpensItsDate();
    void heightTakesNumbersOnly_data();
    void heightTakesNumbersOnly();
    void untouchedNumbersKeptExactly();
    void untouchedColumnsWrittenBackAsRead_data();
    void untouchedColumnsWrittenBackAsRead();
    void changedElsewhereWhileOpen_data();
    void changedElsewhereWhileOpen();
    void deletedElsewhereWhileOpen();
    void fullDiskSaysSo();

private:
    // Finds a descendant by object name and type, and both must match. Asking for a QLineEdit
    // under the name of a combo box therefore gives null plus the warning.
    template <typename T> T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QLatin1String(name));
        // A null result is returned to the caller after the warning; callers dereference it
        // directly.
        if (!c)
            qWarning() << "no control" << name;
        return c;
    }
    void setText(QWidget &f, const char *name, const QString &text) { child<QLineEdit>(f, name)->setText(text); }
    // Selects the entry at index in the named combo box and returns the text it now shows. Callers
    // record that text as the value they expect to be stored.
    QString pickItem(QWidget &f, const char *name, int index = 1)
    {
        auto *cb = child<QComboBox>(f, name);
        cb->setCurrentIndex(index);
        return cb->currentText();
    }
    // Writes img into the object's temporary directory and returns the full path. Names ending in
    // .gif are encoded with PhotoFile::encodeGif, because QImage::save has no GIF writer of its
    // own; every other suffix lets QImage::save choose the format.
    QString fixture(const QString &name, const QImage &img)
    {
        const QString path = m_dir.filePath(name);
        // The suffix test is case-sensitive, so a ".GIF" name would go through QImage::save.
        if (name.endsWith(QLatin1String(".gif"))) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(PhotoFile::encodeGif(img));
        } else {
            img.save(path);
        }
        return path;
    }
    // Loads a picture file through the photo dialog, as the user does.
    void loadPhotoThroughDialog(ResidentEditor &f, const QString &path)
    {
        // Order matters here. The file answer is queued first, because the photo dialog asks for a
        // file when actLoad fires. The modal handler is registered next, and only then is the
        // button clicked that opens the dialog.
        m_files->answers << path;
        // The handler receives the photo dialog opened by the click below. It loads the queued
        // file and then saves, which hands the picture to the editor.
        whenModal([](QDialog *d) {
            d->findChild<QAction *>(QStringLiteral("actLoad"))->trigger();
            d->findChild<QAction *>(QStringLiteral("actSave"))->trigger();
        });
        // The dialog opens modally, so this click returns only after the handler's actSave has
        // closed it.
        child<QPushButton>(f, "btnLoadPhoto")->click();
    }

    // Created once for the whole test object, not per slot. Files written by fixture stay until
    // the object is destroyed, and a repeated name overwrites the earlier file.
    QTemporaryDir m_dir;
    // Replaced in init and reset in cleanup. Every slot counts rows from zero after init, so each
    // slot starts from an empty ZuZav.
    std::unique_ptr<TestHome> m_home;
    // Handed to every editor a slot builds. Tests change fields such as autoNumbering,
    // customValues and amountFormat before building the editor, since prepare is where the editor
    // applies them.
    Session m_session;
    // Records each message box with its kind and text. Queued answers such as MessOk or MessCancel
    // reply to questions in the order they are asked.
    std::unique_ptr<MessageRecorder> m_messages;
    // Supplies queued paths to file dialogs in order; loadPhotoThroughDialog adds one path per
    // load.
    std::unique_ptr<FileDialogAnswers> m_files;
};

// Rebuilds every fixture before each slot. The Session is reassigned too, so autoNumbering or
// captions set by one slot do not leak into the next.
void TestResidentEditor::init()
{
    m_home = std::make_unique<TestHome>();
    m_session = Session();
    m_messages = std::make_unique<MessageRecorder>();
    m_files = std::make_unique<FileDialogAnswers>();
}

// Releases the fixtures in the reverse order of their creation in init.
void TestResidentEditor::cleanup()
{
    m_files.reset();
    m_messages.reset();
    m_home.reset();
}

// Each row gives a number and what the four IdentityNumber functions should return: form, check
// digit, birth date and sex. An invalid QDate means no date can be read, and an empty sex means no
// sex can be read. The rows show that date and sex are read even when the form check fails.
void TestResidentEditor::identityNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("form");
    QTest::addColumn<bool>("checkDigit");
    QTest::addColumn<QDate>("born");
    QTest::addColumn<QString>("sex");
    // For 18 characters the date comes from characters 7 to 14 (19491231), and sex from the 17th
    // character. Here that is 2, which is even and gives 女; the rows with an odd 17th character (1
    // or 3) give 男.
    QTest::newRow("18 with X") << "11010519491231002X" << true << true << QDate(1949, 12, 31) << "女";
    // A lower-case x at the end passes both the form and the check-digit tests, just as X does.
    QTest::newRow("18 with small x") << "11010519491231002x" << true << true << QDate(1949, 12, 31) << "女";
    QTest::newRow("born 1880") << "440524188001010014" << true << true << QDate(1880, 1, 1) << "男";
    QTest::newRow("born 1990") << "210102199003074012" << true << true << QDate(1990, 3, 7) << "男";
    QTest::newRow("odd sequence") << "320106198501012339" << true << true << QDate(1985, 1, 1) << "男";
    // Only the last character differs from the first row, 1 instead of X. Date and sex are still
    // read, while the check digit fails.
    QTest::newRow("wrong check digit") << "110105194912310021" << true << false << QDate(1949, 12, 31) << "女";
    // A number can have the right form and a correct check digit and still name a day that does
    // not exist; birthDate then returns an invalid QDate.
    QTest::newRow("31 February") << "110105194902310026" << true << true << QDate() << "女";
    // A birth date later than today also yields no date, even though the form and check digit
    // pass.
    QTest::newRow("born in the future") << "110105209912310010" << true << true << QDate() << "男";
    // This 15-character number passes the form test but not the check-digit test. Its two-digit
    // year 49 is read as 1949, and its last digit 2 gives 女.
    QTest::newRow("15 digits") << "110105491231002" << true << false << QDate(1949, 12, 31) << "女";
    // Sixteen characters fail every check, and neither a date nor a sex is read.
    QTest::newRow("16 digits") << "1101051949123100" << false << false << QDate() << "";
    // Y is not accepted as the last character. The 17th character is still the digit 2, so 女 is
    // still read.
    QTest::newRow("other letter") << "11010519491231002Y" << false << false << QDate(1949, 12, 31) << "女";
    QTest::newRow("X inside") << "1101051949123100X2" << false << false << QDate(1949, 12, 31) << "";
    // An X in the sex position of a 15-character number fails the form and leaves sex empty, while
    // the date digits 491231 still give 1949-12-31.
    QTest::newRow("15 with X") << "11010549123100X" << false << false << QDate(1949, 12, 31) << "";
    // A full-width zero in the last place fails the form and check-digit tests, though the
    // ordinary digits before it still give the date and 女.
    QTest::newRow("full-width digit") << QString::fromUtf8("11010519491231002０") << false << false
                                      << QDate(1949, 12, 31) << "女";
}

void TestResidentEditor::identityNumbers()
{
    QFETCH(QString, number);
    QFETCH(bool, form);
    QFETCH(bool, checkDigit);
    QFETCH(QDate, born);
    QFETCH(QString, sex);
    // The four functions are checked independently of one another, so birthDate and sex must not
    // depend on hasValidForm passing.
    QCOMPARE(IdentityNumber::hasValidForm(number), form);
    QCOMPARE(IdentityNumber::checkDigitMatches(number), checkDigit);
    QCOMPARE(IdentityNumber::birthDate(number), born);
    QCOMPARE(IdentityNumber::sex(number), sex);
}

// Fills every control in Add mode, saves once, compares every column, and then reads the row back
// through a second editor in Edit mode. The saved values must follow these rules: text is trimmed,
// combo text is stored as shown, ticked dates are stored as yyyy-MM-dd, and ticked flags are
// stored as 1.
void TestResidentEditor::addEveryField()
{
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    // The title shows the Add mode; Edit mode uses a different suffix, as editThroughNavigator
    // checks.
    QCOMPARE(f.windowTitle(), QStringLiteral("户口档案 - 新增"));
    QVERIFY(child<QCheckBox>(f, "CheckBox1")->isVisible());
    // In Add mode the continuous-entry box CheckBox1 is visible and the record navigator is
    // hidden; Edit mode reverses both.
    QVERIFY(!child<QWidget>(f, "DBNavigator1")->isVisible());
    // With CheckBox1 unticked, the save accepts and closes the dialog instead of clearing it for
    // the next person.
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);

    QMap<QString, QVariant> expected;
    const QList<std::pair<const char *, const char *>> texts = { { "edtLDcode", "F_LDcode" },
        { "edtHScode", "F_HScode" }, { "edtcode", "F_Code" }, { "edtName", "F_Name" }, { "edtZYname", "F_ZYname" },
        { "edtHZname", "F_HZname" }, { "edtQFwork", "F_QFwork" }, { "edtCSaddress", "F_CSaddress" },
        { "edtHJaddress", "F_HJaddress" }, { "edtJGaddress", "F_JGaddress" }, { "edtZZaddress", "F_ZZaddress" },
        { "edtJTaddress", "F_JTaddress" }, { "edtQTaddress", "F_QTaddress" }, { "edtWorkAddress", "F_workAddress" },
        { "edtHKcode", "F_HKcode" }, { "edtJTphone", "F_JTphone" }, { "edtOLDaddress", "F_OLDaddress" },
        { "edtQRreason", "F_QRreason" }, { "edtNewAddress", "F_NewAddress" }, { "edtQCreason", "F_QCreason" },
        { "edtSWreason", "F_SWreason" }, { "edtZXreason", "F_ZXreason" }, { "edtZF1", "F_ZF1" }, { "edtZF2", "F_ZF2" },
        { "edtZF3", "F_ZF3" }, { "edtZF4", "F_ZF4" }, { "edtZF5", "F_ZF5" }, { "edtJTcode", "F_JTcode" } };
    // Each text is unique, made of a running number plus its column name. A value saved into the
    // wrong column fails, and the report names the key.
    int n = 0;
    for (const auto &[control, column] : texts) {
        // For example, the first pair gives 值1-F_LDcode, and the spaces added on the next line
        // must not be stored.
        const QString v = QStringLiteral("值%1-%2").arg(++n).arg(QLatin1String(column));
        setText(f, control, QStringLiteral("  ") + v + QStringLiteral(" ")); // saved trimmed
        expected.insert(QLatin1String(column), v);
    }
    // The height is trimmed to 165.5, which is a plain number, so the height rule from
    // heightTakesNumbersOnly lets it through.
    setText(f, "edtSG", QStringLiteral(" 165.5 "));
    expected.insert(QStringLiteral("F_SG"), QStringLiteral("165.5"));
    // A valid 18-character number, so the save raises no identity question.
    setText(f, "edtSFZcode", QStringLiteral("11010519491231002X"));
    expected.insert(QStringLiteral("F_SFZcode"), QStringLiteral("11010519491231002X"));
    const QList<std::pair<const char *, const char *>> lists = { { "cbbHKtype", "F_HKtype" },
        { "cbbHZguanxi", "F_HZguanxi" }, { "cbbXX", "F_XX" }, { "cbbJKmem", "F_JKmem" }, { "cbbMinzu", "F_MinZu" },
        { "cbbWHchengdu", "F_WHchengdu" }, { "cbbHYmem", "F_HYmem" }, { "cbbBYmem", "F_BYmem" },
        { "cbbZJxinyang", "F_ZJxinyang" }, { "cbbZZmianmao", "F_ZZmianmao" }, { "cbbWork", "F_work" },
        { "cbbHKxingzhi", "F_HKxingzhi" }, { "cbbHJstatus", "F_HJstatus" }, { "cbbJJstatus", "F_JJstatus" },
        { "cbbZStype", "F_ZStype" }, { "cbbQRtype", "F_QRtype" }, { "cbbQCtype", "F_QCtype" }, { "cbbSex", "F_sex" } };
    // Takes the third entry, index 2, of every list. A list too short for that index leaves empty
    // text, which the QVERIFY2 reports under the control name.
    for (const auto &[control, column] : lists) {
        const QString v = pickItem(f, control, 2);
        QVERIFY2(!v.isEmpty(), control);
        expected.insert(QLatin1String(column), v);
    }
    // The third sex entry is 女. Together with the 1949-12-31 birth date set below, it agrees with
    // the identity number, so the save raises no birth-or-sex question.
    QCOMPARE(expected.value(QStringLiteral("F_sex")).toString(), QStringLiteral("女"));
    // The line break inside Memo1 must be stored and read back unchanged.
    child<QPlainTextEdit>(f, "Memo1")->setPlainText(QStringLiteral("第一行\n第二行"));
    child<QPlainTextEdit>(f, "Memo2")->setPlainText(QStringLiteral("家庭备注"));
    expected.insert(QStringLiteral("F_memo1"), QStringLiteral("第一行\n第二行"));
    expected.insert(QStringLiteral("F_memo2"), QStringLiteral("家庭备注"));
    // dtpCSdate and dtpEditDate are plain date edits without tick boxes, so the dates set here are
    // always saved.
    child<QDateEdit>(f, "dtpCSdate")->setDate(QDate(1949, 12, 31));
    child<QDateEdit>(f, "dtpEditDate")->setDate(QDate(2023, 4, 5));
    expected.insert(QStringLiteral("F_CSdate"), QStringLiteral("1949-12-31"));
    expected.insert(QStringLiteral("F_editDate"), QStringLiteral("2023-04-05"));
    const QList<std::pair<const char *, const char *>> dates = { { "dtpQFdate", "F_QFdate" },
        { "dtpQRdate", "F_QRdate" }, { "dtpQCdate", "F_QCdate" }, { "dtpSWdate", "F_SWdate" },
        { "dtpZXdate", "F_ZXdate" }, { "dtpRQ1", "F_RQ1" }, { "dtpRQ2", "F_RQ2" }, { "dtpRQ3", "F_RQ3" } };
    // Each ticked date gets its own day, 2001-02-01 through 2001-02-08, so a date stored in the
    // wrong column shows up.
    int day = 0;
    for (const auto &[control, column] : dates) {
        auto *d = child<DateEditCheck>(f, control);
        d->setChecked(true);
        d->setDate(QDate(2001, 2, ++day));
        expected.insert(QLatin1String(column), QDate(2001, 2, day).toString(QStringLiteral("yyyy-MM-dd")));
    }
    const QList<std::pair<const char *, const char *>> flags = { { "cbQRflag", "F_QRflag" }, { "cbQCflag", "F_QCflag" },
        { "cbWGflag", "F_WGflag" }, { "cbZXflag", "F_ZXflag" }, { "cbDBflag", "F_DBflag" }, { "cbSYflag", "F_SYflag" },
        { "cbYFflag", "F_YFflag" }, { "cbLLflag", "F_LLflag" }, { "cbCJflag", "F_CJflag" }, { "cbLNflag", "F_LNflag" },
        { "cbJSflag", "F_JSflag" } };
    // Every status and special flag is ticked; the int 1 in expected also marks these keys as
    // flags for the read-back loop below.
    for (const auto &[control, column] : flags) {
        child<QCheckBox>(f, control)->setChecked(true);
        expected.insert(QLatin1String(column), 1);
    }
    // 1.5, -2.25 and 1234567.125 are exact in binary floating point. ceSRprice keeps four
    // decimals, which customCaptionsAndMoneyFormat also relies on.
    child<QDoubleSpinBox>(f, "rceSZ1")->setValue(1.5);
    child<QDoubleSpinBox>(f, "rceSZ2")->setValue(-2.25);
    child<QDoubleSpinBox>(f, "rceSZ3")->setValue(1234567.125);
    child<MoneyEdit>(f, "ceSRprice")->setValue(3456.7891);
    expected.insert(QStringLiteral("F_SZ1"), 1.5);
    expected.insert(QStringLiteral("F_SZ2"), -2.25);
    expected.insert(QStringLiteral("F_SZ3"), 1234567.125);
    expected.insert(QStringLiteral("F_SRprice"), 3456.7891);
    // The picture is 102 by 100 and has a non-ASCII file name, so both the bytes and the stored
    // name can be checked.
    const QString photo = fixture(QStringLiteral("相片.png"), picture(102, 100, Qt::red));
    loadPhotoThroughDialog(f, photo);
    // The editor remembers the full path of the picture it was given.
    QCOMPARE(f.photoPath(), photo);
    QVERIFY(!child<QLabel>(f, "Image1")->pixmap().isNull());

    // Button1 saves; the dialog closes as accepted because CheckBox1 was unticked.
    child<QPushButton>(f, "Button1")->click();
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(persons(), 1);
    const qint64 id = idOfName(expected.value(QStringLiteral("F_Name")).toString());
    QVERIFY(id > 0);
    // After an accepted save the editor reopens the cursor at the new key and makes it current.
    // The Edit editor below relies on that to load the same person.
    QCOMPARE(cursor.reopenedAt, id);
    QCOMPARE(cursor.currentId(), id);
    const QVariantMap stored = row(id);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Doubles are compared with qFuzzyCompare and everything else as text, so the flag value 1
        // must read back as "1".
        if (it.value().typeId() == QMetaType::Double)
            QVERIFY2(qFuzzyCompare(stored.value(it.key()).toDouble(), it.value().toDouble()), qPrintable(it.key()));
        else
            QVERIFY2(stored.value(it.key()).toString() == it.value().toString(),
                qPrintable(it.key() + QStringLiteral(": ") + stored.value(it.key()).toString()));
    }
    // In an empty table the first person gets serial 1.
    QCOMPARE(stored.value(QStringLiteral("F_mainID")).toLongLong(), 1);
    // Only the file name is stored, without the temporary directory that fixture placed it in.
    QCOMPARE(stored.value(QStringLiteral("F_imagePath")).toString(), QStringLiteral("相片.png"));
    QImage back;
    // The picture itself is stored as encoded image bytes and decodes at its original size.
    QVERIFY(back.loadFromData(stored.value(QStringLiteral("F_EmpImage")).toByteArray()));
    QCOMPARE(back.size(), QSize(102, 100));

    // and it reads back into the editor unchanged
    ResidentEditor again(&cursor, m_session);
    // No moveTo here: Edit loads the cursor's current row, which the save just set to the new key.
    QVERIFY(again.prepare(ResidentEditor::Edit));
    const ResidentRecord shown = again.record();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // On read-back a flag only has to be true. Its exact stored form does not matter here, but
        // it did in the comparison above.
        if (it.value().typeId() == QMetaType::Double)
            QVERIFY2(
                qFuzzyCompare(shown.values.value(it.key()).toDouble(), it.value().toDouble()), qPrintable(it.key()));
        else if (it.value().typeId() == QMetaType::Int)
            QVERIFY2(shown.values.value(it.key()).toBool(), qPrintable(it.key()));
        else
            QVERIFY2(shown.text(it.key()) == it.value().toString(),
                qPrintable(it.key() + QStringLiteral(": ") + shown.text(it.key())));
    }
    // Both addresses keep their own stored values on load, even though typing in the family
    // address copies into the present address (addressFollowsFamilyAddress).
    QCOMPARE(child<QLineEdit>(again, "edtJTaddress")->text(), expected.value(QStringLiteral("F_JTaddress")).toString());
    QCOMPARE(child<QLineEdit>(again, "edtZZaddress")->text(), expected.value(QStringLiteral("F_ZZaddress")).toString());
    // The stored image bytes are decoded again by the second editor.
    QCOMPARE(again.photo().image().size(), QSize(102, 100));
}

// An unticked date box stores the null date whatever date it shows. On reload, every unticked box
// shows today rather than the stored null date.
void TestResidentEditor::datesWithTickBoxes()
{
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    setText(f, "edtName", QStringLiteral("无日期"));
    auto *qf = child<DateEditCheck>(f, "dtpQFdate");
    QVERIFY(!qf->isChecked());
    // A new form shows today in every optional date box and leaves each one unticked.
    QCOMPARE(qf->date(), QDate::currentDate());
    qf->setDate(QDate(2010, 1, 1)); // a date set but unticked is no date
    child<QPushButton>(f, "Button1")->click();
    const QVariantMap stored = row(idOfName(QStringLiteral("无日期")));
    // All eight optional dates hold kNull, including dtpQFdate, which showed 2010-01-01 but was
    // never ticked.
    for (const char *c : { "F_QFdate", "F_QRdate", "F_QCdate", "F_SWdate", "F_ZXdate", "F_RQ1", "F_RQ2", "F_RQ3" })
        QCOMPARE(stored.value(QLatin1String(c)).toString(), kNull);
    // The birth date has no tick box, so the today it showed is what gets stored.
    QCOMPARE(stored.value(QStringLiteral("F_CSdate")).toString(),
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

    cursor.moveTo(idOfName(QStringLiteral("无日期")));
    ResidentEditor again(&cursor, m_session);
    QVERIFY(again.prepare(ResidentEditor::Edit));
    for (const char *c :
        { "dtpQFdate", "dtpQRdate", "dtpQCdate", "dtpSWdate", "dtpZXdate", "dtpRQ1", "dtpRQ2", "dtpRQ3" }) {
        // Loading kNull unticks the box and puts today in its date field.
        QVERIFY2(!child<DateEditCheck>(again, c)->isChecked(), c);
        QCOMPARE(child<DateEditCheck>(again, c)->date(), QDate::currentDate());
    }
}

// Stages three people and browses them with the navigator. Prior is disabled at the first row and
// next at the last. Saving writes only the row being shown, keeps its serial, and reopens the
// cursor there.
void TestResidentEditor::editThroughNavigator()
{
    const qint64 a = addPerson(QStringLiteral("00000001"), QStringLiteral("甲"), 1);
    const qint64 b = addPerson(QStringLiteral("00000002"), QStringLiteral("乙"), 2);
    const qint64 c = addPerson(QStringLiteral("00000003"), QStringLiteral("丙"), 3);
    IdListCursor cursor;
    cursor.moveTo(a);
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Edit));
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("户口档案 - 修改"));
    QVERIFY(child<QWidget>(f, "DBNavigator1")->isVisible());
    QVERIFY(!child<QCheckBox>(f, "CheckBox1")->isVisible());
    QVERIFY(!child<QCheckBox>(f, "cbJiaTing")->isVisible());
    // The cursor starts at the first row, so there is nothing before it.
    QVERIFY(!child<QToolButton>(f, "tbPrior")->isEnabled());
    QCOMPARE(child<QLineEdit>(f, "edtName")->text(), QStringLiteral("甲"));
    child<QToolButton>(f, "tbLast")->click();
    QCOMPARE(child<QLineEdit>(f, "edtName")->text(), QStringLiteral("丙"));
    // The navigator has reached the third and last row.
    QVERIFY(!child<QToolButton>(f, "tbNext")->isEnabled());
    child<QToolButton>(f, "tbPrior")->click();
    QCOMPARE(child<QLineEdit>(f, "edtName")->text(), QStringLiteral("乙"));
    QCOMPARE(child<QLineEdit>(f, "edtcode")->text(), QStringLiteral("00000002"));
    setText(f, "edtName", QStringLiteral("乙改"));
    child<QPushButton>(f, "Button1")->click();
    QVERIFY(m_messages->messages.isEmpty());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(row(b).value(QStringLiteral("F_Name")).toString(), QStringLiteral("乙改"));
    // The edited person already had serial 2, and the save keeps it.
    QCOMPARE(row(b).value(QStringLiteral("F_mainID")).toLongLong(), 2);
    QCOMPARE(row(a).value(QStringLiteral("F_Name")).toString(), QStringLiteral("甲"));
    QCOMPARE(row(c).value(QStringLiteral("F_Name")).toString(), QStringLiteral("丙"));
    QCOMPARE(cursor.reopenedAt, b);
    // An edit never inserts, so the count stays at three.
    QCOMPARE(persons(), 3);
}

// Saving a person unchanged raises no question, with manual or automatic numbering. Automatic
// numbering must keep an existing number rather than hand out a new one.
void TestResidentEditor::editWithoutChangesAsksNothing()
{
    // Both rows start with serial 0, meaning none; only the row that is opened and saved gets one.
    addPerson(QStringLiteral("00000009"), QStringLiteral("同名"), 0);
    const qint64 id = addPerson(QString(), QStringLiteral("孤身"), 0);
    for (bool automatic : { false, true }) {
        // Both passes edit the same stored person, so the second pass loads what the first one
        // saved.
        m_session.autoNumbering = automatic;
        IdListCursor cursor;
        cursor.moveTo(idOfName(QStringLiteral("同名")));
        ResidentEditor f(&cursor, m_session);
        QVERIFY(f.prepare(ResidentEditor::Edit));
        child<QPushButton>(f, "Button1")->click();
        QVERIFY(m_messages->messages.isEmpty());
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(row(idOfName(QStringLiteral("同名"))).value(QStringLiteral("F_Code")).toString(),
            QStringLiteral("00000009"));
    }
    // a person without a serial gets his key as serial
    QCOMPARE(row(idOfName(QStringLiteral("同名"))).value(QStringLiteral("F_mainID")).toLongLong(),
        idOfName(QStringLiteral("同名")));
    // The row that was never opened keeps its 0, so serials are given by the editor's save, not by
    // the table.
    QCOMPARE(row(id).value(QStringLiteral("F_mainID")).toLongLong(), 0);
}

// Copy fills an Add form from an existing person, including the head name and flags. It takes the
// next serial, which is the greatest serial 5 plus 1, and it keeps the same number. That number
// makes the first save fail; once the number is changed, a separate row is inserted and the source
// row is untouched.
void TestResidentEditor::copyMakesANewPerson()
{
    const qint64 src = addPerson(QStringLiteral("00000005"), QStringLiteral("原人"), 5,
        QStringLiteral("F_HZname,F_JSflag"), QVariantList { QStringLiteral("户主甲"), 1 });
    IdListCursor cursor;
    cursor.moveTo(src);
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Copy));
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("户口档案 - 新增"));
    // The serial is 6 because the only existing serial is 5.
    QCOMPARE(f.currentMainId(), 6);
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    m_messages->answers << MessCancel; // the same name: save a second one anyway
    child<QPushButton>(f, "Button1")->click();
    // Only the number message appears. The number check stops the save before the name is
    // compared, so the queued Cancel is still waiting for the next click.
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("户口编号重复，请重新输入！") });
    QCOMPARE(persons(), 1);
    // Focus goes to edtcode so the clerk can type a different number.
    QCOMPARE(f.focusWidget(), child<QWidget>(f, "edtcode"));
    setText(f, "edtcode", QStringLiteral("00000006"));
    // This save asks whether to re-enter the duplicate name; the queued Cancel means save anyway,
    // so a second row appears.
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(persons(), 2);
    QSqlQuery q;
    Database::exec(q, QStringLiteral("select F_ID,F_mainID,F_HZname,F_JSflag from ZuZav where F_Code = '00000006'"));
    QVERIFY(q.next());
    // The copy got a new key rather than overwriting the source row.
    QVERIFY(q.value(0).toLongLong() != src);
    QCOMPARE(q.value(1).toLongLong(), 6);
    QCOMPARE(q.value(2).toString(), QStringLiteral("户主甲"));
    QCOMPARE(q.value(3).toInt(), 1);
    QCOMPARE(row(src).value(QStringLiteral("F_Code")).toString(), QStringLiteral("00000005"));
}

// Lists the existing numbers and the number the editor proposes next. The greatest number,
// compared as text, is incremented with its width and letter prefix kept, and it wraps within that
// width. An empty table starts at 00000001.
void TestResidentEditor::automaticNumbers_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("next");
    QTest::newRow("empty register") << QStringList {} << "00000001";
    // The greatest of 123 and 045 is 123, which gives 124 with the width of three kept.
    QTest::newRow("short number") << QStringList { "123", "045" } << "124";
    // 999 has no room to grow in three digits and wraps to 000.
    QTest::newRow("short wraps") << QStringList { "999" } << "000";
    // As text, A00000099 sorts after 00000500 and so is the greatest. The increment keeps the A
    // and gives A00000100.
    QTest::newRow("prefix kept") << QStringList { "A00000099", "00000500" } << "A00000100";
    QTest::newRow("four zeros then 999") << QStringList { "00000999" } << "00001000";
}

// Each staged row gets serials 1 to n in order, so the new person must get n+1. With numbering on,
// the number box must be read-only and out of the focus chain.
void TestResidentEditor::automaticNumbers()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, next);
    int serial = 0;
    for (const QString &code : existing) {
        // The serial doubles as a counter for the unique old names 旧1, 旧2 and so on.
        ++serial;
        addPerson(code, QStringLiteral("旧%1").arg(serial), serial);
    }
    m_session.autoNumbering = true;
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    auto *code = child<QLineEdit>(f, "edtcode");
    QCOMPARE(code->text(), next);
    // edtcode is read-only and takes no focus, so the clerk cannot overwrite a proposed number.
    QVERIFY(code->isReadOnly());
    QCOMPARE(code->focusPolicy(), Qt::NoFocus);
    setText(f, "edtName", QStringLiteral("新人"));
    // CheckBox1 is ticked, so after the save the form stays open, cleared, with the following
    // number.
    child<QCheckBox>(f, "CheckBox1")->setChecked(true);
    child<QPushButton>(f, "Button1")->click();
    QVERIFY(m_messages->messages.isEmpty());
    const QVariantMap stored = row(idOfName(QStringLiteral("新人")));
    QCOMPARE(stored.value(QStringLiteral("F_Code")).toString(), next);
    QCOMPARE(stored.value(QStringLiteral("F_mainID")).toInt(), existing.size() + 1);
    // continuous entry: the form stays open with the number after it
    QVERIFY(f.result() != QDialog::Accepted);
    // The following number is NextCodeAfter applied to the greater, as text, of the number just
    // saved and the greatest earlier one. In the empty table that is 00000001, and the result is
    // whatever NextCodeAfter gives for it.
    QCOMPARE(code->text(),
        DataModule::NextCodeAfter(
            qMax(next, existing.isEmpty() ? QString() : *std::max_element(existing.cbegin(), existing.cend())), 8));
    // Continuous entry clears the name for the next person.
    QCOMPARE(child<QLineEdit>(f, "edtName")->text(), QString());
}

// A proposed number that another row takes after prepare is replaced at save with the next free
// number, without a question, and the serial moves on with it.
void TestResidentEditor::takenAutomaticNumberReplaced()
{
    m_session.autoNumbering = true;
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    QCOMPARE(child<QLineEdit>(f, "edtcode")->text(), QStringLiteral("00000001"));
    addPerson(QStringLiteral("00000001"), QStringLiteral("抢先"), 1); // another workstation
    setText(f, "edtName", QStringLiteral("后到"));
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    child<QPushButton>(f, "Button1")->click();
    QVERIFY(m_messages->messages.isEmpty());
    const QVariantMap stored = row(idOfName(QStringLiteral("后到")));
    // 00000001 is taken, so the save stores 00000002, and serial 2 follows the staged serial 1.
    QCOMPARE(stored.value(QStringLiteral("F_Code")).toString(), QStringLiteral("00000002"));
    QCOMPARE(stored.value(QStringLiteral("F_mainID")).toInt(), 2);
}

// A greatest number that ends in letters cannot be incremented. prepare warns once, asking for
// manual entry, and leaves edtcode editable so a typed number is saved as it is.
void TestResidentEditor::automaticNumberWithLetterTail()
{
    addPerson(QStringLiteral("ZZ-ABC"), QStringLiteral("怪号"), 1);
    m_session.autoNumbering = true;
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    // The warning comes from prepare itself, before any control is touched.
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().kind, int(MessWarning));
    QVERIFY(m_messages->messages.first().text.contains(QStringLiteral("请手工输入编号")));
    auto *code = child<QLineEdit>(f, "edtcode");
    // The number box stays writable even though autoNumbering is on.
    QVERIFY(!code->isReadOnly());
    code->setText(QStringLiteral("M001"));
    setText(f, "edtName", QStringLiteral("手工号"));
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(
        row(idOfName(QStringLiteral("手工号"))).value(QStringLiteral("F_Code")).toString(), QStringLiteral("M001"));
}

// Two Add forms prepared before either one saves show the same serial and the same number. The
// later save must take the next of each, so serials and numbers are settled when saving rather
// than at prepare.
void TestResidentEditor::twoEditorsNeverShareSerialOrNumber()
{
    m_session.autoNumbering = true;
    IdListCursor cursor;
    ResidentEditor first(&cursor, m_session);
    ResidentEditor second(&cursor, m_session);
    QVERIFY(first.prepare(ResidentEditor::Add));
    QVERIFY(second.prepare(ResidentEditor::Add));
    // Both forms read the same greatest serial at prepare, so they show the same value.
    QCOMPARE(first.currentMainId(), second.currentMainId());
    QCOMPARE(child<QLineEdit>(first, "edtcode")->text(), child<QLineEdit>(second, "edtcode")->text());
    setText(first, "edtName", QStringLiteral("先存"));
    setText(second, "edtName", QStringLiteral("后存"));
    child<QPushButton>(first, "Button1")->click();
    // This second save finds 00000001 and serial 1 already stored and moves on to 00000002 and
    // serial 2, asking nothing.
    child<QPushButton>(second, "Button1")->click();
    QVERIFY(m_messages->messages.isEmpty());
    const QVariantMap a = row(idOfName(QStringLiteral("先存")));
    const QVariantMap b = row(idOfName(QStringLiteral("后存")));
    QCOMPARE(a.value(QStringLiteral("F_Code")).toString(), QStringLiteral("00000001"));
    QCOMPARE(b.value(QStringLiteral("F_Code")).toString(), QStringLiteral("00000002"));
    QCOMPARE(a.value(QStringLiteral("F_mainID")).toInt(), 1);
    QCOMPARE(b.value(QStringLiteral("F_mainID")).toInt(), 2);
}

// A typed number is compared with stored ones after trimming and without regard to letter case, so
// " a-100 " clashes with A-100. The refusal is an information message; the form stays open,
// switches to the first tab, and puts focus on edtcode.
void TestResidentEditor::duplicateNumberRefused()
{
    addPerson(QStringLiteral("A-100"), QStringLiteral("在册"), 1);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    // Starting on the second tab shows that the refusal switches back to tab 0, where edtcode
    // sits.
    child<QTabWidget>(f, "recordTabs")->setCurrentIndex(1);
    setText(f, "edtcode", QStringLiteral(" a-100 ")); // trimmed, letter case ignored
    setText(f, "edtName", QStringLiteral("新来"));
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("户口编号重复，请重新输入！") });
    // The message kind is information, not a warning or a question.
    QCOMPARE(m_messages->messages.first().kind, int(MessInfo));
    QCOMPARE(persons(), 1);
    QVERIFY(f.isVisible());
    // The form has returned to tab 0 so the focused box is visible.
    QCOMPARE(child<QTabWidget>(f, "recordTabs")->currentIndex(), 0);
    QCOMPARE(f.focusWidget(), child<QWidget>(f, "edtcode"));
    // an empty number is not tested
    setText(f, "edtcode", QString());
    child<QPushButton>(f, "Button1")->click();
    // An empty number is saved without the duplicate check. CheckBox1 is still ticked from Add, so
    // the form stays open after this save.
    QCOMPARE(persons(), 2);
}

// another workstation may take the number between the form's check and the save
void TestResidentEditor::storeRechecksNumberInsideSave()
{
    // Calls the store directly with a record holding only a number and a name. A case-insensitive
    // clash must yield CodeTaken, carry the same text the form shows, and insert nothing.
    addPerson(QStringLiteral("B-7"), QStringLiteral("先到"), 1);
    ResidentRecord r;
    r.values.insert(QStringLiteral("F_Code"), QStringLiteral("b-7"));
    r.values.insert(QStringLiteral("F_Name"), QStringLiteral("后到"));
    // The outcome carries both a result code and the message the form would display.
    const ResidentRecordStore::Outcome o = ResidentRecordStore::save(r, false);
    QCOMPARE(o.result, ResidentRecordStore::Result::CodeTaken);
    QCOMPARE(o.message, QStringLiteral("户口编号重复，请重新输入！"));
    QCOMPARE(persons(), 1);
}

// For the duplicate-name question, OK means re-enter the name, so nothing is saved; Cancel means
// save a second person with that name.
void TestResidentEditor::duplicateNameQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("personsAfter");
    QTest::newRow("OK: type again") << int(MessOk) << 1;
    QTest::newRow("Cancel: save a second one") << int(MessCancel) << 2;
}

void TestResidentEditor::duplicateNameQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, personsAfter);
    // The stored name contains a quote and a percent sign, so the name lookup has to handle both
    // inside the name.
    addPerson(QStringLiteral("1"), QStringLiteral("王'小%二"), 1);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    // The name is typed with a trailing space. It still matches the stored name, while the
    // question quotes the text as typed, space included.
    setText(f, "edtName", QStringLiteral("王'小%二 "));
    m_messages->answers << answer;
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().kind, int(MessQuestion));
    // The question shows the name exactly as typed, including the trailing space, in full-width
    // quotes.
    QCOMPARE(m_messages->messages.first().text, QStringLiteral("姓名“王'小%二 ”重复，重新输入吗？"));
    // With OK the count stays at 1; with Cancel a second row with the same name is added.
    QCOMPARE(persons(), personsAfter);
    if (answer == MessOk)
        QCOMPARE(f.focusWidget(), child<QWidget>(f, "edtName"));
}

// A name made only of spaces counts as empty. It is refused with a message, nothing is saved, and
// focus returns to edtName.
void TestResidentEditor::emptyNameRefused()
{
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    // CheckBox1 stays ticked, which does not matter here because the save is refused.
    setText(f, "edtName", QStringLiteral("   "));
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("姓名不能为空！") });
    QCOMPARE(persons(), 0);
    QCOMPARE(f.focusWidget(), child<QWidget>(f, "edtName"));
}

// Each row gives a number, the message kinds expected in order, a queued answer (0 means none),
// and whether a row is stored. Malformed numbers get a warning and always stop the save. A wrong
// check digit or an impossible date brings a question, where OK saves anyway and Cancel returns to
// the box, unlike the name question where OK re-enters.
void TestResidentEditor::identityChecksOnSave_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QList<int>>("kinds"); // messages shown, by kind
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("empty") << "" << QList<int> {} << 0 << true;
    QTest::newRow("valid 18") << "11010519491231002X" << QList<int> {} << 0 << true;
    QTest::newRow("valid 15") << "110105491231002" << QList<int> {} << 0 << true;
    QTest::newRow("16 characters") << "1101051949123100" << QList<int> { int(MessWarning) } << 0 << false;
    QTest::newRow("X inside") << "1101051949123100X2" << QList<int> { int(MessWarning) } << 0 << false;
    QTest::newRow("check digit, save anyway")
        << "110105194912310021" << QList<int> { int(MessQuestion) } << int(MessOk) << true;
    QTest::newRow("check digit, correct it")
        << "110105194912310021" << QList<int> { int(MessQuestion) } << int(MessCancel) << false;
    // The date part 19490231 names 31 February, so a question is asked, and Cancel stops the save.
    QTest::newRow("no such date") << "110105194902310026" << QList<int> { int(MessQuestion) } << int(MessCancel)
                                  << false;
    // In 110105491331002 the date part 491331 has month 13. This 15-character number is still
    // asked about, and OK stores it.
    QTest::newRow("15 without a date") << "110105491331002" << QList<int> { int(MessQuestion) } << int(MessOk) << true;
}

void TestResidentEditor::identityChecksOnSave()
{
    QFETCH(QString, number);
    QFETCH(QList<int>, kinds);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    setText(f, "edtName", QStringLiteral("查号"));
    // setText raises none of the key filter's messages, so malformed text such as an X in the
    // middle reaches the check on save, and the kinds list holds only that check's messages.
    setText(f, "edtSFZcode", number);
    if (answer)
        m_messages->answers << answer;
    child<QPushButton>(f, "Button1")->click();
    QList<int> shown;
    for (const auto &m : m_messages->messages)
        shown << m.kind;
    QCOMPARE(shown, kinds);
    // Both warning rows share one text, the general invalid-number message.
    if (kinds == QList<int> { int(MessWarning) })
        QCOMPARE(m_messages->messages.first().text, QStringLiteral("身份证号码不对！"));
    QCOMPARE(persons(), saved ? 1 : 0);
    // A stored number is kept exactly as typed; a refused one leaves focus on edtSFZcode for
    // correction.
    if (saved)
        QCOMPARE(row(idOfName(QStringLiteral("查号"))).value(QStringLiteral("F_SFZcode")).toString(), number);
    else
        QCOMPARE(f.focusWidget(), child<QWidget>(f, "edtSFZcode"));
}

// Typing a complete number and leaving the box fills the birth date and sex. A birth date changed
// by hand afterwards is kept when the number changes again.
void TestResidentEditor::identityFillsBirthAndSex()
{
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    // Key clicks and focus changes need an active window, so the test waits for it before typing.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    auto *id = child<QLineEdit>(f, "edtSFZcode");
    id->setFocus();
    QTest::keyClicks(id, QStringLiteral("440524188001010014"));
    QTest::keyClick(id, Qt::Key_Return); // leaves the box
    // The number gives 1880-01-01, and its 17th character 1 is odd, giving 男.
    QCOMPARE(child<QDateEdit>(f, "dtpCSdate")->date(), QDate(1880, 1, 1));
    QCOMPARE(child<QComboBox>(f, "cbbSex")->currentText(), QStringLiteral("男"));
    // a birth date already set is left alone
    child<QDateEdit>(f, "dtpCSdate")->setDate(QDate(1970, 5, 5));
    // The birth date was set by hand after the fill, so this new number does not overwrite it, and
    // the hand-set date is the one stored.
    id->setText(QStringLiteral("11010519491231002X"));
    setText(f, "edtName", QStringLiteral("出生"));
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(row(idOfName(QStringLiteral("出生"))).value(QStringLiteral("F_CSdate")).toString(),
        QStringLiteral("1970-05-05"));
}

// The key filter lets digits and x through and refuses any other key with one warning each. Typing
// 12a3-x refuses a and -, which leaves 123x and two messages; Backspace is not refused.
void TestResidentEditor::identityKeyFilter()
{
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    auto *id = child<QLineEdit>(f, "edtSFZcode");
    QTest::keyClicks(id, QStringLiteral("12a3-x"));
    // Only the refused characters are missing; x is kept.
    QCOMPARE(id->text(), QStringLiteral("123x"));
    QCOMPARE(m_messages->texts(),
        (QStringList {
            QStringLiteral("身份证号只能是数字，请重新输入！"), QStringLiteral("身份证号只能是数字，请重新输入！") }));
    // Backspace passes the filter and deletes the x.
    QTest::keyClick(id, Qt::Key_Backspace);
    QCOMPARE(id->text(), QStringLiteral("123"));
}

// Lists texts that must survive a save and a reload exactly: quotes with SQL punctuation, LIKE
// wildcards, emoji outside the Basic Multilingual Plane, an address at its 255 limit, a memo of
// over a thousand characters with line breaks, and 400 characters in a combo box that accepts free
// text.
void TestResidentEditor::textsRoundTrip_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes in a name") << "edtName"
                                      << "F_Name" << QStringLiteral("O'Brien \"老王\" '; drop table ZuZav; --");
    QTest::newRow("percent and underscore") << "edtName"
                                            << "F_Name" << QStringLiteral("100%_王");
    QTest::newRow("emoji") << "edtName"
                           << "F_Name" << QStringLiteral("王😀小明");
    // 255 is the limit of edtZZaddress (overlongTextRefused), so this is the longest text that box
    // accepts.
    QTest::newRow("255 characters") << "edtZZaddress"
                                    << "F_ZZaddress" << QString(255, QChar(0x8857));
    // 300 characters, then a line, a quote, a percent sign, an emoji as a surrogate pair and
    // another line break, then 700 more characters.
    QTest::newRow("long remark") << "Memo1"
                                 << "F_memo1"
                                 << (QString(300, QChar(0x5907)) + QStringLiteral("\n'%😀\n")
                                        + QString(700, QLatin1Char('x')));
    // The health list takes a text that is not among its entries, and no length refusal applies to
    // it here.
    QTest::newRow("free-text health") << "cbbJKmem"
                                      << "F_JKmem" << QString(400, QChar(0x5065));
}

// Saves the text in Add mode, checks the raw column, reloads the row into Edit mode and saves it
// again unchanged. The text must still match exactly after that second write.
void TestResidentEditor::textsRoundTrip()
{
    QFETCH(QString, control);
    QFETCH(QString, column);
    QFETCH(QString, text);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    // Every save needs a non-empty name, so one is supplied unless the name itself is the text
    // under test.
    if (control != QLatin1String("edtName"))
        setText(f, "edtName", QStringLiteral("往返"));
    QWidget *w = f.findChild<QWidget *>(control);
    if (auto *le = qobject_cast<QLineEdit *>(w))
        le->setText(text);
    else if (auto *pt = qobject_cast<QPlainTextEdit *>(w))
        pt->setPlainText(text);
    else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        // a stored value outside the list makes the box editable
        ItemLists::SelectItemText(text, cb);
    }
    child<QPushButton>(f, "Button1")->click();
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    QCOMPARE(persons(), 1);
    QSqlQuery q;
    // The table holds exactly one row, so the unfiltered select reads the row just saved.
    Database::exec(q, QStringLiteral("select F_ID, %1 from ZuZav").arg(column));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), text);
    cursor.reload();
    cursor.moveTo(q.value(0).toLongLong());
    ResidentEditor again(&cursor, m_session);
    QVERIFY(again.prepare(ResidentEditor::Edit));
    // The text is checked twice after reload: in the editor's record, and again in the column
    // after saving back below.
    QCOMPARE(again.record().text(column), text);
    child<QPushButton>(again, "Button1")->click(); // and saves back unchanged
    Database::exec(q, QStringLiteral("select %1 from ZuZav").arg(column));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), text);
}

// Each row types length characters into one control and expects the refusal naming the field's
// caption and limit, plus the index of the tab holding the control. The limits shown are 50 and
// 255; edtZF4 is typed 60 long against its 50.
void TestResidentEditor::overlongTextRefused_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("tab");
    QTest::newRow("name") << "edtName" << 51 << QStringLiteral("“姓名”太长，最多 50 个字。") << 0;
    QTest::newRow("present address") << "edtZZaddress" << 256 << QStringLiteral("“现住址”太长，最多 255 个字。") << 0;
    QTest::newRow("booklet number") << "edtHKcode" << 256 << QStringLiteral("“户口簿号”太长，最多 255 个字。") << 0;
    QTest::newRow("reason of death") << "edtSWreason" << 51 << QStringLiteral("“死亡情况”太长，最多 50 个字。") << 1;
    // A custom text field is refused under its default caption.
    QTest::newRow("custom text") << "edtZF4" << 60 << QStringLiteral("“字符项四”太长，最多 50 个字。") << 1;
}

// A text over its limit is refused with a message naming the field; the form switches to that
// field's tab, focuses it, and does not shorten the text. Cutting the text to the limit then
// saves.
void TestResidentEditor::overlongTextRefused()
{
    QFETCH(QString, control);
    QFETCH(int, length);
    QFETCH(QString, message);
    QFETCH(int, tab);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    if (control != QLatin1String("edtName"))
        setText(f, "edtName", QStringLiteral("超长"));
    const QString text(length, QChar(0x957F));
    f.findChild<QLineEdit *>(control)->setText(text);
    // Starting on the other tab (1 - tab) makes the refusal switch tabs to reach the control.
    child<QTabWidget>(f, "recordTabs")->setCurrentIndex(1 - tab);
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(m_messages->texts(), QStringList { message });
    QCOMPARE(persons(), 0);
    QCOMPARE(f.findChild<QLineEdit *>(control)->text(), text); // nothing cut
    // The form is back on the tab that holds the refused control.
    QCOMPARE(child<QTabWidget>(f, "recordTabs")->currentIndex(), tab);
    QCOMPARE(f.focusWidget(), f.findChild<QWidget *>(control));
    // exactly the column's size is fine
    f.findChild<QLineEdit *>(control)->setText(text.left(length == 51 || length == 60 ? 50 : 255));
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(persons(), 1);
}

// A trigger that aborts every insert makes the save fail inside the database. The form must report
// the error, insert nothing, and keep every entered value, including the typed number 00000001
// that the failing save had replaced internally because it was taken. After the trigger is
// dropped, the same form saves normally.
void TestResidentEditor::failedSaveKeepsForm()
{
    m_session.autoNumbering = true;
    addPerson(QStringLiteral("00000001"), QStringLiteral("老住户"), 1);
    // raise(abort) cancels the insert statement with an error, and persons() confirms that no row
    // is left behind.
    QVERIFY(DataModule::ExecSql(QStringLiteral("create trigger no_insert before insert on ZuZav "
                                               "begin select raise(abort, 'disk full'); end")));
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    setText(f, "edtName", QStringLiteral("存不进"));
    setText(f, "edtcode", QStringLiteral("00000001")); // taken: replaced inside the failing save
    child<QCheckBox>(f, "cbJSflag")->setChecked(true);
    child<QPushButton>(f, "Button1")->click();
    // An error message appears, not the duplicate-number message, even though 00000001 is taken.
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("保存失败，请检测数据库连接！") });
    QCOMPARE(m_messages->messages.first().kind, int(MessError));
    QCOMPARE(persons(), 1);
    QVERIFY(f.isVisible());
    QCOMPARE(f.windowTitle(), QStringLiteral("户口档案 - 新增"));
    QCOMPARE(child<QLineEdit>(f, "edtName")->text(), QStringLiteral("存不进"));
    // The form shows the number the user typed, not the replacement that was tried inside the
    // failed save.
    QCOMPARE(child<QLineEdit>(f, "edtcode")->text(), QStringLiteral("00000001"));
    QVERIFY(child<QCheckBox>(f, "cbJSflag")->isChecked());
    // The cursor is not reopened after a failed save; 0 means no reopen happened.
    QCOMPARE(cursor.reopenedAt, 0);
    // the connection is usable again: no transaction left open
    QVERIFY(DataModule::ExecSql(QStringLiteral("drop trigger no_insert")));
    m_messages->clear();
    // Unticking CheckBox1 lets the retry close the dialog; the saved number is 00000002 because
    // 00000001 is still taken.
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    child<QPushButton>(f, "Button1")->click();
    QVERIFY(m_messages->messages.isEmpty());
    // This retry succeeds, which shows the failed attempt left the connection usable.
    QCOMPARE(
        row(idOfName(QStringLiteral("存不进"))).value(QStringLiteral("F_Code")).toString(), QStringLiteral("00000002"));

    // an edit that fails leaves the stored row as it was
    QVERIFY(DataModule::ExecSql(QStringLiteral("create trigger no_update before update on ZuZav "
                                               "begin select raise(abort, 'locked'); end")));
    // The insert trigger is gone but no_update is in place, so this edit fails in the same way on
    // update.
    cursor.moveTo(idOfName(QStringLiteral("老住户")));
    ResidentEditor e(&cursor, m_session);
    QVERIFY(e.prepare(ResidentEditor::Edit));
    e.show();
    setText(e, "edtName", QStringLiteral("改不了"));
    m_messages->clear();
    child<QPushButton>(e, "Button1")->click();
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("保存失败，请检测数据库连接！") });
    QVERIFY(e.isVisible());
    // The failed edit leaves the form in Edit mode with the typed name, rather than switching it
    // to Add.
    QVERIFY(e.isEditMode());
    QCOMPARE(child<QLineEdit>(e, "edtName")->text(), QStringLiteral("改不了"));
    // The stored row still holds the name from before the failed save.
    QCOMPARE(
        row(idOfName(QStringLiteral("老住户"))).value(QStringLiteral("F_Name")).toString(), QStringLiteral("老住户"));
}

// cbJiaTing decides whether the family part of the form survives a continuous save.
void TestResidentEditor::continuousAddKeepsFamily_data()
{
    QTest::addColumn<bool>("keepFamily");
    QTest::newRow("family kept") << true;
    QTest::newRow("everything cleared") << false;
}

// With CheckBox1 ticked, its default in Add mode, a save keeps the form open and clears personal
// fields, dates and the photo. It moves on to the next serial and focuses edtName. With cbJiaTing
// ticked, the family codes, names, phone and address, the three status lists, income, Memo2 and
// the cbDBflag, cbYFflag and cbJSflag ticks stay.
void TestResidentEditor::continuousAddKeepsFamily()
{
    QFETCH(bool, keepFamily);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    // In a new Add form, continuous entry starts on and keeping family starts off.
    QVERIFY(child<QCheckBox>(f, "CheckBox1")->isChecked());
    QVERIFY(!child<QCheckBox>(f, "cbJiaTing")->isChecked());
    // The five family boxes below are kept or cleared together according to this tick; the others
    // list is always cleared.
    child<QCheckBox>(f, "cbJiaTing")->setChecked(keepFamily);
    const QStringList family = { "edtJTcode", "edtHZname", "edtHKcode", "edtJTphone", "edtJTaddress" };
    const QStringList others = { "edtName", "edtLDcode", "edtHScode", "edtSFZcode", "edtZF1", "edtQRreason" };
    for (const QString &n : family + others)
        f.findChild<QLineEdit *>(n)->setText(QStringLiteral("值") + n);
    // edtSFZcode is overwritten with a valid number so the save asks no identity question. It
    // belongs to others, so it must come back empty.
    setText(f, "edtSFZcode", QStringLiteral("11010519491231002X"));
    pickItem(f, "cbbHJstatus");
    pickItem(f, "cbbJJstatus");
    pickItem(f, "cbbZStype");
    pickItem(f, "cbbMinzu");
    child<MoneyEdit>(f, "ceSRprice")->setValue(800);
    child<QPlainTextEdit>(f, "Memo2")->setPlainText(QStringLiteral("家"));
    child<QPlainTextEdit>(f, "Memo1")->setPlainText(QStringLiteral("个人"));
    for (const char *c :
        { "cbDBflag", "cbYFflag", "cbJSflag", "cbSYflag", "cbLLflag", "cbCJflag", "cbLNflag", "cbWGflag" })
        child<QCheckBox>(f, c)->setChecked(true);
    child<DateEditCheck>(f, "dtpQFdate")->setChecked(true);
    // A loaded photo shows that the photo and its path are cleared after the save.
    const QString photo = fixture(QStringLiteral("p.png"), picture(10, 10, Qt::blue));
    loadPhotoThroughDialog(f, photo);
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(persons(), 1);
    QVERIFY(f.isVisible());
    QVERIFY(f.result() != QDialog::Accepted);
    QCOMPARE(f.focusWidget(), child<QWidget>(f, "edtName"));
    // Each family box either keeps its 值-prefixed text or is emptied, depending on keepFamily.
    for (const QString &n : family)
        QCOMPARE(f.findChild<QLineEdit *>(n)->text(), keepFamily ? QStringLiteral("值") + n : QString());
    for (const QString &n : others)
        QCOMPARE(f.findChild<QLineEdit *>(n)->text(), QString());
    // These three lists count as family data; cbbMinzu below does not and is always cleared.
    for (const char *c : { "cbbHJstatus", "cbbJJstatus", "cbbZStype" })
        QCOMPARE(child<QComboBox>(f, c)->currentText().isEmpty(), !keepFamily);
    QCOMPARE(child<QComboBox>(f, "cbbMinzu")->currentText(), QString());
    // Income is family data, so it stays 800 when kept and returns to 0 when cleared.
    QCOMPARE(child<MoneyEdit>(f, "ceSRprice")->value(), keepFamily ? 800.0 : 0.0);
    QCOMPARE(child<QPlainTextEdit>(f, "Memo2")->toPlainText(), keepFamily ? QStringLiteral("家") : QString());
    QCOMPARE(child<QPlainTextEdit>(f, "Memo1")->toPlainText(), QString());
    // These three flags follow keepFamily; the five in the next loop are personal and always
    // unticked.
    for (const char *c : { "cbDBflag", "cbYFflag", "cbJSflag" })
        QCOMPARE(child<QCheckBox>(f, c)->isChecked(), keepFamily);
    for (const char *c : { "cbSYflag", "cbLLflag", "cbCJflag", "cbLNflag", "cbWGflag" })
        QVERIFY(!child<QCheckBox>(f, c)->isChecked());
    QVERIFY(!child<DateEditCheck>(f, "dtpQFdate")->isChecked());
    QVERIFY(f.photo().isNull());
    QVERIFY(f.photoPath().isEmpty());
    // The serial moves from 1 to 2 whether or not the family fields were kept.
    QCOMPARE(f.currentMainId(), 2);
}

// Session captions replace the labels of the custom fields; here index 1 goes to lblZF1, 6 to
// lblSZ1 and 11 to lblRQ3, and a label without a caption keeps its default. Under the session's
// money format, 1234.5 shows as ￥1,234.50, while a typed value keeps four decimals in the stored
// column.
void TestResidentEditor::customCaptionsAndMoneyFormat()
{
    m_session.customValues[1] = QStringLiteral("鞋码");
    m_session.customValues[6] = QStringLiteral("体重");
    m_session.customValues[11] = QStringLiteral("体检日");
    // The amount format must be set before prepare, since the editor builds its controls from the
    // session there.
    m_session.amountFormat = DataModule::MoneyFormat(2, 3);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    QCOMPARE(child<QLabel>(f, "lblZF1")->text(), QStringLiteral("鞋码："));
    QCOMPARE(child<QLabel>(f, "lblSZ1")->text(), QStringLiteral("体重："));
    QCOMPARE(child<QLabel>(f, "lblRQ3")->text(), QStringLiteral("体检日："));
    QCOMPARE(child<QLabel>(f, "lblZF2")->text(), QStringLiteral("字符项二：")); // no caption set: the default stays
    auto *money = child<MoneyEdit>(f, "ceSRprice");
    money->setValue(1234.5);
    // The display carries the currency sign, grouping and two decimals for this format.
    QCOMPARE(money->text(), QStringLiteral("￥1,234.50"));
    // Writing into the spin box's inner line edit and then calling interpretText has the same
    // effect as typing and leaving the box.
    money->findChild<QLineEdit *>()->setText(QStringLiteral("￥2,500.1234"));
    money->interpretText();
    // Parsing keeps all four typed decimals, even though display shows two.
    QCOMPARE(money->value(), 2500.1234);
    setText(f, "edtName", QStringLiteral("收入"));
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(row(idOfName(QStringLiteral("收入"))).value(QStringLiteral("F_SRprice")).toDouble(), 2500.1234);
}

// Return and keypad Enter move focus to the next field; inside a memo, Return inserts a line break
// instead. Ctrl+S saves and, with CheckBox1 unticked, closes the dialog; Escape closes it as
// rejected without saving.
void TestResidentEditor::keys()
{
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    // Key events and focus movement need an active window, so the test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    auto *ld = child<QLineEdit>(f, "edtLDcode");
    ld->setFocus();
    QTest::keyClick(ld, Qt::Key_Return);
    // Return on edtLDcode moves focus to edtHScode, the next stop.
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(f, "edtHScode"));
    // the number box is a stop while numbering is manual
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    // With manual numbering, edtcode takes focus, unlike automaticNumbers, where it has NoFocus.
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(f, "edtcode"));
    auto *memo = child<QPlainTextEdit>(f, "Memo1");
    // Memo1 sits on the second page of familyNoteTabs, which must be current before the memo can
    // take focus.
    child<QTabWidget>(f, "familyNoteTabs")->setCurrentIndex(1);
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("one"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("two"));
    // Return stayed in the memo as a line break and did not move focus.
    QCOMPARE(memo->toPlainText(), QStringLiteral("one\ntwo"));
    QCOMPARE(QApplication::focusWidget(), memo);

    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    setText(f, "edtName", QStringLiteral("快捷"));
    // The shortcut goes to the dialog itself. With continuous entry off, the save also hides the
    // dialog.
    QTest::keySequence(&f, QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(persons(), 1);
    QVERIFY(!f.isVisible());

    ResidentEditor g(&cursor, m_session);
    QVERIFY(g.prepare(ResidentEditor::Add));
    g.show();
    QVERIFY(QTest::qWaitForWindowActive(&g));
    setText(g, "edtName", QStringLiteral("放弃"));
    // Escape sent to a line edit still reaches the dialog and rejects it, discarding the typed
    // name.
    QTest::keyClick(child<QLineEdit>(g, "edtName"), Qt::Key_Escape);
    QVERIFY(!g.isVisible());
    QCOMPARE(g.result(), int(QDialog::Rejected));
    QCOMPARE(persons(), 1);
}

// Lists each add button beside a list, its expected tooltip, and the title of the code dialog it
// opens.
void TestResidentEditor::addButtonsOpenCodePicker_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::newRow("sbHKtype") << "sbHKtype"
                              << "户口类别资料"
                              << "增加类别";
    QTest::newRow("sbHZguanxi") << "sbHZguanxi"
                                << "与户主关系资料"
                                << "增加与户主关系";
    QTest::newRow("sbXX") << "sbXX"
                          << "血型资料"
                          << "增加血型";
    QTest::newRow("sbJKmem") << "sbJKmem"
                             << "健康状况资料"
                             << "增加健康状况";
    QTest::newRow("sbMinzu") << "sbMinzu"
                             << "民族资料"
                             << "增加民族";
    QTest::newRow("SpeedButton4") << "SpeedButton4"
                                  << "文化程度设置"
                                  << "增加文化程度";
    QTest::newRow("SpeedButton5") << "SpeedButton5"
                                  << "婚姻状况设置"
                                  << "增加婚姻状况";
    QTest::newRow("sbBYmem") << "sbBYmem"
                             << "兵役状况设置"
                             << "增加兵役状况";
    QTest::newRow("sbZZxinyang") << "sbZZxinyang"
                                 << "宗教信仰资料"
                                 << "增加宗教信仰";
    QTest::newRow("sbZZmianmao") << "sbZZmianmao"
                                 << "政治面貌资料"
                                 << "增加政治面貌";
    QTest::newRow("sbWork") << "sbWork"
                            << "户口职业"
                            << "增加职业";
    QTest::newRow("sbQRtype") << "sbQRtype"
                              << "迁入类别资料"
                              << "增加迁移类别";
    QTest::newRow("sbQCtype") << "sbQCtype"
                              << "迁出类别资料"
                              << "增加类别";
    QTest::newRow("sbHJstatus") << "sbHJstatus"
                                << "户籍状况资料"
                                << "增加户籍状况";
    QTest::newRow("sbJJstatus") << "sbJJstatus"
                                << "经济状况资料"
                                << "增加经济状况";
    QTest::newRow("sbCStype") << "sbCStype"
                              << "住所类型资料"
                              << "增加住所状况";
    QTest::newRow("sbHKxingzhi") << "sbHKxingzhi"
                                 << "户口性质"
                                 << "增加户口性质";
}

// The button must not be hidden and must carry its tooltip. Clicking it opens a modal dialog whose
// title the handler records before rejecting it, so the click returns.
void TestResidentEditor::addButtonsOpenCodePicker()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    auto *b = f.findChild<QToolButton *>(button);
    // isHidden is true only for a widget hidden explicitly, so a button on a tab page that is not
    // current still passes.
    QVERIFY(!b->isHidden());
    QCOMPARE(b->toolTip(), hint);
    QString seen;
    // The handler is registered before the click, because the dialog is modal and the click does
    // not return while it is open.
    whenModal([&seen](QDialog *d) {
        seen = d->windowTitle();
        d->reject();
    });
    b->click();
    QCOMPARE(seen, caption);
}

// Without a family picker function, the family code button is hidden and edtJTcode takes focus
// only by click. With one, the button calls it with the typed code and copies the FamilyValues it
// fills into the family fields, which are then saved.
void TestResidentEditor::familyPicker()
{
    IdListCursor cursor;
    {
        ResidentEditor f(&cursor, m_session);
        QVERIFY(f.prepare(ResidentEditor::Add));
        f.show();
        // The editor in this block is built without a picker function and is destroyed before the
        // second editor is built.
        QVERIFY(!child<QToolButton>(f, "sbJTcode")->isVisible());
        QCOMPARE(child<QLineEdit>(f, "edtJTcode")->focusPolicy(), Qt::ClickFocus);
    }
    QString askedWith;
    // The picker records the code it was given and fills every FamilyValues field; it returns
    // true, the only outcome this slot exercises.
    const auto picker = [&askedWith](const QString &code, FamilyValues *out, QWidget *) {
        askedWith = code;
        out->code = QStringLiteral("JT0007");
        out->headName = QStringLiteral("户主");
        out->bookletNo = QStringLiteral("B-1");
        out->phone = QStringLiteral("0571-1");
        out->registrationStatus = QStringLiteral("不在册的状况");
        out->address = QStringLiteral("幸福路1号");
        out->income = 1500;
        out->remark = QStringLiteral("困难");
        out->militaryFamily = true;
        out->subsistence = true;
        return true;
    };
    ResidentEditor f(&cursor, m_session, picker);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    setText(f, "edtJTcode", QStringLiteral("JT0001"));
    child<QToolButton>(f, "sbJTcode")->click();
    // The picker receives the code typed in edtJTcode, and the returned code then replaces it.
    QCOMPARE(askedWith, QStringLiteral("JT0001"));
    QCOMPARE(child<QLineEdit>(f, "edtJTcode")->text(), QStringLiteral("JT0007"));
    QCOMPARE(child<QLineEdit>(f, "edtHZname")->text(), QStringLiteral("户主"));
    QCOMPARE(child<QComboBox>(f, "cbbHJstatus")->currentText(), QStringLiteral("不在册的状况"));
    QCOMPARE(child<QLineEdit>(f, "edtZZaddress")->text(), QStringLiteral("幸福路1号"));
    // militaryFamily ticks cbJSflag and subsistence ticks cbDBflag; cbYFflag stays unticked.
    QVERIFY(child<QCheckBox>(f, "cbJSflag")->isChecked());
    QVERIFY(child<QCheckBox>(f, "cbDBflag")->isChecked());
    QVERIFY(!child<QCheckBox>(f, "cbYFflag")->isChecked());
    setText(f, "edtName", QStringLiteral("家人"));
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    child<QPushButton>(f, "Button1")->click();
    const QVariantMap stored = row(idOfName(QStringLiteral("家人")));
    QCOMPARE(stored.value(QStringLiteral("F_JTcode")).toString(), QStringLiteral("JT0007"));
    QCOMPARE(stored.value(QStringLiteral("F_HJstatus")).toString(), QStringLiteral("不在册的状况"));
    // The family income goes to F_SRprice and the family remark to F_memo2.
    QCOMPARE(stored.value(QStringLiteral("F_SRprice")).toDouble(), 1500.0);
    QCOMPARE(stored.value(QStringLiteral("F_memo2")).toString(), QStringLiteral("困难"));
}

// PNG and JPEG files are stored in their own format under their own names. GIF and BMP files are
// stored as PNG with the suffix changed to .png.
void TestResidentEditor::photoLoadedAndStored_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QByteArray>("storedFormat");
    QTest::newRow("png") << "a.png"
                         << "a.png" << QByteArray("png");
    QTest::newRow("jpeg") << "照片.jpg"
                          << "照片.jpg" << QByteArray("jpeg");
    QTest::newRow("gif is kept too") << "c.gif"
                                     << "c.png" << QByteArray("png");
    QTest::newRow("bitmap") << "d.bmp"
                            << "d.png" << QByteArray("png");
}

// Loads a 60 by 40 picture through the photo dialog. It checks how the picture is fitted into the
// preview, which format and name are stored, and what an Edit editor reads back.
void TestResidentEditor::photoLoadedAndStored()
{
    QFETCH(QString, file);
    QFETCH(QString, storedName);
    QFETCH(QByteArray, storedFormat);
    const QString path = fixture(file, picture(60, 40, Qt::green));
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    setText(f, "edtName", QStringLiteral("有照片"));
    loadPhotoThroughDialog(f, path);
    QCOMPARE(f.photoPath(), path);
    // fitted into the frame with its own proportions
    const QSize shownSize = child<QLabel>(f, "Image1")->pixmap().size();
    const QSize frame = child<QLabel>(f, "Image1")->contentsRect().size();
    QVERIFY(shownSize.width() <= frame.width() && shownSize.height() <= frame.height());
    QVERIFY(shownSize.width() == frame.width() || shownSize.height() == frame.height());
    // The pixmap touches the frame on at least one side and stays inside it, keeping the picture's
    // 3:2 ratio within 0.03.
    QVERIFY(qAbs(double(shownSize.width()) / shownSize.height() - 1.5) < 0.03);
    child<QPushButton>(f, "Button1")->click();
    const qint64 id = idOfName(QStringLiteral("有照片"));
    const QVariantMap stored = row(id);
    QCOMPARE(stored.value(QStringLiteral("F_imagePath")).toString(), storedName);
    QCOMPARE(formatOfBytes(stored.value(QStringLiteral("F_EmpImage")).toByteArray()), storedFormat);

    // The cursor is moved explicitly, though the accepted save has already reopened it at this
    // key.
    cursor.moveTo(id);
    ResidentEditor again(&cursor, m_session);
    QVERIFY(again.prepare(ResidentEditor::Edit));
    QCOMPARE(again.photo().image().size(), QSize(60, 40));
    QCOMPARE(again.photoPath(), storedName);
    const QImage shown = again.photo().image();
    // Pixel (50, 20) lies in the right half, which stayed green. The tolerance of 40 lets JPEG's
    // lossy coding pass.
    QVERIFY(qAbs(qGreen(shown.pixel(50, 20)) - 255) < 40 && qRed(shown.pixel(50, 20)) < 40);
}

// Clearing in the photo dialog takes effect only if the dialog's save is triggered, and cancel
// leaves the editor's photo as it was. The editor's own clear action and clear button remove the
// photo at once. The saved row then has empty image bytes and an empty name.
void TestResidentEditor::photoClearedAndKept()
{
    const QString path = fixture(QStringLiteral("keep.png"), picture(30, 30, Qt::red));
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    loadPhotoThroughDialog(f, path);
    // the dialog's clear then cancel: the editor keeps its photo
    whenModal([](QDialog *d) {
        // Clear followed by cancel must leave the editor's photo and path as they were.
        d->findChild<QAction *>(QStringLiteral("actClear"))->trigger();
        d->findChild<QAction *>(QStringLiteral("actCancel"))->trigger();
    });
    child<QPushButton>(f, "btnLoadPhoto")->click();
    // The cancelled dialog left the path from the earlier load in place.
    QCOMPARE(f.photoPath(), path);
    // clear then save: it is gone
    whenModal([](QDialog *d) {
        d->findChild<QAction *>(QStringLiteral("actClear"))->trigger();
        d->findChild<QAction *>(QStringLiteral("actSave"))->trigger();
    });
    child<QPushButton>(f, "btnLoadPhoto")->click();
    // The photo and the preview are both empty once the dialog's clear is saved.
    QVERIFY(f.photo().isNull());
    QVERIFY(child<QLabel>(f, "Image1")->pixmap().isNull());
    loadPhotoThroughDialog(f, path);
    // actClearPhoto is a QAction on the editor itself, triggered without opening the photo dialog.
    f.findChild<QAction *>(QStringLiteral("actClearPhoto"))->trigger();
    QVERIFY(f.photo().isNull());
    loadPhotoThroughDialog(f, path);
    // The clear button removes the photo without a dialog, just as the action does.
    child<QPushButton>(f, "btnClearPhoto")->click();
    QVERIFY(f.photo().isNull());
    setText(f, "edtName", QStringLiteral("无照"));
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    child<QPushButton>(f, "Button1")->click();
    const QVariantMap stored = row(idOfName(QStringLiteral("无照")));
    // With no photo the stored image bytes are empty and F_imagePath is an empty string.
    QVERIFY(stored.value(QStringLiteral("F_EmpImage")).toByteArray().isEmpty());
    QCOMPARE(stored.value(QStringLiteral("F_imagePath")).toString(), QString());
}

// Rows written elsewhere are handled in two ways. A BMP blob named with an upper-case .BMP loads,
// and saving the row rewrites it as PNG named old.png. A .gif name with an empty blob loads as no
// photo and no name.
void TestResidentEditor::oldBitmapAndGifRows()
{
    QByteArray bmp;
    // The buffer writes into bmp, which is then staged in F_EmpImage.
    QBuffer b(&bmp);
    b.open(QIODevice::WriteOnly);
    picture(20, 10, Qt::yellow).save(&b, "bmp");
    const qint64 withBmp = addPerson(QStringLiteral("1"), QStringLiteral("旧位图"), 1,
        QStringLiteral("F_EmpImage,F_imagePath"), QVariantList { bmp, QStringLiteral("old.BMP") });
    // The blob is empty while the name still says old.gif.
    const qint64 withGif = addPerson(QStringLiteral("2"), QStringLiteral("旧动图"), 2,
        QStringLiteral("F_EmpImage,F_imagePath"), QVariantList { QByteArray(), QStringLiteral("old.gif") });
    IdListCursor cursor;
    cursor.moveTo(withBmp);
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Edit));
    QCOMPARE(f.photo().image().size(), QSize(20, 10));
    // the stored name is no file: the dialog shows the editor's picture
    QSize inDialog;
    // The handler measures the dialog's Image1 label, which holds the editor's 20 by 10 picture,
    // and then rejects the dialog.
    whenModal([&inDialog](QDialog *d) {
        inDialog = d->findChild<QLabel *>(QStringLiteral("Image1"))->size();
        d->reject();
    });
    child<QPushButton>(f, "btnLoadPhoto")->click();
    QCOMPARE(inDialog, QSize(20, 10));
    QCOMPARE(f.photo().image().size(), QSize(20, 10));
    child<QPushButton>(f, "Button1")->click();
    // The suffix is replaced case-insensitively, so .BMP becomes .png.
    QCOMPARE(row(withBmp).value(QStringLiteral("F_imagePath")).toString(), QStringLiteral("old.png"));
    QCOMPARE(formatOfBytes(row(withBmp).value(QStringLiteral("F_EmpImage")).toByteArray()), QByteArray("png"));

    cursor.moveTo(withGif);
    ResidentEditor g(&cursor, m_session);
    QVERIFY(g.prepare(ResidentEditor::Edit));
    // An empty blob gives no photo, and the path is dropped too rather than kept as old.gif.
    QVERIFY(g.photo().isNull());
    QVERIFY(g.photoPath().isEmpty());
}

// Typing into the family address copies the text into the present address, but only until the
// present address has been given text of its own.
void TestResidentEditor::addressFollowsFamilyAddress()
{
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    auto *family = child<QLineEdit>(f, "edtJTaddress");
    auto *present = child<QLineEdit>(f, "edtZZaddress");
    // Key clicks fire the per-keystroke signals that the copying follows.
    QTest::keyClicks(family, QStringLiteral("Heping 12"));
    QCOMPARE(present->text(), QStringLiteral("Heping 12"));
    present->setText(QStringLiteral("自己的地址"));
    // The present address now differs, so further typing in the family address no longer changes
    // it.
    QTest::keyClicks(family, QStringLiteral("A"));
    QCOMPARE(present->text(), QStringLiteral("自己的地址"));
}

// Picker mode hides continuous entry, family keeping and the navigator, so one save accepts and
// closes the dialog and reopens the cursor at the new row.
void TestResidentEditor::pickerModeClosesAfterOneSave()
{
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    // SetFromPicker must come before prepare, which is where the visible controls are chosen.
    f.SetFromPicker(true);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    QVERIFY(!child<QCheckBox>(f, "CheckBox1")->isVisible());
    QVERIFY(!child<QCheckBox>(f, "cbJiaTing")->isVisible());
    QVERIFY(!child<QWidget>(f, "DBNavigator1")->isVisible());
    setText(f, "edtName", QStringLiteral("当场建"));
    child<QPushButton>(f, "Button1")->click();
    // Accepted even though CheckBox1 was never unticked, because it is hidden in this mode.
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(cursor.reopenedAt, idOfName(QStringLiteral("当场建")));
}

// Covers both outcomes of the modal static Open: saved and cancelled.
void TestResidentEditor::openRunsModally_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("saved") << true;
    QTest::newRow("cancelled") << false;
}

// The static Open builds, prepares and runs the editor modally. It returns true after a save with
// Button1 and false after Button2.
void TestResidentEditor::openRunsModally()
{
    QFETCH(bool, save);
    IdListCursor cursor;
    // The handler fills the name inside the running dialog and presses Button1 or Button2.
    whenModal([save](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("模态"));
        d->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(false);
        d->findChild<QPushButton *>(save ? QStringLiteral("Button1") : QStringLiteral("Button2"))->click();
    });
    // Open blocks until the dialog closes, so its result can be compared right away.
    QCOMPARE(ResidentEditor::Open(ResidentEditor::Add, &cursor, m_session, {}, nullptr), save);
    QCOMPARE(persons(), save ? 1 : 0);
}

// When a stored person's family and present addresses differ, editing the family address leaves
// the present address as stored, and the trimmed family address is saved.
void TestResidentEditor::familyAddressKeptApart()
{
    const qint64 id
        = addPerson(QStringLiteral("1"), QStringLiteral("两处住"), 1, QStringLiteral("F_JTaddress,F_ZZaddress"),
            QVariantList { QStringLiteral("和平里1号"), QStringLiteral("解放路2号") });
    IdListCursor cursor;
    cursor.moveTo(id);
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Edit));
    QCOMPARE(child<QLineEdit>(f, "edtJTaddress")->text(), QStringLiteral("和平里1号"));
    QCOMPARE(child<QLineEdit>(f, "edtZZaddress")->text(), QStringLiteral("解放路2号"));
    // The surrounding spaces are trimmed on save, and the present address is not copied over.
    setText(f, "edtJTaddress", QStringLiteral(" 和平里3号 "));
    child<QPushButton>(f, "Button1")->click();
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    QCOMPARE(row(id).value(QStringLiteral("F_JTaddress")).toString(), QStringLiteral("和平里3号"));
    // Only the family address changed; the present address kept its own value.
    QCOMPARE(row(id).value(QStringLiteral("F_ZZaddress")).toString(), QStringLiteral("解放路2号"));
}

// A birth date and sex filled from the number follow later corrections to it, while values the
// user sets by hand stay. A stored person whose birth date and sex agree with the number is
// treated as filled from it, so changing the number carries both along on save.
void TestResidentEditor::birthAndSexFollowTheNumber()
{
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    auto *id = child<QLineEdit>(f, "edtSFZcode");
    auto *born = child<QDateEdit>(f, "dtpCSdate");
    auto *sex = child<QComboBox>(f, "cbbSex");
    // setText alone fills the birth date and sex, with no focus change needed.
    id->setText(QStringLiteral("110105198503150027"));
    QCOMPARE(born->date(), QDate(1985, 3, 15));
    QCOMPARE(sex->currentText(), QStringLiteral("女"));
    // a corrected number takes what it filled along
    id->setText(QStringLiteral("110105197906210018"));
    QCOMPARE(born->date(), QDate(1979, 6, 21));
    QCOMPARE(sex->currentText(), QStringLiteral("男"));
    // what the user sets himself stays
    born->setDate(QDate(1979, 6, 22));
    id->setText(QStringLiteral("110105198503150027"));
    // The hand-set date stays, while sex was never set by hand and follows the number back to 女.
    QCOMPARE(born->date(), QDate(1979, 6, 22));
    QCOMPARE(sex->currentText(), QStringLiteral("女"));

    // a stored person whose data agree with his number follows a correction too
    const qint64 stored = addPerson(QStringLiteral("9"), QStringLiteral("改号"), 9, QStringLiteral("F_SFZcode,F_sex"),
        QVariantList { QStringLiteral("110105198503150027"), QStringLiteral("女") });
    // addPerson always writes 1980-02-03, so the birth date is set separately to match the number.
    QVERIFY(
        DataModule::ExecSql(QStringLiteral("update ZuZav set F_CSdate = '1985-03-15' where F_ID = %1").arg(stored)));
    cursor.reload();
    cursor.moveTo(stored);
    ResidentEditor e(&cursor, m_session);
    QVERIFY(e.prepare(ResidentEditor::Edit));
    // Changing the number of a loaded person whose data matched it must move both stored fields,
    // with no question asked.
    child<QLineEdit>(e, "edtSFZcode")->setText(QStringLiteral("110105197906210018"));
    child<QPushButton>(e, "Button1")->click();
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    QCOMPARE(row(stored).value(QStringLiteral("F_CSdate")).toString(), QStringLiteral("1979-06-21"));
    QCOMPARE(row(stored).value(QStringLiteral("F_sex")).toString(), QStringLiteral("男"));
}

// Sets a birth date and sex by hand against the number 110105198503150027, which gives 1985-03-15
// and 女. A mismatch raises one question naming what differs. Cancel returns to the mismatched
// control, and OK saves the values as entered.
void TestResidentEditor::birthOrSexAgainstNumber_data()
{
    QTest::addColumn<QDate>("born");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("focus");
    // Everything matches, so there is no question and the row is saved.
    QTest::newRow("agrees") << QDate(1985, 3, 15) << "女" << 0 << true << "";
    QTest::newRow("birth date, correct it") << QDate(1985, 3, 16) << "女" << int(MessCancel) << false << "dtpCSdate";
    QTest::newRow("birth date, save anyway") << QDate(1985, 3, 16) << "女" << int(MessOk) << true << "";
    QTest::newRow("sex, correct it") << QDate(1985, 3, 15) << "男" << int(MessCancel) << false << "cbbSex";
    QTest::newRow("both, save anyway") << QDate(2000, 1, 1) << "男" << int(MessOk) << true << "";
}

// The number is typed before the date and sex, so the hand-set values overwrite what the number
// filled in.
void TestResidentEditor::birthOrSexAgainstNumber()
{
    QFETCH(QDate, born);
    QFETCH(QString, sex);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(QString, focus);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    setText(f, "edtName", QStringLiteral("核对"));
    setText(f, "edtSFZcode", QStringLiteral("110105198503150027"));
    child<QDateEdit>(f, "dtpCSdate")->setDate(born);
    // SelectItemText picks the list entry by text; both 女 and 男 are expected to be in the sex
    // list.
    ItemLists::SelectItemText(sex, child<QComboBox>(f, "cbbSex"));
    if (answer)
        m_messages->answers << answer;
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(m_messages->messages.size(), answer ? 1 : 0);
    if (answer) {
        QCOMPARE(m_messages->messages.first().kind, int(MessQuestion));
        // The question names the date read from the number when the birth date differs, and
        // mentions sex when the sex differs.
        if (born != QDate(1985, 3, 15))
            QVERIFY(m_messages->messages.first().text.contains(QStringLiteral("1985-03-15")));
        if (sex != QStringLiteral("女"))
            QVERIFY(m_messages->messages.first().text.contains(QStringLiteral("性别")));
    }
    QCOMPARE(persons(), saved ? 1 : 0);
    if (saved)
        QCOMPARE(row(idOfName(QStringLiteral("核对"))).value(QStringLiteral("F_CSdate")).toString(),
            born.toString(QStringLiteral("yyyy-MM-dd")));
    // After Cancel, focus is on the control that disagreed, dtpCSdate or cbbSex.
    if (!focus.isEmpty())
        QCOMPARE(f.focusWidget()->objectName(), focus);
}

// Another person holding the same number, ignoring letter case, brings a question naming that
// person and their code. OK means re-enter the number and Cancel means save anyway. A holder whose
// F_ZXflag is 1 is not counted, and a person saving with their own number is asked nothing.
void TestResidentEditor::duplicateIdentityNumber_data()
{
    QTest::addColumn<bool>("holderCancelled");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("personsAfter");
    QTest::newRow("OK: type again") << false << int(MessOk) << 1;
    QTest::newRow("Cancel: save anyway") << false << int(MessCancel) << 2;
    // The holder's F_ZXflag is 1, so the copy saves without a question.
    QTest::newRow("holder cancelled: no question") << true << 0 << 2;
}

void TestResidentEditor::duplicateIdentityNumber()
{
    QFETCH(bool, holderCancelled);
    QFETCH(int, answer);
    QFETCH(int, personsAfter);
    const qint64 holder
        = addPerson(QStringLiteral("00000001"), QStringLiteral("原持有人"), 1, QStringLiteral("F_SFZcode,F_ZXflag"),
            QVariantList { QStringLiteral("11010519800203006X"), holderCancelled ? 1 : 0 });
    // copying the holder, as a clerk does for a family member, and changing only the name
    IdListCursor cursor;
    cursor.moveTo(holder);
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Copy));
    f.show();
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    setText(f, "edtcode", QStringLiteral("00000002"));
    setText(f, "edtName", QStringLiteral("复制来的"));
    setText(f, "edtSFZcode", QStringLiteral("11010519800203006x")); // the same number, letter case aside
    if (answer)
        m_messages->answers << answer;
    child<QPushButton>(f, "Button1")->click();
    if (answer) {
        QCOMPARE(m_messages->messages.size(), 1);
        QCOMPARE(m_messages->messages.first().kind, int(MessQuestion));
        // The question quotes the number as typed, lower-case x included, with the holder's name
        // and code.
        QCOMPARE(m_messages->messages.first().text,
            QStringLiteral("身份证号“11010519800203006x”已登记在“原持有人”（编号：00000001）名下，重新输入吗？"));
    } else {
        QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    }
    QCOMPARE(persons(), personsAfter);
    if (answer == MessOk)
        QCOMPARE(f.focusWidget(), child<QWidget>(f, "edtSFZcode"));
    // the holder himself saves without a word
    m_messages->clear();
    cursor.reload();
    cursor.moveTo(holder);
    ResidentEditor self(&cursor, m_session);
    QVERIFY(self.prepare(ResidentEditor::Edit));
    child<QPushButton>(self, "Button1")->click();
    // Checked only when the copy was refused. Otherwise a second row shares the number, and the
    // holder's own save may be asked about it.
    if (personsAfter == 1)
        QVERIFY(m_messages->messages.isEmpty());
}

// Pairs each status tick with the date box it opens and the column that date is stored in.
void TestResidentEditor::statusTickOpensItsDate_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("column");
    QTest::newRow("moved in") << "cbQRflag"
                              << "dtpQRdate"
                              << "F_QRdate";
    QTest::newRow("moved out") << "cbQCflag"
                               << "dtpQCdate"
                               << "F_QCdate";
    QTest::newRow("died") << "cbWGflag"
                          << "dtpSWdate"
                          << "F_SWdate";
    QTest::newRow("cancelled") << "cbZXflag"
                               << "dtpZXdate"
                               << "F_ZXdate";
}

// Ticking a status also ticks its date box and enables the date, and unticking it again in the
// same session reverses both. A row loaded with a ticked date keeps that date when the status is
// unticked.
void TestResidentEditor::statusTickOpensItsDate()
{
    QFETCH(QString, flag);
    QFETCH(QString, date);
    QFETCH(QString, column);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    auto *tick = f.findChild<QCheckBox *>(flag);
    auto *when = f.findChild<DateEditCheck *>(date);
    // Before the status is ticked, the date field cannot be edited.
    QVERIFY(!when->dateEdit()->isEnabled());
    // ticked by mistake and taken back: the date goes back too
    tick->click();
    QVERIFY(when->isChecked());
    QVERIFY(when->dateEdit()->isEnabled());
    tick->click();
    // Taking the status tick back unticks the date and disables it again.
    QVERIFY(!when->isChecked());
    QVERIFY(!when->dateEdit()->isEnabled());
    // ticked for real: the date can be entered at once
    tick->click();
    QVERIFY(when->dateEdit()->isEnabled());
    when->dateEdit()->setDate(QDate(2024, 5, 6));
    setText(f, "edtName", QStringLiteral("有日期"));
    child<QPushButton>(f, "Button1")->click();
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    QCOMPARE(row(idOfName(QStringLiteral("有日期"))).value(column).toString(), QStringLiteral("2024-05-06"));

    // loading a stored person ticks nothing by itself; unticking keeps a date that was entered
    cursor.moveTo(idOfName(QStringLiteral("有日期")));
    ResidentEditor again(&cursor, m_session);
    QVERIFY(again.prepare(ResidentEditor::Edit));
    auto *againWhen = again.findChild<DateEditCheck *>(date);
    // The stored date loads ticked although nothing was clicked.
    QVERIFY(againWhen->isChecked());
    again.findChild<QCheckBox *>(flag)->click();
    QVERIFY(againWhen->isChecked());
    // The date entered earlier survives the status being unticked.
    QCOMPARE(againWhen->date(), QDate(2024, 5, 6));
}

// Height takes either nothing or a plain number after trimming, with at most one decimal point;
// words, units and a second point are refused.
void TestResidentEditor::heightTakesNumbersOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("words") << "一米六" << false;
    QTest::newRow("number and unit") << "165cm" << false;
    // Two points make 1.6.5 unreadable as a number, so it is refused.
    QTest::newRow("two points") << "1.6.5" << false;
    QTest::newRow("centimetres") << " 165 " << true;
    QTest::newRow("metres") << "1.65" << true;
    QTest::newRow("empty") << "" << true;
}

// A refused height gives a warning and focus on edtSG, and nothing is saved. The same value
// written directly into the table does not block saving a change to another field.
void TestResidentEditor::heightTakesNumbersOnly()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    IdListCursor cursor;
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Add));
    f.show();
    child<QCheckBox>(f, "CheckBox1")->setChecked(false);
    setText(f, "edtName", QStringLiteral("量身高"));
    setText(f, "edtSG", typed);
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(persons(), accepted ? 1 : 0);
    if (accepted) {
        QVERIFY(m_messages->messages.isEmpty());
        // An accepted height is stored trimmed, so " 165 " becomes "165".
        QCOMPARE(row(idOfName(QStringLiteral("量身高"))).value(QStringLiteral("F_SG")).toString(), typed.trimmed());
        return;
    }
    // The warning names the field and shows two examples of valid entries.
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("“身高”只能填数字（如 165 或 1.65），请重新输入！") });
    QCOMPARE(m_messages->messages.first().kind, int(MessWarning));
    QCOMPARE(f.focusWidget(), child<QWidget>(f, "edtSG"));

    // a height stored before this rule does not stop other corrections
    const qint64 old
        = addPerson(QStringLiteral("7"), QStringLiteral("老数据"), 7, QStringLiteral("F_SG"), QVariantList { typed });
    cursor.reload();
    cursor.moveTo(old);
    ResidentEditor e(&cursor, m_session);
    QVERIFY(e.prepare(ResidentEditor::Edit));
    setText(e, "edtZYname", QStringLiteral("曾用"));
    m_messages->clear();
    child<QPushButton>(e, "Button1")->click();
    QVERIFY(m_messages->messages.isEmpty());
    QCOMPARE(row(old).value(QStringLiteral("F_ZYname")).toString(), QStringLiteral("曾用"));
    // The old value goes back exactly as stored, untrimmed and unchecked, because the height was
    // not edited.
    QCOMPARE(row(old).value(QStringLiteral("F_SG")).toString(), typed);
}

// Numbers that are not edited go back as stored, even when a spin box or the money edit cannot
// show every digit. A number typed into a spin box keeps all the digits typed.
void TestResidentEditor::untouchedNumbersKeptExactly()
{
    // The values are chosen to test limits: six decimals, 5e15, a tiny negative number, and six
    // decimals for the money field.
    const qint64 id = addPerson(QStringLiteral("1"), QStringLiteral("精确"), 1,
        QStringLiteral("F_SZ1,F_SZ2,F_SZ3,F_SRprice"), QVariantList { 12345.678901, 5e15, -0.000012345, 1234.567891 });
    IdListCursor cursor;
    cursor.moveTo(id);
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Edit));
    f.show();
    setText(f, "edtZYname", QStringLiteral("只改曾用名"));
    child<QPushButton>(f, "Button1")->click();
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    QVariantMap stored = row(id);
    QCOMPARE(stored.value(QStringLiteral("F_ZYname")).toString(), QStringLiteral("只改曾用名"));
    // Each untouched number compares equal after the save, which rewrote the whole row with only
    // edtZYname changed.
    QCOMPARE(stored.value(QStringLiteral("F_SZ1")).toDouble(), 12345.678901);
    QCOMPARE(stored.value(QStringLiteral("F_SZ2")).toDouble(), 5e15);
    QCOMPARE(stored.value(QStringLiteral("F_SZ3")).toDouble(), -0.000012345);
    QCOMPARE(stored.value(QStringLiteral("F_SRprice")).toDouble(), 1234.567891);

    // a number typed keeps the digits typed
    ResidentEditor e(&cursor, m_session);
    QVERIFY(e.prepare(ResidentEditor::Edit));
    e.show();
    QVERIFY(QTest::qWaitForWindowActive(&e));
    auto *sz1 = child<QDoubleSpinBox>(e, "rceSZ1");
    // The spin box shows all six stored decimals of 12345.678901.
    QCOMPARE(sz1->text(), QStringLiteral("12345.678901"));
    sz1->setFocus();
    sz1->selectAll();
    QTest::keyClicks(sz1, QStringLiteral("98765432109876.54321"));
    QTest::keyClick(sz1, Qt::Key_Tab);
    child<QPushButton>(e, "Button1")->click();
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    stored = row(id);
    // A 14-digit value with five typed decimals is stored at full double precision.
    QCOMPARE(stored.value(QStringLiteral("F_SZ1")).toDouble(), 98765432109876.54321);
    QCOMPARE(stored.value(QStringLiteral("F_SZ2")).toDouble(), 5e15);
}

void TestResidentEditor::untouchedColumnsWrittenBackAsRead_data()
{
    // per kind of column: what another program (or an older version) left in the row
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QVariant>("photo");
    QTest::addColumn<QVariant>("photoName");
    // A QVariant of string type with no value binds as SQL NULL, which is how the nulls row stores
    // NULL in text and date columns.
    const QVariant null(QMetaType(QMetaType::QString));
    // Each row gives one value per kind of column: text, date, number, image bytes and image name.
    // Every stored value must come back unchanged after an unrelated edit.
    QTest::newRow("empty texts, no photo")
        << QVariant(QString(QLatin1String(""))) << QVariant(QString(QLatin1String(""))) << QVariant(0.0)
        << QVariant(QMetaType(QMetaType::QByteArray)) << QVariant(QString(QLatin1String("")));
    QTest::newRow("nulls") << null << null << QVariant(QMetaType(QMetaType::Double))
                           << QVariant(QMetaType(QMetaType::QByteArray)) << null;
    QTest::newRow("trailing spaces, date-times")
        << QVariant(QStringLiteral("旧值  ")) << QVariant(QStringLiteral("2020-01-05 00:00:00")) << QVariant(1.5)
        << QVariant(QByteArray()) << QVariant(QStringLiteral(" 照片.gif "));
    QTest::newRow("short dates, numbers as text")
        << QVariant(QStringLiteral(" 前导")) << QVariant(QStringLiteral("2020-1-5"))
        << QVariant(QStringLiteral("12.50")) << QVariant(QByteArray("not a picture"))
        << QVariant(QStringLiteral("old.jpg"));
}

// A save changes what the clerk changed and nothing else: every other column
// goes back with the value and the type it was read with.
void TestResidentEditor::untouchedColumnsWrittenBackAsRead()
{
    QFETCH(QVariant, text);
    QFETCH(QVariant, date);
    QFETCH(QVariant, number);
    QFETCH(QVariant, photo);
    QFETCH(QVariant, photoName);
    QStringList columns;
    QVariantList values;
    // Stages one row covering every column the store writes. Each column gets the row's value for
    // its kind from the catalogue, and a few key columns get fixed values.
    for (const QString &c : ResidentRecordStore::savedColumns()) {
        const ColumnCatalogue::Column *col = ColumnCatalogue::residentColumn(c);
        QVERIFY2(col, qPrintable(c));
        columns << c;
        // F_SFZcode gets NULL when text is null and an empty string otherwise, so the identity
        // checks on save raise no question.
        if (c == QLatin1String("F_Name"))
            values << QStringLiteral("照旧");
        else if (c == QLatin1String("F_Code"))
            values << QStringLiteral("00000001");
        else if (c == QLatin1String("F_SFZcode"))
            values << QVariant(text.isNull() ? text : QVariant(QString(QLatin1String(""))));
        else if (c == QLatin1String("F_mainID"))
            values << 1;
        else if (c == QLatin1String("F_EmpImage"))
            values << photo;
        else if (c == QLatin1String("F_imagePath"))
            values << photoName;
        else if (col->kind == Schema::Kind::Bool)
            values << 0;
        else if (col->kind == Schema::Kind::Float || col->kind == Schema::Kind::Integer)
            values << number;
        else if (col->kind == Schema::Kind::Date)
            values << date;
        else
            values << text;
    }
    // One marker per column, matching the values list built above.
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q;
    QVERIFY2(Database::exec(q,
                 QStringLiteral("insert into ZuZav(%1) values(%2)")
                     .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                 values),
        qPrintable(q.lastError().text()));
    // The new key is used both by the quoting snapshot and by the cursor.
    const qint64 id = q.lastInsertId().toLongLong();
    // quote() tells '' from NULL, 1.5 from '1.5' and text from a blob
    auto stored = [id, &columns] {
        QStringList quoted;
        for (const QString &c : columns)
            quoted << QStringLiteral("quote(%1)").arg(c);
        QSqlQuery r;
        // The key is bound and the column list is pasted into the statement, so every column is
        // read through quote().
        Database::exec(r, QStringLiteral("select %1 from ZuZav where F_ID = ?").arg(quoted.join(QLatin1Char(','))),
            QVariantList { id });
        QMap<QString, QString> m;
        if (r.next())
            for (int i = 0; i < columns.size(); ++i)
                m.insert(columns.at(i), r.value(i).toString());
        return m;
    };
    // A snapshot taken before the editor opens; after the save, each column is compared with it as
    // text.
    const QMap<QString, QString> before = stored();

    IdListCursor cursor;
    cursor.moveTo(id);
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Edit));
    f.show();
    setText(f, "edtZYname", QStringLiteral("只改这一项"));
    child<QPushButton>(f, "Button1")->click();
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    const QMap<QString, QString> after = stored();
    // quote() puts single quotes around text, so the changed field must be stored as text.
    QCOMPARE(after.value(QStringLiteral("F_ZYname")), QStringLiteral("'只改这一项'"));
    // Every column except F_ZYname must match the snapshot exactly, keeping the same value and the
    // same storage type.
    for (const QString &c : columns)
        if (c != QLatin1String("F_ZYname"))
            QVERIFY2(after.value(c) == before.value(c),
                qPrintable(QStringLiteral("%1: %2 → %3").arg(c, before.value(c), after.value(c))));
}

// Cancel reloads the stored row and keeps the user's own edit, while OK writes the form over the
// other change.
void TestResidentEditor::changedElsewhereWhileOpen_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("reload, then save") << int(MessCancel);
    QTest::newRow("overwrite") << int(MessOk);
}

// A change written by another workstation after prepare is noticed at save. The question lists
// each changed column with its caption and its old and new values, and leaves out fields that only
// this form changed.
void TestResidentEditor::changedElsewhereWhileOpen()
{
    QFETCH(int, answer);
    const qint64 id = addPerson(QStringLiteral("1"), QStringLiteral("两处改"), 1, QStringLiteral("F_ZYname,F_SZ1"),
        QVariantList { QStringLiteral("旧名"), 1.5 });
    IdListCursor cursor;
    cursor.moveTo(id);
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Edit));
    f.show();
    // the other workstation saves 曾用名 while this one types 服务处所
    QVERIFY(writeFromElsewhere(QStringLiteral("update ZuZav set F_ZYname = ?, F_SZ1 = ? where F_ID = ?"),
        { QStringLiteral("新名"), 2.75, id }));
    setText(f, "edtWorkAddress", QStringLiteral("街道办"));
    m_messages->answers << answer;
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().kind, int(MessQuestion));
    const QString asked = m_messages->messages.first().text;
    // The caption comes before the old and new values, separated by an arrow.
    QVERIFY2(asked.contains(QStringLiteral("曾用名：旧名 → 新名")), qPrintable(asked));
    QVERIFY2(asked.contains(QStringLiteral("数值项一：1.5 → 2.75")), qPrintable(asked));
    // The form's own edit to edtWorkAddress is not listed in the question.
    QVERIFY2(!asked.contains(QStringLiteral("服务处所")), qPrintable(asked));

    if (answer == MessOk) {
        // overwritten knowingly: the form's content is what stands
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // The form's old value 旧名 wins over the other workstation's 新名.
        QCOMPARE(row(id).value(QStringLiteral("F_ZYname")).toString(), QStringLiteral("旧名"));
        QCOMPARE(row(id).value(QStringLiteral("F_workAddress")).toString(), QStringLiteral("街道办"));
        return;
    }
    // nothing written yet; the form shows the stored row with the user's own change on top
    QVERIFY(f.isVisible());
    // After Cancel nothing has been written, and the form now shows 新名 under the user's own edit.
    QCOMPARE(row(id).value(QStringLiteral("F_workAddress")).toString(), QString());
    QCOMPARE(child<QLineEdit>(f, "edtZYname")->text(), QStringLiteral("新名"));
    QCOMPARE(child<QLineEdit>(f, "edtWorkAddress")->text(), QStringLiteral("街道办"));
    m_messages->clear();
    child<QPushButton>(f, "Button1")->click();
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    // The second save asks nothing and keeps both the other change and the form's own.
    QCOMPARE(row(id).value(QStringLiteral("F_ZYname")).toString(), QStringLiteral("新名"));
    QCOMPARE(row(id).value(QStringLiteral("F_SZ1")).toDouble(), 2.75);
    QCOMPARE(row(id).value(QStringLiteral("F_workAddress")).toString(), QStringLiteral("街道办"));
}

// A row deleted after prepare makes the save refuse with a message and keep the form open, and the
// row is not recreated.
void TestResidentEditor::deletedElsewhereWhileOpen()
{
    const qint64 id = addPerson(QStringLiteral("1"), QStringLiteral("被删"), 1);
    IdListCursor cursor;
    cursor.moveTo(id);
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Edit));
    f.show();
    // The row disappears while the form is open and still holding its values.
    QVERIFY(writeFromElsewhere(QStringLiteral("delete from ZuZav where F_ID = ?"), { id }));
    setText(f, "edtZYname", QStringLiteral("白改"));
    child<QPushButton>(f, "Button1")->click();
    // The message says the record no longer exists.
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("要修改的户口记录已不存在，可能已被删除！") });
    QVERIFY(f.isVisible());
    // The failed edit did not fall back to inserting a new row.
    QCOMPARE(persons(), 0);
}

void TestResidentEditor::fullDiskSaysSo()
{
    const qint64 id = addPerson(QStringLiteral("1"), QStringLiteral("满盘"), 1);
    // the file may not grow: what needs a new page fails as on a full disk
    const int pages = DataModule::QueryInteger(QStringLiteral("PRAGMA page_count")).value();
    // Capping max_page_count at the current page count means any write that needs a new page
    // fails.
    QVERIFY(DataModule::ExecSql(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
    IdListCursor cursor;
    cursor.moveTo(id);
    ResidentEditor f(&cursor, m_session);
    QVERIFY(f.prepare(ResidentEditor::Edit));
    f.show();
    // 200000 characters will not fit in the existing pages, so the update fails, and the editor
    // shows its disk-full message.
    child<QPlainTextEdit>(f, "Memo1")->setPlainText(QString(200000, QLatin1Char('x')));
    child<QPushButton>(f, "Button1")->click();
    QCOMPARE(
        m_messages->texts(), QStringList { QStringLiteral("磁盘空间已满，数据没有保存。\r请腾出磁盘空间后再试。") });
    QVERIFY(f.isVisible());
    // The failed update left F_memo1 empty, as addPerson stored it.
    QCOMPARE(row(id).value(QStringLiteral("F_memo1")).toString(), QString());
}

// Generates main, which runs every private slot in declaration order with init and cleanup around
// each.
QTEST_MAIN(TestResidentEditor)
#include "tst_residenteditor.moc"
