#pragma once

#include <QSqlError>
#include <QString>
#include <QUrl>

// The community office's own row of SysInfo.
class CommunityInfoStore
{
public:
    struct Info
    {
        QString code; // F_Code: the community's name
        QString name; // F_Name: its address
        QString manager;
        QString phone;
        QString handPhone;
        QString homepage;
        QString email;
        QString enroler;
        QString mem;
        bool operator==(const Info &) const = default;
    };

    static bool load(Info *info, QSqlError *error = nullptr);
    // Stores the nine values trimmed; the backup folder and the numbering
    // switch of the same row stay as they are.
    static bool save(const Info &info, QSqlError *error = nullptr);

    // What a double-click on the home page opens: without a scheme, http://.
    static QUrl homepageUrl(const QString &text);
    static bool isMailAddress(const QString &text);
    // A new message to the address; empty when it is no mail address.
    static QUrl mailUrl(const QString &text);
};
