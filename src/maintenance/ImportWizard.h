#pragma once

#include "maintenance/ImportStore.h"
#include "maintenance/SheetReader.h"

#include <QDialog>

class ImportPreviewModel;
class Session;
class QStandardItemModel;

namespace Ui {
class ImportWizard;
}

// "Excel 数据导入" (TfrmExcelImport): four pages from a workbook to new rows of
// the target table: file, sheet, column map, editable preview; 完成 writes.
class ImportWizard : public QDialog
{
    Q_OBJECT
public:
    ImportWizard(const QString &table, const Session &session, QWidget *parent = nullptr);
    ~ImportWizard() override;

    int page() const { return m_page; }
    void next(); // 下一步 / 完成
    void back(); // 上一步
    void clearMap(); // 清空对应
    void bulkEdit(); // 批量修改当前所选列
    void deleteRows(); // 删除当前指定所选行
    ImportPreviewModel *preview() const { return m_preview; }

    static QString samplePath();

private:
    void showPage(int n);
    bool openWorkbook();
    bool loadSheet(int index);
    void fillMap();
    void buildPreview();
    void write();
    QString summary(const ImportStore::Written &written) const;
    void openSample();
    void chooseFile();

    Ui::ImportWizard *ui;
    QString m_table;
    const Session &m_session;
    int m_page = 0;
    SheetReader m_reader;
    SheetTable m_sheet;
    QList<ImportField> m_fields;
    QStandardItemModel *m_sheetModel;
    ImportPreviewModel *m_preview;
    bool m_previewComplete = false;
};

// Main window's "导入户口资料"; true when rows were written.
bool showExcelImport(const Session &session, QWidget *parent, const QString &table = QStringLiteral("ZuZav"));
