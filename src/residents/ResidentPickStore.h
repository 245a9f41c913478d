#pragma once

#include "register/ResidentStore.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// Statements of the resident picker and of the resident query dialog, without widgets.
class ResidentPickStore
{
public:
    // Whom the picker offers: everyone outside a relief category (0..5), or for
    // the address book everyone not cancelled and not yet in it.
    enum Category { Subsistence = 0, Unemployed, SpecialCare, Released, Elderly, Disabled, AddressBook };

    struct PickerFilter
    {
        QString code; // numbers beginning with it
        QString name; // these three anywhere in the column
        QString origin;
        QString address;
        QString householdType; // empty: every type
        QList<qint64> ids; // when set: only these residents, in the category or not
    };
    // plain: LIKE alone, without the name pairs and counts (what they must equal).
    static ResidentStore::Statement pickerStatement(int category, const PickerFilter &filter, bool plain = false);
    // The picker grid's columns: field and title, in order.
    static const QList<QPair<QString, QString>> &pickerColumns();

    // One box of the query dialog.
    struct QueryField
    {
        QString caption;
        QString column;
        bool contains; // false: the value must begin the column
        // Empty: a text box. "sex": the fixed items. Else the code type of the list.
        QString codeType;
        bool family = false; // the family group, after the cancelled choice
    };
    static const QList<QueryField> &queryFields();

    enum class Cancelled { All, NotCancelled, OnlyCancelled };
    struct DateRange
    {
        bool on = false;
        std::optional<QDate> from; // each bound only when its box is ticked
        std::optional<QDate> to;
    };
    struct Query
    {
        QMap<QString, QString> values; // by column
        Cancelled cancelled = Cancelled::All;
        DateRange registered; // F_editDate
        DateRange born; // F_CSdate
        std::optional<ResidentStore::AgeRange> age; // completed years today
    };
    // The resident list's columns with every condition of the query, without ordering.
    static ResidentStore::Statement queryStatement(const Query &query, const QDate &today = QDate::currentDate());
    // The bare statement an empty query gives.
    static QString baseStatement();
};
