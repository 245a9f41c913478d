#pragma once

#include <QDialog>

class SqlRowModel;

namespace Ui {
class OperatorManager;
}

// "操作员权限管理": the operators, their descriptions and marks; opens the
// operator editor. The built-in admin can be neither edited nor deleted.
// Window object name: TfrmOperGl.
class OperatorManager : public QDialog
{
    Q_OBJECT
public:
    explicit OperatorManager(QWidget *parent = nullptr);
    ~OperatorManager() override;

    // Reads the list again and moves to the named operator, if given.
    void reload(const QString &locateName = {});

    void addOperator(); // 新增
    void editOperator(); // 修改
    void deleteOperator(); // 删除

private:
    void showDetails();
    void openEditor(int mode, qint64 id);

    Ui::OperatorManager *ui;
    SqlRowModel *m_rows;
};

// Main window's "用户权限": the list centred on the main window.
void showOperatorList(QWidget *parent);
