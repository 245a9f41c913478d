#pragma once

#include <QDialog>

namespace Ui {
class ColumnChooserDialog;
}

// The visible-columns dialog: one tick per column title.
// Window object name: TFrmDispFieldXZ.
class ColumnChooserDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ColumnChooserDialog(QWidget *parent = nullptr);
    ~ColumnChooserDialog() override;

    void setFields(const QStringList &titles, const QList<bool> &visible);
    QList<bool> ticked() const;

private:
    Ui::ColumnChooserDialog *ui;
};
