#include "TestSupport.h"

#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "data/Database.h"
#include "data/ValueCounts.h"
#include "grid/SqlRowModel.h"
#include "support/FileDialogs.h"
#include "support/Messages.h"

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
    Q_INIT_RESOURCE(resources);
}

TestHome::TestHome(bool openDatabase)
{
    initTestResources();
    AppPaths::setProgramFolder(m_dir.path());
    resetAppConfig(AppPaths::configFile());
    if (openDatabase)
        Database::open(dataFolder(), true);
}

TestHome::~TestHome()
{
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
    setMessResponder([this](const QString &text, int kind) {
        messages.append({ text, kind });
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
    if (!Database::exec(q, sql, params))
        qFatal("fixture statement failed: %s", qPrintable(sql));
}

QVariant valueOf(const QString &sql, const QVariant &params)
{
    QSqlQuery q;
    return Database::exec(q, sql, params) && q.next() ? q.value(0) : QVariant();
}

int count(const QString &sql, const QVariant &params)
{
    const QVariant v = valueOf(sql, params);
    return v.isValid() ? v.toInt() : -1;
}

bool runOutside(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    const bool ok
        = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

int valueCountMismatches()
{
    QStringList afresh;
    for (const QString &c : ValueCounts::columns())
        afresh << QStringLiteral("select '%1', F_ZXflag, %1, count(*) from ZuZav where %1 is not null "
                                 "group by F_ZXflag, %1")
                      .arg(c);
    // values compare as the kept key does (NOCASE): its spelling is the first one met
    const QString kept = QStringLiteral("select col, flag, val, n from ZuZavValueCount");
    const QString counted = QStringLiteral("select * from (%1)").arg(afresh.join(QStringLiteral(" union all ")));
    return count(QStringLiteral("select (select count(*) from (%1 except %2)) + (select count(*) from (%2 except %1))")
                     .arg(kept, counted));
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
    unzFile z = unzOpen64(QFile::encodeName(zip).constData());
    if (!z)
        return {};
    QByteArray out;
    if (unzLocateFile(z, name, 0) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        char buf[65536];
        int n;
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
    QTimer::singleShot(20, qApp, [act, deadline] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (d && d->isVisible())
            act(d);
        else if (!deadline.hasExpired())
            whenModal(act, deadline);
    });
}
