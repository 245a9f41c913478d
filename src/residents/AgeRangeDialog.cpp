/*
 * Asks for a minimum and a maximum age with two spin boxes, starting from iMin and iMax in the
 * Config section (1 and 100 when absent). confirm closes the dialog only when the range is in
 * order, and AskAgeBand runs it modally and stores the accepted pair for next time.
 */
#include "residents/AgeRangeDialog.h"
#include "ui_AgeRangeDialog.h"

#include "support/IniFile.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"

AgeRangeDialog::AgeRangeDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AgeRangeDialog)
{
    ui->setupUi(this);
    // Enter moves focus whatever modifier is held, and on the two buttons it clicks them.
    auto *keys = EnterMovesFocus::install(this, EnterMovesFocus::AnyModifier);
    keys->clickOnEnter(ui->btnOK);
    keys->clickOnEnter(ui->btnClose);
    ui->seMin->setValue(appConfig().readInteger(QStringLiteral("Config"), QStringLiteral("iMin"), 1));
    ui->seMax->setValue(appConfig().readInteger(QStringLiteral("Config"), QStringLiteral("iMax"), 100));
    connect(ui->btnOK, &QPushButton::clicked, this, &AgeRangeDialog::confirm);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

AgeRangeDialog::~AgeRangeDialog()
{
    delete ui;
}

int AgeRangeDialog::minAge() const
{
    return ui->seMin->value();
}

int AgeRangeDialog::maxAge() const
{
    return ui->seMax->value();
}

void AgeRangeDialog::confirm()
{
    // Equal ages are accepted; a maximum below the minimum keeps the dialog open with focus on the
    // maximum.
    if (maxAge() < minAge()) {
        ShowMess(QStringLiteral("自定义范围有误，请得新指定！"), MessWarning);
        ui->seMax->setFocus();
        return;
    }
    accept();
}

bool AgeRangeDialog::AskAgeBand(int &min, int &max, QWidget *parent)
{
    AgeRangeDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Read and written back only when the dialog was accepted; on cancel, min and max are left
    // untouched.
    min = dlg.minAge();
    max = dlg.maxAge();
    appConfig().writeInteger(QStringLiteral("Config"), QStringLiteral("iMin"), min);
    appConfig().writeInteger(QStringLiteral("Config"), QStringLiteral("iMax"), max);
    return true;
}
