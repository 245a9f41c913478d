/*
 * Runs the relief statistics dialog. For each ReliefStore category it pairs a DataGrid with a
 * SqlRowModel and builds a filter panel at run time from ReliefStatsStore::filters, keeping the
 * created controls by object name in m_controls. The query button reads the active tab's panel
 * into a ReliefStatsStore::Filter through filter(), turns it into SQL with
 * ReliefStatsStore::statement and loads the model. Navigation, printing, export and layout actions
 * then work on that tab. Code combos are listed in m_codeTypes and refilled from CodeStore
 * whenever they gain focus, and the release and placement date bounds exist only on category 3's
 * panel.
 */
#include "relief/ReliefStatistics.h"
#include "codes/CodeStore.h"
#include "ui_ReliefStatistics.h"

#include "grid/DataGrid.h"
#include "grid/GridExport.h"
#include "grid/GridLayouts.h"
#include "grid/SqlRowModel.h"
#include "printing/Reports.h"
#include "relief/ReliefStore.h"
#include "widgets/DateEditCheck.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FormPos.h"
#include "widgets/ItemLists.h"
#include "widgets/Messages.h"
#include "widgets/ScreenUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

// These are the object names of category 3's date bounds, in the order release from, release to,
// placement from, placement to. filter() reads them by index in this order, and the constructor
// starts each name containing "from" at the first of the month.
const QStringList kDateBounds { QStringLiteral("dtpCYfromdate"), QStringLiteral("dtpCYtodate"),
    QStringLiteral("dtpAZfromDate"), QStringLiteral("dtpAZtodate") };

} // namespace

ReliefStatistics::ReliefStatistics(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ReliefStatistics)
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickAnyButton);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(120);
        ui->StatusBar->addWidget(l);
        m_panels << l;
    }
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    // One popup menu is shared by all grids, and each action resolves the tab through
    // activeCategory when it fires.
    popup->addAction(
        QStringLiteral("显示字段列表"), this, [this] { GridLayouts::ChooseDisplayFields(grid(activeCategory())); });
    popup->addAction(QStringLiteral("保存当前设置"), this, &ReliefStatistics::saveLayout);
    popup->addAction(QStringLiteral("更新网格列表"), this, &ReliefStatistics::resetLayout);

    for (int i = 0; i < ReliefStore::count(); ++i) {
        auto *g = findChild<DataGrid *>(QStringLiteral("DBGridEh%1").arg(i + 1));
        auto *rows = new SqlRowModel(this);
        rows->setObjectName(i == 0 ? QStringLiteral("QryTable") : QStringLiteral("QryTable%1").arg(i));
        g->setRowModel(rows);
        // Columns are the person columns followed by the category's columns, as in the register,
        // but with the grid's default widths. Every column, not only dates, gets
        // NullDateRule::None.
        QList<GridColumn> columns;
        auto add = [&](const QString &field, const QString &caption) {
            GridColumn c;
            c.fieldName = field;
            c.caption = caption;
            columns << c;
        };
        for (const auto &[field, caption] : ReliefStore::personColumns())
            add(field, caption);
        for (const ReliefColumn &c : ReliefStore::category(i).columns)
            add(c.column, c.title);
        g->setColumns(columns);
        g->setFooterVisible(true);
        for (const GridColumn &c : columns)
            g->setNullDateRule(c.fieldName, NullDateRule::None);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, popup,
            [g, popup](const QPoint &p) { popup->popup(g->viewport()->mapToGlobal(p)); });
        m_grids << g;
        m_rows << rows;
        // buildFilterPanel runs for each tab inside this loop, so category 3's date controls exist
        // before the date setup below reads them through dateBound.
        buildFilterPanel(i);
    }

    SetToolButtonIcons(this);
    connect(ui->tbQuery, &QToolButton::clicked, this, &ReliefStatistics::query);
    connect(ui->tbFirst, &QToolButton::clicked, this, [this] { move(0); });
    connect(ui->tbPrior, &QToolButton::clicked, this, [this] { move(1); });
    connect(ui->tbNext, &QToolButton::clicked, this, [this] { move(2); });
    connect(ui->tbLast, &QToolButton::clicked, this, [this] { move(3); });
    connect(ui->tbPrint, &QToolButton::clicked, this, &ReliefStatistics::printList);
    connect(ui->tbSet, &QToolButton::clicked, this, &ReliefStatistics::designList);
    connect(ui->tbExpert, &QToolButton::clicked, this, &ReliefStatistics::exportList);
    connect(ui->tbExit, &QToolButton::clicked, this, &QDialog::reject);

    const QDate today = QDate::currentDate();
    // Each from-bound starts on day 1 of the current month and each to-bound on today. All four
    // start unchecked, so filter() ignores them until the user ticks them.
    for (const QString &name : kDateBounds) {
        DateEditCheck *d = dateBound(name);
        d->setDate(
            name.contains(QStringLiteral("from"), Qt::CaseInsensitive) ? QDate(today.year(), today.month(), 1) : today);
        d->setChecked(false);
    }
    ui->rpcList->setCurrentIndex(0);
    // Navigation stays disabled until the first query enables it.
    EnableNavButtons(this, false);
    // Unlike the register, layouts are loaded here in the constructor rather than on first show.
    for (int i = 0; i < m_grids.size(); ++i)
        GridLayouts::LoadGridLayout(m_grids.at(i), ReliefStatsStore::layoutKey(i));
}

ReliefStatistics::~ReliefStatistics()
{
    delete ui;
}

void ReliefStatistics::Open(QWidget *parent)
{
    ReliefStatistics dialog(parent);
    DispFormPos(&dialog, 0);
    dialog.exec();
}

void ReliefStatistics::buildFilterPanel(int category)
{
    // The group box and layout are found as filterBox and filterGrid with category+1 as suffix.
    // Controls fill the layout four pairs per row: pair number at goes in row at/4, its label in
    // column (at%4)*2 and the control beside it. For example, at = 5 lands in row 1, columns 2 and
    // 3.
    auto *box = findChild<QGroupBox *>(QStringLiteral("filterBox%1").arg(category + 1));
    auto *grid = findChild<QGridLayout *>(QStringLiteral("filterGrid%1").arg(category + 1));
    int at = 0;
    auto place = [&](const QString &caption, QWidget *w) {
        auto *label = new QLabel(caption + QStringLiteral("："), box);
        label->setBuddy(w);
        grid->addWidget(label, at / 4, (at % 4) * 2);
        grid->addWidget(w, at / 4, (at % 4) * 2 + 1);
        ++at;
    };
    // Category 3 gets its four date bounds first, with fixed captions instead of place()'s
    // suffixed caption, so they fill row 0.
    if (category == 3) {
        const QStringList captions { QStringLiteral("出狱日期：自"), QStringLiteral("至"),
            QStringLiteral("安置日期：自"), QStringLiteral("至") };
        for (int i = 0; i < kDateBounds.size(); ++i) {
            auto *d = new DateEditCheck(box);
            d->setObjectName(kDateBounds.at(i));
            m_controls.insert(kDateBounds.at(i), d);
            auto *label = new QLabel(captions.at(i), box);
            grid->addWidget(label, at / 4, (at % 4) * 2);
            grid->addWidget(d, at / 4, (at % 4) * 2 + 1);
            ++at;
        }
    }
    for (const ReliefStatsStore::FilterSpec &f : ReliefStatsStore::filters(category)) {
        QWidget *w = nullptr;
        // An empty choices key gives a line edit, "sex" gives a combo with two fixed items, and
        // any other key is a code type whose items eventFilter loads on focus. Combos are editable
        // and start blank, so an untouched combo adds no condition.
        if (f.choices.isEmpty()) {
            w = new QLineEdit(box);
        } else {
            auto *combo = new QComboBox(box);
            combo->setEditable(true);
            if (f.choices == QLatin1String("sex")) {
                combo->addItems({ QStringLiteral("男"), QStringLiteral("女") });
            } else {
                m_codeTypes.insert(combo, f.choices);
                combo->installEventFilter(this);
            }
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
            w = combo;
        }
        w->setObjectName(f.control);
        m_controls.insert(f.control, w);
        place(f.caption, w);
    }
    // The cancelled checkbox goes one row below the row of at/4 and spans a label and control
    // column. For example, category 0 places 10 controls, so at = 10, the last control is in row 2
    // and the checkbox is in row 3. m_cancelled is indexed by category, so panels must be built in
    // category order.
    auto *cancelled = new QCheckBox(QStringLiteral("包含已注销"), box);
    cancelled->setObjectName(category == 0 ? QStringLiteral("cbZXflag") : QStringLiteral("cbZXflag%1").arg(category));
    grid->addWidget(cancelled, at / 4 + 1, 0, 1, 2);
    m_cancelled << cancelled;
}

int ReliefStatistics::activeCategory() const
{
    // A current index of -1 maps to tab 0.
    return qMax(0, ui->rpcList->currentIndex());
}

void ReliefStatistics::setActiveCategory(int category)
{
    ui->rpcList->setCurrentIndex(category);
}

DataGrid *ReliefStatistics::grid(int category) const
{
    return m_grids.at(category);
}

SqlRowModel *ReliefStatistics::rows(int category) const
{
    return m_rows.at(category);
}

DateEditCheck *ReliefStatistics::dateBound(const QString &name) const
{
    // Only the kDateBounds names map to DateEditCheck controls, so the name must be one of them.
    return static_cast<DateEditCheck *>(m_controls.value(name));
}

QString ReliefStatistics::countText() const
{
    return m_panels.at(2)->text();
}

ReliefStatsStore::Filter ReliefStatistics::filter(int category) const
{
    // Each spec's control contributes its text, taken from a line edit or a combo's current text
    // and keyed by control name. Controls of any other type are skipped. Date bounds are read only
    // for category 3, and each is set only while its box is checked.
    ReliefStatsStore::Filter f;
    for (const ReliefStatsStore::FilterSpec &s : ReliefStatsStore::filters(category)) {
        QWidget *w = m_controls.value(s.control);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            f.texts.insert(s.control, e->text());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            f.texts.insert(s.control, c->currentText());
    }
    f.includeCancelled = m_cancelled.at(category)->isChecked();
    if (category == 3) {
        auto bound = [this](const QString &name) -> std::optional<QDate> {
            DateEditCheck *d = dateBound(name);
            return d->isChecked() ? std::optional<QDate>(d->date()) : std::nullopt;
        };
        f.releasedFrom = bound(kDateBounds.at(0));
        f.releasedTo = bound(kDateBounds.at(1));
        f.placedFrom = bound(kDateBounds.at(2));
        f.placedTo = bound(kDateBounds.at(3));
    }
    return f;
}

void ReliefStatistics::query()
{
    const int category = activeCategory();
    // Navigation is enabled before the statement runs, so it stays enabled even when the query
    // fails. On failure the model is closed and the count panel keeps its previous text.
    EnableNavButtons(this, true);
    const ResidentStore::Statement s = ReliefStatsStore::statement(category, filter(category));
    SqlRowModel *rows = m_rows.at(category);
    if (!rows->setQuery(s.sql, s.params)) {
        ShowMess(QStringLiteral("打开操作失败，请检查数据连接... "), MessError);
        rows->close();
        return;
    }
    if (rows->rowCount() > 0)
        m_grids.at(category)->setCurrentRow(0);
    m_panels.at(2)->setText(ReliefStore::countText(rows->rowCount()));
}

void ReliefStatistics::setNav(bool firstPrior, bool nextLast)
{
    ui->tbFirst->setEnabled(firstPrior);
    ui->tbPrior->setEnabled(firstPrior);
    ui->tbNext->setEnabled(nextLast);
    ui->tbLast->setEnabled(nextLast);
}

// Buttons are set from the row before the move. With 5 rows at row 3, Next goes to row 4 and
// setNav(true, 4 < 4) disables Next and Last. Prior from row 1 goes to row 0 and setNav(1 > 1,
// true) disables First and Prior.
void ReliefStatistics::move(int where)
{
    const int category = activeCategory();
    DataGrid *g = m_grids.at(category);
    const int count = m_rows.at(category)->rowCount();
    const int row = g->currentRow();
    switch (where) {
    case 0:
        if (count > 0)
            g->setCurrentRow(0);
        setNav(false, true);
        break;
    case 1:
        if (row > 0)
            g->setCurrentRow(row - 1);
        setNav(row > 1, true);
        break;
    case 2:
        if (row < count - 1)
            g->setCurrentRow(row + 1);
        setNav(true, row + 1 < count - 1);
        break;
    default:
        if (count > 0)
            g->setCurrentRow(count - 1);
        setNav(true, false);
        break;
    }
}

void ReliefStatistics::printList()
{
    const int category = activeCategory();
    // Printing needs an open model with at least one row.
    if (!m_rows.at(category)->isOpen() || m_rows.at(category)->rowCount() == 0)
        return;
    Reports::previewListTemplate(ReliefStatsStore::templateName(category), m_rows.at(category), this);
}

void ReliefStatistics::designList()
{
    Reports::designTemplate(
        ReliefStatsStore::templateName(activeCategory()), this, Reports::listData(m_rows.at(activeCategory())));
}

void ReliefStatistics::exportList()
{
    const int category = activeCategory();
    GridExport::ExportGridToExcel(m_grids.at(category), ReliefStatsStore::exportTitle(category), true);
}

void ReliefStatistics::saveLayout()
{
    const int category = activeCategory();
    if (ShowMess(QStringLiteral("真的要保存当前网格设置吗？"), MessQuestion) == MessOk)
        GridLayouts::SaveGridLayout(m_grids.at(category), ReliefStatsStore::layoutKey(category));
}

void ReliefStatistics::resetLayout()
{
    // replaces every stored column of the tab, so it asks like saving does
    const int category = activeCategory();
    if (ShowMess(QStringLiteral("真的要更新网格列表吗？"), MessQuestion) == MessOk)
        GridLayouts::ResetGridLayout(m_grids.at(category), ReliefStatsStore::layoutKey(category));
}

bool ReliefStatistics::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::FocusIn) {
        // the codes as they stand now, keeping what is typed
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && m_codeTypes.contains(combo)) {
            const QString text = combo->currentText();
            ItemLists::FillItems(CodeStore::itemsSql(), combo, QVariantList { m_codeTypes.value(combo) });
            combo->setEditText(text);
        }
    }
    return QDialog::eventFilter(watched, e);
}

void ReliefStatistics::keyPressEvent(QKeyEvent *e)
{
    auto press = [](QToolButton *b) {
        if (b->isEnabled())
            b->click();
    };
    // The keypad modifier counts as plain, so the number-pad navigation keys also work. Only Ctrl
    // alone with Q triggers the query. Buttons are clicked only while enabled, so disabled
    // navigation also blocks its keys.
    const bool plain = e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier;
    if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_Q)
        return press(ui->tbQuery);
    if (plain) {
        switch (e->key()) {
        case Qt::Key_PageUp:
            return press(ui->tbPrior);
        case Qt::Key_PageDown:
            return press(ui->tbNext);
        case Qt::Key_Home:
            return press(ui->tbFirst);
        case Qt::Key_End:
            return press(ui->tbLast);
        default:
            break;
        }
    }
    QDialog::keyPressEvent(e); // Esc closes
}
