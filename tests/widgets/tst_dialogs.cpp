/*
 * Tests message boxes and file dialogs in two ways. One way opens the real widget, which a timer
 * or whenShown callback reads and closes while the blocking call waits. The other uses responder
 * objects (MessageRecorder, FileDialogAnswers) that answer in place of any dialog and record what
 * was asked. The real-widget tests reset the responders first. The file dialog test installs Qt's
 * Chinese translation and then checks that no visible text still holds Latin words.
 */
#include "TestSupport.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxButtons_data();
    void messageBoxButtons();
    void responderAnswers();
    void fileDialogResponder();
    void fileDialogSpeaksChinese_data();
    void fileDialogSpeaksChinese();
};

// Each row pairs a message kind with the button texts and icon the real box must show.
void TestDialogs::messageBoxButtons_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("icon");
    QTest::newRow("information") << int(MessInfo) << QStringList { QStringLiteral("确定") }
                                 << int(QMessageBox::Information);
    QTest::newRow("question") << int(MessQuestion) << QStringList { QStringLiteral("确定"), QStringLiteral("取消") }
                              << int(QMessageBox::Question);
    QTest::newRow("warning") << int(MessWarning) << QStringList { QStringLiteral("确定") } << int(QMessageBox::Warning);
    QTest::newRow("error") << int(MessError) << QStringList { QStringLiteral("确定") } << int(QMessageBox::Critical);
}

void TestDialogs::messageBoxButtons()
{
    QFETCH(int, kind);
    QFETCH(QStringList, buttons);
    QFETCH(int, icon);
    // Cleared so that ShowMess opens a real QMessageBox, which the timer below expects to find as
    // the active modal widget.
    resetMessResponder();
    QStringList seen;
    int seenIcon = -1;
    QString seenText;
    // the real box: read it, then press its last button (Cancel for a question)
    QTimer::singleShot(50, [&] {
        // The timer fires 50 ms into ShowMess's modal loop; a failed QVERIFY here only leaves the
        // lambda, and the later comparisons then fail on the empty results.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            seen << b->text();
        seenIcon = box->icon();
        seenText = box->text();
        box->buttons().constLast()->click();
    });
    // The literal holds a backslash followed by r, and the box is expected to show a real newline
    // in its place.
    const int r = ShowMess(QStringLiteral("第一行\\r第二行"), kind);
    // Button order depends on the platform style, so both lists are sorted before comparing.
    std::sort(seen.begin(), seen.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(seen, buttons);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenText, QStringLiteral("第一行\n第二行"));
    // Clicking the last button gives Cancel for a question and OK for every one-button kind.
    QCOMPARE(r, kind == MessQuestion ? int(MessCancel) : int(MessOk));
}

void TestDialogs::responderAnswers()
{
    // Queued answers are used in order, and once they run out a question gets OK; texts() keeps
    // every message shown.
    MessageRecorder rec;
    rec.answers = { MessCancel };
    QCOMPARE(ShowMess(QStringLiteral("删除吗？"), MessQuestion), int(MessCancel));
    QCOMPARE(ShowMess(QStringLiteral("再删？"), MessQuestion), int(MessOk));
    QCOMPARE(rec.texts(), (QStringList { QStringLiteral("删除吗？"), QStringLiteral("再删？") }));
}

void TestDialogs::fileDialogResponder()
{
    // The first dialog gets the queued path; the second, with no answers left, returns an empty
    // string as if cancelled, and titles records both.
    FileDialogAnswers answers;
    answers.answers = { QStringLiteral("/tmp/a.db") };
    QCOMPARE(chooseOpenFile(nullptr, QStringLiteral("连接网络数据库"), QStringLiteral("/tmp"), QString()),
        QStringLiteral("/tmp/a.db"));
    QCOMPARE(chooseDirectory(nullptr, QStringLiteral("备份"), QStringLiteral("/tmp")), QString());
    QCOMPARE(answers.titles, (QStringList { QStringLiteral("连接网络数据库"), QStringLiteral("备份") }));
}

void TestDialogs::fileDialogSpeaksChinese_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("open") << int(FileDialogKind::Open);
    QTest::newRow("save") << int(FileDialogKind::Save);
    QTest::newRow("folder") << int(FileDialogKind::Directory);
}

void TestDialogs::fileDialogSpeaksChinese()
{
    QFETCH(int, kind);
    // Static, so the translation is installed once for all rows.
    static const bool translated = installQtChinese();
    QVERIFY(translated);
    resetFileDialogResponder();
    QTemporaryDir dir;
    // A subfolder gives the listing a row whose type and date columns can be read.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("备份")));
    QStringList texts;
    QString type;
    QString date;
    // The callback collects visible labels, visible buttons and column headers, reads the first
    // row, then rejects so the choose call returns.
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
            // The listing may still be empty when the dialog appears, so the callback waits for
            // its first row.
            QTest::qWaitFor([&] { return model->rowCount(root) > 0; });
            // Columns 2 and 3 of the first row, the folder made above, must read as a translated
            // type and a formatted date.
            type = model->index(0, 2, root).data().toString();
            date = model->index(0, 3, root).data().toString();
        }
        // When ZUZAV_SCREENSHOTS names a directory, a picture of each dialog is saved there under
        // the row's data tag.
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
    // Any run of two or more Latin letters counts as untranslated text; a single letter passes.
    const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
    for (const QString &t : texts)
        QVERIFY2(!english.match(t).hasMatch(), qPrintable(t));
    QCOMPARE(type, QStringLiteral("文件夹"));
    // The date must read as a four-digit year, month and day, then hours and minutes, with no
    // seconds.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$")).match(date).hasMatch(),
        qPrintable(date));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
