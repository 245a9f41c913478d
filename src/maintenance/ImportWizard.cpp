/*
 * Runs a four-page dialog that turns one worksheet of a chosen workbook into new rows of a target
 * table. Page 0 takes the file path. Page 1 opens the file through SheetReader and loads the first
 * sheet, or the one picked in the sheet combo, into a grid. Page 2 maps each target field to a
 * sheet column with one combo per row. Page 3 has ImportStore build an editable
 * ImportPreviewModel, and 完成 there hands the preview rows to ImportStore::write. Every move goes
 * through showPage, which runs the work of the page being entered and keeps m_page, the title and
 * the buttons in step, while long work runs under a scoped Progress whose callback can cancel.
 */
#include "maintenance/ImportWizard.h"

#include "maintenance/ImportPreviewModel.h"
#include "ui_ImportWizard.h"

#include "support/AppPaths.h"
#include "auth/Session.h"
#include "codes/ColumnFillDialog.h"
#include "data/DbError.h"
#include "support/DesktopOpener.h"
#include "widgets/FileDialogs.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FaultMessage.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <algorithm>

namespace {

// Width in pixels given to every column of the sheet grid and of the preview grid after they are
// filled.
constexpr int kColumnWidth = 75;

// A modal progress window whose 取消 stops the work; it appears only when the
// work takes a moment.
class Progress
{
public:
    // The range 0..0 makes the dialog a busy indicator until the first callback sets a real
    // maximum.
    Progress(QWidget *parent, const QString &label)
        : m_dialog(label, QStringLiteral("取消"), 0, 0, parent)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400);
        // With auto reset and auto close off, reaching the maximum neither hides nor resets the
        // dialog, so wasCanceled stays readable until the Progress goes out of scope; callers put
        // it in its own block so the window is gone before any message box appears.
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
    }
    // The returned callback captures this, so it may run only while this Progress is alive. Each
    // call takes (done, total) and moves the bar, clamping done so that an overshoot such as 130
    // of 120 shows full. It returns false once 取消 was pressed, which SheetReader treats as a
    // request to stop.
    std::function<bool(int, int)> callback()
    {
        return [this](int done, int total) {
            if (m_dialog.maximum() != total)
                m_dialog.setMaximum(total);
            m_dialog.setValue(qMin(done, total));
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

// Sheet rows as a clerk reads them: "第4行、第9至12行"; a long list ends with the count.
QString rowsText(QList<int> rows)
{
    // Caps how many runs are spelled out before the text is cut short.
    constexpr int kRuns = 10;
    std::sort(rows.begin(), rows.end());
    QStringList runs;
    // Each pass extends j over consecutive numbers, so 4, 9, 10, 11, 12 give "第4行" and "第9至12行".
    for (qsizetype i = 0; i < rows.size() && runs.size() < kRuns;) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        runs << (j == i ? QStringLiteral("第%1行").arg(rows[i])
                        : QStringLiteral("第%1至%2行").arg(rows[i]).arg(rows[j]));
        i = j + 1;
        // Once ten runs are written and rows remain, the text ends with the count of all rows
        // passed in, not only of those left out.
        if (runs.size() == kRuns && i < rows.size())
            return runs.join(QStringLiteral("、")) + QStringLiteral("等，共%1行").arg(rows.size());
    }
    return runs.join(QStringLiteral("、"));
}

} // namespace

// Both models are children of the dialog and are freed with it; ui is deleted by hand in the
// destructor.
ImportWizard::ImportWizard(const QString &table, const Session &session, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ImportWizard)
    , m_table(table)
    , m_session(session)
    , m_sheetModel(new QStandardItemModel(this))
    , m_preview(new ImportPreviewModel(this))
{
    ui->setupUi(this);
    // Enter moves focus between fields, but in the file-name box it advances like 下一步, which opens
    // the workbook.
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier)
        ->setAction(ui->edtXlsFileName, [this] { next(); });
    ui->DBGridEh1->setModel(m_sheetModel);
    ui->DBGridEh3->setModel(m_preview);
    ui->DBGrid2->setColumnCount(2);
    ui->DBGrid2->setHorizontalHeaderLabels({ QStringLiteral("源字段名"), QStringLiteral("对应的Excel字段") });
    ui->DBGrid2->horizontalHeader()->setStretchLastSection(true);
    ui->edtSamplePath->setText(QDir::toNativeSeparators(samplePath()));

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *bulk = menu->addAction(QStringLiteral("批量修改当前所选列"));
    bulk->setObjectName(QStringLiteral("actBulkEdit"));
    QAction *remove = menu->addAction(QStringLiteral("删除当前指定所选行"));
    remove->setObjectName(QStringLiteral("actDeleteRows"));
    connect(bulk, &QAction::triggered, this, &ImportWizard::bulkEdit);
    connect(remove, &QAction::triggered, this, &ImportWizard::deleteRows);
    // The menu is built once and reused; bulkEdit and deleteRows read the selection and the
    // current index only when an action is triggered.
    connect(ui->DBGridEh3, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint &pos) {
        // the clicked column is the one to change; the chosen rows stay chosen
        const QModelIndex at = ui->DBGridEh3->indexAt(pos);
        if (at.isValid())
            ui->DBGridEh3->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        menu->popup(ui->DBGridEh3->viewport()->mapToGlobal(pos));
    });

    connect(ui->Button1, &QPushButton::clicked, this, &ImportWizard::openSample);
    connect(ui->Button2, &QPushButton::clicked, this, &ImportWizard::chooseFile);
    connect(ui->Button3, &QPushButton::clicked, this, &ImportWizard::back);
    connect(ui->Button4, &QPushButton::clicked, this, &ImportWizard::next);
    connect(ui->Button5, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnClearMap, &QPushButton::clicked, this, &ImportWizard::clearMap);
    // activated is emitted only when the user picks a sheet, so the load of sheet 0 in
    // openWorkbook does not pass through here.
    connect(ui->ComboBox1, &QComboBox::activated, this, [this](int index) { loadSheet(index); });
    // Starting through showPage sets the title and button states before the dialog is shown.
    showPage(0);
}

ImportWizard::~ImportWizard()
{
    delete ui;
}

// Serves both as the 例子 file that openSample opens and as the starting point of the file chooser.
QString ImportWizard::samplePath()
{
    return AppPaths::programFolder() + QStringLiteral("sample.xls");
}

void ImportWizard::next()
{
    // Moving past page 3 adds no page: showPage takes any number above 3 as 完成 and writes.
    showPage(m_page + 1);
}

void ImportWizard::back()
{
    if (m_page > 0)
        showPage(m_page - 1);
}

// Runs the entry work for page n and switches only when it succeeds; a failed step either returns
// at once, leaving the wizard where it was, or for the workbook falls back to page 0.
void ImportWizard::showPage(int n)
{
    switch (n) {
    case 0:
        break;
    case 1:
        // If the workbook cannot be opened, page 0 with the file box is shown again.
        if (!openWorkbook()) {
            n = 0;
            break;
        }
        break;
    case 2:
        if (m_page == 1 && m_sheet.rows.isEmpty()) {
            // with no rows every mapped column would be reported missing
            ShowMess(QStringLiteral("工作表“%1”中没有数据行，无法导入，请选择其他工作表！")
                         .arg(ui->ComboBox1->currentText()),
                MessInfo);
            return;
        }
        // The map is refilled only when coming forward from the sheet page, so stepping back from
        // the preview to page 2 keeps the user's choices.
        if (m_page == 1)
            fillMap();
        break;
    case 3:
        // The preview is rebuilt each time page 3 is entered, so row edits and deletions made
        // there do not survive going back.
        buildPreview();
        break;
    default:
        // Any page past 3 means 完成: write runs and m_page stays 3, so a failed write leaves the
        // preview open for correction.
        write();
        return;
    }
    // m_previewComplete was just set by buildPreview, so the 完成 button below reflects the new
    // preview.
    m_page = n;
    ui->PageControl1->setCurrentIndex(n);
    ui->lblPageTitle->setText(ui->PageControl1->currentWidget()->windowTitle());
    ui->Button3->setEnabled(n > 0);
    ui->Button4->setText(n == 3 ? QStringLiteral("完成") : QStringLiteral("下一步"));
    // rows cut short by a field error are for looking at, not for writing
    ui->Button4->setEnabled(n != 3 || m_previewComplete);
}

bool ImportWizard::openWorkbook()
{
    // Checking the path first gives a blank or missing path a prompt instead of a reader error.
    const QString path = ui->edtXlsFileName->text().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowMess(QStringLiteral("请选择要导入的excel源文件！"), MessInfo);
        return false;
    }
    if (!m_reader.open(path)) {
        ShowMess(m_reader.errorString(), MessInfo);
        return false;
    }
    // The combo is kept quiet while its items are replaced; the first sheet is then loaded
    // explicitly.
    const QSignalBlocker block(ui->ComboBox1);
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(m_reader.sheetNames());
    ui->ComboBox1->setCurrentIndex(0);
    return loadSheet(0);
}

bool ImportWizard::loadSheet(int index)
{
    // Reading into a local table means a failed or cancelled read leaves m_sheet empty, not half
    // filled.
    SheetTable table;
    bool ok = false;
    {
        Progress progress(this, QStringLiteral("正在读取工作表……"));
        ok = m_reader.read(index, &table, progress.callback());
    }
    // A cancelled read returns false with no error text, so cancelling shows no message and only
    // empties the grid.
    if (!ok && !m_reader.errorString().isEmpty())
        ShowMess(m_reader.errorString(), MessError);
    m_sheet = ok ? table : SheetTable();
    m_sheetModel->clear();
    // clear() also drops the header, so the column count and labels are set again from the new
    // sheet.
    m_sheetModel->setColumnCount(int(m_sheet.columns.size()));
    m_sheetModel->setHorizontalHeaderLabels(m_sheet.columns);
    for (const QList<SheetCell> &cells : std::as_const(m_sheet.rows)) {
        QList<QStandardItem *> items;
        for (const SheetCell &c : cells)
            items << new QStandardItem(c.displayText());
        m_sheetModel->appendRow(items);
    }
    for (int c = 0; c < m_sheetModel->columnCount(); ++c)
        ui->DBGridEh1->setColumnWidth(c, kColumnWidth);
    // the map's choices follow the sheet on show
    return ok;
}

void ImportWizard::fillMap()
{
    // m_fields is replaced here, discarding any mapping chosen for a previously loaded sheet.
    m_fields = reported(ImportStore::fields(m_table));
    ui->DBGrid2->setRowCount(int(m_fields.size()));
    // The empty first choice means the field is left unmapped.
    const QStringList choices = QStringList { QString() } + m_sheet.columns;
    for (int r = 0; r < m_fields.size(); ++r) {
        auto *caption = new QTableWidgetItem(m_fields[r].caption);
        caption->setFlags(caption->flags() & ~Qt::ItemIsEditable);
        ui->DBGrid2->setItem(r, 0, caption);
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("map_%1").arg(m_fields[r].column));
        // Editable with NoInsert lets the user type a column name without adding it to the list;
        // buildPreview takes the typed text, trimmed, whether or not it matches a column.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(choices);
        // a default the sheet lacks would stop the preview at the first such column
        combo->setCurrentText(m_sheet.columnIndex(m_fields[r].sheetColumn) >= 0 ? m_fields[r].sheetColumn : QString());
        ui->DBGrid2->setCellWidget(r, 1, combo);
    }
    ui->DBGrid2->resizeColumnToContents(0);
}

void ImportWizard::clearMap()
{
    // Only the combos are blanked; m_fields changes when buildPreview reads them.
    for (int r = 0; r < ui->DBGrid2->rowCount(); ++r)
        if (auto *combo = qobject_cast<QComboBox *>(ui->DBGrid2->cellWidget(r, 1)))
            combo->setCurrentText(QString());
}

void ImportWizard::buildPreview()
{
    // Copies each combo's text back into m_fields, which then carries the mapping into
    // ImportStore::build and later into write.
    for (int r = 0; r < m_fields.size(); ++r)
        if (auto *combo = qobject_cast<QComboBox *>(ui->DBGrid2->cellWidget(r, 1)))
            m_fields[r].sheetColumn = combo->currentText().trimmed();
    ImportStore::Built built;
    {
        Progress progress(this, QStringLiteral("正在生成预览……"));
        built = ImportStore::build(m_table, m_sheet, m_fields, progress.callback());
    }
    // The preview is reset even when building stopped at a field error or a cancel, so the partial
    // rows stay visible.
    m_preview->reset(m_fields, built.rows);
    for (int c = 0; c < m_fields.size(); ++c)
        ui->DBGridEh3->setColumnWidth(c, kColumnWidth);
    // Only a build that neither failed nor was cancelled enables 完成 on page 3.
    m_previewComplete = built.failedField.isEmpty() && !built.cancelled;
    if (!built.failedField.isEmpty())
        ShowMess(QStringLiteral("字段“%1”出错，导入失败！\n%2").arg(built.failedField, built.failedDetail), MessError);
    if (!built.rows.warnings.isEmpty()) {
        QStringList lines;
        // Sorting the row keys lists the warning messages in row order.
        QList<int> rows = built.rows.warnings.keys();
        std::sort(rows.begin(), rows.end());
        for (int r : std::as_const(rows))
            lines << built.rows.warnings.value(r);
        ShowMess(QStringLiteral("以下各行的号码在Excel中已经不完整，没有导入，请在预览中补填：\n")
                + lines.join(QLatin1Char('\n')),
            MessWarning);
    }
}

void ImportWizard::write()
{
    const QList<QStringList> &rows = m_preview->rows();
    // A preview whose every row is empty, or which has no rows at all, stops here without calling
    // ImportStore.
    if (std::all_of(rows.cbegin(), rows.cend(), ImportStore::isEmptyRow)) {
        // writing nothing is not a success to report
        ShowMess(QStringLiteral("预览中没有可导入的数据（空行不导入），没有写入任何数据。"), MessInfo);
        return;
    }
    ImportStore::Written written;
    {
        Progress progress(this, QStringLiteral("正在导入……"));
        written
            = ImportStore::write(m_table, m_fields, m_preview->rows(), m_session.autoNumbering, progress.callback());
    }
    switch (written.result) {
    // Only a completed write accepts the dialog, which is what makes showExcelImport return true.
    case ImportStore::Written::Done:
        ShowMess(summary(written), MessInfo);
        accept();
        return;
    // The failing cell is made current so the user can correct it and press 完成 again; the message
    // names the mapped sheet column, or the field caption when the field was unmapped.
    case ImportStore::Written::FieldError: {
        const ImportField &f = m_fields[written.field];
        ui->DBGridEh3->setCurrentIndex(m_preview->index(written.row, written.field));
        ShowMess(QStringLiteral("字段“%1”出错，导入失败！").arg(f.sheetColumn.isEmpty() ? f.caption : f.sheetColumn),
            MessError);
        return;
    }
    case ImportStore::Written::Cancelled:
        ShowMess(QStringLiteral("导入已取消，没有写入任何数据。"), MessInfo);
        return;
    // An empty message falls back to text derived from written.error, with a generic default.
    case ImportStore::Written::Failed:
        if (written.row >= 0)
            ui->DBGridEh3->setCurrentIndex(m_preview->index(written.row, 0));
        ShowMess(written.message.isEmpty()
                ? DbError::message(written.error, QStringLiteral("导入失败，请联系管理人员....."))
                : written.message,
            MessError);
        return;
    }
}

QString ImportWizard::summary(const ImportStore::Written &written) const
{
    QStringList lines { QStringLiteral("导入非常成功，请检查资料表核对！"),
        QStringLiteral("共导入%1行。").arg(written.count) };
    // Skipped entries are preview row indices; sheetRow turns them back into sheet row numbers as
    // the clerk sees them.
    if (!written.skipped.isEmpty()) {
        QList<int> rows;
        for (int r : written.skipped)
            rows << m_preview->sheetRow(r);
        lines << QStringLiteral("跳过空行：%1。").arg(rowsText(rows));
    }
    // titleRow is zero-based, so titleRow 0 is reported as 第1行.
    if (m_sheet.titleRow >= 0)
        lines << QStringLiteral("跳过标题行：第%1行“%2”。").arg(m_sheet.titleRow + 1).arg(m_sheet.title);
    return lines.join(QLatin1Char('\n'));
}

void ImportWizard::bulkEdit()
{
    QList<int> rows;
    // selectedRows lists only rows selected whole, such as by clicking the row header; a selection
    // of single cells yields none and brings the prompt.
    for (const QModelIndex &i : ui->DBGridEh3->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty()) {
        ShowMess(QStringLiteral("请选中要更新的行，前面的固定行显示为箭头，\n表示选中行！"), MessInfo);
        return;
    }
    // With no current cell the column is -1, so the fill falls back to the first column.
    const int column = qMax(0, ui->DBGridEh3->currentIndex().column());
    const QString value = ColumnFillDialog::ask(this);
    // An empty answer is taken as cancel, so this cannot blank a column.
    if (!value.isEmpty())
        m_preview->setValue(rows, column, value);
}

void ImportWizard::deleteRows()
{
    QList<int> rows;
    for (const QModelIndex &i : ui->DBGridEh3->selectionModel()->selectedRows())
        rows << i.row();
    // Whole-row selections come first and are deleted unless the answer is cancel; without one,
    // only the current row is deleted, and only on an explicit OK.
    if (!rows.isEmpty()) {
        if (ShowMess(QStringLiteral("真的要删除当前选中的多行数据吗？"), MessQuestion) != MessCancel)
            m_preview->removeRowList(rows);
        return;
    }
    const QModelIndex current = ui->DBGridEh3->currentIndex();
    if (current.isValid() && ShowMess(QStringLiteral("真的要删除当前行吗？"), MessQuestion) == MessOk)
        m_preview->removeRowList({ current.row() });
}

void ImportWizard::openSample()
{
    const QString path = samplePath();
    if (!QFileInfo(path).isFile()) {
        ShowMess(QStringLiteral("例子Excel文件不存在，请检查！"), MessInfo);
        return;
    }
    if (!DesktopOpener::openFile(path))
        ShowMess(QStringLiteral("本机没有可以打开Excel文件的程序。"), MessInfo);
}

void ImportWizard::chooseFile()
{
    const QString current = ui->edtXlsFileName->text().trimmed();
    // The chooser starts at the current entry, or at the sample file when the box is empty.
    const QString path = chooseOpenFile(this, QStringLiteral("请选择excel源文件"),
        current.isEmpty() ? samplePath() : current, QStringLiteral("Excel文件(*.xls *.xlsx)"));
    if (!path.isEmpty())
        ui->edtXlsFileName->setText(QDir::toNativeSeparators(path));
}

// Runs the wizard modally; the result is true only after a completed write, the only path that
// calls accept.
bool showExcelImport(const Session &session, QWidget *parent, const QString &table)
{
    ImportWizard wizard(table, session, parent);
    DispFormPos(&wizard, 1);
    return wizard.exec() == QDialog::Accepted;
}
