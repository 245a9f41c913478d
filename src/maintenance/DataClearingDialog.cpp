/*
 * Dialog that lists the clearable parts as five check boxes in the order of DataClearStore::Part,
 * so box i selects part i. Ticking the first box also ticks the next three. clearChosen() asks for
 * confirmation, passes the ticks to DataClearStore::clear() and emits cleared() only after a
 * success. showDataClearing() runs the dialog modally and ties that signal to the caller's
 * callback.
 */
#include "maintenance/DataClearingDialog.h"

#include "maintenance/DataClearStore.h"
#include "ui_DataClearingDialog.h"

#include "data/DbError.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"

DataClearingDialog::DataClearingDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DataClearingDialog)
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier);
    // The order matters: clearChosen() reads m_boxes[i] as Part i.
    m_boxes = { ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4, ui->CheckBox5 };
    // the residents' own records go with them; the codes are a separate choice
    connect(ui->CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        // Only ticking cascades. Unticking box 1 leaves the others as they are, and boxes 2 to 4
        // can still be unticked by hand afterwards.
        if (on) {
            ui->CheckBox2->setChecked(true);
            ui->CheckBox3->setChecked(true);
            ui->CheckBox4->setChecked(true);
        }
    });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(ui->Button4, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(ui->Button1, &QPushButton::clicked, this, &DataClearingDialog::clearChosen);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

DataClearingDialog::~DataClearingDialog()
{
    delete ui;
}

void DataClearingDialog::tickAll(bool on)
{
    for (QCheckBox *b : m_boxes)
        b->setChecked(on);
}

void DataClearingDialog::clearChosen()
{
    // Any answer other than OK returns here, with nothing changed.
    if (ShowMess(QStringLiteral("数据清理，将删除所有列表框所选中的所有数据表的数据，\n"
                                "建议您在清理之前，备份当前数据，真的要清除当前数据吗？"),
            MessQuestion)
        != MessOk)
        return;
    DataClearStore::Selection parts {};
    for (int i = 0; i < DataClearStore::PartCount; ++i)
        parts[i] = m_boxes[i]->isChecked();
    QSqlError error;
    // On failure the store has committed nothing; the message comes from the database error, or
    // the fallback text when it gives none.
    if (!DataClearStore::clear(parts, &error)) {
        ShowMess(DbError::message(error, QStringLiteral("操作失败，请检查连接...")), MessError);
        return;
    }
    ShowMess(QStringLiteral("数据清理成功！"), MessInfo);
    // Emitted only after a successful clear, so the caller reloads only when data changed.
    emit cleared();
}

void showDataClearing(QWidget *parent, const std::function<void()> &afterCleared)
{
    DataClearingDialog dlg(parent);
    // The dialog is the connection's context, so the link ends when the dialog is destroyed at the
    // end of this function.
    if (afterCleared)
        QObject::connect(&dlg, &DataClearingDialog::cleared, &dlg, afterCleared);
    DispFormPos(&dlg, 1);
    dlg.exec();
}
