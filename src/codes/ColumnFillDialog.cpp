/*
 * Asks for one text value in a modal dialog; ask() runs it on the stack and returns the typed
 * text, or an empty text on cancel, so the caller cannot tell a cancel from an empty value.
 */
#include "codes/ColumnFillDialog.h"

#include "ui_ColumnFillDialog.h"
#include "widgets/EnterMovesFocus.h"

ColumnFillDialog::ColumnFillDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ColumnFillDialog)
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier);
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
