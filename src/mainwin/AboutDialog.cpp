/*
 * Builds the About box from its designer form and fills its title and version labels from
 * AppInfo's product strings.
 */
#include "mainwin/AboutDialog.h"

#include "ui_AboutDialog.h"

#include "support/AppInfo.h"

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    ui->lblTitle->setText(AppInfo::AppTitle);
    ui->lblVersion->setText(AppInfo::ProductTitle.trimmed() + QLatin1Char(' ') + AppInfo::ProductVersion.trimmed());
}

AboutDialog::~AboutDialog()
{
    delete ui;
}
