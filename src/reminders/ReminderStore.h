#pragma once

#include "data/RowSave.h"

#include <QDate>
#include <QString>
#include <QVariantList>

// One reminder about a resident (table t_TXrec).
struct Reminder
{
    qint64 id = 0; // 0 for a new reminder
    qint64 mainId = 0;
    QString date; // yyyy-MM-dd
    QString time;
    QString caption;
    QString memo;
    QString operName; // set once on insert
    QString editDate; // yyyy-MM-dd hh:mm:ss, set once on insert
    RowSnapshot read; // the stored row as loaded; an edit is checked against it
};

// An edited reminder that was changed elsewhere since it was read.
using ReminderConflict = RowWriteConflict;

class ReminderStore
{
public:
    struct Statement
    {
        QString sql;
        QVariantList params;
    };

    // The look-ahead of the reminder window: 1 … 31 days.
    static constexpr int kMinDays = 1;
    static constexpr int kMaxDays = 31;
    static int clampDays(int days);

    // Reminders due from today up to today + days, with their residents, by
    // due date and time. F_ID is the resident's key, F_awokeID the reminder's.
    static Statement dueStatement(int days, const QDate &today = QDate::currentDate());

    static bool load(qint64 id, Reminder *out);
    // Inserts (id 0, with the operator and the time of entry) or updates date,
    // time, subject and description, in one transaction; returns the key or 0.
    // error receives why a save failed. An update whose row changed since
    // reminder.read was taken writes nothing and fills conflict.
    static qint64 save(const Reminder &reminder, QString *error = nullptr, ReminderConflict *conflict = nullptr);
    // Caption of a column for messages, such as "事务主题".
    static QString caption(const QString &column);
};
