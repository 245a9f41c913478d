/*
 * Shows a checklist of column titles with OK and Cancel buttons, in a window whose title bar
 * carries no system buttons. The caller fills it with setFields, runs the dialog, and after
 * acceptance reads the ticks back with ticked, whose flags come in the same order as the titles
 * given.
 */
#include "grid/ColumnChooserDialog.h"

#include "ui_ColumnChooserDialog.h"
#include "widgets/EnterMovesFocus.h"

ColumnChooserDialog::ColumnChooserDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(new Ui::ColumnChooserDialog)
{
    ui->setupUi(this);
    // Enter in the list moves on to the buttons instead of closing the dialog
    EnterMovesFocus::install(ui->clbFields, EnterMovesFocus::AnyModifier);
    // OK is the default button, so Enter accepts once focus has left the list.
    ui->btnOK->setDefault(true);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->clbFields->installEventFilter(this);
}

ColumnChooserDialog::~ColumnChooserDialog()
{
    delete ui;
}

void ColumnChooserDialog::setFields(const QStringList &titles, const QList<bool> &visible)
{
    ui->clbFields->clear();
    for (int i = 0; i < titles.size(); ++i) {
        auto *item = new QListWidgetItem(titles.at(i), ui->clbFields);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // value(i) gives false when visible is shorter than titles, so extra titles start
        // unticked.
        item->setCheckState(visible.value(i) ? Qt::Checked : Qt::Unchecked);
    }
    // A current row gives the keyboard a starting item; an empty list is left without one.
    if (ui->clbFields->count() > 0)
        ui->clbFields->setCurrentRow(0);
}

QList<bool> ColumnChooserDialog::ticked() const
{
    QList<bool> out;
    for (int i = 0; i < ui->clbFields->count(); ++i)
        out << (ui->clbFields->item(i)->checkState() == Qt::Checked);
    return out;
}
