#pragma once

#include "maintenance/ImportStore.h"

#include <QAbstractTableModel>

// The rows of an import before they are written, editable cell by cell. The
// row header shows the sheet's row number, so that a warning naming a row of
// the sheet finds its row here; rows with a warning carry a mark and the warning.
class ImportPreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ImportPreviewModel(QObject *parent = nullptr);

    void reset(const QList<ImportField> &fields, const ImportRows &rows = {});
    const QList<QStringList> &rows() const { return m_rows.rows; }
    const QList<ImportField> &fields() const { return m_fields; }
    QString warning(int row) const { return m_rows.warnings.value(row); }
    // The row's number in the sheet, as the spreadsheet program shows it.
    int sheetRow(int row) const { return m_rows.sheetRows.value(row, row + 1); }
    void setValue(const QList<int> &rows, int column, const QString &value);
    void removeRowList(QList<int> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<ImportField> m_fields;
    ImportRows m_rows;
};
