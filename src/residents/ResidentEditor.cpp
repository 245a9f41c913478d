/*
 * Edits one resident record in a modal dialog whose controls are tied to stored columns by the
 * kBindings table. setValue, valueOf and clearControl convert between each widget type and its
 * value. Open and ShowEditor run prepare first, which fills the code combos, applies session
 * captions and the money format, then loads the cursor's current row or clears the form.
 * loadPerson keeps both the row as read and a snapshot of the form, so record() can send untouched
 * columns back exactly as read and save can detect a row changed by someone else. The m_loading
 * and m_fillingFromNumber flags keep programmatic changes from counting as user edits.
 */
#include "residents/ResidentEditor.h"

#include "codes/CodeStore.h"
#include "ui_ResidentEditor.h"

#include "residents/IdentityNumber.h"
#include "residents/PhotoViewer.h"
#include "residents/ResidentCursor.h"
#include "auth/Session.h"
#include "codes/CodePickerDialog.h"
#include "data/DataModule.h"
#include "data/RowSnapshot.h"
#include "support/DisplayFormat.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"
#include "widgets/DateEditCheck.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FaultMessage.h"
#include "widgets/ItemLists.h"
#include "widgets/MoneyEdit.h"
#include "widgets/ScreenUtils.h"

#include <QAction>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabWidget>

namespace {

// clang-format off
using Binding = ResidentEditor::Binding;

// Each entry pairs a control's object name with a column name. Loading, clearing, formValues and
// controlOf all walk this table, so a control not listed here is never read or written. controlOf
// matches the column case-insensitively and returns the first entry that matches.
constexpr Binding kBindings[] = {
    {"cbbHKtype", "F_HKtype"}, {"edtLDcode", "F_LDcode"}, {"edtHScode", "F_HScode"}, {"edtcode", "F_Code"},
    {"edtName", "F_Name"}, {"edtZYname", "F_ZYname"}, {"edtHZname", "F_HZname"}, {"cbbHZguanxi", "F_HZguanxi"},
    {"edtSFZcode", "F_SFZcode"}, {"edtQFwork", "F_QFwork"}, {"dtpQFdate", "F_QFdate"}, {"dtpCSdate", "F_CSdate"},
    {"edtCSaddress", "F_CSaddress"}, {"cbbSex", "F_sex"}, {"edtSG", "F_SG"}, {"cbbXX", "F_XX"},
    {"cbbJKmem", "F_JKmem"}, {"edtHJaddress", "F_HJaddress"}, {"cbbMinzu", "F_MinZu"}, {"edtJGaddress", "F_JGaddress"},
    {"edtZZaddress", "F_ZZaddress"}, {"edtQTaddress", "F_QTaddress"}, {"cbbWHchengdu", "F_WHchengdu"},
    {"cbbHYmem", "F_HYmem"}, {"cbbBYmem", "F_BYmem"}, {"cbbZJxinyang", "F_ZJxinyang"},
    {"cbbZZmianmao", "F_ZZmianmao"}, {"cbbWork", "F_work"}, {"edtWorkAddress", "F_workAddress"},
    {"cbbHKxingzhi", "F_HKxingzhi"}, {"dtpEditDate", "F_editDate"},
    {"edtHKcode", "F_HKcode"}, {"edtJTphone", "F_JTphone"}, {"cbbHJstatus", "F_HJstatus"},
    {"cbbJJstatus", "F_JJstatus"}, {"ceSRprice", "F_SRprice"}, {"cbbZStype", "F_ZStype"}, {"Memo2", "F_memo2"},
    {"Memo1", "F_memo1"},
    {"cbQRflag", "F_QRflag"}, {"dtpQRdate", "F_QRdate"}, {"edtOLDaddress", "F_OLDaddress"}, {"cbbQRtype", "F_QRtype"},
    {"edtQRreason", "F_QRreason"}, {"cbQCflag", "F_QCflag"}, {"dtpQCdate", "F_QCdate"},
    {"edtNewAddress", "F_NewAddress"}, {"cbbQCtype", "F_QCtype"}, {"edtQCreason", "F_QCreason"},
    {"cbWGflag", "F_WGflag"}, {"dtpSWdate", "F_SWdate"}, {"edtSWreason", "F_SWreason"},
    {"cbZXflag", "F_ZXflag"}, {"dtpZXdate", "F_ZXdate"}, {"edtZXreason", "F_ZXreason"},
    {"edtZF1", "F_ZF1"}, {"edtZF2", "F_ZF2"}, {"edtZF3", "F_ZF3"}, {"edtZF4", "F_ZF4"}, {"edtZF5", "F_ZF5"},
    {"rceSZ1", "F_SZ1"}, {"rceSZ2", "F_SZ2"}, {"rceSZ3", "F_SZ3"},
    {"dtpRQ1", "F_RQ1"}, {"dtpRQ2", "F_RQ2"}, {"dtpRQ3", "F_RQ3"},
    {"cbDBflag", "F_DBflag"}, {"cbSYflag", "F_SYflag"}, {"cbYFflag", "F_YFflag"}, {"cbLLflag", "F_LLflag"},
    {"cbCJflag", "F_CJflag"}, {"cbLNflag", "F_LNflag"}, {"cbJSflag", "F_JSflag"},
    {"edtJTcode", "F_JTcode"}, {"edtJTaddress", "F_JTaddress"},
};

// Kept for the next person while "保留家庭信息不清空" is ticked.
constexpr const char *kFamilyGroup[] = {"edtHZname", "edtHKcode", "edtJTphone", "cbbHJstatus", "cbbJJstatus",
                                        "edtJTaddress", "ceSRprice", "cbbZStype", "Memo2", "cbDBflag",
                                        "cbYFflag", "cbJSflag", "edtJTcode"};

// One code-backed combo: the combo filled from the code store for type, and the tool button that
// opens the picker for that type under caption.
struct CodeList {
    const char *combo;
    const char *button;
    const char *type;
    const char *caption;
};

// The constructor connects each button with the index of its entry here and pickCode looks the
// entry up by that index, so the row order is what ties a button to its combo. cbbQRtype and
// cbbQCtype both read the "qrtype" codes.
constexpr CodeList kCodeLists[] = {
    {"cbbHKtype", "sbHKtype", "hktype", "户口类别资料"},
    {"cbbHZguanxi", "sbHZguanxi", "hzguanxi", "与户主关系资料"},
    {"cbbXX", "sbXX", "xx", "血型资料"},
    {"cbbJKmem", "sbJKmem", "jkmem", "健康状况资料"},
    {"cbbMinzu", "sbMinzu", "minzu", "民族资料"},
    {"cbbWHchengdu", "SpeedButton4", "whchengdu", "文化程度设置"},
    {"cbbHYmem", "SpeedButton5", "hymem", "婚姻状况设置"},
    {"cbbBYmem", "sbBYmem", "bymem", "兵役状况设置"},
    {"cbbZJxinyang", "sbZZxinyang", "zjxinyang", "宗教信仰资料"},
    {"cbbZZmianmao", "sbZZmianmao", "zzmianmao", "政治面貌资料"},
    {"cbbWork", "sbWork", "work", "户口职业"},
    {"cbbQRtype", "sbQRtype", "qrtype", "迁入类别资料"},
    {"cbbQCtype", "sbQCtype", "qrtype", "迁出类别资料"},
    {"cbbHJstatus", "sbHJstatus", "hjstatus", "户籍状况资料"},
    {"cbbJJstatus", "sbJJstatus", "jjstatus", "经济状况资料"},
    {"cbbZStype", "sbCStype", "zstype", "住所类型资料"},
    {"cbbHKxingzhi", "sbHKxingzhi", "hkxingzhi", "户口性质"},
};
// clang-format on

// A status tick and the date it happened: ticking the status opens its date.
constexpr std::pair<const char *, const char *> kStatusDates[] = { { "cbQRflag", "dtpQRdate" },
    { "cbQCflag", "dtpQCdate" }, { "cbWGflag", "dtpSWdate" }, { "cbZXflag", "dtpZXdate" } };

// Label i takes its caption from m_session.customValues[i + 1], so these 11 labels use entries 1
// to 11. An empty or blank caption leaves the label's own text unchanged.
constexpr const char *kCustomLabels[]
    = { "lblZF1", "lblZF2", "lblZF3", "lblZF4", "lblZF5", "lblSZ1", "lblSZ2", "lblSZ3", "lblRQ1", "lblRQ2", "lblRQ3" };

// Turns a stored value into a date for a QDateEdit. A null or unparseable value yields an invalid
// date, and today's date is shown instead, so the editor never gets an invalid date.
QDate storedDate(const QVariant &v)
{
    const QDate d = DisplayFormat::toDateTime(v).date();
    return d.isValid() ? d : QDate::currentDate();
}

} // namespace

// Exposes the static table as a span over the array itself; nothing is copied.
std::span<const ResidentEditor::Binding> ResidentEditor::bindings()
{
    return kBindings;
}

// Only builds and wires the form. No record is loaded here, so prepare (through ShowEditor) must
// run before the dialog is shown.
ResidentEditor::ResidentEditor(
    ResidentCursor *cursor, const Session &session, FamilyPicker familyPicker, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ResidentEditor)
    , m_cursor(cursor)
    , m_session(session)
    , m_familyPicker(std::move(familyPicker))
{
    ui->setupUi(this);
    // Enter moves focus between fields but stays inside multi-line editors. On Button1 (save) and
    // Button2 (cancel), Enter clicks the button instead.
    auto *keys = EnterMovesFocus::install(this, EnterMovesFocus::StayInMultiLine);
    keys->clickOnEnter(ui->Button1);
    keys->clickOnEnter(ui->Button2);
    ui->recordTabs->setCurrentIndex(0);
    ui->familyNoteTabs->setCurrentIndex(0);

    // The loop index, not the entry, is captured, so pickCode(i) finds the matching kCodeLists
    // row.
    for (int i = 0; i < int(std::size(kCodeLists)); ++i) {
        auto *b = findChild<QToolButton *>(QLatin1String(kCodeLists[i].button));
        connect(b, &QToolButton::clicked, this, [this, i] { pickCode(i); });
    }
    connect(ui->sbJTcode, &QToolButton::clicked, this, &ResidentEditor::pickFamily);
    connect(ui->tbFirst, &QToolButton::clicked, this, [this] { navigate(0); });
    connect(ui->tbPrior, &QToolButton::clicked, this, [this] { navigate(1); });
    connect(ui->tbNext, &QToolButton::clicked, this, [this] { navigate(2); });
    connect(ui->tbLast, &QToolButton::clicked, this, [this] { navigate(3); });
    connect(ui->Button1, &QPushButton::clicked, this, &ResidentEditor::save);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The shortcut saves only while Button1 is enabled, so Ctrl+S can't save when the button
    // itself is not available.
    auto *saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (ui->Button1->isEnabled())
            save();
    });

    // the photo: buttons, double-click and context menu
    connect(ui->btnLoadPhoto, &QPushButton::clicked, this, &ResidentEditor::openPhotoDialog);
    connect(ui->btnClearPhoto, &QPushButton::clicked, this, &ResidentEditor::clearPhoto);
    // The actions are owned by Image1 and carry object names so they can be found by name later.
    auto *loadAct = new QAction(QStringLiteral("载入图片"), ui->Image1);
    loadAct->setObjectName(QStringLiteral("actLoadPhoto"));
    auto *clearAct = new QAction(QStringLiteral("清空显示"), ui->Image1);
    clearAct->setObjectName(QStringLiteral("actClearPhoto"));
    ui->Image1->addActions({ loadAct, clearAct });
    connect(loadAct, &QAction::triggered, this, &ResidentEditor::openPhotoDialog);
    connect(clearAct, &QAction::triggered, this, &ResidentEditor::clearPhoto);
    // The filter turns a double-click on the picture into openPhotoDialog; see eventFilter.
    ui->Image1->installEventFilter(this);

    // identity numbers hold digits and X; pasted text is held to the same
    ui->edtSFZcode->installEventFilter(this);
    // The pattern allows an empty field and any mix of digits and X or x. Typed and pasted text
    // that does not match is refused.
    ui->edtSFZcode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9Xx]*")), ui->edtSFZcode));
    // birth date and sex follow the number until the user sets them himself
    connect(ui->edtSFZcode, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            fillFromIdentity();
    });
    // Only a change the user makes marks the birth date as his own. After that, fillFromIdentity
    // no longer overwrites it.
    connect(ui->dtpCSdate, &QDateEdit::dateChanged, this, [this] {
        if (!m_loading && !m_fillingFromNumber)
            m_birthTyped = true;
    });
    connect(ui->cbbSex, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading && !m_fillingFromNumber)
            m_sexTyped = true;
    });

    // Each status tick controls the date editor paired with it in kStatusDates.
    for (const auto &[flag, date] : kStatusDates)
        findChild<DateEditCheck *>(QLatin1String(date))->followTick(findChild<QCheckBox *>(QLatin1String(flag)));

    // the present address follows the family address until it is typed separately
    connect(ui->edtJTaddress, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_loading)
            return;
        if (ui->edtZZaddress->text().trimmed().isEmpty() || ui->edtZZaddress->text() == m_mirroredAddress) {
            ui->edtZZaddress->setText(text);
            m_mirroredAddress = text;
        }
    });

    // Every bound line edit gets a limit of 32767 characters, so over-long input is not cut while
    // typing. It is reported by tooLongColumn when saving.
    for (const Binding &b : kBindings)
        if (auto *le = qobject_cast<QLineEdit *>(controlOf(QLatin1String(b.column))))
            le->setMaxLength(32767);
}

ResidentEditor::~ResidentEditor()
{
    delete ui;
}

// The dialog lives on the stack for one session. The result is true if any save succeeded while it
// was open, even when the dialog was cancelled afterwards, for example after several saves in
// stay-open mode.
bool ResidentEditor::Open(
    int mode, ResidentCursor *cursor, const Session &session, FamilyPicker familyPicker, QWidget *parent)
{
    ResidentEditor form(cursor, session, std::move(familyPicker), parent);
    form.ShowEditor(mode);
    return form.m_savedAny;
}

// When prepare fails, the dialog is never shown and Rejected is returned.
int ResidentEditor::ShowEditor(int mode)
{
    if (!prepare(mode))
        return QDialog::Rejected;
    DispFormPos(this, 1);
    return exec();
}

// The combos are filled before any record is loaded, so selecting a stored text can find it in the
// list.
bool ResidentEditor::prepare(int mode)
{
    fillLists();
    // The family-pick button is shown only when a picker callback was supplied.
    ui->sbJTcode->setVisible(static_cast<bool>(m_familyPicker));

    // custom captions and the money format, as the settings stand now
    for (int i = 0; i < int(std::size(kCustomLabels)); ++i) {
        // customValues is offset by one; entry 0 is not used by these labels.
        const QString caption = m_session.customValues[i + 1].trimmed();
        if (!caption.isEmpty())
            findChild<QLabel *>(QLatin1String(kCustomLabels[i]))->setText(caption + QStringLiteral("："));
    }
    ui->ceSRprice->setDisplayFormat(m_session.amountFormat);
    ApplyImeName(this);

    // Edit and Copy both load the cursor's row and fail if it is gone. Copy then takes a fresh
    // main id and number, keeping the other values for the new record.
    if (mode == Edit) {
        SetEditMode(true);
        if (!LoadRecord()) {
            ShowMess(QStringLiteral("无法读取当前户口记录，可能已被删除！"), MessError);
            return false;
        }
    } else if (mode == Copy) {
        SetEditMode(false);
        if (!LoadRecord()) {
            ShowMess(QStringLiteral("无法读取当前户口记录，可能已被删除！"), MessError);
            return false;
        }
        // The fresh main id replaces the one loaded, so the copy is not tied to the source's main
        // id.
        m_curMainId = reported(ResidentRecordStore::nextMainId());
        prepareNumber();
    } else {
        SetEditMode(false);
        ClearRecord();
        prepareNumber();
    }
    return true;
}

// Each combo is made non-editable and refilled from the code items of its type.
void ResidentEditor::fillLists()
{
    for (const CodeList &c : kCodeLists) {
        auto *combo = findChild<QComboBox *>(QLatin1String(c.combo));
        combo->setEditable(false);
        ItemLists::FillItems(CodeStore::itemsSql(), combo, QVariantList { QLatin1String(c.type) });
    }
}

// With automatic numbering the number is the program's: shown, not typed.
void ResidentEditor::prepareNumber()
{
    // A number is generated only for new or copied records with automatic numbering. If generation
    // throws DataError, the user is warned and the field stays editable for manual entry.
    const bool automatic = m_session.autoNumbering && !m_edit;
    bool locked = false;
    if (automatic) {
        try {
            ui->edtcode->setText(ResidentRecordStore::nextCode());
            locked = true;
        } catch (const DataError &e) {
            ShowMess(QStringLiteral("无法自动生成户口编号：%1\n请手工输入编号。").arg(QString::fromStdString(e.what())),
                MessWarning);
        }
    }
    // A generated number is read-only, takes no focus and gets the window background. Otherwise
    // all three settings are reset so the field can be typed again.
    ui->edtcode->setReadOnly(locked);
    ui->edtcode->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    ui->edtcode->setStyleSheet(locked ? QStringLiteral("QLineEdit { background: palette(window); }") : QString());
}

// In picker mode, the stay-open box and the navigator are hidden and the form starts empty.
void ResidentEditor::SetFromPicker(bool fromPicker)
{
    m_fromPicker = fromPicker;
    if (fromPicker) {
        ui->CheckBox1->hide();
        ui->DBNavigator1->hide();
        ClearRecord();
    }
}

// This reads m_fromPicker, so SetFromPicker must already have run for the stay-open and
// keep-family boxes to stay hidden.
void ResidentEditor::SetEditMode(bool edit)
{
    m_edit = edit;
    setWindowTitle(edit ? QStringLiteral("户口档案 - 修改") : QStringLiteral("户口档案 - 新增"));
    ui->CheckBox1->setVisible(!edit && !m_fromPicker);
    ui->cbJiaTing->setVisible(!edit && !m_fromPicker);
    ui->DBNavigator1->setVisible(edit);
    updateNavigator();
}

// A linear search over kBindings; it returns null for a column that no control shows.
QWidget *ResidentEditor::controlOf(const QString &column) const
{
    for (const Binding &b : kBindings)
        if (column.compare(QLatin1String(b.column), Qt::CaseInsensitive) == 0)
            return findChild<QWidget *>(QLatin1String(b.control));
    return nullptr;
}

// Writes one value by widget type. Combos are made non-editable and select the stored text.
// DateEditCheck is tested before the plain QDateEdit branch; swapping them would change which
// branch a widget matching both takes.
void ResidentEditor::setValue(QWidget *w, const QVariant &v)
{
    if (auto *le = qobject_cast<QLineEdit *>(w)) {
        le->setText(v.toString());
    } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        cb->setEditable(false);
        ItemLists::SelectItemText(v.toString(), cb);
    } else if (auto *pt = qobject_cast<QPlainTextEdit *>(w)) {
        pt->setPlainText(v.toString());
    } else if (auto *ck = qobject_cast<QCheckBox *>(w)) {
        ck->setChecked(v.toBool());
    } else if (auto *dc = qobject_cast<DateEditCheck *>(w)) {
        dc->setStoredValue(v);
    } else if (auto *de = qobject_cast<QDateEdit *>(w)) {
        de->setDate(storedDate(v));
    } else if (auto *sp = qobject_cast<QDoubleSpinBox *>(w)) {
        sp->setValue(v.toDouble());
    }
}

// The inverse of setValue. Dates come back as yyyy-MM-dd text and an unknown widget gives an
// invalid QVariant. These values are compared with m_loadedForm, so each widget must yield the
// same type every time.
QVariant ResidentEditor::valueOf(QWidget *w) const
{
    if (auto *le = qobject_cast<QLineEdit *>(w))
        return le->text();
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return cb->currentText();
    if (auto *pt = qobject_cast<QPlainTextEdit *>(w))
        return pt->toPlainText();
    if (auto *ck = qobject_cast<QCheckBox *>(w))
        return ck->isChecked();
    if (auto *dc = qobject_cast<DateEditCheck *>(w))
        return dc->storedText();
    if (auto *de = qobject_cast<QDateEdit *>(w))
        return de->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (auto *sp = qobject_cast<QDoubleSpinBox *>(w))
        return sp->value();
    return {};
}

// Combos go to their first item, or to none when empty. Plain date editors show today, check boxes
// are unticked and numbers become 0.
void ResidentEditor::clearControl(QWidget *w)
{
    if (auto *le = qobject_cast<QLineEdit *>(w)) {
        le->clear();
    } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
        cb->setEditable(false);
        cb->setCurrentIndex(cb->count() > 0 ? 0 : -1);
    } else if (auto *pt = qobject_cast<QPlainTextEdit *>(w)) {
        pt->clear();
    } else if (auto *ck = qobject_cast<QCheckBox *>(w)) {
        ck->setChecked(false);
    } else if (auto *dc = qobject_cast<DateEditCheck *>(w)) {
        dc->clear();
    } else if (auto *de = qobject_cast<QDateEdit *>(w)) {
        de->setDate(QDate::currentDate());
    } else if (auto *sp = qobject_cast<QDoubleSpinBox *>(w)) {
        sp->setValue(0);
    }
}

// Fails when there is no cursor, or when the current row can no longer be read.
bool ResidentEditor::LoadRecord()
{
    return m_cursor && loadPerson(m_cursor->currentId());
}

// A failed read returns before any widget or field is touched, so the form keeps what it showed.
bool ResidentEditor::loadPerson(qint64 id)
{
    ResidentRecord r;
    if (!ResidentRecordStore::load(id, &r))
        return false;
    // While m_loading is set, the change handlers neither copy the address nor derive birth date
    // and sex, so loading never looks like an edit.
    m_loading = true;
    m_loadedId = r.id;
    m_curMainId = r.mainId;
    for (const Binding &b : kBindings)
        setValue(findChild<QWidget *>(QLatin1String(b.control)), r.values.value(QLatin1String(b.column)));
    m_mirroredAddress.clear();
    m_loading = false;
    // setPhoto always marks the photo as changed; the flag is reset right after because a loaded
    // photo is not an edit.
    setPhoto(r.photo);
    m_photoChanged = false;
    m_read = r.read;
    // The snapshot is taken from the widgets after loading, not from the raw row. Later
    // comparisons in record() and reloadKeepingChanges therefore compare widget values with widget
    // values.
    m_loadedForm = formValues();
    // what agrees with the number counts as taken from it, and keeps following it
    const QString number = ui->edtSFZcode->text().trimmed();
    // Birth date counts as typed unless the number yields a date equal to the one shown. Sex
    // counts as typed only if the combo shows something that differs from the number. Example: a
    // number giving 1990-05-01 with the form showing 1990-05-01 leaves m_birthTyped false, so
    // editing the number keeps updating the date.
    const QDate born = IdentityNumber::hasValidForm(number) ? IdentityNumber::birthDate(number) : QDate();
    const QString sex = IdentityNumber::hasValidForm(number) ? IdentityNumber::sex(number) : QString();
    m_birthTyped = !born.isValid() || ui->dtpCSdate->date() != born;
    m_sexTyped = !ui->cbbSex->currentText().isEmpty() && ui->cbbSex->currentText() != sex;
    updateNavigator();
    return true;
}

QVariantMap ResidentEditor::formValues() const
{
    QVariantMap m;
    for (const Binding &b : kBindings)
        m.insert(QLatin1String(b.column), valueOf(findChild<QWidget *>(QLatin1String(b.control))));
    return m;
}

// After "重新读取": the stored row comes back, and what the user changed himself goes on top of it.
void ResidentEditor::reloadKeepingChanges()
{
    QList<std::pair<QWidget *, QVariant>> mine;
    for (const Binding &b : kBindings) {
        QWidget *w = findChild<QWidget *>(QLatin1String(b.control));
        const QVariant v = valueOf(w);
        if (v != m_loadedForm.value(QLatin1String(b.column)))
            mine.append({ w, v });
    }
    // The photo is saved first because loadPerson replaces m_photo and m_photoChanged.
    const bool photoMine = m_photoChanged;
    const Photo photo = m_photo;
    // If the row is gone, only a message is shown; the form still holds the user's values.
    if (!loadPerson(m_loadedId)) {
        ShowMess(RowConflict::missingMessage(QStringLiteral("这条户口记录")), MessError);
        return;
    }
    // The new snapshot comes from the fresh row, so the re-applied values still count as the
    // user's changes at the next save.
    m_loading = true;
    for (const auto &[w, v] : mine)
        setValue(w, v);
    m_loading = false;
    if (photoMine)
        setPhoto(photo);
}

// Starts a new record: a new main id, no loaded id, no read row and an empty snapshot, so record()
// treats every value as new.
void ResidentEditor::ClearRecord()
{
    m_curMainId = reported(ResidentRecordStore::nextMainId());
    m_loadedId = 0;
    m_read = RowSnapshot();
    m_loadedForm.clear();
    const bool keepFamily = ui->cbJiaTing->isChecked();
    m_loading = true;
    for (const Binding &b : kBindings) {
        const QLatin1String name(b.control);
        // A number already generated and locked by prepareNumber is kept.
        if (name == QLatin1String("edtcode") && m_session.autoNumbering && ui->edtcode->isReadOnly())
            continue;
        // With the keep-family box ticked, the kFamilyGroup controls keep their values for the
        // next person.
        if (keepFamily && std::find(std::begin(kFamilyGroup), std::end(kFamilyGroup), name) != std::end(kFamilyGroup))
            continue;
        clearControl(findChild<QWidget *>(name));
    }
    m_mirroredAddress.clear();
    m_loading = false;
    // clearPhoto marks the photo as changed, so the flag is reset afterwards. The typed flags are
    // cleared so a newly entered number fills birth date and sex again.
    clearPhoto();
    m_photoChanged = false;
    m_birthTyped = false;
    m_sexTyped = false;
}

// The id is zero unless an existing record is edited outside picker mode. The read row goes along
// only with a non-zero id. asStored is filled only when a row was read, for edit and copy but not
// new.
ResidentRecord ResidentEditor::record() const
{
    ResidentRecord r;
    r.id = m_edit && !m_fromPicker ? m_loadedId : 0;
    r.mainId = m_curMainId;
    r.values = formValues();
    r.photo = m_photo;
    if (m_read.isValid()) {
        if (r.id != 0)
            r.read = m_read;
        // what the user did not touch goes back exactly as it was read
        for (auto it = r.values.cbegin(); it != r.values.cend(); ++it)
            if (m_loadedForm.contains(it.key()) && m_loadedForm.value(it.key()) == it.value())
                r.asStored.insert(it.key(), m_read.value(it.key()));
        // so does a photo left alone, even one this program cannot show; only an
        // old bitmap, which the load turned into PNG, is written as that
        const QString bytes = QStringLiteral("F_EmpImage");
        const QString name = QStringLiteral("F_imagePath");
        // The stored picture bytes and name go back unchanged only if the photo was not changed
        // and is either absent or identical in bytes and stored name to what was read.
        if (!m_photoChanged
            && (m_photo.isNull()
                || (m_photo.bytes() == m_read.value(bytes).toByteArray()
                    && m_photo.storedName() == m_read.value(name).toString()))) {
            r.asStored.insert(bytes, m_read.value(bytes));
            r.asStored.insert(name, m_read.value(name));
        }
    }
    return r;
}

// Does nothing for a null control. Otherwise it selects the control's page in every tab widget
// that holds it, then focuses it and selects all text in a line edit.
void ResidentEditor::focusControl(QWidget *w)
{
    if (!w)
        return;
    // bring every tab holding the control to the front first
    for (QWidget *p = w; p; p = p->parentWidget()) {
        // A tab page sits inside the tab widget's internal stack, so the tab widget is the page's
        // grandparent. Walking every ancestor also brings nested tabs to the front.
        if (auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr)) {
            const int i = tabs->indexOf(p);
            if (i >= 0)
                tabs->setCurrentIndex(i);
        }
    }
    w->setFocus();
    if (auto *le = qobject_cast<QLineEdit *>(w))
        le->selectAll();
}

// Does nothing unless the number has a valid form. Each value is filled only when it is derivable
// and not set by the user. m_fillingFromNumber keeps these changes from marking the fields as
// typed.
void ResidentEditor::fillFromIdentity()
{
    const QString number = ui->edtSFZcode->text().trimmed();
    if (!IdentityNumber::hasValidForm(number))
        return;
    const QDate born = IdentityNumber::birthDate(number);
    const QString sex = IdentityNumber::sex(number);
    m_fillingFromNumber = true;
    if (born.isValid() && !m_birthTyped)
        ui->dtpCSdate->setDate(born);
    if (!sex.isEmpty() && !m_sexTyped)
        ItemLists::SelectItemText(sex, ui->cbbSex);
    m_fillingFromNumber = false;
}

// A full number tells birth date and sex; a form that says otherwise is asked about.
bool ResidentEditor::confirmBirthAndSex(const QString &number)
{
    if (number.size() != 18)
        return true;
    QStringList clashes;
    QWidget *first = nullptr;
    const QDate born = IdentityNumber::birthDate(number);
    if (born.isValid() && ui->dtpCSdate->date() != born) {
        clashes << QStringLiteral("出生日期 %1 与身份证号中的 %2 不符")
                       .arg(ui->dtpCSdate->date().toString(QStringLiteral("yyyy-MM-dd")),
                           born.toString(QStringLiteral("yyyy-MM-dd")));
        first = ui->dtpCSdate;
    }
    const QString sex = IdentityNumber::sex(number);
    const QString shown = ui->cbbSex->currentText().trimmed();
    if (!sex.isEmpty() && !shown.isEmpty() && shown != sex) {
        clashes << QStringLiteral("性别“%1”与身份证号表示的“%2”不符").arg(shown, sex);
        if (!first)
            first = ui->cbbSex;
    }
    if (clashes.isEmpty())
        return true;
    if (ShowMess(clashes.join(QStringLiteral("，")) + QStringLiteral("。\n仍然保存吗？"), MessQuestion) == MessOk)
        return true;
    focusControl(first);
    return false;
}

// The check digit is tested only for 18-character numbers, while the birth-date test applies to
// any length. Both doubts can appear in one question.
bool ResidentEditor::confirmIdentity(const QString &number)
{
    QStringList doubts;
    if (number.size() == 18 && !IdentityNumber::checkDigitMatches(number))
        doubts
            << QStringLiteral("最后一位校验码不对（按前17位应为“%1”）").arg(IdentityNumber::expectedCheckDigit(number));
    if (!IdentityNumber::birthDate(number).isValid())
        doubts << QStringLiteral("其中的出生日期不存在");
    if (doubts.isEmpty())
        return true;
    return ShowMess(QStringLiteral("身份证号码“%1”%2。\n仍然保存吗？").arg(number, doubts.join(QStringLiteral("，"))),
               MessQuestion)
        == MessOk;
}

// Checks run from cheapest to those that ask the store, and each failure focuses the control
// concerned. The order is: name, number, height, column lengths, number and name duplicates, then
// the save.
bool ResidentEditor::save()
{
    const qint64 key = m_edit && !m_fromPicker ? m_loadedId : 0;
    // In edit mode, a record without a main id takes its own id as one.
    if (m_edit && m_curMainId < 1)
        m_curMainId = key;

    const QString name = ui->edtName->text().trimmed();
    if (name.isEmpty()) {
        ShowMess(QStringLiteral("姓名不能为空！"), MessInfo);
        focusControl(ui->edtName);
        return false;
    }
    const QString number = ui->edtSFZcode->text().trimmed();
    if (!number.isEmpty()) {
        if (!IdentityNumber::hasValidForm(number)) {
            ShowMess(QStringLiteral("身份证号码不对！"), MessWarning);
            focusControl(ui->edtSFZcode);
            return false;
        }
        if (!confirmIdentity(number)) {
            focusControl(ui->edtSFZcode);
            return false;
        }
        // Birth date and sex are derived before the clash check, so only values the user set
        // himself can clash.
        fillFromIdentity();
        if (!confirmBirthAndSex(number))
            return false;
    }

    // a height typed now must be a number; one stored long ago is left as it is
    const QString height = ui->edtSG->text().trimmed();
    // Only a height that differs from the loaded text is checked. "165" and "1.65" pass; "1." and
    // "abc" do not.
    if (!height.isEmpty() && ui->edtSG->text() != m_loadedForm.value(QStringLiteral("F_SG")).toString()
        && !QRegularExpression(QStringLiteral("^[0-9]+(\\.[0-9]+)?$")).match(height).hasMatch()) {
        ShowMess(QStringLiteral("“身高”只能填数字（如 165 或 1.65），请重新输入！"), MessWarning);
        focusControl(ui->edtSG);
        return false;
    }

    ResidentRecord r = record();
    const QString tooLong = ResidentRecordStore::tooLongColumn(r);
    if (!tooLong.isEmpty()) {
        ShowMess(ResidentRecordStore::tooLongMessage(tooLong), MessWarning);
        // The picture name has no bound control, so focus goes to the load button.
        focusControl(tooLong == QLatin1String("F_imagePath") ? ui->btnLoadPhoto : controlOf(tooLong));
        return false;
    }

    const QString code = ui->edtcode->text().trimmed();
    // Duplicate numbers are checked here only for manual numbering; the store can still answer
    // CodeTaken.
    if (!code.isEmpty() && !m_session.autoNumbering && ResidentRecordStore::otherWithCode(code, key) != 0) {
        ShowMess(QStringLiteral("户口编号重复，请重新输入！"), MessInfo);
        focusControl(ui->edtcode);
        return false;
    }
    // In the duplicate questions, answering OK means re-enter: the save stops and focus returns to
    // the field.
    if (ResidentRecordStore::otherWithName(name, key) != 0
        && ShowMess(QStringLiteral("姓名“%1”重复，重新输入吗？").arg(ui->edtName->text()), MessQuestion) == MessOk) {
        focusControl(ui->edtName);
        return false;
    }
    if (!number.isEmpty()) {
        const ResidentRecordStore::Holder holder = ResidentRecordStore::otherWithIdentity(number, key);
        if (holder.id != 0
            && ShowMess(QStringLiteral("身份证号“%1”已登记在“%2”（编号：%3）名下，重新输入吗？")
                            .arg(number, holder.name, holder.code),
                   MessQuestion)
                == MessOk) {
            focusControl(ui->edtSFZcode);
            return false;
        }
    }

    ResidentRecordStore::Outcome o = ResidentRecordStore::save(r, m_session.autoNumbering);
    // Changed means the stored row differs from the one read. Choosing to overwrite makes the
    // current row the new baseline and retries, which can repeat if the row changes again. Any
    // other choice reloads with the user's changes kept and stops.
    while (o.result == ResidentRecordStore::Result::Changed) {
        const QString details
            = RowConflict::describe(QStringLiteral("ZuZav"), o.differences, &ResidentRecordStore::caption);
        if (RowConflict::ask(QStringLiteral("这条户口记录"), details) != RowConflict::Choice::Overwrite) {
            reloadKeepingChanges();
            return false;
        }
        r.read = o.current;
        o = ResidentRecordStore::save(r, m_session.autoNumbering);
    }
    switch (o.result) {
    case ResidentRecordStore::Result::Saved:
        break;
    case ResidentRecordStore::Result::CodeTaken:
        ShowMess(o.message, MessInfo);
        focusControl(ui->edtcode);
        return false;
    default:
        ShowMess(o.message, MessError);
        return false;
    }

    // After a successful save, the cursor is reopened at the saved id and saved is emitted before
    // the dialog closes or clears.
    m_savedAny = true;
    if (m_cursor)
        m_cursor->reopenAt(o.id);
    emit saved(o.id);

    // The dialog stays open only for a new record outside picker mode with CheckBox1 ticked; then
    // the form is cleared and numbered for the next person.
    const bool stay = !m_edit && !m_fromPicker && ui->CheckBox1->isChecked();
    SetEditMode(false);
    if (!stay) {
        accept();
        return true;
    }
    ClearRecord();
    prepareNumber();
    focusControl(ui->edtName);
    return true;
}

// Every call marks the photo as changed, so loaders must reset the flag. The picture is scaled to
// the frame's size at the time of the call.
void ResidentEditor::setPhoto(const Photo &photo)
{
    m_photo = photo;
    m_photoChanged = true;
    if (photo.isNull()) {
        ui->Image1->clear();
        return;
    }
    // fitted into the frame whole, never squashed
    ui->Image1->setPixmap(QPixmap::fromImage(
        photo.image().scaled(ui->Image1->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ResidentEditor::clearPhoto()
{
    setPhoto(Photo());
}

// The viewer returns the same path when nothing changed, an empty path when the picture was
// cleared, or a new file path. A file that cannot be read shows the error and leaves the current
// photo unchanged.
void ResidentEditor::openPhotoDialog()
{
    PhotoViewer dialog(this);
    const QString before = m_photo.path();
    if (!before.isEmpty())
        dialog.setPicture(m_photo.image());
    const QString after = dialog.ShowPhoto(before);
    if (after == before)
        return;
    if (after.isEmpty()) {
        clearPhoto();
        return;
    }
    QString error;
    const Photo p = Photo::fromFile(after, &error);
    if (p.isNull()) {
        ShowMess(error, MessError);
        return;
    }
    setPhoto(p);
}

// The index comes from the constructor's button loop, so it is always within kCodeLists.
void ResidentEditor::pickCode(int index)
{
    const CodeList &c = kCodeLists[index];
    CodePickerDialog::pickCode(
        this, QLatin1String(c.type), QString::fromUtf8(c.caption), findChild<QComboBox *>(QLatin1String(c.combo)));
}

// The callback receives the current family code and fills f; the values are applied only when it
// returns true.
void ResidentEditor::pickFamily()
{
    FamilyValues f;
    if (m_familyPicker && m_familyPicker(ui->edtJTcode->text(), &f, this))
        applyFamily(f);
}

// These fields are set without m_loading, so setting the family address also updates the present
// address through its mirror rule. Combos are matched by text through setValue.
void ResidentEditor::applyFamily(const FamilyValues &f)
{
    ui->edtJTcode->setText(f.code);
    ui->edtHZname->setText(f.headName);
    ui->edtHKcode->setText(f.bookletNo);
    ui->edtJTphone->setText(f.phone);
    setValue(ui->cbbHJstatus, f.registrationStatus);
    setValue(ui->cbbJJstatus, f.economicStatus);
    ui->edtJTaddress->setText(f.address);
    ui->ceSRprice->setValue(f.income);
    setValue(ui->cbbZStype, f.dwellingType);
    ui->Memo2->setPlainText(f.remark);
    ui->cbJSflag->setChecked(f.militaryFamily);
    ui->cbDBflag->setChecked(f.subsistence);
    ui->cbYFflag->setChecked(f.specialCare);
}

// 0 means first, 1 prior, 2 next and 3 last, clamped to the rows that exist; for example, prior
// from row 0 stays at row 0. The form is then reloaded from that row, replacing what it showed.
void ResidentEditor::navigate(int where)
{
    if (!m_cursor || m_cursor->rowCount() == 0)
        return;
    const int last = m_cursor->rowCount() - 1;
    const int row = m_cursor->currentRow();
    const int target = where == 0 ? 0 : where == 1 ? qMax(0, row - 1) : where == 2 ? qMin(last, row + 1) : last;
    m_cursor->setCurrentRow(target);
    LoadRecord();
}

// First and prior are enabled unless the cursor is on row 0; next and last are enabled unless it
// is on the last row. With no cursor, all four are disabled.
void ResidentEditor::updateNavigator()
{
    const int count = m_cursor ? m_cursor->rowCount() : 0;
    const int row = m_cursor ? m_cursor->currentRow() : -1;
    ui->tbFirst->setEnabled(count > 0 && row > 0);
    ui->tbPrior->setEnabled(count > 0 && row > 0);
    ui->tbNext->setEnabled(count > 0 && row < count - 1);
    ui->tbLast->setEnabled(count > 0 && row < count - 1);
}

// A double-click on the picture opens the viewer and is consumed. In the number field, a printable
// key other than a digit or X is refused with a message. Keys pressed with Ctrl or Alt pass
// through, so pasted text is left to the validator.
bool ResidentEditor::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == ui->Image1 && e->type() == QEvent::MouseButtonDblClick) {
        openPhotoDialog();
        return true;
    }
    if (watched == ui->edtSFZcode && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const QString t = k->text();
        const bool printable
            = !t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (printable && !QRegularExpression(QStringLiteral("^[0-9Xx]+$")).match(t).hasMatch()) {
            ShowMess(QStringLiteral("身份证号只能是数字，请重新输入！"), MessInfo);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
