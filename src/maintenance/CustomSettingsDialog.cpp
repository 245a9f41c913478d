/*
 * Edits the custom settings: the caption fields, the number of decimals and the automatic
 * household numbering switch. The values are loaded from and saved through CustomSettingsStore for
 * the session, and the dialog closes after a successful save. The renumber button is shown only
 * while numbering is checked. It rewrites the residents' numbers after a confirmation and emits
 * residentsRenumbered, so the caller can refresh.
 */
#include "maintenance/CustomSettingsDialog.h"

#include "maintenance/CustomSettingsStore.h"
#include "ui_CustomSettingsDialog.h"

#include "data/DbError.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"

CustomSettingsDialog::CustomSettingsDialog(Session &session, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CustomSettingsDialog)
    , m_session(session)
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier);
    // The order of this list maps each field to the same index in Settings::captions, which is
    // read and written by index below.
    m_captions = { ui->edtZF1, ui->edtZF2, ui->edtZF3, ui->edtZF4, ui->edtZF5, ui->edtSZ1, ui->edtSZ2, ui->edtSZ3,
        ui->edtRQ1, ui->edtRQ2, ui->edtRQ3 };

    const CustomSettingsStore::Settings s = CustomSettingsStore::current(m_session);
    for (int i = 0; i < CustomSettingsStore::kCaptionCount; ++i)
        m_captions[i]->setText(s.captions[i]);
    // The decimals field is limited to 0..kMaxDecimals before the stored value is set.
    ui->rsTotal->setRange(0, CustomSettingsStore::kMaxDecimals);
    ui->rsTotal->setValue(s.decimals);
    ui->cbZDhkcode->setChecked(s.autoNumbering);
    ui->btnHKcode->setVisible(s.autoNumbering);

    // Toggling the checkbox shows or hides the renumber button at once; nothing is saved until
    // save runs.
    connect(ui->cbZDhkcode, &QCheckBox::toggled, ui->btnHKcode, &QWidget::setVisible);
    connect(ui->btnHKcode, &QPushButton::clicked, this, &CustomSettingsDialog::renumber);
    connect(ui->Button2, &QPushButton::clicked, this, &CustomSettingsDialog::save);
    connect(ui->Button3, &QPushButton::clicked, this, &QDialog::reject);
}

CustomSettingsDialog::~CustomSettingsDialog()
{
    delete ui;
}

void CustomSettingsDialog::save()
{
    CustomSettingsStore::Settings s;
    for (int i = 0; i < CustomSettingsStore::kCaptionCount; ++i)
        s.captions[i] = m_captions[i]->text().trimmed();
    s.decimals = ui->rsTotal->value();
    s.autoNumbering = ui->cbZDhkcode->isChecked();
    QSqlError error;
    if (!CustomSettingsStore::save(s, m_session, &error)) {
        ShowMess(DbError::message(error, QStringLiteral("操作失败，请检查数据连接... ")), MessError);
        return;
    }
    ShowMess(QStringLiteral("当前软件设置更改成功！"), MessInfo);
    accept();
}

void CustomSettingsDialog::renumber()
{
    // The checkbox state is checked again because renumber is public and can be called while the
    // button is hidden.
    if (!ui->cbZDhkcode->isChecked())
        return;
    // Any answer other than OK stops before anything changes.
    if (ShowMess(QStringLiteral("    户用自动编号，将重新分配原有系统中户口编号，以便以符合 \n"
                                "自动编号的规则，启用之前见意做好备份，以便有问题后，能及时\n"
                                "还原，真的要重新生成启用吗？"),
            MessQuestion)
        != MessOk)
        return;
    QSqlError error;
    if (!CustomSettingsStore::renumberResidents(&error)) {
        ShowMess(DbError::message(error, QStringLiteral("操作失败，请检查数据连接... ")), MessError);
        return;
    }
    // The signal is emitted before the success message, so listeners refresh while the message is
    // still to come.
    emit residentsRenumbered();
    ShowMess(QStringLiteral("生成户口流水编号成功！"), MessInfo);
}

void showCustomSettings(Session &session, QWidget *parent, const std::function<void()> &afterRenumbered)
{
    CustomSettingsDialog dlg(session, parent);
    // The callback is connected with the dialog as its context, so the connection ends when the
    // dialog is destroyed after exec returns.
    if (afterRenumbered)
        QObject::connect(&dlg, &CustomSettingsDialog::residentsRenumbered, &dlg, afterRenumbered);
    DispFormPos(&dlg, 1);
    dlg.exec();
}
