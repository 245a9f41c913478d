#pragma once

#include "residents/Photo.h"
#include "data/DbResult.h"
#include "data/RowSnapshot.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// One person of the register as the record editor reads and writes him.
struct ResidentRecord
{
    qint64 id = 0; // F_ID; 0 for a person not yet stored
    qint64 mainId = 0; // F_mainID, the person serial
    // Column (spelled as ResidentRecordStore::columns()) → value: texts, dates as
    // "yyyy-MM-dd" (or "1900-08-14" for none), booleans, doubles.
    QVariantMap values;
    Photo photo;
    // The stored row as the editor read it (edit mode): the save refuses to
    // overwrite it unseen when it has changed since.
    RowSnapshot read;
    // Columns the user left alone, with their values exactly as read: written
    // back as they are, not as the form shows them (rounded, trimmed).
    QVariantMap asStored;

    QString text(const QString &column) const { return values.value(column).toString(); }
};

// The statements and rules of the resident record editor (table ZuZav).
class ResidentRecordStore
{
public:
    // The editor's columns besides F_mainID, F_EmpImage and F_imagePath: the
    // column catalogue's edited columns, in table order.
    static const QStringList &columns();
    // Caption of a column for messages, such as "姓名" (from the column catalogue).
    static QString caption(const QString &column);

    // Every column the save writes: F_mainID, columns(), F_EmpImage, F_imagePath.
    static QStringList savedColumns();

    // Reads the person with this F_ID, photo and snapshot included.
    static bool load(qint64 id, ResidentRecord *out);

    // The largest serial plus one (1 for an empty register).
    static DbResult<qint64> nextMainId();
    // The number after the largest stored one; throws DataError when its tail is not a counter.
    static QString nextCode();
    // F_ID of a person other than exceptId with this number or name (compared
    // trimmed, without regard to case); 0 when there is none or the read failed.
    static qint64 otherWithCode(const QString &code, qint64 exceptId);
    static qint64 otherWithName(const QString &name, qint64 exceptId);
    // Another person, not cancelled, holding this identity number (letter case ignored).
    struct Holder
    {
        qint64 id = 0;
        QString name;
        QString code;
    };
    static Holder otherWithIdentity(const QString &number, qint64 exceptId);

    // The first text column whose trimmed value is longer than the column holds; empty when all fit.
    static QString tooLongColumn(const ResidentRecord &r);
    static QString tooLongMessage(const QString &column);

    enum class Result { Saved, CodeTaken, NoNextCode, Changed, Failed };
    struct Outcome
    {
        Result result = Result::Failed;
        qint64 id = 0; // F_ID of the saved row
        qint64 mainId = 0; // serial written
        QString code; // number written
        QString message; // why it was not saved
        // Changed: what differs from r.read, and the row as it stands now
        QList<RowSnapshot::Difference> differences;
        RowSnapshot current;
    };
    // Inserts (id 0) or updates the person in one transaction. The serial of a
    // new person, and with autoNumber a replacement for a number another person
    // holds, are taken inside it, so two editors never write the same ones.
    // Texts are stored trimmed. Nothing is written unless everything is.
    // An edit whose row changed since r.read was taken is not written: Changed.
    static Outcome save(const ResidentRecord &r, bool autoNumber);
};
