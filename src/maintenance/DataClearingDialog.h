#pragma once

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;

namespace Ui {
class DataClearingDialog;
}

// "数据清理" (TFrmDataClear): empties the ticked parts of the register in one go.
class DataClearingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DataClearingDialog(QWidget *parent = nullptr);
    ~DataClearingDialog() override;

    void clearChosen(); // 确定

signals:
    void cleared();

private:
    void tickAll(bool on);

    Ui::DataClearingDialog *ui;
    std::array<QCheckBox *, 5> m_boxes {};
};

// Main window's "系统数据清理"; afterCleared runs once something was cleared.
void showDataClearing(QWidget *parent, const std::function<void()> &afterCleared = {});
