/*
 * Asks for one name and keeps the dialog open until accept()'s checks pass; ask() sets the length
 * limit, runs the dialog modally and hands back the text as typed, untrimmed.
 */
#include "codes/TitleNameDialog.h"

#include "ui_TitleNameDialog.h"

#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"

TitleNameDialog::TitleNameDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TitleNameDialog)
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier);
    connect(ui->btnOK, &QPushButton::clicked, this, &TitleNameDialog::accept);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TitleNameDialog::~TitleNameDialog()
{
    delete ui;
}

QString TitleNameDialog::name() const
{
    return ui->edtName->text();
}

void TitleNameDialog::accept()
{
    const QString typed = ui->edtName->text();
    if (typed.trimmed().isEmpty()) {
        ShowMess(QStringLiteral("名称不能为空！"), MessInfo);
        ui->edtName->setFocus();
        return;
    }
    // The limit counts code points of the trimmed text through toUcs4, so a character outside the
    // Basic Multilingual Plane counts once rather than as two UTF-16 units.
    if (m_maxChars > 0 && typed.trimmed().toUcs4().size() > m_maxChars) {
        ShowMess(QStringLiteral("名称不能超过%1个字符！").arg(m_maxChars), MessInfo);
        ui->edtName->setFocus();
        return;
    }
    QDialog::accept();
}

bool TitleNameDialog::ask(QWidget *parent, QString *name, int maxChars)
{
    TitleNameDialog dlg(parent);
    dlg.setMaxChars(maxChars);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (name)
        *name = dlg.name();
    return true;
}
