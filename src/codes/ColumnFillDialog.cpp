#include "ColumnFillDialog.h"

#include "ui_ColumnFillDialog.h"

#include <QKeyEvent>

ColumnFillDialog::ColumnFillDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ColumnFillDialog)
{
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

ColumnFillDialog::~ColumnFillDialog()
{
    delete ui;
}

QString ColumnFillDialog::value() const
{
    return ui->edtCurValue->text();
}

QString ColumnFillDialog::ask(QWidget *parent)
{
    ColumnFillDialog dlg(parent);
    return dlg.exec() == QDialog::Accepted ? dlg.value() : QString();
}

void ColumnFillDialog::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (auto *b = qobject_cast<QPushButton *>(focusWidget()))
            b->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}
