#pragma once

#include "register/ResidentStore.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// Statements of the relief statistics: each relief category's subjects,
// narrowed by the filter controls of its tab, without widgets.
class ReliefStatsStore
{
public:
    struct FilterSpec
    {
        QString control;
        QString caption;
        QString column;
        bool contains = true; // false: the text must begin the column
        QString choices; // empty: a text box; "sex": 男 and 女; else a t_code type
    };
    static const QList<FilterSpec> &filters(int category);

    struct Filter
    {
        QHash<QString, QString> texts; // by control name
        bool includeCancelled = false;
        // released offenders: ticked bounds only
        std::optional<QDate> releasedFrom, releasedTo, placedFrom, placedTo;
    };
    static ResidentStore::Statement statement(int category, const Filter &filter);

    static QString layoutKey(int category) { return QStringLiteral("jzdetailtj%1").arg(category + 1); }
    static QString templateName(int category) { return QStringLiteral("frJZdetailTJ%1").arg(category + 1); }
    static QString exportTitle(int category);
};
