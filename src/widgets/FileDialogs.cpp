/*
 * Sends every file chooser through one replaceable function. By default that function is Qt's own
 * widget-based QFileDialog, with a proxy model that writes the type and date columns in Chinese.
 * The choose functions pack their arguments into a FileDialogRequest, and ask() keeps the parent
 * widget in a file-level pointer only for the length of the call, so a test responder gets a
 * request with no widgets in it. The responder is a function-local static, created on first use.
 */
#include "widgets/FileDialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QTreeView>

namespace {

// Non-null only inside ask(); when it is null, realDialog falls back to the active window.
QWidget *g_parent = nullptr;

// Qt's file model names types and dates after the system locale and leaves
// "Folder" and "%1 File" untranslated; the clerk reads them in Chinese, with
// dates as the program writes them everywhere.
class ChineseFileModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Columns 2 and 3 of a QFileSystemModel are type and date modified. Any other column or
        // role, or a source model that is not a file model, passes through unchanged.
        if (!files || role != Qt::DisplayRole || (index.column() != 2 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 3)
            return files->lastModified(source).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        const QFileInfo info = files->fileInfo(source);
        if (info.isDir())
            return QStringLiteral("文件夹");
        // report.pdf shows as "PDF 文件"; a file with no extension shows as "文件".
        return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix().toUpper() + QStringLiteral(" 文件");
    }
};

QString realDialog(const FileDialogRequest &r)
{
    QWidget *parent = g_parent ? g_parent : QApplication::activeWindow();
    // Qt's own dialog, which speaks the program's language whatever the desktop's is
    QFileDialog dialog(parent, r.title, r.directory, r.filter);
    dialog.setObjectName(QStringLiteral("fileDialog"));
    // The proxy model and the tree view looked up below exist only in the widget-based dialog, so
    // the native one is turned off before either is used.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ChineseFileModel(&dialog));
    if (auto *view = dialog.findChild<QTreeView *>()) {
        // room for the whole date
        const QString sample = QStringLiteral("2024-01-31 23:59");
        view->header()->resizeSection(3, view->fontMetrics().horizontalAdvance(sample) + 24);
    }
    switch (r.kind) {
    case FileDialogKind::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileDialogKind::Save:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
    case FileDialogKind::Directory:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // A cancelled dialog, or an accepted one with nothing selected, gives an empty string.
    return dialog.selectedFiles().value(0);
}

FileDialogResponder &responder()
{
    static FileDialogResponder r = realDialog;
    return r;
}

QString ask(QWidget *parent, FileDialogRequest r)
{
    g_parent = parent;
    QString result = responder()(r);
    g_parent = nullptr;
    return result;
}

} // namespace

bool installQtChinese()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto *tr = new QTranslator(app);
    // The translator is parented to the application. If the file cannot be loaded it is deleted at
    // once and false is returned.
    if (!tr->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete tr;
        return false;
    }
    return QCoreApplication::installTranslator(tr);
}

FileDialogResponder setFileDialogResponder(FileDialogResponder r)
{
    FileDialogResponder old = responder();
    // An empty function puts the real dialog back rather than leaving no responder. The previous
    // responder is returned so a test can restore it.
    responder() = r ? std::move(r) : FileDialogResponder(realDialog);
    return old;
}

void resetFileDialogResponder()
{
    responder() = realDialog;
}

QString chooseOpenFile(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    return ask(parent, { FileDialogKind::Open, title, dir, filter });
}

QString chooseSaveFile(QWidget *parent, const QString &title, const QString &proposed, const QString &filter)
{
    return ask(parent, { FileDialogKind::Save, title, proposed, filter });
}

QString chooseDirectory(QWidget *parent, const QString &title, const QString &dir)
{
    return ask(parent, { FileDialogKind::Directory, title, dir, QString() });
}
