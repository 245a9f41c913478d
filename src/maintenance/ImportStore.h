#pragma once

#include "maintenance/SheetReader.h"
#include "data/DbResult.h"

#include <QHash>
#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>

// One column the import may fill, from cfg_import.
struct ImportField
{
    QString column; // target column (S_Field)
    QString caption; // shown to the user (F_FieldName)
    QString sheetColumn; // sheet header mapped to it (F_Field); empty = not imported
};

// Rows waiting to be written, as texts in the order of the fields.
struct ImportRows
{
    QList<QStringList> rows;
    QList<int> sheetRows; // per row, its number as the spreadsheet program shows it
    QHash<int, QString> warnings; // row -> what the user must look at, by sheet row and column
};

// Reading the import map, turning sheet rows into rows of the target table and
// writing them. The map chosen in the wizard is never saved.
class ImportStore
{
public:
    using Progress = std::function<bool(int done, int total)>;

    static DbResult<QList<ImportField>> fields(const QString &table);

    struct Built
    {
        ImportRows rows;
        QString failedField; // sheet column whose value the target rejects
        QString failedDetail; // where in the sheet, and what
        bool cancelled = false;
    };
    // One row per sheet row as long as any field is mapped, empty rows included.
    static Built build(
        const QString &table, const SheetTable &sheet, const QList<ImportField> &fields, const Progress &progress = {});

    // The text a cell gives the column; false when the column cannot take it.
    // A number that lost digits gives an empty text and a warning.
    static bool cellText(
        const QString &table, const QString &column, const SheetCell &cell, QString *text, QString *warning = nullptr);
    // The value the column stores for a text of the preview; false when it
    // cannot take it (too long, not a date, not a number).
    static bool storedValue(const QString &table, const QString &column, const QString &text, QVariant *value);

    static bool isEmptyRow(const QStringList &row);

    struct Written
    {
        enum Result { Done, FieldError, Cancelled, Failed } result = Failed;
        int count = 0; // rows written
        QList<int> skipped; // empty rows left out
        int row = -1; // FieldError: row and field index
        int field = -1;
        QSqlError error;
        QString message; // Failed for a reason of the data, not of the database
    };
    // All rows in one transaction, or none. Empty rows are left out; every
    // person gets his own serial, and with automatic numbering a missing
    // number gets the next one.
    static Written write(const QString &table, const QList<ImportField> &fields, const QList<QStringList> &rows,
        bool autoNumber, const Progress &progress = {});

    // Dates a sheet may hold as text: 2001-02-03, 2001/2/3, 2001.2.3, 20010203, 2001年2月3日.
    static QDate parseDate(const QString &text);
};
