/*
 * Keeps the PostgreSQL server choice in Config.ini's [config] section, and opens or probes the
 * server's database. When the server refuses a missing or wrong password, the clerk is asked to
 * type one. open and probe both run their connection through withPassword. withPassword reruns an
 * attempt while the error text in why reads as a password refusal. The typed password and why are
 * shared by reference between that retry loop and the attempt lambdas. whyNotOpened matches the
 * same server message texts to turn an error into a sentence for the clerk.
 */
#include "app/ServerChoice.h"

#include "support/IniFile.h"
#include "data/PgSchema.h"
#include "widgets/Messages.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QSqlError>
#include <functional>

namespace ServerChoice {

namespace {

const QString kSection = QStringLiteral("config");
const QString kEngine = QStringLiteral("engine");
const QString kServerEngine = QStringLiteral("postgresql");
constexpr int kPasswordTries = 3;

// Only these two server message texts count as a password problem; any other refusal is never
// retried with a new password.
bool wantsPassword(const QString &error)
{
    return error.contains(QLatin1String("no password supplied"))
        || error.contains(QLatin1String("password authentication failed"));
}

bool askPassword(const PgServer &server, QWidget *parent, QString *password)
{
    bool ok = false;
    *password = QInputDialog::getText(parent, QStringLiteral("连接数据库服务器"),
        QStringLiteral("请输入 %1 的密码：").arg(server.displayName()), QLineEdit::Password, QString(), &ok);
    return ok;
}

// Runs attempt with the password the clerk types, as often as the server
// refuses it (up to three times) or until he cancels; the password that was
// tried last is left in password.
template <class R>
R withPassword(const PgServer &server, QWidget *parent, QString *password, QString *why,
    const std::function<R()> &attempt, const std::function<bool(R)> &done)
{
    R r = attempt();
    // The first attempt uses an empty password, leaving it to libpq's password file. tries counts
    // only the re-asks, so with kPasswordTries at 3 the attempt runs at most four times. why is
    // rewritten by each attempt, so the test always sees the latest error.
    for (int tries = 0; !done(r) && wantsPassword(*why) && tries < kPasswordTries; ++tries) {
        // A cancelled dialog ends the loop and returns the last refused result.
        if (!askPassword(server, parent, password))
            break;
        r = attempt();
    }
    return r;
}

// Opens a short-lived connection of its own, under a fixed name, to see what the database holds. A
// register is checked before emptiness, so a database with a register and other tables still
// counts as Register.
Contents look(const PgServer &server, const QString &password, QString *error)
{
    const QString name = QStringLiteral("zuzav-probe");
    Contents found = Contents::Unreachable;
    {
        QSqlDatabase db = server.addConnection(name, password);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            found = PgSchema::exists(db) ? Contents::Register
                : PgSchema::isEmpty(db)  ? Contents::Empty
                                         : Contents::OtherTables;
            db.close();
        }
    }
    // The QSqlDatabase handle lives in the inner block, so it is gone before the connection is
    // removed; Qt warns when a connection is removed while a handle still uses it.
    QSqlDatabase::removeDatabase(name);
    return found;
}

} // namespace

std::optional<PgServer> configured()
{
    // The engine value is trimmed and compared without case. Any other value, including the blank
    // one that forget writes, means the register is a folder.
    if (appConfig().readString(kSection, kEngine).trimmed().compare(kServerEngine, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return kept();
}

PgServer kept()
{
    const IniFile &ini = appConfig();
    PgServer s;
    s.host = ini.readString(kSection, QStringLiteral("pghost")).trimmed();
    // 5432 is passed as the fallback, which is PostgreSQL's usual port.
    s.port = ini.readInteger(kSection, QStringLiteral("pgport"), 5432);
    s.database = ini.readString(kSection, QStringLiteral("pgdatabase")).trimmed();
    s.user = ini.readString(kSection, QStringLiteral("pguser")).trimmed();
    return s;
}

bool store(const PgServer &server)
{
    IniFile &ini = appConfig();
    // The && chain stops at the first failed write. The engine key is written last, so Config.ini
    // only switches to the server after all four settings were written.
    return ini.writeString(kSection, QStringLiteral("pghost"), server.host)
        && ini.writeInteger(kSection, QStringLiteral("pgport"), server.port)
        && ini.writeString(kSection, QStringLiteral("pgdatabase"), server.database)
        && ini.writeString(kSection, QStringLiteral("pguser"), server.user)
        && ini.writeString(kSection, kEngine, kServerEngine);
}

bool forget()
{
    // Only the engine is blanked; host, port, database and user stay, so kept still offers them.
    return appConfig().writeString(kSection, kEngine, QString());
}

Database::OpenResult open(const PgServer &server, QString *error, QWidget *parent)
{
    // Fails without contacting the server.
    if (!server.isValid()) {
        if (error)
            *error = QStringLiteral("Config.ini 中没有数据库名（pgdatabase）");
        return Database::OpenResult::Failed;
    }
    QString why;
    QString password;
    // Both calls of this lambda share password and why. A password typed for the first open is
    // reused when the register is created.
    auto attempt = [&](bool create) {
        return withPassword<Database::OpenResult>(
            server, parent, &password, &why, [&] { return Database::openServer(server, create, &why, password); },
            [](Database::OpenResult r) { return r == Database::OpenResult::Opened; });
    };
    Database::OpenResult r = attempt(false);
    // Only a database that holds no register leads to the content check, which uses the last
    // password tried. Its error goes nowhere, so why keeps the open's error.
    if (r == Database::OpenResult::NotADatabase) {
        // a register is made only where nothing else lives, and only when asked
        switch (look(server, password, nullptr)) {
        case Contents::Empty:
            // The second attempt, with create set, runs only when the clerk agrees; otherwise r
            // stays NotADatabase.
            if (ShowMess(QStringLiteral("数据库服务器上的 %1 是空数据库，还没有户口资料。\r"
                                        "是否在其中建立新的户口数据库？")
                             .arg(server.displayName()),
                    MessQuestion)
                == MessOk)
                r = attempt(true);
            break;
        case Contents::OtherTables:
            // Appended to why, so that whyNotOpened shows it inside the parentheses.
            why += QStringLiteral("；其中已有其他数据表，不是空数据库");
            break;
        case Contents::Register:
        case Contents::Unreachable:
            break;
        }
    }
    if (error)
        *error = why;
    return r;
}

Contents probe(const PgServer &server, QString *error, QWidget *parent)
{
    QString why;
    QString password;
    // Here done means anything but Unreachable, so only a failed connection with a password
    // message is retried.
    const Contents found = withPassword<Contents>(
        server, parent, &password, &why, [&] { return look(server, password, &why); },
        [](Contents c) { return c != Contents::Unreachable; });
    if (error)
        *error = why;
    return found;
}

// The cases are tried in order. NotADatabase wins whatever the text says. For example, an error
// reading database "reg" does not exist, with another result, falls to the third case and names
// server.database.
QString whyNotOpened(const PgServer &server, Database::OpenResult result, const QString &error)
{
    const QString name = server.displayName();
    if (result == Database::OpenResult::NotADatabase)
        return QStringLiteral("数据库服务器上的 %1 中没有本软件的户口资料（%2）。\r"
                              "可用“zuzav --copy-register 文件 服务器”把户口数据库复制到服务器上。")
            .arg(name, error);
    if (wantsPassword(error))
        return QStringLiteral("数据库服务器 %1 拒绝连接：用户 %2 的密码不对，或没有输入密码。\r"
                              "请重新输入密码，或在 PostgreSQL 的密码文件（~/.pgpass）中写好密码。")
            .arg(name, server.user.isEmpty() ? QStringLiteral("（当前系统用户）") : server.user);
    if (error.contains(QLatin1String("database \"")) && error.contains(QLatin1String("does not exist")))
        return QStringLiteral("数据库服务器上没有数据库 %1（%2）。\r请检查数据库名，或请服务器管理员建立这个数据库。")
            .arg(server.database, name);
    if (error.contains(QLatin1String("role \"")) && error.contains(QLatin1String("does not exist")))
        return QStringLiteral("数据库服务器 %1 上没有用户 %2。\r请检查用户名，或请服务器管理员建立这个用户。")
            .arg(name, server.user);
    return QStringLiteral("无法连接数据库服务器 %1（%2）。\r请检查网络和服务器，或改用户口数据库文件。")
        .arg(name, error.trimmed());
}

} // namespace ServerChoice
