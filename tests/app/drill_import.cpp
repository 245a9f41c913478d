// A child process of the fault drill: reads the first sheet of a workbook and
// imports it into the register of a program folder, as the import wizard does.
// Exit 0 when the rows were written, 1 when refused (the reason on stderr).
//   drill_import <program folder> <workbook>
#include "support/AppPaths.h"
#include "data/Database.h"
#include "maintenance/ImportStore.h"
#include "maintenance/SheetReader.h"
#include "widgets/Messages.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

int refused(const QString &why)
{
    // an empty reason is printed as nothing, which the drill counts as a fault
    if (!why.trimmed().isEmpty())
        std::fprintf(stderr, "%s\n", why.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return refused(QStringLiteral("用法：drill_import <程序文件夹> <工作簿>"));
    AppPaths::setProgramFolder(args.at(1));
    // a message box would wait for a click no one gives
    setMessResponder([](const QString &text, int) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return int(MessOk);
    });
    QString error;
    if (Database::open(AppPaths::programFolder() + QStringLiteral("data/"), false, &error)
        != Database::OpenResult::Opened)
        return refused(QStringLiteral("无法打开数据库：") + error);

    SheetReader reader;
    if (!reader.open(args.at(2)))
        return refused(reader.errorString());
    SheetTable sheet;
    if (!reader.read(0, &sheet))
        return refused(reader.errorString());
    const auto fields = ImportStore::fields(QStringLiteral("ZuZav"));
    if (!fields.ok())
        return refused(fields.message());
    const ImportStore::Built built = ImportStore::build(QStringLiteral("ZuZav"), sheet, fields.value());
    if (!built.failedField.isEmpty())
        return refused(QStringLiteral("字段“%1”出错，导入失败！").arg(built.failedField));
    const ImportStore::Written written
        = ImportStore::write(QStringLiteral("ZuZav"), fields.value(), built.rows.rows, true);
    switch (written.result) {
    case ImportStore::Written::Done:
        std::printf("%d\n", written.count);
        return 0;
    case ImportStore::Written::FieldError:
        return refused(QStringLiteral("第%1行第%2个字段的值不能保存").arg(written.row + 1).arg(written.field + 1));
    case ImportStore::Written::Cancelled:
        return refused(QStringLiteral("导入已取消"));
    case ImportStore::Written::Failed:
        break;
    }
    return refused(written.message.isEmpty() ? written.error.text() : written.message);
}
