#pragma once

#include "data/DbResult.h"
#include "data/RowSnapshot.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// One family of t_JTinfo. values holds every column but F_ID and F_code, by
// its column name (texts as typed, counts and income as numbers, marks as bools).
struct Family
{
    qint64 id = 0; // 0 for a new family
    QString code; // given by save() for a new family
    QVariantMap values;
    RowSnapshot read; // the stored row as loaded; an edit is checked against it
};

// The families' statements and rules, without widgets.
class FamilyStore
{
public:
    struct Statement
    {
        QString sql;
        QVariantList params;
    };

    // The item list beside the grids: 0 户籍状况, 1 经济状况, 2 住所类型.
    static QStringList itemTypeCaptions();
    static DbResult<QStringList> itemNames(int type);

    // The list's 查询类型 entries and the picker's filter boxes, in order:
    // book number, head, building, room, phone, address (list only: remark).
    static QStringList fieldCaptions();
    static QString fieldColumn(int field);

    // Filter of the family list and the picker. Every text matches literally
    // anywhere in its column.
    struct Filter
    {
        // column -> text; the list gives one entry (also empty, which keeps the
        // rows that have a value there), the picker one per non-blank box
        QList<QPair<QString, QString>> texts;
        bool includeDisabled = true;
        int military = 0; // 0 every family, 1 not marked, 2 marked
        int subsistence = 0;
        int specialCare = 0;
        int itemType = 0;
        QString itemName; // empty: 全部
    };
    static Statement statement(const Filter &filter);

    // The number the next added family would get; a fault when the highest
    // number cannot be counted on.
    static DbResult<QString> nextCode();

    static bool load(qint64 id, Family *out);

    enum class Outcome { Saved, DuplicateBook, TooLong, Conflict, Missing, Failed };
    struct SaveResult
    {
        Outcome outcome = Outcome::Failed;
        qint64 id = 0;
        QString code;
        QString message; // for every outcome but Saved
        QString column; // the column at fault (DuplicateBook, TooLong)
        QList<RowSnapshot::Difference> differences; // Conflict
        RowSnapshot current; // Conflict: the row as it stands now
    };
    // Inserts (id 0) or updates the family in one transaction. A new family
    // takes its number inside that transaction, so two workstations never
    // share one. With copyToMembers the family's columns go into every person
    // carrying its number in the same transaction. An update whose row changed
    // since family.read was taken writes nothing (Conflict).
    static SaveResult save(const Family &family, bool copyToMembers);

    // Persons whose family number is code.
    static DbResult<int> memberCount(const QString &code);
    // Deletes the family; its members lose their family number and the values
    // only a family gives them (address, counts), all or nothing.
    static DbStatus remove(qint64 id, const QString &code);
    static QString deleteQuestion(const QString &headName, int members);

    // Columns of a family besides F_ID and F_code, in the table's order.
    static const QStringList &columns();
    static QString caption(const QString &column);
};
