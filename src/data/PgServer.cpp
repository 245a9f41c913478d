/*
 * Reads and writes a libpq-style key=value connection string for host, port, dbname and user,
 * gives a short display name, and builds a QPSQL connection from the fields. Parsing skips spaces,
 * takes the key up to '=', and reads the value either between single quotes (a backslash takes the
 * next character literally) or up to the next space.
 */
#include "data/PgServer.h"

#include <QStringList>

PgServer PgServer::fromConnInfo(const QString &text)
{
    PgServer s;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        // Text with no further '=' ends the parse, and keys other than the four below are ignored.
        // "host=db port=x dbname='my db'" gives host "db", port 5432 (since "x" is not a positive
        // number) and database "my db".
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && text.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && text.at(i) == QLatin1Char('\'')) {
            for (++i; i < n && text.at(i) != QLatin1Char('\''); ++i) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += text.at(i);
            }
            // Steps past the closing quote. For an unterminated quote it moves i beyond n, which
            // also ends the loop.
            ++i;
        } else {
            while (i < n && !text.at(i).isSpace())
                value += text.at(i++);
        }
        if (key == QLatin1String("host"))
            s.host = value;
        else if (key == QLatin1String("port"))
            s.port = value.toInt() > 0 ? value.toInt() : 5432;
        else if (key == QLatin1String("dbname"))
            s.database = value;
        else if (key == QLatin1String("user"))
            s.user = value;
    }
    return s;
}

namespace {

QString quoted(const QString &v)
{
    // Bare values are written only when non-empty and free of space, quote and backslash. An empty
    // value becomes '' and O'Brien becomes 'O\'Brien', which the parser above reads back
    // unchanged.
    if (!v.isEmpty() && !v.contains(QLatin1Char(' ')) && !v.contains(QLatin1Char('\''))
        && !v.contains(QLatin1Char('\\')))
        return v;
    QString out = v;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

QString PgServer::toConnInfo() const
{
    QStringList parts;
    if (!host.isEmpty())
        parts << QStringLiteral("host=") + quoted(host);
    // Port and dbname are always written; host and user are written only when set.
    parts << QStringLiteral("port=%1").arg(port);
    parts << QStringLiteral("dbname=") + quoted(database);
    if (!user.isEmpty())
        parts << QStringLiteral("user=") + quoted(user);
    return parts.join(QLatin1Char(' '));
}

QString PgServer::displayName() const
{
    // An empty user and host with port 5432 and database "reg" display as "localhost:5432/reg".
    return (user.isEmpty() ? QString() : user + QLatin1Char('@'))
        + (host.isEmpty() ? QStringLiteral("localhost") : host) + QLatin1Char(':') + QString::number(port)
        + QLatin1Char('/') + database;
}

QSqlDatabase PgServer::addConnection(const QString &name, const QString &password) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(user);
    // Only a non-empty password is set on the connection.
    if (!password.isEmpty())
        db.setPassword(password);
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=zuzav"));
    return db;
}
