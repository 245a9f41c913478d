#pragma once

#include "data/DbResult.h"
#include "grid/GridColumn.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// The statistics lists and the stored statistics of the chart: what each list
// selects and how its filter panel narrows it, without widgets.
class StatsStore
{
public:
    enum class List { Community, NewBorn, Deceased, MovedIn, MovedOut, Cancelled, Families, AddressBook };
    static constexpr int kListCount = 8;

    struct FilterSpec
    {
        enum Kind {
            Edit, // a line edit
            CodeCombo, // editable drop-down filled from t_code
            PickCombo, // drop-down filled from t_code, pick only
            SexCombo // editable, fixed items "", 男, 女
        };
        QString objectName;
        QString label;
        Kind kind = Edit;
        QString codeType; // t_code F_type of a code combo
        QStringList columns; // more than one: any of them may match
        bool contains = true; // false: the text must begin the value
        bool fillOnFocus = false; // refilled each time it receives the focus
    };

    // Index 0 adds nothing, 1 "column = false", 2 "column = true".
    struct RadioSpec
    {
        QString objectName;
        QStringList items;
        int defaultIndex = 0;
        QString column;
    };

    struct ListDefinition
    {
        List list;
        QString objectName;
        QString caption;
        QString exportTitle;
        QString gridKey;
        QString templateName;
        QString baseSql; // ends with its base condition
        QString dateColumn; // empty: no date range
        QString dateLabel;
        QString note; // red text in the filter panel
        QList<FilterSpec> filters;
        QList<RadioSpec> radios;
        bool radiosFirst = false;
        bool redCancelled = false; // rows with F_ZXflag set are drawn red
        bool hasStoppedFilter = false; // the family list's 包含已停用
        QStringList blankDates; // date columns that show the empty date blank
        QList<GridColumn> columns;
    };

    static const QList<ListDefinition> &lists();
    static const ListDefinition &definition(List list);

    // What the filter panel holds when 查询 is pressed.
    struct Filter
    {
        bool history = false; // "历史": the pickers bound the dates, else this year
        std::optional<QDate> from;
        std::optional<QDate> to;
        QHash<QString, QString> texts; // by control objectName, as typed
        QHash<QString, int> radios; // by objectName; missing: the default
        bool includeStopped = false;
    };

    struct Statement
    {
        QString sql;
        QVariantList params;
    };

    // The list's statement with every non-blank filter bound as a value.
    static Statement statement(
        const ListDefinition &definition, const Filter &filter, const QDate &today = QDate::currentDate());

    // LIKE pattern matching the text literally (escape character '\').
    static QString likeLiteral(const QString &text);
    static QString codeItemsSql();
    static QString countText(int rows);

    // First day of the month and today, the pickers' starting dates.
    static QDate monthStart(const QDate &today);

    // Stored statistics (cfg_stat) in display order.
    static DbResult<QStringList> statisticNames();
    // The statement stored under the name; empty when there is none.
    static DbResult<QString> statisticSql(const QString &name);
    static QString chartTitle(const QString &name);
    static QString totalText(int rows);
};
