#pragma once

#include "reports/PreparedReport.h"
#include "reports/Report.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class DataGrid;
class QUrl;
class QWidget;
class SqlRowModel;

// What the screens call to print: templates of Qr/ with their data sets,
// grids without a template, the designer, and the data of batch printing.
namespace Reports {

// Qr/<name>.fr3 beside the program.
QString templatePath(const QString &name);

// The main window's data sets: frxMain on its resident list as shown (rows
// in displayed order, currentRow the selected one), frxDetail1 (change
// records) and frxDetail3 (reminders) following each resident by F_mainID,
// frxDetail2 on t_ZXrec. listSql is the list statement without its ordering,
// listParams the values bound to it.
struct MainSources
{
    SqlRowModel *residents = nullptr;
    int currentRow = 0;
    QString listSql;
    QVariantList listParams;
};
void bindMainWindow(Rpt::Report &report, const MainSources &sources);

// The main window's print actions 303–313 and the report chooser's 预览.
// Does nothing on an empty resident list. frHkFenLei first reopens the list
// statement ordered by household type as frxDM.
bool previewMainTemplate(const QString &name, const MainSources &sources, QWidget *parent);

// A list screen's 打印: frxDM on the screen's rows. Nothing on an empty list.
// memoTexts sets memo objects by name after loading (frStatFx: Memo1, Memo2).
bool previewListTemplate(
    const QString &name, SqlRowModel *rows, QWidget *parent, const QHash<QString, QString> &memoTexts = {});

// Any binding: the caller fills the data sets.
bool previewTemplate(
    const QString &name, const QHash<QString, std::shared_ptr<ReportDataSet>> &dataSets, QWidget *parent);

// What the designer's preview prints and its field picker lists: binds the
// data sets of the screen that opened it.
using DesignData = std::function<void(Rpt::Report &)>;
// frxDM on a list screen's rows.
DesignData listData(SqlRowModel *rows);
// The main window's data sets (frHkFenLei: frxDM ordered by household type).
DesignData mainWindowData(const QString &name, const MainSources &sources);

// 设计 / 设置 / 报表设置: opens the template in the report designer, modal.
// A missing template opens as a new empty one, written when saved. Without
// data, the sets are those the template's screen shows at its start.
bool designTemplate(const QString &name, QWidget *parent, const DesignData &data = {});

// Prints a grid as it is shown, without a template: visible columns in their
// on-screen order with their captions and cell texts. fitMode 0 fits the page
// width and lets rows grow for long texts, 1 fits the page width by the
// columns' widths, any other value keeps the mode of the last call (1 at
// first). The title is printed between two empty lines; a non-blank header
// goes to the left of every page's top, a non-blank footer to the right of its
// bottom, where "date" stands for 打印日期：yyyy年MM月dd日.
void PrintGrid(DataGrid *grid, const QString &title, const QString &pageHeader, const QString &footer, int fitMode);
// The report PrintGrid shows, for callers that want the pages themselves.
std::shared_ptr<Rpt::Report> gridReport(
    DataGrid *grid, const QString &title, const QString &pageHeader, const QString &footer, int fitMode);

// Binds the data sets a template reads, as its screen does at start-up (batch printing).
void bindDefaultData(Rpt::Report &report, const QString &name);

// Seam for tests: what opens a template in the designer's place.
using FileOpener = std::function<bool(const QUrl &)>;
FileOpener setDesignOpener(FileOpener opener);

} // namespace Reports
