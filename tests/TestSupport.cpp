/*
 * Shared fixtures for the Qt tests. Each test gets a temporary program folder with a fresh config
 * and, if asked, an open register. Recorders swap the global message and file-dialog responders
 * for queued answers and restore them when destroyed. The query helpers run statements through the
 * program's shared connection, while runOutside and writeFromElsewhere open connections of their
 * own to the same file. The other helpers check the kept value counts against a fresh count, read
 * zip members, click buttons, and act on windows or modal dialogs that only appear once a blocking
 * loop is running.
 */
#include "TestSupport.h"

#include "app/Program.h"
#include "data/Database.h"
#include "data/ValueCounts.h"
#include "grid/SqlRowModel.h"
#include "support/AppPaths.h"
#include "support/IniFile.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <sqlite3.h>
#include <unzip.h>

void initTestResources()
{
    // Registers the compiled resource collection named resources, which is needed when the
    // resources are linked in from a static library; each TestHome calls this again.
    Q_INIT_RESOURCE(resources);
}

// Before any test opens a register, as the program does at start-up: questions
// reach the message responder, lock waits show their dialog, the main window
// offers the start-up's choice of register.
static void installHooks()
{
    Program::installHooks();
}
// Q_CONSTRUCTOR_FUNCTION runs installHooks during static initialisation, before main, so before
// QTEST_MAIN starts any test.
Q_CONSTRUCTOR_FUNCTION(installHooks)

TestHome::TestHome(bool openDatabase)
{
    initTestResources();
    // m_dir already exists by now; pointing the program folder at it makes AppPaths::configFile
    // and the data folder resolve inside the temporary directory.
    AppPaths::setProgramFolder(m_dir.path());
    resetAppConfig(AppPaths::configFile());
    if (openDatabase)
        Database::open(dataFolder(), true);
}

TestHome::~TestHome()
{
    // Closes the register before m_dir is destroyed, since members die after this body; the
    // database file is then no longer open when the temporary directory is removed.
    Database::close();
    AppPaths::setProgramFolder(QString());
}

QString TestHome::folder() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestHome::dataFolder() const
{
    return folder() + QStringLiteral("data/");
}

MessageRecorder::MessageRecorder()
{
    // Replaces the global responder with a lambda that captures this, so the recorder has to
    // outlive every message shown while it is installed.
    setMessResponder([this](const QString &text, int kind) {
        messages.append({ text, kind });
        // Only questions take from the queue: with answers {MessCancel}, the first question gets
        // MessCancel and any later one MessOk, and errors or notices never take an answer.
        if (kind == MessQuestion && !answers.isEmpty())
            return answers.takeFirst();
        return static_cast<int>(MessOk);
    });
}

MessageRecorder::~MessageRecorder()
{
    resetMessResponder();
}

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const Entry &e : messages)
        out << e.text;
    return out;
}

FileDialogAnswers::FileDialogAnswers()
{
    // Records every dialog's title; each request takes the next queued path, and an empty queue
    // yields an empty string, which means the dialog was cancelled.
    setFileDialogResponder([this](const FileDialogRequest &r) {
        titles << r.title;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
}

FileDialogAnswers::~FileDialogAnswers()
{
    resetFileDialogResponder();
}

void exec(const QString &sql, const QVariant &params)
{
    QSqlQuery q;
    // qFatal ends the whole test process, not just the current test function.
    if (!Database::exec(q, sql, params))
        qFatal("fixture statement failed: %s", qPrintable(sql));
}

QVariant valueOf(const QString &sql, const QVariant &params)
{
    QSqlQuery q;
    // Returns an invalid QVariant both when the statement fails and when it gives no rows, so
    // callers cannot tell these two apart.
    return Database::exec(q, sql, params) && q.next() ? q.value(0) : QVariant();
}

int count(const QString &sql, const QVariant &params)
{
    const QVariant v = valueOf(sql, params);
    // Example: a query that matches no row also gives -1, because valueOf returns an invalid
    // QVariant for it.
    return v.isValid() ? v.toInt() : -1;
}

bool runOutside(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    // Opens read-write without SQLITE_OPEN_CREATE, so a wrong path fails instead of creating an
    // empty database; sqlite3_exec runs each statement in the text in turn.
    const bool ok
        = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed whatever happened: sqlite3_open_v2 can return a handle even when opening fails, and
    // closing a null handle does nothing.
    sqlite3_close(db);
    return ok;
}

namespace {

// as the kept key compares: ASCII letters without case
QString noCase(const QString &v)
{
    // Lowercases only code points below 128: "ABc" becomes "abc", while Chinese characters and
    // other non-ASCII letters stay as they are.
    QString out = v;
    for (QChar &c : out)
        if (c.unicode() < 128)
            c = c.toLower();
    return out;
}

} // namespace

int valueCountMismatches()
{
    // counted here from each resident's values, not as the file fills or keeps them
    QHash<QString, qint64> afresh;
    // Gathers the plain counted columns plus any column a kept entry draws on, each once; the
    // lambda below finds a column at 1 + its index in read, because column 0 is F_ZXflag.
    QStringList read = ValueCounts::columns();
    for (const ValueCounts::Kept &k : ValueCounts::kept())
        if (!read.contains(k.column))
            read << k.column;
    QSqlQuery rows;
    if (!Database::exec(rows, QStringLiteral("select F_ZXflag, %1 from ZuZav").arg(read.join(QLatin1Char(',')))))
        return -1;
    // Joins the column or kept key, the cancelled flag and the case-folded value with 0x1f
    // separators, so "Ab" and "ab" in the same column and flag share one key.
    const auto key = [](const QString &col, const QVariant &flag, const QString &val) {
        return col + QLatin1Char('\x1f') + flag.toString() + QLatin1Char('\x1f') + noCase(val);
    };
    while (rows.next()) {
        const QVariant flag = rows.value(0);
        const auto valueOf = [&](const QString &column) { return rows.value(1 + read.indexOf(column)); };
        // Each non-null value of a plain column counts once per resident, under its own column.
        for (const QString &c : ValueCounts::columns())
            if (!valueOf(c).isNull())
                ++afresh[key(c, flag, valueOf(c).toString())];
        for (const ValueCounts::Kept &k : ValueCounts::kept()) {
            const QVariant v = valueOf(k.column);
            if (v.isNull())
                continue;
            // Masked entries count the value with every digit turned into #, so "A12-3" counts as
            // "A##-#".
            if (k.kind == ValueCounts::Kind::Masked) {
                QString m = v.toString();
                for (QChar &c : m)
                    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                        c = QLatin1Char('#');
                ++afresh[key(k.key, flag, m)];
                continue;
            }
            // Split into UCS-4 code points, so a character outside the BMP stays whole instead of
            // being cut between surrogates.
            const QList<uint> chars = v.toString().toUcs4();
            // Pairs take overlapping two-character grams and the other kinds single characters;
            // for example "abab" gives ab, ba, ab.
            const int length = k.kind == ValueCounts::Kind::Pairs ? 2 : 1;
            // A set, so a gram repeated within one value counts once per resident: "aaa" adds 1 to
            // "aa", not 2.
            QSet<QString> grams;
            for (int i = 0; i + length <= chars.size(); ++i)
                grams.insert(
                    noCase(QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData() + i), length)));
            for (const QString &g : std::as_const(grams))
                ++afresh[key(k.key, flag, g)];
        }
    }
    QSqlQuery kept;
    if (!Database::exec(kept, QStringLiteral("select col, flag, val, n from ZuZavValueCount")))
        return -1;
    int mismatches = 0;
    while (kept.next()) {
        const QString k = key(kept.value(0).toString(), kept.value(1), kept.value(2).toString());
        // take removes the key so it is not counted again below; a kept row with no fresh count is
        // compared against 0.
        if (afresh.take(k) != kept.value(3).toLongLong())
            ++mismatches;
    }
    // Keys still left were counted afresh but have no kept row, and each one adds a mismatch.
    return mismatches + static_cast<int>(afresh.size());
}

QStringList namesOf(const SqlRowModel *rows)
{
    QStringList out;
    for (int r = 0; r < rows->rowCount(); ++r)
        out << rows->value(r, QStringLiteral("F_name")).toString();
    return out;
}

QByteArray zipEntry(const QString &zip, const char *name)
{
    // Returns an empty array when the zip cannot be opened.
    unzFile z = unzOpen64(QFile::encodeName(zip).constData());
    if (!z)
        return {};
    QByteArray out;
    if (unzLocateFile(z, name, 0) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        char buf[65536];
        int n;
        // Reads in 64 KiB chunks until unzReadCurrentFile returns 0 at the end of the member, or a
        // negative value.
        while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0)
            out.append(buf, n);
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    return out;
}

void click(QWidget *parent, const char *name)
{
    QAbstractButton *b = child<QAbstractButton>(parent, name);
    // A disabled button fails the test with its name as the message, and it is not clicked.
    QVERIFY2(b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

bool writeFromElsewhere(const QString &sql, const QVariantList &values)
{
    const QString name = QStringLiteral("elsewhere");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Database::filePath());
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.prepare(sql);
            // Values bind by position, one per ? in the order given.
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values.at(i));
            ok = ok && q.exec();
            if (!ok)
                qWarning() << q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void whenModal(std::function<void(QDialog *)> act, QDeadlineTimer deadline)
{
    // Checks every 20 ms once the caller has entered the dialog's blocking exec; it re-arms itself
    // until the deadline (10 s by default), then stops without calling act.
    QTimer::singleShot(20, qApp, [act, deadline] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (d && d->isVisible())
            act(d);
        else if (!deadline.hasExpired())
            whenModal(act, deadline);
    });
}
