/*
 * Supplies the rows a report reads from four kinds of source: an SQL statement, a row model a
 * screen already holds, a detail statement keyed by a master row, a table held in memory, and a
 * grid's visible cells. fromSql owns its model, while fromModel only borrows one through a
 * QPointer. DetailDataSet reruns its own model whenever setMasterValue gets a new key. value()
 * records the highest row asked for, so checkRead can later run the statement again, forward only,
 * and confirm that the same number of rows still comes back.
 */
#include "reports/ReportDataSet.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "grid/DataGrid.h"
#include "widgets/Messages.h"

#include <QSqlError>
#include <QSqlQuery>

ReportDataSet::~ReportDataSet() = default;

std::unique_ptr<SqlRowModel> ModelDataSet::ownModel()
{
    auto model = std::make_unique<SqlRowModel>();
    // a report's rows are read while it prints, not shown in a grid; the model
    // lives no longer than this set
    QObject::connect(model.get(), &SqlRowModel::readFailed, [this](const QString &message) {
        // Makes checkRead fail afterwards, while the user is told at once.
        m_readFailed = true;
        ShowMess(message, MessError);
    });
    return model;
}

// m_own holds the model and m_model points at it. The statement and parameters are kept only so
// that checkRead can run them again. rowCount reports 0 while the model is not open.
std::shared_ptr<ModelDataSet> ModelDataSet::fromSql(const QString &sql, const QVariant &params, Rows rows)
{
    std::shared_ptr<ModelDataSet> ds(new ModelDataSet);
    ds->m_own = ds->ownModel();
    ds->m_model = ds->m_own.get();
    ds->m_own->setFewRowsExpected(rows == Rows::Few);
    ds->m_own->setQuery(sql, params);
    ds->m_sql = sql;
    ds->m_params = params;
    return ds;
}

// No statement is kept and the model's read failures are not connected, so checkRead returns true
// at once. A negative current row becomes 0.
std::shared_ptr<ModelDataSet> ModelDataSet::fromModel(SqlRowModel *model, int currentRow)
{
    std::shared_ptr<ModelDataSet> ds(new ModelDataSet);
    ds->m_model = model;
    ds->m_current = qMax(0, currentRow);
    return ds;
}

bool ModelDataSet::isOpen() const
{
    return m_model && m_model->isOpen();
}

int ModelDataSet::rowCount() const
{
    return isOpen() ? m_model->rowCount() : 0;
}

int ModelDataSet::fieldIndex(const QString &name) const
{
    return m_model ? m_model->fieldIndex(name) : -1;
}

// m_rowsRead grows even for rows past the end. checkRead caps it by rowCount.
QVariant ModelDataSet::value(int row, int field) const
{
    if (!isOpen())
        return {};
    m_rowsRead = qMax(m_rowsRead, row + 1);
    return m_model->value(row, field);
}

// A text column headed, for example, "f_zxDate" counts as Date. "Fdate", without the underscore,
// stays Text.
ReportDataSet::Kind ModelDataSet::fieldKind(int field) const
{
    if (!m_model)
        return Kind::Text;
    const Kind kind = m_model->fieldKind(field);
    // some date columns are text ("yyyy-MM-dd", F_ZXdate); they too print the null date blank
    if (kind == Kind::Text) {
        const QString name = m_model->headerData(field, Qt::Horizontal).toString();
        if (name.startsWith(QLatin1String("F_"), Qt::CaseInsensitive)
            && name.endsWith(QLatin1String("date"), Qt::CaseInsensitive))
            return Kind::Date;
    }
    return kind;
}

// Example: the report asked for rows 0 to 49, so m_rowsRead is 50. With 120 rows, wanted is 50,
// and the statement is run again, counting up to 50 rows. Any fewer is an error. The check is
// skipped for borrowed models, for sets nothing was read from and for models that already hold all
// their rows.
bool ModelDataSet::checkRead(QString *error) const
{
    if (m_readFailed) {
        if (error)
            *error = QStringLiteral("有些行读不出来");
        return false;
    }
    // rows read in one pass to their end were whole, or the model said otherwise
    const qint64 wanted = qMin<qint64>(m_rowsRead, rowCount());
    if (m_sql.isEmpty() || !isOpen() || wanted == 0 || m_model->allLoaded())
        return true;
    QSqlQuery q;
    q.setForwardOnly(true);
    qint64 rows = 0;
    if (Database::exec(q, m_sql, m_params))
        while (rows < wanted && q.next())
            ++rows;
    if (q.lastError().isValid()) {
        DbError::log(q);
        if (error)
            *error = DbError::message(q.lastError(), QStringLiteral("读取数据出错：%1").arg(q.lastError().text()));
        return false;
    }
    if (rows != wanted) {
        if (error)
            *error = QStringLiteral("只读到 %1 行，应有 %2 行").arg(rows).arg(wanted);
        return false;
    }
    return true;
}

// Opening with a null parameter gives the field names before any master row. m_opened stays false,
// so the first setMasterValue always queries, even for a null key.
DetailDataSet::DetailDataSet(
    const QString &sql, const QString &paramName, const QString &masterDataSet, const QString &masterField)
    : m_sql(sql)
    , m_param(paramName)
{
    m_master = masterDataSet;
    m_masterField = masterField;
    m_own = ownModel();
    m_model = m_own.get();
    // no rows yet, but the fields are known before the first master row
    m_own->setQuery(m_sql, QVariantMap { { m_param, QVariant() } });
}

// A repeated key reports whether the last query left the model open. A new key also moves the
// current row back to 0.
bool DetailDataSet::setMasterValue(const QVariant &value)
{
    // consecutive master rows often share nothing, but a repeated key needs no query
    if (m_opened && value == m_lastKey)
        return m_own->isOpen();
    m_opened = true;
    m_lastKey = value;
    m_current = 0;
    return m_own->setQuery(m_sql, QVariantMap { { m_param, value } });
}

RowsDataSet::RowsDataSet(const QStringList &fields, const QList<QVariantList> &rows, const QList<Kind> &kinds)
    : m_fields(fields)
    , m_rows(rows)
    , m_kinds(kinds)
{
}

// Linear search. When two names differ only in case, the first one wins.
int RowsDataSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A row out of range gives null. A field past the row's end gives an invalid QVariant through
// QVariantList::value.
QVariant RowsDataSet::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(field);
}

// A field with no listed kind, because the kinds list is shorter than the fields, is Text.
ReportDataSet::Kind RowsDataSet::fieldKind(int field) const
{
    return m_kinds.value(field, Kind::Text);
}

// The column list is fixed here. A column shown, hidden or moved later is not reflected. A column
// must be visible in its own settings and also not hidden in the view.
GridDataSet::GridDataSet(DataGrid *grid)
    : m_grid(grid)
{
    if (!grid)
        return;
    for (int logical : grid->visualOrder())
        if (grid->column(logical).visible && !grid->isColumnHidden(logical))
            m_columns << logical;
}

int GridDataSet::rowCount() const
{
    return m_grid && m_grid->rowModel() && m_grid->rowModel()->isOpen() ? m_grid->rowModel()->rowCount() : 0;
}

// "C3" and "c3" both give 3 when the grid has at least four visible columns. "C", "CX" and "C-1"
// all give -1.
int GridDataSet::fieldIndex(const QString &name) const
{
    if (!name.startsWith(QLatin1Char('C'), Qt::CaseInsensitive))
        return -1;
    bool ok = false;
    const int i = name.mid(1).toInt(&ok);
    return ok && i >= 0 && i < m_columns.size() ? i : -1;
}

// Maps the report's field number to the grid's logical column before asking the grid for its
// display text.
QVariant GridDataSet::value(int row, int field) const
{
    if (!m_grid || field < 0 || field >= m_columns.size())
        return {};
    return m_grid->displayText(row, m_columns.at(field));
}
