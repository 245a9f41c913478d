#pragma once

#include "data/DbResult.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>

// Statements and rules of the resident list, without widgets.
class ResidentStore
{
public:
    // One entry of the field chooser.
    struct FieldEntry
    {
        QString caption;
        QString column;
        bool contains = true; // false: the value must begin the column
        // Empty: the value box. "sex": the two fixed items. Else a t_code type
        // whose names fill the drop-down.
        QString choices;
    };
    static const QList<FieldEntry> &fieldEntries();
    static QStringList fieldCaptions();
    // Items of a drop-down entry (first item empty); empty for value-box entries.
    static DbResult<QStringList> choiceItems(int entry);

    struct AgeRange
    {
        int from = 0;
        int to = 0;
    };

    struct Filter
    {
        int field = -1; // chooser entry 0..27, -1 none
        QString value; // trimmed here
        QString householdType; // empty: every type
        std::optional<AgeRange> age; // completed years today, both included
        bool includeCancelled = false;
    };

    // A statement with its bound values, without ordering.
    struct Statement
    {
        QString sql;
        QVariantList params;
        // when set, a cheaper statement of the same count (one row, one value)
        QString countSql = {};
        QVariantList countParams = {};
        // few rows can match (the name pairs or trigrams find at most kFewRows):
        // read them at once and count them as they come
        bool fewRows = false;
    };
    static constexpr int kFewRows = 200;

    // Register files get conditions that their list indexes serve (name pairs,
    // trigrams, the matching values of a column with few); plain leaves the bare
    // LIKE, which decides the same rows.
    static Statement listStatement(const Filter &filter, const QDate &today = QDate::currentDate(), bool plain = false);
    static QString listOrder() { return QStringLiteral(" order by F_code"); }
    // The bounds of an age-tree node, from its KeyValue row; nothing when the row
    // is missing or a bound is empty.
    static std::optional<AgeRange> ageBand(const QString &nodeText);
    // The birth-date condition for an age in completed years (birthday
    // reached) between from and to on the given day, for dates kept as
    // "yyyy-MM-dd", with its two bound values.
    static QString ageCondition(const AgeRange &range, const QDate &today, QVariantList &params);

    // LIKE pattern that matches the value literally (escape character '\').
    static QString likeLiteral(const QString &value);

    static Statement changeRecords(const QVariant &mainId);
    static Statement reminders(const QVariant &mainId);

    // Deletes the resident with his change records and reminders, all or
    // nothing; a failure changes nothing.
    static DbStatus deleteResident(const QVariant &mainId, const QVariant &rowId);
    static DbStatus deleteChangeRecord(qint64 id);
    static DbStatus deleteReminder(qint64 id);

    // Rows without code and name (empty, blank or NULL): how many there are,
    // and deleting them, which returns how many went.
    static DbResult<int> emptyRowCount();
    static DbResult<int> clearEmptyRows();

    static QString countText(int rows);
    static QString deleteResidentQuestion(const QString &name);
    static QString deleteChangeQuestion(const QString &date);
    static QString deleteReminderQuestion(const QString &editDate);
};
