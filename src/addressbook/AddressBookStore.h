#pragma once

#include "data/RowSnapshot.h"
#include "register/ResidentStore.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

// One resident as the address book holds him: who he is, and his contact data
// on his own ZuZav row.
struct AddressEntry
{
    qint64 id = -1; // F_ID of the resident, -1 when none is chosen
    QString name;
    QString building;
    QString room;
    QString address;
    QMap<QString, QString> contacts; // by column, see AddressBookStore::contactColumns()
    RowSnapshot read; // contact columns and the address-book flag as read
};

// Statements and rules of the residents' address book (F_TXflag and the contact
// columns of ZuZav), without widgets.
class AddressBookStore
{
public:
    // The list's filter fields: caption and column.
    static const QList<QPair<QString, QString>> &filterFields();
    // Members of the address book, optionally narrowed by a filter field whose
    // column contains value; the cancelled only when asked for. Ordered by number.
    static ResidentStore::Statement listStatement(int field, const QString &value, bool includeCancelled);

    // F_TXhandphone … F_TXemail and F_memo9, in the editor's order.
    static const QStringList &contactColumns();
    static QString caption(const QString &column);

    // The resident's names and contact data; false when there is no such row.
    static bool load(qint64 id, AddressEntry *out);
    // Takes the resident out of the address book; his row and contact data stay.
    static DbStatus remove(qint64 id);

    enum class Result { Saved, NoResident, TooLong, Changed, Failed };
    struct Outcome
    {
        Result result = Result::Failed;
        QString message;
        QString column; // the field that is too long
        QList<RowSnapshot::Difference> differences; // Changed
        RowSnapshot current; // Changed: the row as it stands now
    };
    // Writes the contact data and puts the resident into the address book, all
    // or nothing. Texts are trimmed. When entry.read is valid, a row changed
    // since it was read is not written (Changed).
    static Outcome save(const AddressEntry &entry);

    static QString notFoundMessage(const QString &name, const QString &building, const QString &room);
    static QString deleteQuestion(const QString &name);
    static QString countText(int rows);

    // "发件" takes any text with an at sign.
    static bool isMailAddress(const QString &text);
    static QUrl mailUrl(const QString &address);
    // A home page as typed; without a scheme it is a web address.
    static QUrl homePageUrl(const QString &text);
};
