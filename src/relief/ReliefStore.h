#pragma once

#include "data/RowSnapshot.h"
#include "register/ResidentStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One column of a relief category: how the list titles it and how the
// category's editor shows it.
struct ReliefColumn
{
    enum Kind { Text, Code, Money, Date, Flag, Memo };
    QString column;
    QString title; // grid title
    Kind kind = Text;
    QString control; // editor control
    QString label; // editor label, or the tick box's text
    QString codeType; // Code: t_code type
    QString pickerTitle; // Code: the code picker's title
    QString pickerButton; // Code: the button beside the list
};

// One of the six relief categories; its index is the tab index everywhere.
struct ReliefCategory
{
    QString tag;
    QString tabCaption;
    QString flag;
    QString editorName;
    QString exportTitle;
    QString layoutKey;
    QString reportTemplate;
    QString deleteEnding;
    QString groupTitle;
    QString newCaption;
    QString editCaption;
    QString firstControl; // focus after a kept-open save
    QList<ReliefColumn> columns;
    QList<ResidentStore::FieldEntry> filters; // all of the tab's filter fields
};

// A resident as a relief editor holds him: who he is and his data in one category.
struct ReliefEntry
{
    qint64 id = -1;
    QVariantMap person; // the fourteen person columns
    QVariantMap values; // the category's columns: text, double, bool or date text
    RowSnapshot read; // the category's columns and flag as read
};

// Statements and rules of the relief register (the six category flags of ZuZav
// and their columns), without widgets.
class ReliefStore
{
public:
    static const QList<ReliefCategory> &categories();
    static const ReliefCategory &category(int index);
    static int count() { return 6; }
    // The fourteen person columns and their titles, as every tab starts.
    static const QList<QPair<QString, QString>> &personColumns();

    // The tab's members, narrowed by a filter field (its prefix or contains
    // match, the value taken literally); the cancelled only when asked for.
    static ResidentStore::Statement listStatement(int category, int field, const QString &value, bool includeCancelled);
    // Items of a list filter field ("男", "女", or an empty item and the code
    // names); empty for fields typed into the value box.
    static DbResult<QStringList> choiceItems(int category, int field);

    // Takes the resident out of the category; his row and data stay.
    static DbStatus remove(int category, qint64 id);

    static bool load(int category, qint64 id, ReliefEntry *out);
    // The person columns of a resident; false when there is no such row.
    static bool loadPerson(qint64 id, QVariantMap *person);
    // Every resident with this name, building and room (texts trimmed), by F_ID.
    static QList<qint64> findResidents(const QString &name, const QString &building, const QString &room);

    enum class Result { Saved, NoResident, TooLong, Changed, Failed };
    struct Outcome
    {
        Result result = Result::Failed;
        qint64 id = -1; // the resident written
        QString message;
        QString column; // TooLong: the field
        QList<RowSnapshot::Difference> differences;
        RowSnapshot current;
    };
    // Writes the category data on resident entry.id and puts him into the
    // category, all or nothing. When entry.read is of that resident and his row
    // changed since it was read, nothing is written (Changed). The texts only
    // word the message when he is gone.
    static Outcome save(
        int category, const ReliefEntry &entry, const QString &name, const QString &building, const QString &room);

    static QString caption(int category, const QString &column);
    static QString notFoundMessage(const QString &name, const QString &building, const QString &room);
    static QString manyFoundMessage(const QString &name, const QString &building, const QString &room, int count);
    static QString otherResidentQuestion(
        int category, const QString &name, const QString &building, const QString &room);
    static QString deleteQuestion(int category, const QString &name);
    static QString countText(int rows);
    static QString updateStatement(int category);
};
