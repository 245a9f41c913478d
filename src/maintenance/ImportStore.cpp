/*
 * Turns a worksheet into rows of a target table in two steps joined by the preview. build() takes
 * the field map from fields() and converts each mapped cell with cellText() into the text the
 * preview shows. write() converts the texts, which the user may have edited, with storedValue()
 * and inserts them. Column kinds come from Schema. write() checks every row before it opens its
 * transaction, then fills the columns the sheet does not give: empty dates, serials after the
 * current highest and, with automatic numbering, the next code.
 */
#include "maintenance/ImportStore.h"

#include "data/DataModule.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

Schema::Kind kindOf(const QString &table, const QString &column)
{
    const Schema::Column *c = Schema::column(table, column);
    // An unknown column counts as Text here, but storedValue() still refuses it.
    return c ? c->kind : Schema::Kind::Text;
}

bool isNumeric(Schema::Kind k)
{
    return k == Schema::Kind::Integer || k == Schema::Kind::Float;
}

// Serial numbers Excel can show as a date (1900-01-01 to 9999-12-31).
bool plausibleSerial(double n)
{
    // Zero and negative numbers are refused, so such a number in a date column fails instead of
    // becoming a date.
    return n >= 1 && n < 2958466;
}

} // namespace

DbResult<QList<ImportField>> ImportStore::fields(const QString &table)
{
    QList<ImportField> out;
    QSqlQuery q(Database::db());
    // The table is a bound value. If the query cannot be opened, its fault is the result.
    if (const DbStatus opened
        = DataModule::OpenSql(QStringLiteral("select S_Field, F_FieldName, F_Field from cfg_import "
                                             "where (F_tablename = ?)and(F_iFlag = 1) order by F_ID"),
            q, QVariantList { table });
        !opened)
        return opened.fault();
    while (q.next()) {
        const QString column = q.value(0).toString().trimmed();
        if (column.isEmpty() || !Schema::column(table, column))
            continue; // a map row naming no column of the table cannot be filled
        // The entries keep cfg_import's F_ID order, which becomes both the preview's column order
        // and the insert's column order.
        out.append({ column, q.value(1).toString().trimmed(), q.value(2).toString().trimmed() });
    }
    return out;
}

QDate ImportStore::parseDate(const QString &text)
{
    // Year, month and day separated by -, /, . or the 年 and 月 marks, with an optional 日 and an
    // optional trailing time that is ignored: "2001年2月3日 12:30" gives 2001-02-03.
    static const QRegularExpression ymd(
        QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:\\s+[\\d:.]+)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = ymd.match(t);
    if (!m.hasMatch())
        m = compact.match(t);
    if (!m.hasMatch())
        return QDate();
    // Numbers that match but name no day, such as 2001-02-30, give an invalid QDate, which the
    // callers treat as a failure.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool ImportStore::cellText(
    const QString &table, const QString &column, const SheetCell &cell, QString *text, QString *warning)
{
    const Schema::Kind kind = kindOf(table, column);
    // The text is cleared first, so every early return leaves it empty.
    text->clear();
    if (cell.isEmpty())
        return true;
    // A date column takes a sheet date as it is, a number only within the serial range, or text
    // through parseDate(). Any other cell, or a day that does not exist, refuses the cell.
    if (kind == Schema::Kind::Date) {
        QDate d;
        if (cell.kind == SheetCell::Date)
            d = cell.date;
        else if (cell.kind == SheetCell::Number && plausibleSerial(cell.number))
            d = SheetReader::dateFromSerial(cell.number);
        else if (cell.kind == SheetCell::Text)
            d = parseDate(cell.text);
        if (!d.isValid())
            return false;
        *text = d.toString(QStringLiteral("yyyy-MM-dd"));
        return true;
    }
    // Only for columns that are not numeric: a numeric column takes the number as Excel holds it.
    if (cell.lostDigits() && !isNumeric(kind)) {
        // Excel kept only fifteen digits: the number it shows is not the one typed
        if (warning)
            *warning = QStringLiteral("“%1”在Excel中存成了数字（%2），末几位已丢失，请补填。")
                           .arg(column, cell.displayText());
        return true;
    }
    *text = cell.displayText().trimmed();
    QVariant ignored;
    return storedValue(table, column, *text, &ignored);
}

bool ImportStore::storedValue(const QString &table, const QString &column, const QString &text, QVariant *value)
{
    const QString t = text.trimmed();
    const Schema::Column *c = Schema::column(table, column);
    if (!c)
        return false;
    switch (c->kind) {
    case Schema::Kind::Date: {
        // An empty date is stored as Database::kNullDate, not as NULL.
        if (t.isEmpty()) {
            *value = QString::fromLatin1(Database::kNullDate);
            return true;
        }
        const QDate d = parseDate(t);
        *value = d.toString(QStringLiteral("yyyy-MM-dd"));
        return d.isValid();
    }
    case Schema::Kind::Integer:
    case Schema::Kind::Float: {
        // An empty number is stored as NULL.
        if (t.isEmpty()) {
            *value = QVariant();
            return true;
        }
        bool ok = false;
        // Integers go through double: "12.0" passes as 12, "12.5" fails the floor test, and "1e3"
        // gives 1000.
        const double n = t.toDouble(&ok);
        if (c->kind == Schema::Kind::Integer) {
            *value = static_cast<qint64>(n);
            return ok && std::floor(n) == n;
        }
        *value = n;
        return ok;
    }
    case Schema::Kind::Bool: {
        static const QStringList yes { QStringLiteral("1"), QStringLiteral("是"), QStringLiteral("true"),
            QStringLiteral("√"), QStringLiteral("y"), QStringLiteral("yes") };
        static const QStringList no { QString(), QStringLiteral("0"), QStringLiteral("否"), QStringLiteral("false"),
            QStringLiteral("n"), QStringLiteral("no") };
        *value = yes.contains(t, Qt::CaseInsensitive) ? 1 : 0;
        // Matching ignores case and works on the trimmed text, so "Yes" counts as true. An empty
        // text is false, and anything in neither list is refused.
        return yes.contains(t, Qt::CaseInsensitive) || no.contains(t, Qt::CaseInsensitive);
    }
    // An auto key or binary data is never filled from a sheet.
    case Schema::Kind::AutoKey:
    case Schema::Kind::Binary:
        return false;
    default:
        *value = t;
        // Other kinds store the text itself. A size of zero sets no length limit; otherwise a
        // column of size 4 refuses "12345".
        return c->size == 0 || t.size() <= c->size;
    }
}

bool ImportStore::isEmptyRow(const QStringList &row)
{
    for (const QString &v : row)
        if (!v.trimmed().isEmpty())
            return false;
    return true;
}

ImportStore::Built ImportStore::build(
    const QString &table, const SheetTable &sheet, const QList<ImportField> &fields, const Progress &progress)
{
    Built out;
    QList<int> sources; // sheet column per field, -1 = not mapped
    bool anyMapped = false;
    // A field with no sheet column gets -1 and stays empty. A named column missing from the sheet
    // stops the build before any row is read.
    for (const ImportField &f : fields) {
        int index = -1;
        if (!f.sheetColumn.isEmpty()) {
            anyMapped = true;
            index = sheet.columnIndex(f.sheetColumn);
            if (index < 0) {
                out.failedField = f.sheetColumn;
                out.failedDetail = QStringLiteral("工作表中没有名为“%1”的列。").arg(f.sheetColumn);
                return out;
            }
        }
        sources << index;
    }
    // With nothing mapped, the result has no rows and no failure.
    if (!anyMapped)
        return out;
    const int total = int(sheet.rows.size());
    for (int r = 0; r < total; ++r) {
        // Progress is asked before each row; returning false returns at once with cancelled set.
        if (progress && !progress(r, total)) {
            out.cancelled = true;
            return out;
        }
        QStringList row;
        QStringList warnings;
        for (int i = 0; i < fields.size(); ++i) {
            QString text;
            QString warning;
            if (sources[i] >= 0
                && !cellText(table, fields[i].column, sheet.rows[r].value(sources[i]), &text, &warning)) {
                out.failedField = fields[i].sheetColumn;
                // The value in the message is cut to 20 characters and an ellipsis is added.
                QString value = sheet.rows[r].value(sources[i]).displayText();
                if (value.size() > 20)
                    value = value.left(20) + QStringLiteral("…");
                out.failedDetail = QStringLiteral("第%1行 %2列：“%3”不能存入“%4”。")
                                       .arg(sheet.sheetRow(r))
                                       .arg(SheetTable::columnLetters(sources[i]), value, fields[i].caption);
                return out; // the row being built is not kept half filled
            }
            // The warning names the column by its database name, which is replaced here with the
            // caption the user sees.
            if (!warning.isEmpty())
                warnings << QStringLiteral("第%1行 %2列：%3")
                                .arg(sheet.sheetRow(r))
                                .arg(SheetTable::columnLetters(sources[i]),
                                    warning.replace(fields[i].column, fields[i].caption));
            row << text;
        }
        if (!warnings.isEmpty())
            out.rows.warnings.insert(int(out.rows.rows.size()), warnings.join(QLatin1Char('\n')));
        out.rows.rows.append(row);
        // sheetRows grows in step with rows, one entry per row.
        out.rows.sheetRows.append(sheet.sheetRow(r));
    }
    // The final call reports completion; its return value is ignored.
    if (progress)
        progress(total, total);
    return out;
}

ImportStore::Written ImportStore::write(const QString &table, const QList<ImportField> &fields,
    const QList<QStringList> &rows, bool autoNumber, const Progress &progress)
{
    Written out;
    // every field is checked before anything is written
    QList<QList<QVariant>> values;
    QList<int> kept;
    for (int r = 0; r < rows.size(); ++r) {
        // Skipped rows are recorded by their index in rows. kept maps each row of values back to
        // that index for error reports.
        if (isEmptyRow(rows[r])) {
            out.skipped << r;
            continue;
        }
        QList<QVariant> row;
        for (int i = 0; i < fields.size(); ++i) {
            QVariant v;
            // The first cell that is refused stops the whole write; row and field are indices into
            // rows and fields.
            if (!storedValue(table, fields[i].column, rows[r].value(i), &v)) {
                out.result = Written::FieldError;
                out.row = r;
                out.field = i;
                return out;
            }
            row << v;
        }
        values << row;
        kept << r;
    }

    QStringList columns;
    for (const ImportField &f : fields)
        columns << f.column;
    auto has = [&columns](const QString &c) { return columns.contains(c, Qt::CaseInsensitive); };
    // dates the sheet does not give are empty dates, as a saved resident has them
    QStringList nullDates;
    // Date columns of the table that no field fills get the empty date in every inserted row.
    if (const Schema::Table *t = Schema::table(table))
        for (const Schema::Column &c : t->columns)
            if (c.kind == Schema::Kind::Date && !has(QString::fromLatin1(c.name)))
                nullDates << QString::fromLatin1(c.name);
    // F_mainID is generated only when the table has it and no field maps it.
    const bool serials = Schema::column(table, QStringLiteral("F_mainID")) && !has(QStringLiteral("F_mainID"));
    const bool numbering = autoNumber && Schema::column(table, QStringLiteral("F_Code"));
    // Position of F_Code among the mapped fields, or -1. When it is mapped, its bound value sits
    // at that same position.
    const int codeField = int(
        columns.indexOf(QRegularExpression(QStringLiteral("^F_Code$"), QRegularExpression::CaseInsensitiveOption)));
    // Column order is the mapped fields, then the unmapped dates, then F_mainID, then F_Code when
    // it is unmapped. The values are appended below in exactly this order.
    QStringList all = columns + nullDates;
    if (serials)
        all << QStringLiteral("F_mainID");
    if (numbering && codeField < 0)
        all << QStringLiteral("F_Code");
    QStringList marks;
    for (int i = 0; i < all.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("insert into %1(%2) values(%3)")
                            .arg(table, all.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));

    Transaction tx;
    if (!tx.ok()) {
        out.error = tx.fault().error;
        return out;
    }
    qint64 serial = 0;
    if (serials) {
        // an unread highest serial would hand out serials that are taken
        const DbResult<int> highest
            = DataModule::QueryInteger(QStringLiteral("select coalesce(max(F_mainID),0) from %1").arg(table));
        if (!highest) {
            out.error = highest.fault().error;
            return out;
        }
        // Serials continue from the highest one already stored: with a maximum of 57, three rows
        // get 58, 59 and 60.
        serial = highest.value();
    }
    QSqlQuery q(Database::db());
    if (!q.prepare(sql)) {
        DbError::log(q);
        out.error = q.lastError();
        return out;
    }
    for (int i = 0; i < values.size(); ++i) {
        if (progress && !progress(i, int(values.size()))) {
            out.result = Written::Cancelled;
            return out;
        }
        QVariantList bound = values[i];
        for (int d = 0; d < nullDates.size(); ++d)
            bound << QString::fromLatin1(Database::kNullDate);
        if (serials)
            bound << ++serial;
        QString code;
        // A code is made when F_Code is unmapped, or mapped but empty in this row; a code the user
        // typed is kept.
        if (numbering && (codeField < 0 || bound[codeField].toString().isEmpty())) {
            try {
                code = DataModule::NextCode(QStringLiteral("select max(F_code) from %1 ").arg(table), 8);
            } catch (const DataError &e) {
                out.row = kept[i];
                out.message
                    = QStringLiteral("无法自动编号：%1，请在预览中填写编号。").arg(QString::fromStdString(e.what()));
                return out;
            }
            if (codeField < 0)
                bound << code;
            else
                bound[codeField] = code;
        }
        // Values are bound by position, matching the column order built above.
        for (int b = 0; b < bound.size(); ++b)
            q.bindValue(b, bound[b]);
        // A failed insert returns before the commit, with the original index of the row.
        if (!q.exec()) {
            DbError::log(q);
            out.error = q.lastError();
            out.row = kept[i];
            return out;
        }
    }
    if (const DbStatus committed = tx.commit(); !committed) {
        out.error = committed.fault().error;
        return out;
    }
    if (progress)
        progress(int(values.size()), int(values.size()));
    out.result = Written::Done;
    // The count leaves out the skipped empty rows.
    out.count = int(values.size());
    return out;
}
