/*
 * Reads one worksheet of a legacy .xls through FreeXL, or of an .xlsx through minizip and
 * QXmlStreamReader, into a SheetTable of column names and padded rows. open releases any previous
 * workbook, detects the format from the file's leading bytes and lists the sheet names; for .xlsx
 * it also loads the shared strings, the date-style flags and the 1904 flag into the private Xlsx
 * state that later reads use. read(sheet) gets a raw grid from the format's reader, plus merge
 * spans for .xlsx, then skips leading blank rows and an optional title row to find the header.
 * Failures leave a message in m_error, while a cancel through the progress callback returns false
 * with m_error empty.
 */
#include "maintenance/SheetReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <freexl.h>
#include <unzip.h>

namespace {

// Used for every open or read failure other than a missing file; %1 takes only the file name.
const QString kNotWorkbook = QStringLiteral("“%1”不是可以读取的Excel工作簿（.xls 或 .xlsx），请检查文件！");

// Built-in number formats that show dates (including the East Asian ones).
bool builtInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool customDateFormat(QString code)
{
    // quoted literals, [colour]/[$-locale] sections and escaped characters say nothing
    code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.|_.|\\*.")));
    if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return false;
    return code.contains(QRegularExpression(QStringLiteral("[dDmMyYhHsS]")));
}

// Reads the leading letters as base 26 with A as 1 and returns the result zero-based: "AB12" gives
// 1*26+2 = 28, so 27; a reference without letters gives -1.
int columnFromReference(QStringView ref)
{
    int col = 0;
    for (QChar c : ref) {
        if (c.isLetter())
            col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
        else
            break;
    }
    return col - 1;
}

// Parses what follows the letters, zero-based: "AB12" gives 11, and a reference without digits
// gives -1.
int rowFromReference(QStringView ref)
{
    int i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    return ref.mid(i).toInt() - 1;
}

// The text of an <si> or <is> element: its runs, without phonetic guides.
QString richText(QXmlStreamReader &x)
{
    QString text;
    // The end tag is taken from the element the reader stands on, so this must be called right
    // after an <si> or <is> start; phonetic counts open rPh elements so that t elements inside
    // them are skipped.
    const QString end = x.name().toString();
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                text += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return text;
}

} // namespace

bool SheetCell::lostDigits() const
{
    // Doubles keep about 15 significant digits, so a whole number of 1e15 or more, such as a long
    // identifier entered as a number, may already have lost its last digits.
    return kind == Number && std::fabs(number) >= 1e15 && std::floor(number) == number;
}

QString SheetCell::displayText() const
{
    switch (kind) {
    case Empty:
        return QString();
    case Text:
        return text;
    case Date:
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    case Number:
        // Whole numbers below 1e15 print without exponent or decimals, e.g. 13800138000.0 as
        // "13800138000"; anything else prints with at most 15 significant digits.
        if (std::floor(number) == number && std::fabs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 15);
    }
    return QString();
}

int SheetTable::columnIndex(const QString &name) const
{
    // The wanted name is trimmed and case is ignored; the first match wins, and -1 means no such
    // column.
    const QString wanted = name.trimmed();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString SheetTable::columnLetters(int c)
{
    QString letters;
    // Bijective base 26: c = 27 gives n = 28 and last letter 'B' (27 % 26 = 1), then n = 1 gives
    // 'A', so "AB".
    for (int n = c + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

// Holds what read needs from an open .xlsx: the zip handle, each listed sheet's entry path in the
// same order as the sheet names, the shared strings by index, and for each cellXfs style whether
// it shows a date.
struct SheetReader::Xlsx
{
    unzFile zip = nullptr;
    QStringList sheetPaths;
    QStringList shared;
    QList<bool> dateStyles; // by cellXfs index
    bool date1904 = false;

    // Reads one zip entry whole into out, matching the name case-sensitively; it succeeds only
    // when reading reached the end, since a negative read count is an error.
    bool entry(const QString &name, QByteArray *out) const
    {
        if (unzLocateFile(zip, name.toUtf8().constData(), 1) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
            return false;
        out->clear();
        char buf[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
            out->append(buf, n);
        unzCloseCurrentFile(zip);
        return n == 0;
    }
};

SheetReader::SheetReader() = default;

SheetReader::~SheetReader()
{
    close();
}

// Each handle is released and nulled, so a second call does nothing more; open and the destructor
// both rely on this.
void SheetReader::close()
{
    if (m_xlsx) {
        if (m_xlsx->zip)
            unzClose(m_xlsx->zip);
        delete m_xlsx;
        m_xlsx = nullptr;
    }
    if (m_xls) {
        freexl_close(m_xls);
        m_xls = nullptr;
    }
    m_sheetNames.clear();
}

QDate SheetReader::dateFromSerial(double serial, bool from1904)
{
    // floor drops the time-of-day fraction.
    const qint64 day = static_cast<qint64>(std::floor(serial));
    if (from1904)
        return QDate(1904, 1, 1).addDays(day);
    if (day < 1)
        return QDate();
    // Excel counts 29 February 1900, a day that never was
    return QDate(1899, 12, 31).addDays(day < 60 ? day : day - 1);
}

bool SheetReader::open(const QString &path)
{
    // The previous workbook is closed first, so a failed open leaves no workbook and no sheets.
    close();
    m_path = path;
    m_error.clear();
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("文件“%1”不存在或无法打开，请检查！").arg(path);
        return false;
    }
    // Only the leading bytes decide the format and the extension is not looked at; "PK\x03\x04"
    // starts a zip archive, which is what an .xlsx is.
    const QByteArray magic = f.read(8);
    f.close();
    bool ok = false;
    if (magic.startsWith("PK\x03\x04"))
        ok = openXlsx(path);
    else if (magic.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        ok = openXls(path);
    // Closing again is needed because openXlsx and openXls can fail after creating their handles.
    if (!ok) {
        close();
        m_error = kNotWorkbook.arg(QFileInfo(path).fileName());
    } else if (m_sheetNames.isEmpty()) {
        close();
        m_error = QStringLiteral("工作簿“%1”中没有工作表！").arg(QFileInfo(path).fileName());
        ok = false;
    }
    return ok;
}

// On failure m_xlsx may stay allocated; open releases it through close.
bool SheetReader::openXlsx(const QString &path)
{
    m_xlsx = new Xlsx;
    m_xlsx->zip = unzOpen64(QFile::encodeName(path).constData());
    if (!m_xlsx->zip)
        return false;
    QByteArray data;
    if (!m_xlsx->entry(QStringLiteral("xl/workbook.xml"), &data))
        return false;
    QList<QPair<QString, QString>> sheets; // name, relationship id
    {
        QXmlStreamReader x(data);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            // date1904 picks the epoch for every date serial in the workbook.
            if (x.name() == QLatin1String("workbookPr"))
                m_xlsx->date1904 = x.attributes().value(QLatin1String("date1904")) == QLatin1String("1")
                    || x.attributes().value(QLatin1String("date1904")) == QLatin1String("true");
            else if (x.name() == QLatin1String("sheet")) {
                // The relationship id is a namespaced attribute, so it is matched by its local
                // name whatever prefix the file uses.
                QString rid;
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
                sheets.append({ x.attributes().value(QLatin1String("name")).toString(), rid });
            }
        }
        if (x.hasError())
            return false;
    }
    QHash<QString, QString> targets;
    if (m_xlsx->entry(QStringLiteral("xl/_rels/workbook.xml.rels"), &data)) {
        QXmlStreamReader x(data);
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")) {
                QString target = x.attributes().value(QLatin1String("Target")).toString();
                // Targets are relative to xl/ unless they start with a slash:
                // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
                // "/xl/worksheets/sheet2.xml" just loses the slash.
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
    }
    // Names and paths are appended together, so the index read receives picks the matching entry
    // path.
    for (const auto &[name, rid] : sheets) {
        const QString target = targets.value(rid);
        if (!target.contains(QLatin1String("worksheets/")))
            continue; // chart sheets hold no table
        m_sheetNames << name;
        m_xlsx->sheetPaths << target;
    }
    // Shared strings are optional; the position of each <si> is the index that cells of type "s"
    // store.
    if (m_xlsx->entry(QStringLiteral("xl/sharedStrings.xml"), &data)) {
        QXmlStreamReader x(data);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si"))
                m_xlsx->shared << richText(x);
    }
    // Custom formats are collected first, and each xf inside cellXfs then appends one flag, so a
    // cell's s attribute indexes dateStyles directly. The xf elements of other sections are
    // ignored through inCellXfs, and a custom code overrides the built-in rule for the same id.
    if (m_xlsx->entry(QStringLiteral("xl/styles.xml"), &data)) {
        QXmlStreamReader x(data);
        QHash<int, bool> customDates;
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt"))
                    customDates.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                        customDateFormat(x.attributes().value(QLatin1String("formatCode")).toString()));
                else if (x.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    m_xlsx->dateStyles << customDates.value(id, builtInDateFormat(id));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
        }
    }
    return true;
}

bool SheetReader::openXls(const QString &path)
{
    if (freexl_open(QFile::encodeName(path).constData(), &m_xls) != FREEXL_OK)
        return false;
    unsigned int count = 0;
    if (freexl_get_info(m_xls, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return false;
    // Names come from FreeXL in sheet order as UTF-8; failing to get any one name abandons the
    // whole open.
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_xls, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            return false;
        m_sheetNames << QString::fromUtf8(name);
    }
    return true;
}

// Streams the sheet XML once, growing grid so that grid[i] is zero-based sheet row i, and rows
// missing from the file become empty lists; each merged range adds one (top row, column count)
// pair to merges.
bool SheetReader::readXlsx(int sheet, QList<QList<SheetCell>> *grid, QList<QPair<int, int>> *merges, const Progress &p)
{
    QByteArray data;
    if (!m_xlsx->entry(m_xlsx->sheetPaths.value(sheet), &data)) {
        m_error = kNotWorkbook.arg(QFileInfo(m_path).fileName());
        return false;
    }
    QXmlStreamReader x(data);
    int total = 0;
    int row = -1;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto name = x.name();
        if (name == QLatin1String("dimension")) {
            const QString ref = x.attributes().value(QLatin1String("ref")).toString();
            // The row count is the bottom of the dimension range, e.g. "A1:D120" gives 120, and
            // serves only as the progress total; without a dimension it stays 0.
            total = rowFromReference(QStringView(ref).mid(ref.indexOf(QLatin1Char(':')) + 1)) + 1;
        } else if (name == QLatin1String("row")) {
            const QString r = x.attributes().value(QLatin1String("r")).toString();
            // The r attribute is one-based, and a row without it follows the previous row.
            row = r.isEmpty() ? row + 1 : r.toInt() - 1;
            // A cancel returns false and leaves m_error empty, so callers can tell it apart from a
            // failure.
            if (p && !p(row, total))
                return false;
        } else if (name == QLatin1String("mergeCell")) {
            const QStringList ends = x.attributes().value(QLatin1String("ref")).toString().split(QLatin1Char(':'));
            if (ends.size() == 2)
                merges->append(
                    { rowFromReference(ends[0]), columnFromReference(ends[1]) - columnFromReference(ends[0]) + 1 });
        } else if (name == QLatin1String("c") && row >= 0) {
            const auto attrs = x.attributes();
            const QString ref = attrs.value(QLatin1String("r")).toString();
            while (grid->size() <= row)
                grid->append(QList<SheetCell>());
            QList<SheetCell> &cells = (*grid)[row];
            // A cell without a reference takes the next position in its row.
            const int col = ref.isEmpty() ? int(cells.size()) : columnFromReference(ref);
            const QString type = attrs.value(QLatin1String("t")).toString();
            const int style = attrs.value(QLatin1String("s")).toInt();
            QString value;
            SheetCell cell;
            bool haveValue = false;
            // Reads inside the cell up to its end tag: an inline string's text comes from <is>,
            // and any other value from <v>.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v")) {
                    value = x.readElementText();
                    haveValue = true;
                } else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                    cell.kind = SheetCell::Text;
                    cell.text = richText(x);
                } else if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
            }
            if (haveValue) {
                if (type == QLatin1String("s")) {
                    cell.kind = SheetCell::Text;
                    cell.text = m_xlsx->shared.value(value.toInt());
                } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr")) {
                    cell.kind = SheetCell::Text;
                    cell.text = value;
                } else if (type == QLatin1String("b")) {
                    cell.kind = SheetCell::Text;
                    cell.text = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if (type == QLatin1String("d")) {
                    cell.kind = SheetCell::Date;
                    cell.date = QDate::fromString(value.left(10), Qt::ISODate);
                } else if (type != QLatin1String("e")) {
                    bool ok = false;
                    cell.number = value.toDouble(&ok);
                    if (ok && m_xlsx->dateStyles.value(style)) {
                        cell.kind = SheetCell::Date;
                        cell.date = dateFromSerial(cell.number, m_xlsx->date1904);
                    } else if (ok) {
                        cell.kind = SheetCell::Number;
                        // The original digits are kept as text next to the double.
                        cell.text = value;
                    }
                }
            }
            // Empty cells are not stored, so each row holds cells only up to its last value.
            if (col >= 0 && cell.kind != SheetCell::Empty) {
                while (cells.size() <= col)
                    cells.append(SheetCell());
                cells[col] = cell;
            }
        }
    }
    if (x.hasError()) {
        m_error = kNotWorkbook.arg(QFileInfo(m_path).fileName());
        return false;
    }
    return true;
}

bool SheetReader::readXls(int sheet, QList<QList<SheetCell>> *grid, const Progress &p)
{
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(m_xls, static_cast<unsigned short>(sheet)) != FREEXL_OK
        || freexl_worksheet_dimensions(m_xls, &rows, &cols) != FREEXL_OK) {
        m_error = kNotWorkbook.arg(QFileInfo(m_path).fileName());
        return false;
    }
    // Every row up to FreeXL's count is appended with cols cells, blank or not, so grid indices
    // match sheet rows.
    for (unsigned int r = 0; r < rows; ++r) {
        if (p && !p(int(r), int(rows)))
            return false;
        QList<SheetCell> cells(cols);
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            // A cell FreeXL cannot read stays empty instead of failing the sheet.
            if (freexl_get_cell_value(m_xls, r, c, &v) != FREEXL_OK)
                continue;
            SheetCell &cell = cells[c];
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.kind = SheetCell::Number;
                cell.number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = SheetCell::Number;
                cell.number = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            // Times are kept as the text FreeXL gives.
            case FREEXL_CELL_TIME:
                cell.kind = SheetCell::Text;
                cell.text = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
                cell.kind = SheetCell::Date;
                // Only the first ten characters, the ISO date, are kept, so the time part of a
                // datetime is dropped.
                cell.date = QDate::fromString(QString::fromLatin1(v.value.text_value).left(10), Qt::ISODate);
                break;
            default:
                break;
            }
        }
        grid->append(cells);
    }
    return true;
}

bool SheetReader::read(int sheet, SheetTable *out, const Progress &progress)
{
    m_error.clear();
    *out = SheetTable();
    if (sheet < 0 || sheet >= m_sheetNames.size()) {
        m_error = QStringLiteral("工作表不存在！");
        return false;
    }
    QList<QList<SheetCell>> grid;
    QList<QPair<int, int>> merges;
    const bool ok = m_xlsx ? readXlsx(sheet, &grid, &merges, progress) : readXls(sheet, &grid, progress);
    if (!ok)
        return false;

    // filled counts the non-empty cells of row r; nextFilled returns the first row at or after
    // from that has any value, or grid.size().
    auto filled = [&grid](int r) {
        int n = 0;
        for (const SheetCell &c : grid[r])
            n += c.isEmpty() ? 0 : 1;
        return n;
    };
    auto nextFilled = [&](int from) {
        while (from < grid.size() && filled(from) == 0)
            ++from;
        return from;
    };
    int header = nextFilled(0);
    if (header >= grid.size())
        return true; // an empty sheet is an empty table
    // A title above the header (often merged across it) is one cell on its own.
    const int after = nextFilled(header + 1);
    // A lone cell followed by more data counts as a title only when merged across several columns
    // or when the next filled row has more than one value: "户口登记表" merged over A1:F1 above headers
    // in row 3 gives titleRow 0 and headerRow 2, while a one-column sheet keeps its single header
    // cell.
    if (filled(header) == 1 && after < grid.size()) {
        bool wideMerge = false;
        for (const auto &[r, span] : merges)
            wideMerge = wideMerge || (r == header && span > 1);
        if (wideMerge || filled(after) > 1) {
            out->titleRow = header;
            for (const SheetCell &c : grid[header])
                if (!c.isEmpty())
                    out->title = c.displayText().trimmed();
            header = after;
        }
    }
    out->headerRow = header;
    // width becomes the rightmost filled column of the header and any row below it, and last the
    // final row with a value; trailing blank rows are dropped, blank rows in between are kept.
    int width = 0;
    int last = header;
    for (int r = header; r < grid.size(); ++r) {
        for (int c = grid[r].size() - 1; c >= 0; --c)
            if (!grid[r][c].isEmpty()) {
                width = qMax(width, c + 1);
                last = r;
                break;
            }
    }
    for (int c = 0; c < width; ++c) {
        const QString name = c < grid[header].size() ? grid[header][c].displayText().trimmed() : QString();
        // A blank header is named from its one-based position, so a blank third column becomes
        // "F3".
        out->columns << (name.isEmpty() ? QStringLiteral("F%1").arg(c + 1) : name);
    }
    for (int r = header + 1; r <= last; ++r) {
        QList<SheetCell> cells = grid[r];
        // Each row is padded or cut to width so that it has exactly one cell per column name.
        cells.resize(width);
        out->rows.append(cells);
    }
    return true;
}
