#include "TestSupport.h"
#include "maintenance/Compact.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"
#include "support/Passwords.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <sqlite3.h>

class TestSupportLayer : public QObject
{
    Q_OBJECT
private slots:
    void passwordRoundTrip_data();
    void passwordRoundTrip();
    void storedFormHidesPassword();
    void emptyStoredValueIsEmptyPassword();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void responderAnswers();
    void fileDialogResponder();
    void compactDatabase();
    void compactionKeepsWindowsAlive();
    void fileDialogSpeaksChinese_data();
    void fileDialogSpeaksChinese();
};

void TestSupportLayer::passwordRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << "" << "" << true;
    QTest::newRow("empty refuses text") << "" << "x" << false;
    QTest::newRow("exact") << "s3cret" << "s3cret" << true;
    QTest::newRow("case matters") << "s3cret" << "S3cret" << false;
    QTest::newRow("blank matters") << "abc" << "abc " << false;
    QTest::newRow("chinese") << "户口管理2024" << "户口管理2024" << true;
    QTest::newRow("quote") << "a'b\"c" << "a'b\"c" << true;
}

void TestSupportLayer::passwordRoundTrip()
{
    QFETCH(QString, password);
    QFETCH(QString, attempt);
    QFETCH(bool, accepted);
    const QString stored = SavePass(password);
    QVERIFY(!stored.isEmpty());
    QVERIFY(stored.size() <= 255);
    QCOMPARE(CheckPass(stored, attempt), accepted);
}

void TestSupportLayer::storedFormHidesPassword()
{
    const QString a = SavePass(QStringLiteral("letmein"));
    const QString b = SavePass(QStringLiteral("letmein"));
    QVERIFY(a != b); // salted
    QVERIFY(!a.contains(QStringLiteral("letmein")));
    QVERIFY(a.startsWith(QStringLiteral("$argon2id$")));
}

void TestSupportLayer::emptyStoredValueIsEmptyPassword()
{
    QVERIFY(CheckPass(QString(), QString()));
    QVERIFY(!CheckPass(QString(), QStringLiteral("x")));
    QVERIFY(!CheckPass(QStringLiteral("garbage"), QStringLiteral("garbage")));
}

void TestSupportLayer::messageBoxButtons_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("icon");
    QTest::newRow("information") << int(MessInfo) << QStringList{QStringLiteral("确定")} << int(QMessageBox::Information);
    QTest::newRow("question") << int(MessQuestion) << QStringList{QStringLiteral("确定"), QStringLiteral("取消")}
                              << int(QMessageBox::Question);
    QTest::newRow("warning") << int(MessWarning) << QStringList{QStringLiteral("确定")} << int(QMessageBox::Warning);
    QTest::newRow("error") << int(MessError) << QStringList{QStringLiteral("确定")} << int(QMessageBox::Critical);
}

void TestSupportLayer::messageBoxButtons()
{
    QFETCH(int, kind);
    QFETCH(QStringList, buttons);
    QFETCH(int, icon);
    resetMessResponder();
    QStringList seen;
    int seenIcon = -1;
    QString seenText;
    // the real box: read it, then press its last button (Cancel for a question)
    QTimer::singleShot(50, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            seen << b->text();
        seenIcon = box->icon();
        seenText = box->text();
        box->buttons().constLast()->click();
    });
    const int r = ShowMess(QStringLiteral("第一行\\r第二行"), kind);
    std::sort(seen.begin(), seen.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(seen, buttons);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenText, QStringLiteral("第一行\n第二行"));
    QCOMPARE(r, kind == MessQuestion ? int(MessCancel) : int(MessOk));
}

void TestSupportLayer::responderAnswers()
{
    MessageRecorder rec;
    rec.answers = {MessCancel};
    QCOMPARE(ShowMess(QStringLiteral("删除吗？"), MessQuestion), int(MessCancel));
    QCOMPARE(ShowMess(QStringLiteral("再删？"), MessQuestion), int(MessOk));
    QCOMPARE(rec.texts(), (QStringList{QStringLiteral("删除吗？"), QStringLiteral("再删？")}));
}

void TestSupportLayer::fileDialogResponder()
{
    FileDialogAnswers answers;
    answers.answers = {QStringLiteral("/tmp/a.db")};
    QCOMPARE(chooseOpenFile(nullptr, QStringLiteral("连接网络数据库"), QStringLiteral("/tmp"), QString()), QStringLiteral("/tmp/a.db"));
    QCOMPARE(chooseDirectory(nullptr, QStringLiteral("备份"), QStringLiteral("/tmp")), QString());
    QCOMPARE(answers.titles, (QStringList{QStringLiteral("连接网络数据库"), QStringLiteral("备份")}));
}

void TestSupportLayer::compactDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/x.db");
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "create table t(x); with recursive c(i) as (select 1 union all select i+1 from c where i<20000) "
                     "insert into t select randomblob(100) from c; delete from t;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const qint64 before = QFileInfo(path).size();
    QVERIFY(CompactDatabase(path));
    QVERIFY(QFileInfo(path).size() < before / 4);
    QVERIFY(!CompactDatabase(dir.path() + QStringLiteral("/missing.db")));
    QFile junk(dir.path() + QStringLiteral("/junk.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all, not at all, not at all");
    junk.close();
    QVERIFY(!CompactDatabase(junk.fileName()));
}

void TestSupportLayer::compactionKeepsWindowsAlive()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/busy.db");
    sqlite3 *other = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &other);
    sqlite3_exec(other, "create table t(x); insert into t values(1);", nullptr, nullptr, nullptr);
    // another program holds the file: compaction has to wait for it
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QString label;
    whenShown<QProgressDialog>([&](QProgressDialog *d) {
        label = d->labelText();
        // only a window that still runs its timers gets here to end the wait
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    const bool ok = CompactDatabase(path);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY(ok);
    QCOMPARE(label, QStringLiteral("正在压缩修复户口数据库……"));
}

void TestSupportLayer::fileDialogSpeaksChinese_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("open") << int(FileDialogKind::Open);
    QTest::newRow("save") << int(FileDialogKind::Save);
    QTest::newRow("folder") << int(FileDialogKind::Directory);
}

void TestSupportLayer::fileDialogSpeaksChinese()
{
    QFETCH(int, kind);
    static const bool translated = installQtChinese();
    QVERIFY(translated);
    resetFileDialogResponder();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("备份")));
    QStringList texts;
    QString type;
    QString date;
    whenShown<QFileDialog>([&](QFileDialog *d) {
        for (QLabel *l : d->findChildren<QLabel *>())
            if (l->isVisible())
                texts << l->text();
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->isVisible())
                texts << b->text();
        auto *view = d->findChild<QTreeView *>();
        QAbstractItemModel *model = view ? view->model() : nullptr;
        if (model) {
            for (int c = 0; c < model->columnCount(); ++c)
                texts << model->headerData(c, Qt::Horizontal).toString();
            const QModelIndex root = view->rootIndex();
            QTest::qWaitFor([&] { return model->rowCount(root) > 0; });
            type = model->index(0, 2, root).data().toString();
            date = model->index(0, 3, root).data().toString();
        }
        const QString shots = qEnvironmentVariable("ZUZAV_SCREENSHOTS");
        if (!shots.isEmpty())
            d->grab().save(shots + QStringLiteral("/filedialog-%1.png").arg(QTest::currentDataTag()));
        d->reject();
    });
    const QString title = QStringLiteral("选择");
    if (kind == int(FileDialogKind::Open))
        chooseOpenFile(nullptr, title, dir.path(), QStringLiteral("备份文件 (*.back)"));
    else if (kind == int(FileDialogKind::Save))
        chooseSaveFile(
            nullptr, title, dir.filePath(QStringLiteral("dp20240131.back")), QStringLiteral("备份文件 (*.back)"));
    else
        chooseDirectory(nullptr, title, dir.path());
    QVERIFY(!texts.isEmpty());
    const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
    for (const QString &t : texts)
        QVERIFY2(!english.match(t).hasMatch(), qPrintable(t));
    QCOMPARE(type, QStringLiteral("文件夹"));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$")).match(date).hasMatch(),
        qPrintable(date));
}

QTEST_MAIN(TestSupportLayer)
#include "tst_support.moc"
