#include "ServerChoice.h"

#include "IniFile.h"

#include <QInputDialog>
#include <QLineEdit>

namespace ServerChoice {

namespace {

const QString kSection = QStringLiteral("config");
const QString kEngine = QStringLiteral("engine");
const QString kServerEngine = QStringLiteral("postgresql");

bool wantsPassword(const QString &error)
{
    return error.contains(QLatin1String("no password supplied"))
        || error.contains(QLatin1String("password authentication failed"));
}

} // namespace

std::optional<PgServer> configured()
{
    const IniFile &ini = appConfig();
    if (ini.readString(kSection, kEngine).trimmed().compare(kServerEngine, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    PgServer s;
    s.host = ini.readString(kSection, QStringLiteral("pghost")).trimmed();
    s.port = ini.readInteger(kSection, QStringLiteral("pgport"), 5432);
    s.database = ini.readString(kSection, QStringLiteral("pgdatabase")).trimmed();
    s.user = ini.readString(kSection, QStringLiteral("pguser")).trimmed();
    return s;
}

bool store(const PgServer &server)
{
    IniFile &ini = appConfig();
    return ini.writeString(kSection, QStringLiteral("pghost"), server.host)
        && ini.writeInteger(kSection, QStringLiteral("pgport"), server.port)
        && ini.writeString(kSection, QStringLiteral("pgdatabase"), server.database)
        && ini.writeString(kSection, QStringLiteral("pguser"), server.user)
        && ini.writeString(kSection, kEngine, kServerEngine);
}

bool forget()
{
    return appConfig().writeString(kSection, kEngine, QString());
}

Database::OpenResult open(const PgServer &server, QString *error, QWidget *parent)
{
    if (!server.isValid()) {
        if (error)
            *error = QStringLiteral("Config.ini 中没有数据库名（pgdatabase）");
        return Database::OpenResult::Failed;
    }
    QString why;
    Database::OpenResult r = Database::openServer(server, true, &why);
    for (int tries = 0; r != Database::OpenResult::Opened && wantsPassword(why) && tries < 3; ++tries) {
        bool ok = false;
        const QString password = QInputDialog::getText(parent, QStringLiteral("连接数据库服务器"),
            QStringLiteral("请输入 %1 的密码：").arg(server.displayName()), QLineEdit::Password, QString(), &ok);
        if (!ok)
            break;
        r = Database::openServer(server, true, &why, password);
    }
    if (error)
        *error = why;
    return r;
}

QString whyNotOpened(const PgServer &server, Database::OpenResult result, const QString &error)
{
    if (result == Database::OpenResult::NotADatabase)
        return QStringLiteral("数据库服务器上的 %1 中没有本软件的户口资料（%2）。\r"
                              "可用“zuzav --copy-register 文件 服务器”把户口数据库复制到服务器上。")
            .arg(server.displayName(), error);
    return QStringLiteral("无法连接数据库服务器 %1（%2）。\r请检查网络和服务器，或改用户口数据库文件。")
        .arg(server.displayName(), error.trimmed());
}

} // namespace ServerChoice
