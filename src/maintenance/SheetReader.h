#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// One cell as the workbook holds it. Numbers keep their double; a number too
// long for a double's exact digits is flagged, so that identity numbers typed
// into a number cell are not taken at face value.
struct SheetCell
{
    enum Kind { Empty, Text, Number, Date };
    Kind kind = Empty;
    QString text; // Text: the text; Number: Excel's own digits where it wrote them
    double number = 0;
    QDate date;

    bool isEmpty() const { return kind == Empty || (kind == Text && text.trimmed().isEmpty()); }
    // Whole numbers beyond fifteen digits went through a double in Excel itself.
    bool lostDigits() const;
    // What the cell reads as: a date "yyyy-MM-dd", a whole number in plain digits.
    QString displayText() const;
};

// A sheet seen as a table: the first row names the columns, the rest are rows.
struct SheetTable
{
    QStringList columns;
    QList<QList<SheetCell>> rows; // each as wide as columns
    int headerRow = 0; // 0-based row of the sheet that gave the column names
    int titleRow = -1; // 0-based row of a title above the header, left out
    QString title;
    int columnIndex(const QString &name) const;
    // The row number the spreadsheet program shows for rows[r].
    int sheetRow(int r) const { return headerRow + r + 2; }
    // The letters the spreadsheet program shows for column c: A … Z, AA, AB …
    static QString columnLetters(int c);
};

// Reads .xlsx (zip of XML) and .xls (BIFF through FreeXL) workbooks.
class SheetReader
{
public:
    SheetReader();
    ~SheetReader();
    SheetReader(const SheetReader &) = delete;
    SheetReader &operator=(const SheetReader &) = delete;

    // False with errorString() set when the file is missing or not a workbook.
    bool open(const QString &path);
    QString errorString() const { return m_error; }
    QStringList sheetNames() const { return m_sheetNames; }

    // progress(done, total) returns false to stop; then read returns false with
    // an empty errorString().
    using Progress = std::function<bool(int done, int total)>;
    bool read(int sheet, SheetTable *out, const Progress &progress = {});

    // Excel's day number (1900 system, with its phantom 29 February 1900).
    static QDate dateFromSerial(double serial, bool from1904 = false);

private:
    struct Xlsx;
    bool openXlsx(const QString &path);
    bool openXls(const QString &path);
    bool readXlsx(int sheet, QList<QList<SheetCell>> *grid, QList<QPair<int, int>> *merges, const Progress &p);
    bool readXls(int sheet, QList<QList<SheetCell>> *grid, const Progress &p);
    void close();

    QString m_path;
    QString m_error;
    QStringList m_sheetNames;
    Xlsx *m_xlsx = nullptr;
    const void *m_xls = nullptr;
};
