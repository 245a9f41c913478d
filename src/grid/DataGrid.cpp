/*
 * Shows a SqlRowModel as a read-only table whose columns come from a GridColumn list rather than
 * from the model, through the private GridViewModel adapter. Each cell's text is built by
 * displayText, which maps the logical column to a model field with fieldOf and formats the raw
 * value with formatValue under the column's null-date rule. Column order, widths and visibility
 * live in m_visual and m_columns and are pushed onto the header by applyHeader after every reset,
 * because a reset restores default sections. GridFooter paints a summary row under the viewport in
 * room reserved by updateGeometries. Title clicks set the model's sort, and syncMarkers then
 * copies that sort back into the column markers.
 */
#include "grid/DataGrid.h"

#include "support/DisplayFormat.h"
#include "widgets/Messages.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace {

// Compared as text against yyyy-MM-dd strings; zero-padded fixed-width text sorts the same way the
// dates do.
const QString kNullDateLimit = QStringLiteral("1901-08-14");

// dddd-dd-dd
bool isPlainDate(const QString &text)
{
    // Checks the shape alone: digits at positions 0-3, 5-6 and 8-9 and '-' at positions 4 and 7.
    // Month and day values are not range-checked.
    if (text.size() != 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        const QChar c = text.at(i);
        if (i == 4 || i == 7 ? c != QLatin1Char('-') : (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    }
    return true;
}

Qt::Alignment cellAlignment(const GridColumn &c)
{
    // Keeps the column's horizontal alignment and always centres vertically, so a vertical flag in
    // the column's alignment is dropped.
    return (c.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
}

} // namespace

// Presents the grid's columns over the row model; the view's columns are the
// grid's logical columns.
class GridViewModel : public QAbstractTableModel
{
public:
    // The grid is the QObject parent, so the adapter lives exactly as long as the grid.
    explicit GridViewModel(DataGrid *grid)
        : QAbstractTableModel(grid)
        , m_grid(grid)
    {
    }
    // Any change to the column list must run inside this call, so that attached views drop their
    // cached column count before it changes.
    void reset(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // begin and end are split because the row model announces its reset in two separate signals,
    // and the view must be reset across both.
    void begin() { beginResetModel(); }
    void end() { endResetModel(); }
    void aboutToRelayout() { emit layoutAboutToBeChanged(); }
    void relayout() { emit layoutChanged(); }
    void titlesChanged(int first, int last) { emit headerDataChanged(Qt::Horizontal, first, last); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: child indexes have no rows, and with no row model there are no rows.
        return parent.isValid() || !m_grid->m_rows ? 0 : m_grid->m_rows->rowCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // Hidden columns still count here; hiding is done only on the header sections.
        return parent.isValid() ? 0 : m_grid->columnCount();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return m_grid->displayText(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(cellAlignment(m_grid->m_columns.at(index.column())));
        case Qt::ForegroundRole:
        case Qt::BackgroundRole: {
            // The rule runs once for each colour role asked for. An invalid colour, or no style at
            // all, leaves the view's default.
            const auto style = m_grid->rowStyle(index.row());
            if (!style)
                return {};
            const QColor c = role == Qt::ForegroundRole ? style->foreground : style->background;
            return c.isValid() ? QVariant(c) : QVariant();
        }
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Cells can be selected but never edited.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_grid->columnCount())
            return {};
        const GridColumn &c = m_grid->m_columns.at(section);
        switch (role) {
        case Qt::DisplayRole:
            return c.caption;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        case Qt::DecorationRole:
            // Up shows the up arrow (ascending) and Down shows the down arrow; None shows no icon.
            if (c.marker == GridColumn::Marker::None)
                return {};
            return m_grid->style()->standardIcon(
                c.marker == GridColumn::Marker::Up ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown);
        default:
            return {};
        }
    }

private:
    DataGrid *m_grid;
};

// The footer row under the cells, lined up with the header's sections.
class GridFooter : public QWidget
{
public:
    explicit GridFooter(DataGrid *grid)
        : QWidget(grid)
        , m_grid(grid)
    {
    }
    // One text line plus 8 px of padding.
    int rowHeight() const { return fontMetrics().height() + 8; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QHeaderView *h = m_grid->horizontalHeader();
        p.setPen(palette().color(QPalette::Mid));
        // Walks logical columns but places each one where the header has it, so the footer follows
        // dragged, resized and scrolled sections.
        for (int logical = 0; logical < m_grid->columnCount(); ++logical) {
            if (h->isSectionHidden(logical))
                continue;
            const QRect cell(h->sectionViewportPosition(logical), 0, h->sectionSize(logical), height());
            // Skips cells that lie entirely outside the footer's width.
            if (cell.right() < 0 || cell.left() > width())
                continue;
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::WindowText));
            // cut at its end as the cells are: a sum wider than its column keeps its currency sign
            const QRect room = cell.adjusted(4, 0, -4, 0);
            p.drawText(room, int(cellAlignment(m_grid->m_columns.at(logical))),
                fontMetrics().elidedText(m_grid->footerText(logical), m_grid->textElideMode(), room.width()));
        }
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
    , m_view(new GridViewModel(this))
    , m_footer(new GridFooter(this))
{
    setModel(m_view);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setSortingEnabled(false);
    verticalHeader()->hide();
    // Rows get a fixed height of one text line plus 6 px.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    h->setDefaultAlignment(Qt::AlignCenter);
    connect(h, &QHeaderView::sectionClicked, this, &DataGrid::titleClick);
    // A user's drag is recorded into m_visual; moves made by applyHeader itself are ignored
    // through m_applying, since recording them midway would capture a half-applied order.
    connect(h, &QHeaderView::sectionMoved, this, [this] {
        if (!m_applying)
            rememberHeader();
        m_footer->update();
    });
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a section reports a size of 0, so only positive sizes are kept; that preserves
        // the width for when the column is shown again.
        if (!m_applying && size > 0 && logical < m_columns.size())
            m_columns[logical].width = size;
        m_footer->update();
    });
    // Footer cells sit at viewport positions, so they must repaint on every horizontal scroll.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
    // Decides at construction whether the footer is shown and reserves its room.
    updateFooter();
}

DataGrid::~DataGrid() = default;

void DataGrid::setRowModel(SqlRowModel *model)
{
    // Drops every connection to the previous model, so its later signals no longer reach this
    // grid.
    if (m_rows)
        disconnect(m_rows, nullptr, this, nullptr);
    m_view->begin();
    m_rows = model;
    // Field indexes belong to the old model's statement, so the cache is cleared inside the reset.
    m_fieldOf.clear();
    m_view->end();
    // Applies the header after the reset, because the header now has fresh default sections.
    applyHeader();
    syncMarkers();
    if (!model)
        return;
    // The row model's reset is bracketed by a reset of the adapter, so the view never reads rows
    // in between.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_view->begin(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_fieldOf.clear();
        m_view->end();
        applyHeader();
        syncMarkers();
        // After a reload, the first row becomes current when there is one.
        if (m_rows->rowCount() > 0)
            setCurrentRow(0);
        m_footer->update();
    });
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { m_view->aboutToRelayout(); });
    // Markers follow every sort change the model reports, including ones not started by a title
    // click.
    connect(model, &SqlRowModel::sortChanged, this, &DataGrid::syncMarkers);
    connect(model, &SqlRowModel::readFailed, this, [](const QString &message) { ShowMess(message, MessError); });
    // A relayout can change the order of rows, so the field cache is dropped and the viewport
    // repainted.
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
        m_fieldOf.clear();
        m_view->relayout();
        viewport()->update();
    });
    // When the model goes away, the grid falls back to showing no rows.
    connect(model, &QObject::destroyed, this, [this] { setRowModel(nullptr); });
    if (model->rowCount() > 0)
        setCurrentRow(0);
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // The new list replaces the old one inside a reset. The visual order goes back to the given
    // order, for example [0,1,2] for three columns, and per-column caches are rebuilt.
    m_view->reset([&] {
        m_columns = columns;
        m_fieldOf.clear();
        resolveColumnRules();
        m_visual.clear();
        for (int i = 0; i < m_columns.size(); ++i)
            m_visual << i;
    });
    // Runs after the reset, once the header's section count matches the new column list.
    applyHeader();
    syncMarkers();
    updateFooter();
}

void DataGrid::setColumn(int logical, const GridColumn &column)
{
    if (logical < 0 || logical >= m_columns.size())
        return;
    // The visual order is kept; only this column's settings, rules and header section are
    // refreshed.
    m_columns[logical] = column;
    m_fieldOf.clear();
    resolveColumnRules();
    applyHeader();
    syncMarkers();
    m_view->titlesChanged(logical, logical);
    viewport()->update();
    updateFooter();
}

QList<int> DataGrid::visualOrder() const
{
    return m_visual;
}

QList<GridColumn> DataGrid::columnsInOrder() const
{
    QList<GridColumn> out;
    // Lists columns in screen order, including hidden ones.
    for (int logical : m_visual)
        out << m_columns.at(logical);
    return out;
}

int DataGrid::columnOfField(const QString &field) const
{
    // Compares names case-insensitively, and the first match wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataGrid::setColumnVisible(int logical, bool visible)
{
    if (logical < 0 || logical >= m_columns.size())
        return;
    m_columns[logical].visible = visible;
    applyHeader();
    m_footer->update();
}

void DataGrid::rememberHeader()
{
    const QHeaderView *h = horizontalHeader();
    m_visual.clear();
    // Reads which logical column stands at each screen position. After dragging logical 2 to the
    // front of three columns, m_visual becomes [2,0,1].
    for (int v = 0; v < h->count(); ++v)
        m_visual << h->logicalIndex(v);
}

void DataGrid::applyHeader()
{
    // A model reset gives the header back its default sections; put ours back.
    QHeaderView *h = horizontalHeader();
    // During a reset the header can still have a different number of sections; applying then would
    // address the wrong sections, so it waits for a later call.
    if (h->count() != m_columns.size())
        return;
    m_applying = true;
    // Moves sections left to right. Each move looks up the section's current position, because
    // earlier moves shift the others. For [2,0,1], logical 2 moves from position 2 to 0 and the
    // rest already fit.
    for (int v = 0; v < m_visual.size(); ++v) {
        const int from = h->visualIndex(m_visual.at(v));
        if (from != v)
            h->moveSection(from, v);
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        // Hidden sections still get their stored width, ready for when they are shown.
        h->resizeSection(i, m_columns.at(i).width);
        h->setSectionHidden(i, !m_columns.at(i).visible);
    }
    m_applying = false;
}

QString DataGrid::formatValue(
    const QVariant &value, SqlRowModel::FieldKind kind, const QString &format, NullDateRule rule)
{
    using K = SqlRowModel::FieldKind;
    // Before blanks dates strictly under the limit; UpTo also blanks the limit itself. The test is
    // a text comparison, so it applies to text in yyyy-MM-dd form.
    auto blankedDate = [rule](const QString &text) {
        return (rule == NullDateRule::Before && text < kNullDateLimit)
            || (rule == NullDateRule::UpTo && text <= kNullDateLimit);
    };
    if (value.isNull())
        return {};
    switch (kind) {
    case K::Bool: {
        const QString t = value.toString().trimmed().toLower();
        // "true" in any case, or any value that converts to a non-zero integer, shows the tick;
        // everything else shows nothing.
        return t == QLatin1String("true") || value.toLongLong() != 0 ? QStringLiteral("√") : QString();
    }
    case K::Date: {
        // a stored yyyy-MM-dd shows as it is, valid or not: no parsing for the
        // dozen date cells of every painted row
        if (value.typeId() == QMetaType::QString
            && (format.isEmpty() || format.compare(QLatin1String("yyyy-mm-dd"), Qt::CaseInsensitive) == 0
                || format.trimmed().isEmpty())) {
            const QString text = value.toString();
            if (isPlainDate(text))
                return blankedDate(text) ? QString() : text;
        }
        // Other date values are parsed. Text that cannot be parsed is shown as stored, unless the
        // null-date rule blanks it.
        const QDateTime dt = DisplayFormat::toDateTime(value);
        if (!dt.isValid()) {
            const QString raw = value.toString();
            return blankedDate(raw) ? QString() : raw;
        }
        // The rule is tested on the date part alone, so a time on the limiting day does not save
        // the value from being blanked.
        if (blankedDate(dt.date().toString(QStringLiteral("yyyy-MM-dd"))))
            return {};
        if (!format.trimmed().isEmpty())
            return DisplayFormat::formatDateTime(format, dt);
        // A midnight time is taken as a date with no time and is shown without one.
        return dt.toString(
            dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case K::Blob:
        return {};
    case K::Integer:
    case K::Number:
    case K::Text: {
        const bool stored = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong
            || value.typeId() == QMetaType::Int;
        bool isNum = false;
        // text that merely looks like a number stays as it is stored
        const double d = stored || kind != K::Text ? value.toDouble(&isNum) : 0.0;
        if (isNum) {
            // A date pattern has no meaning for a number, so such a format is ignored here.
            if (!format.trimmed().isEmpty() && !DisplayFormat::isDatePattern(format))
                return DisplayFormat::formatFloat(format, d);
            if (kind == K::Integer || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
                return QString::number(value.toLongLong());
            // Fifteen significant digits hide binary noise; a stored 0.30000000000000004 shows as
            // 0.3.
            return QString::number(d, 'g', 15);
        }
        const QString text = value.toString();
        // Values that are not numbers still go through the null-date rule, because a date can sit
        // in a text field.
        return blankedDate(text) ? QString() : text;
    }
    }
    // Only reached for a kind value outside the cases above.
    return value.toString();
}

// Each painted cell asks for its column's rule: looked up once per column.
void DataGrid::resolveColumnRules()
{
    // Builds one rule per logical column from m_nullRules. Every change to m_columns or
    // m_nullRules must rerun this, as setColumns, setColumn and setNullDateRule do.
    m_columnRules.clear();
    for (const GridColumn &c : std::as_const(m_columns))
        m_columnRules << m_nullRules.value(c.fieldName.toLower(), NullDateRule::Auto);
}

// Each painted cell asks: looked up by name once per statement and column set.
int DataGrid::fieldOf(int logical) const
{
    if (!m_rows || logical < 0 || logical >= m_columns.size())
        return -1;
    // A size mismatch means the cache was cleared or the columns changed, so every column is
    // looked up again by name.
    if (m_fieldOf.size() != m_columns.size()) {
        m_fieldOf.clear();
        m_fieldOf.reserve(m_columns.size());
        for (const GridColumn &c : m_columns)
            m_fieldOf << m_rows->fieldIndex(c.fieldName);
    }
    // Holds whatever fieldIndex returned; callers treat a negative value as a field the statement
    // lacks.
    return m_fieldOf.at(logical);
}

NullDateRule DataGrid::nullDateRule(int logical) const
{
    if (logical < 0 || logical >= m_columns.size())
        return NullDateRule::None;
    const NullDateRule r = m_columnRules.value(logical, NullDateRule::Auto);
    // An explicit rule wins. Auto resolves to Before for Date-kind fields and to None for every
    // other field.
    if (r != NullDateRule::Auto)
        return r;
    const int f = fieldOf(logical);
    return f >= 0 && m_rows->fieldKind(f) == SqlRowModel::FieldKind::Date ? NullDateRule::Before : NullDateRule::None;
}

QString DataGrid::displayText(int row, int logical) const
{
    if (!m_rows || logical < 0 || logical >= m_columns.size())
        return {};
    const GridColumn &c = m_columns.at(logical);
    const int f = fieldOf(logical);
    // A column whose field the statement lacks shows an empty cell.
    if (f < 0)
        return {};
    return formatValue(m_rows->value(row, f), m_rows->fieldKind(f), c.displayFormat, nullDateRule(logical));
}

QString DataGrid::footerText(int logical) const
{
    if (logical < 0 || logical >= m_columns.size())
        return {};
    const GridColumn &c = m_columns.at(logical);
    switch (c.footerType) {
    case GridColumn::Footer::Text:
        return c.footerValue;
    case GridColumn::Footer::Sum: {
        // With no open model the sum is 0, still formatted.
        const double total = m_rows && m_rows->isOpen() ? m_rows->sum(c.fieldName) : 0.0;
        return DisplayFormat::formatFloat(
            DisplayFormat::isDatePattern(c.displayFormat) ? QString() : c.displayFormat, total);
    }
    case GridColumn::Footer::None:
        break;
    }
    return {};
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footerWanted = visible;
    updateFooter();
}

bool DataGrid::footerShown() const
{
    // The footer is forced on while any column has a footer type, whatever was asked for.
    if (m_footerWanted)
        return true;
    return std::any_of(m_columns.cbegin(), m_columns.cend(),
        [](const GridColumn &c) { return c.footerType != GridColumn::Footer::None; });
}

void DataGrid::updateFooter()
{
    const bool shown = footerShown();
    m_footer->setVisible(shown);
    // Relayout adds or removes the bottom margin that makes room for the footer.
    updateGeometries();
    m_footer->update();
}

void DataGrid::updateGeometries()
{
    // QTableView sets the margins for its headers alone and clears the bottom
    // one, so the footer's room is asked for again after it on every layout.
    QTableView::updateGeometries();
    // isVisibleTo works before the grid itself is shown, where isVisible would report false.
    const int bottom = m_footer && m_footer->isVisibleTo(this) ? m_footer->rowHeight() : 0;
    const QMargins margins = viewportMargins();
    // Margins are set only when they differ, which avoids a needless relayout.
    if (margins.bottom() != bottom)
        setViewportMargins(margins.left(), margins.top(), margins.right(), bottom);
    if (bottom == 0)
        return;
    const QRect vg = viewport()->geometry();
    // Places the footer directly under the viewport, at the same width.
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), m_footer->rowHeight());
}

void DataGrid::setNullDateRule(const QString &field, NullDateRule rule)
{
    // Stored under the lower-case name to match the lookup in resolveColumnRules.
    m_nullRules.insert(field.toLower(), rule);
    resolveColumnRules();
    viewport()->update();
}

void DataGrid::setRowStyleRule(RowStyleRule rule)
{
    m_rowStyle = std::move(rule);
    viewport()->update();
}

std::optional<DataGrid::RowStyle> DataGrid::rowStyle(int row) const
{
    return m_rowStyle ? m_rowStyle(row) : std::nullopt;
}

int DataGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // Out-of-range rows and a grid with no columns are ignored silently.
    if (!m_rows || row < 0 || row >= m_rows->rowCount() || m_columns.isEmpty())
        return;
    int column = 0;
    // The current cell goes to the leftmost visible column on screen, so scrollTo does not jump
    // sideways. When no column is visible, logical column 0 is used.
    for (int logical : std::as_const(m_visual))
        if (m_columns.at(logical).visible) {
            column = logical;
            break;
        }
    const QModelIndex i = m_view->index(row, column);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

QVariant DataGrid::currentValue(const QString &field) const
{
    return m_rows ? m_rows->value(currentRow(), field) : QVariant();
}

bool DataGrid::locate(const QString &field, const QVariant &value)
{
    if (!m_rows)
        return false;
    const int row = m_rows->find(field, value);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

bool DataGrid::refresh(const QString &keyField)
{
    if (!m_rows)
        return false;
    const int row = currentRow();
    // The key is read before the reload; after it, the same row number may hold a different
    // record.
    const QVariant key = keyField.isEmpty() ? QVariant() : currentValue(keyField);
    if (!m_rows->refresh())
        return false;
    // When the key is no longer found, falls back to the old position.
    if (key.isValid() && locate(keyField, key))
        return true;
    // The position is clamped: row 40 with 25 rows left becomes row 24. With no rows, or no row
    // before, the value is negative and setCurrentRow ignores it.
    setCurrentRow(qMin(row, m_rows->rowCount() - 1));
    return true;
}

void DataGrid::titleClick(int logical)
{
    if (!m_rows || !m_rows->isOpen() || logical < 0 || logical >= m_columns.size())
        return;
    const GridColumn &c = m_columns.at(logical);
    // memo-like columns keep their order; a field the statement lacks has nothing to sort.
    // Their titles get no marker either: a marker always tells the order the rows are in.
    if (c.fieldName.toLower().contains(QLatin1String("mem")) || m_rows->fieldIndex(c.fieldName) < 0)
        return;
    if (m_sortable && !m_sortable(c.fieldName))
        return;
    // The new sort replaces any other keys. It is descending only when the column is now marked
    // Up; None or Down gives ascending.
    m_rows->setSort({ { c.fieldName, c.marker == GridColumn::Marker::Up } });
    // Markers are read back from the model rather than set here, so a failed setSort leaves them
    // true to the rows.
    syncMarkers();
}

void DataGrid::syncMarkers()
{
    const QList<SqlRowModel::SortKey> keys = m_rows ? m_rows->sort() : QList<SqlRowModel::SortKey>();
    for (int i = 0; i < m_columns.size(); ++i) {
        GridColumn::Marker marker = GridColumn::Marker::None;
        for (const SqlRowModel::SortKey &k : keys) {
            // The first key naming the column decides its marker, and a column with no key gets
            // None.
            if (k.field.compare(m_columns.at(i).fieldName, Qt::CaseInsensitive) == 0) {
                marker = k.descending ? GridColumn::Marker::Down : GridColumn::Marker::Up;
                break;
            }
        }
        // Only changed titles are announced, which avoids repainting the whole header.
        if (m_columns.at(i).marker != marker) {
            m_columns[i].marker = marker;
            m_view->titlesChanged(i, i);
        }
    }
}

QList<SqlRowModel::SortKey> DataGrid::parseSortText(const QString &text)
{
    QList<SqlRowModel::SortKey> keys;
    // "f_name DESC,f_code ASC," gives f_name descending then f_code ascending; the trailing empty
    // part is skipped.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        keys << SqlRowModel::SortKey { words.first(),
            words.size() > 1 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0 };
    }
    return keys;
}

bool DataGrid::applySortText(const QString &text)
{
    // With no model, nothing is applied and false is returned; the markers are still resynced.
    const bool ok = m_rows && m_rows->setSort(parseSortText(text));
    syncMarkers();
    return ok;
}
