#pragma once

#include <QDialog>

namespace Ui {
class ColumnFillDialog;
}

// "批量修改当前列": asks for the value to write into a column.
// Window object name: TDLGeditCurList.
class ColumnFillDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ColumnFillDialog(QWidget *parent = nullptr);
    ~ColumnFillDialog() override;

    QString value() const; // as typed

    // The typed value on "确定", an empty text on "取消".
    static QString ask(QWidget *parent);

private:
    Ui::ColumnFillDialog *ui;
};
