#include "AboutDialog.h"

#include "ui_AboutDialog.h"

#include "data/RunValues.h"

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    ui->lblTitle->setText(Run::AppTitle);
    ui->lblVersion->setText(Run::ProductTitle.trimmed() + QLatin1Char(' ') + Run::ProductVersion.trimmed());
}

AboutDialog::~AboutDialog()
{
    delete ui;
}
