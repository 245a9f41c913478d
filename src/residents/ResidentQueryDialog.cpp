/*
 * A query dialog whose boxes are found by name from ResidentPickStore::queryFields, so each field
 * there needs a widget named by boxName in the form. query() reads the boxes, radio buttons,
 * ranges and age into a Query; setQuery writes one back. BuildResidentQuery runs the dialog,
 * restores and stores the last Query through its pointer, and returns queryStatement's statement,
 * or an empty Statement on cancel. The event filter refills three lists on focus and turns away
 * non-digit keys in the identity and family number boxes.
 */
#include "residents/ResidentQueryDialog.h"
#include "codes/CodeStore.h"
#include "ui_ResidentQueryDialog.h"

#include "widgets/Messages.h"
#include "widgets/DateEditCheck.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/ItemLists.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QShortcut>

namespace {

QString boxName(const ResidentPickStore::QueryField &f)
{
    // "F_" is dropped and a prefix chosen by the box kind: F_SFZcode gives "edtSFZcode", F_HKtype
    // gives "cbHKtype".
    return (f.codeType.isEmpty() ? QStringLiteral("edt") : QStringLiteral("cb")) + f.column.mid(2);
}

// Lists that take only their own items.
bool itemsOnly(const QString &column)
{
    // Not editable in fillLists, so the user cannot type a value outside the list.
    return column == QLatin1String("F_HYmem") || column == QLatin1String("F_ZZmianmao");
}

// Lists filled again each time they get the focus: their codes change often.
bool refilledOnFocus(const QString &column)
{
    return column == QLatin1String("F_HJstatus") || column == QLatin1String("F_JJstatus")
        || column == QLatin1String("F_ZStype");
}

} // namespace

ResidentQueryDialog::ResidentQueryDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ResidentQueryDialog)
{
    ui->setupUi(this);
    // Enter moves the focus on; on the query and close buttons Enter clicks them instead.
    auto *keys = EnterMovesFocus::install(this, EnterMovesFocus::AnyModifier);
    keys->clickOnEnter(ui->btnQuery);
    keys->clickOnEnter(ui->btnClose);
    connect(ui->btnQuery, &QPushButton::clicked, this, &ResidentQueryDialog::confirm);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Ctrl+S runs confirm as the query button does, so the age check still applies.
    auto *saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(saveKey, &QShortcut::activated, this, &ResidentQueryDialog::confirm);

    // a range's dates are set only while the range is ticked
    const QDate today = QDate::currentDate();
    // Each range starts from the first day of the current month to today, both bounds ticked, but
    // disabled until the range's own tick box is set.
    const QDate first(today.year(), today.month(), 1);
    const QList<QPair<QCheckBox *, QList<DateEditCheck *>>> ranges {
        { ui->cbRegDate, { ui->dtpRegFrom, ui->dtpRegTo } },
        { ui->cbBirthDate, { ui->dtpBirthFrom, ui->dtpBirthTo } },
    };
    for (const auto &[tick, dates] : ranges) {
        dates.at(0)->setDate(first);
        dates.at(1)->setDate(today);
        for (DateEditCheck *d : dates) {
            d->setChecked(true);
            d->setEnabled(false);
            connect(tick, &QCheckBox::toggled, d, &QWidget::setEnabled);
        }
    }
    // The age spins are enabled only while the age box is ticked.
    for (QSpinBox *s : { ui->seAgeMin, ui->seAgeMax }) {
        s->setEnabled(false);
        connect(ui->cbAge, &QCheckBox::toggled, s, &QWidget::setEnabled);
    }

    // identity numbers may end in X; family numbers are digits
    ui->edtSFZcode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9Xx]*")), ui->edtSFZcode));
    ui->edtJTcode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->edtJTcode));
    // The validators already refuse other characters; the filter adds a message for them.
    ui->edtSFZcode->installEventFilter(this);
    ui->edtJTcode->installEventFilter(this);
    fillLists();
}

ResidentQueryDialog::~ResidentQueryDialog()
{
    delete ui;
}

QWidget *ResidentQueryDialog::boxOf(const QString &column) const
{
    // A linear scan; nullptr when the column is not a query field or the form has no widget of
    // that name.
    for (const ResidentPickStore::QueryField &f : ResidentPickStore::queryFields())
        if (f.column == column)
            return findChild<QWidget *>(boxName(f));
    return nullptr;
}

void ResidentQueryDialog::fillList(QComboBox *combo, const QString &codeType)
{
    // The shown text survives a refill: an editable list keeps it, a fixed one reselects it, or
    // its first item when findText gives -1.
    const QString typed = combo->currentText();
    ItemLists::FillItems(CodeStore::itemsSql(), combo, QVariantList { codeType });
    if (combo->isEditable())
        combo->setEditText(typed);
    else
        combo->setCurrentIndex(qMax(0, combo->findText(typed)));
}

void ResidentQueryDialog::fillLists()
{
    for (const ResidentPickStore::QueryField &f : ResidentPickStore::queryFields()) {
        // Text boxes and missing widgets give no combo and are skipped.
        auto *combo = qobject_cast<QComboBox *>(boxOf(f.column));
        if (!combo)
            continue;
        combo->setEditable(!itemsOnly(f.column));
        if (f.codeType == QLatin1String("sex"))
            combo->addItems({ QString(), QStringLiteral("男"), QStringLiteral("女") });
        else
            fillList(combo, f.codeType);
        // Each list starts on its first item.
        combo->setCurrentIndex(0);
        // Only these three lists get the focus filter.
        if (refilledOnFocus(f.column))
            combo->installEventFilter(this);
    }
}

ResidentPickStore::Query ResidentQueryDialog::query() const
{
    ResidentPickStore::Query q;
    for (const ResidentPickStore::QueryField &f : ResidentPickStore::queryFields()) {
        QWidget *w = boxOf(f.column);
        // Every box is stored trimmed, empty ones too; queryStatement skips empty values.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            q.values.insert(f.column, e->text().trimmed());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            q.values.insert(f.column, c->currentText().trimmed());
    }
    // rbActive wins over rbCancelled; with neither checked every resident is included.
    q.cancelled = ui->rbActive->isChecked() ? ResidentPickStore::Cancelled::NotCancelled
        : ui->rbCancelled->isChecked()      ? ResidentPickStore::Cancelled::OnlyCancelled
                                            : ResidentPickStore::Cancelled::All;
    // on follows the range's tick box, and each bound is set only when its own date box is ticked.
    auto range = [](QCheckBox *tick, DateEditCheck *from, DateEditCheck *to) {
        ResidentPickStore::DateRange r;
        r.on = tick->isChecked();
        if (from->isChecked())
            r.from = from->date();
        if (to->isChecked())
            r.to = to->date();
        return r;
    };
    q.registered = range(ui->cbRegDate, ui->dtpRegFrom, ui->dtpRegTo);
    q.born = range(ui->cbBirthDate, ui->dtpBirthFrom, ui->dtpBirthTo);
    // The age range is set only when ticked.
    if (ui->cbAge->isChecked())
        q.age = ResidentStore::AgeRange { ui->seAgeMin->value(), ui->seAgeMax->value() };
    return q;
}

ResidentStore::Statement ResidentQueryDialog::statement() const
{
    return ResidentPickStore::queryStatement(query());
}

void ResidentQueryDialog::confirm()
{
    // A maximum below the minimum is refused; equal bounds are accepted.
    if (ui->cbAge->isChecked() && ui->seAgeMax->value() < ui->seAgeMin->value()) {
        ShowMess(QStringLiteral("自定义范围有误，请得新指定！"), MessWarning);
        ui->seAgeMax->setFocus();
        return;
    }
    accept();
}

void ResidentQueryDialog::setQuery(const ResidentPickStore::Query &q)
{
    for (const ResidentPickStore::QueryField &f : ResidentPickStore::queryFields()) {
        const QString value = q.values.value(f.column);
        QWidget *w = boxOf(f.column);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(value);
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // A value found in the list is selected; an unfound value goes into an editable list's
            // text and leaves a fixed list as it was.
            const int at = c->findText(value);
            if (at >= 0)
                c->setCurrentIndex(at);
            else if (c->isEditable())
                c->setEditText(value);
        }
    }
    // Exactly one of the three radio buttons ends checked for each Cancelled value.
    ui->rbActive->setChecked(q.cancelled == ResidentPickStore::Cancelled::NotCancelled);
    ui->rbCancelled->setChecked(q.cancelled == ResidentPickStore::Cancelled::OnlyCancelled);
    ui->rbAll->setChecked(q.cancelled == ResidentPickStore::Cancelled::All);
    auto range = [](const ResidentPickStore::DateRange &r, QCheckBox *tick, DateEditCheck *from, DateEditCheck *to) {
        tick->setChecked(r.on);
        from->setChecked(r.from.has_value());
        if (r.from)
            from->setDate(*r.from);
        to->setChecked(r.to.has_value());
        if (r.to)
            to->setDate(*r.to);
    };
    range(q.registered, ui->cbRegDate, ui->dtpRegFrom, ui->dtpRegTo);
    range(q.born, ui->cbBirthDate, ui->dtpBirthFrom, ui->dtpBirthTo);
    ui->cbAge->setChecked(q.age.has_value());
    if (q.age) {
        ui->seAgeMin->setValue(q.age->from);
        ui->seAgeMax->setValue(q.age->to);
    }
}

ResidentStore::Statement ResidentQueryDialog::BuildResidentQuery(
    QWidget *parent, std::optional<ResidentPickStore::Query> *last)
{
    ResidentQueryDialog dlg(parent);
    // last may be null; then nothing is restored or stored.
    if (last && *last)
        dlg.setQuery(**last);
    // On cancel the Statement is default-built and *last keeps its earlier value.
    if (dlg.exec() != QDialog::Accepted)
        return {};
    if (last)
        *last = dlg.query();
    return dlg.statement();
}

bool ResidentQueryDialog::eventFilter(QObject *watched, QEvent *e)
{
    // Refills a watched list when it takes the focus; returning false lets the focus change go on.
    if (e->type() == QEvent::FocusIn) {
        for (const ResidentPickStore::QueryField &f : ResidentPickStore::queryFields())
            if (refilledOnFocus(f.column) && watched == boxOf(f.column))
                fillList(static_cast<QComboBox *>(watched), f.codeType);
        return false;
    }
    // Only key presses in the two number boxes are checked.
    if (e->type() != QEvent::KeyPress || (watched != ui->edtSFZcode && watched != ui->edtJTcode))
        return false;
    auto *ke = static_cast<QKeyEvent *>(e);
    const QString text = ke->text();
    // Keys without printable text, and Ctrl shortcuts, pass unchecked.
    if (text.isEmpty() || !text.at(0).isPrint() || (ke->modifiers() & Qt::ControlModifier))
        return false; // Backspace, Enter, Esc, moves and shortcuts
    const bool identity = watched == ui->edtSFZcode;
    const QChar c = text.at(0);
    // Digits, and X or x in the identity box, go on to the validator.
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (identity && (c == QLatin1Char('X') || c == QLatin1Char('x'))))
        return false;
    // Any other printable key shows the message and is eaten by returning true.
    ShowMess(identity ? QStringLiteral("身份证号只能是数字，请重新输入！")
                      : QStringLiteral("家庭编号只能是数字，请重新输入！"),
        MessInfo);
    return true;
}
