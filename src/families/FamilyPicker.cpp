/*
 * Runs a modal picker of families: six filter boxes and the item panel build a FamilyStore::Filter
 * that always includes disabled families, search() loads the result into m_rows, and the grid
 * shows it. PickFamily() opens on a family found by its number, runs the dialog and, when it is
 * accepted with a current row, copies that row's columns into a FamilyValues and returns its
 * number. A family can also be added from here through a FamilyEditor on the same grid. pick()
 * wraps construction, placement and PickFamily() for callers that only need to know whether a
 * family was chosen.
 */
#include "families/FamilyPicker.h"

#include "ui_FamilyPicker.h"

#include "families/FamilyEditor.h"
#include "families/FamilyGrid.h"
#include "families/FamilyStore.h"
#include "auth/Session.h"
#include "grid/SqlRowModel.h"
#include "residents/ResidentEditor.h"
#include "widgets/FormPos.h"
#include "widgets/EnterMovesFocus.h"

#include <QShortcut>

FamilyPicker::FamilyPicker(const Session &session, std::function<void()> residentsChanged, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FamilyPicker)
    , m_session(session)
    , m_residentsChanged(std::move(residentsChanged))
    , m_rows(new SqlRowModel(this))
{
    ui->setupUi(this);
    // Enter in a filter box searches; on the list it takes the family
    auto *keys = EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons);
    // findChildren searches recursively, so every line edit under the dialog, filter box or not,
    // searches on Enter.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        keys->setAction(edit, [this] { search(); });
    keys->setAction(ui->familyGrid, [this] { accept(); });
    ui->splitter->setStretchFactor(1, 1);
    setupFamilyGrid(ui->familyGrid, m_rows, QStringLiteral("dlgJiaTingXz"), session.amountFormat);
    connect(ui->btnSearch, &QPushButton::clicked, this, &FamilyPicker::search);
    // F8 runs the search from anywhere in the dialog window.
    auto *f8 = new QShortcut(QKeySequence(Qt::Key_F8), this);
    connect(f8, &QShortcut::activated, this, &FamilyPicker::search);
    connect(ui->btnItems, &QPushButton::toggled, ui->itemPanel, &QWidget::setVisible);
    connect(ui->itemPanel, &FamilyItemPanel::itemChosen, this, &FamilyPicker::search);
    // Both a type choice and the refresh button refill the panel and search again, unlike the
    // family list, where a type choice only refills.
    connect(ui->itemPanel, &FamilyItemPanel::typeChosen, this, &FamilyPicker::refill);
    connect(ui->itemPanel, &FamilyItemPanel::refreshClicked, this, &FamilyPicker::refill);
    connect(ui->btnNewFamily, &QPushButton::clicked, this, &FamilyPicker::addFamily);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->familyGrid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    refill();
}

FamilyPicker::~FamilyPicker()
{
    delete ui;
}

void FamilyPicker::refill()
{
    ui->itemPanel->fill();
    search();
}

bool FamilyPicker::search()
{
    FamilyStore::Filter f;
    // The box order must match fieldColumn's indices 0 to 5; the remark column (6) has no box
    // here.
    const std::pair<QLineEdit *, int> boxes[] = { { ui->edtHKcode, 0 }, { ui->edtHZname, 1 }, { ui->edtLDcode, 2 },
        { ui->edtHScode, 3 }, { ui->edtJTphone, 4 }, { ui->edtJTaddress, 5 } };
    for (const auto &[box, field] : boxes)
        if (!box->text().trimmed().isEmpty())
            f.texts << qMakePair(FamilyStore::fieldColumn(field), box->text());
    f.includeDisabled = true;
    f.itemType = ui->itemPanel->itemType();
    f.itemName = ui->itemPanel->itemName();
    const FamilyStore::Statement s = FamilyStore::statement(f);
    const bool ok = m_rows->setQuery(s.sql, s.params);
    if (m_rows->rowCount() > 0)
        ui->familyGrid->setCurrentRow(0);
    return ok;
}

void FamilyPicker::addFamily()
{
    FamilyEditor editor(ui->familyGrid, m_session, m_residentsChanged, this);
    editor.SetFromPicker(true);
    DispFormPos(&editor, 1);
    editor.ShowEditor(0);
}

QString FamilyPicker::PickFamily(const QString &code, FamilyValues *out, bool *chosen)
{
    if (chosen)
        *chosen = false;
    // The family is located before exec() so the dialog opens on it; a blank code leaves the
    // search's first row current.
    if (!code.trimmed().isEmpty())
        ui->familyGrid->locate(QStringLiteral("F_code"), code.trimmed());
    // Cancelling returns the caller's code unchanged and leaves chosen false.
    if (exec() != QDialog::Accepted)
        return code;
    // Accepting with no row returns an empty number, and chosen stays false.
    if (m_rows->rowCount() == 0 || ui->familyGrid->currentRow() < 0)
        return {};
    auto v = [this](const char *f) { return ui->familyGrid->currentValue(QLatin1String(f)); };
    if (out) {
        out->code = v("F_code").toString();
        out->headName = v("F_HZname").toString();
        out->bookletNo = v("F_HKcode").toString();
        out->phone = v("F_JTphone").toString();
        out->registrationStatus = v("F_HJstatus").toString();
        out->economicStatus = v("F_JJstatus").toString();
        out->address = v("F_JTaddress").toString();
        out->income = v("F_SRprice").toDouble();
        out->dwellingType = v("F_ZStype").toString();
        out->remark = v("F_memo1").toString();
        out->militaryFamily = v("F_JSflag").toBool();
        out->subsistence = v("F_DBflag").toBool();
        out->specialCare = v("F_YFflag").toBool();
    }
    if (chosen)
        *chosen = true;
    return v("F_code").toString();
}

bool FamilyPicker::pick(const QString &code, FamilyValues *out, const Session &session,
    std::function<void()> residentsChanged, QWidget *parent)
{
    FamilyPicker picker(session, std::move(residentsChanged), parent);
    DispFormPos(&picker, 1);
    bool chosen = false;
    picker.PickFamily(code, out, &chosen);
    return chosen;
}
