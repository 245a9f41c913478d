/*
 * Builds the designer's property panel and turns each user edit in it into a signal that carries a
 * short undo label and a list of attribute name/value pairs to set and, for objects and bands, a
 * list of names to remove. A stacked widget holds four pages: a placeholder at index 0, the
 * scrollable object page at 1, the band page at 2 and the page-setup page at 3. showObjects,
 * showBand and showPage fill one page from the document and switch to it. While they do so
 * m_loading is true, so the controls' own change signals are not handed on as edits. The
 * emitObject, emitBand and emitPage helpers check that flag once more before emitting.
 */
#include "reports/designer/PropertyPanel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using Node = TemplateDocument::Node;

namespace {

// A combo entry: the label shown to the user and the value written to the attribute, which fill
// stores as the item's data.
struct Choice
{
    const char *text;
    const char *value;
};

// showObjects selects entries by int(o.hAlign), int(o.vAlign), int(o.formatKind),
// int(o.frameStyle) and int(o.stretch), so the order of each table must follow the values of the
// matching engine enum.
constexpr Choice kHAligns[]
    = { { "左对齐", "haLeft" }, { "居中", "haCenter" }, { "右对齐", "haRight" }, { "两端对齐", "haBlock" } };
constexpr Choice kVAligns[] = { { "顶端", "vaTop" }, { "居中", "vaCenter" }, { "底端", "vaBottom" } };
constexpr Choice kKinds[]
    = { { "文本", "fkText" }, { "数字", "fkNumeric" }, { "日期时间", "fkDateTime" }, { "是否", "fkBoolean" } };
constexpr Choice kFrameStyles[] = { { "实线", "fsSolid" }, { "虚线", "fsDash" }, { "点线", "fsDot" },
    { "点划线", "fsDashDot" }, { "双点划线", "fsDashDotDot" }, { "双线", "fsDouble" } };
constexpr Choice kStretch[]
    = { { "不伸展", "smDontStretch" }, { "随内容增高", "smActualHeight" }, { "伸展到数据带底", "smMaxHeight" } };

// The text is decoded as UTF-8 for display. The value becomes item data, which the activated
// handlers read back with currentData().
template <size_t N> void fill(QComboBox *box, const Choice (&choices)[N])
{
    for (const Choice &c : choices)
        box->addItem(QString::fromUtf8(c.text), QString::fromLatin1(c.value));
}

// Each geometry, font, frame, band and paper field is made here, so they all share the same range,
// precision and keyboard-tracking setup.
QDoubleSpinBox *spin(const char *name, double low, double high, int decimals = 2)
{
    auto *s = new QDoubleSpinBox;
    s->setObjectName(QLatin1String(name));
    s->setRange(low, high);
    s->setDecimals(decimals);
    // With tracking off, valueChanged fires only when a typed number is committed or the arrows
    // are used. Typing "120" therefore makes one edit instead of three.
    s->setKeyboardTracking(false);
    return s;
}

// Packs the colour with red in the low byte. For example, red 0x12, green 0x34 and blue 0x56 give
// 0x563412, written as "5649426".
QString colorNumber(const QColor &c)
{
    return QString::number(c.red() | (c.green() << 8) | (c.blue() << 16));
}

struct NamedColor
{
    const char *text;
    QRgb rgb;
};

// The fixed colours of every colour box. Their order fixes their item indices 0 to kColorCount-1,
// which showColor relies on.
constexpr NamedColor kColors[]
    = { { "黑色", 0x000000 }, { "深灰", 0x404040 }, { "灰色", 0x808080 }, { "浅灰", 0xC0C0C0 }, { "白色", 0xFFFFFF },
          { "红色", 0xFF0000 }, { "深红", 0x800000 }, { "橙色", 0xFF8000 }, { "黄色", 0xFFFF00 }, { "绿色", 0x008000 },
          { "青色", 0x008080 }, { "蓝色", 0x0000FF }, { "深蓝", 0x000080 }, { "紫色", 0x800080 } };
// Also the index where showColor puts a colour that is not in the list, just before the trailing
// "other colour" entry.
constexpr int kColorCount = int(std::size(kColors));

// The pixmap is filled first and then framed. The rectangle is shrunk by one pixel so the gray
// border lies inside the 16×12 area.
QIcon swatch(const QColor &c)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(c);
    QPainter p(&pixmap);
    p.setPen(Qt::gray);
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

// Page order in the stack is fixed: placeholder 0, object page 1, band page 2, page setup 3.
// showObjects, showBand, showPage and commitText use these indices.
PropertyPanel::PropertyPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("propertyPanel"));
    // Only the object page sits in a scroll area, because it is the tallest and the panel keeps a
    // minimum width of 280.
    m_stack = new QStackedWidget;
    auto *none = new QLabel(QStringLiteral("请在页面上选择对象或报表带"));
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    m_stack->addWidget(none);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildObjectPage());
    m_stack->addWidget(scroll);
    m_stack->addWidget(buildBandPage());
    m_stack->addWidget(buildPagePage());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    setMinimumWidth(280);
}

// Builds the object page. For each row it records the row index that showObjects later hides or
// shows by object type, and it wires each control to emitObject.
QWidget *PropertyPanel::buildObjectPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_objectForm = form;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("nameEdit"));
    form->addRow(QStringLiteral("名称"), m_name);
    // editingFinished also fires on focus loss when nothing changed. Checking isModified and then
    // clearing it keeps a renaming step from being sent for an unchanged name.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (!m_loading && m_name->isModified())
            emitObject(QStringLiteral("改名"), { { QStringLiteral("Name"), m_name->text().trimmed() } });
        m_name->setModified(false);
    });

    m_left = spin("leftSpin", -5000, 5000);
    m_top = spin("topSpin", -5000, 5000);
    m_width = spin("widthSpin", -5000, 5000);
    m_height = spin("heightSpin", -5000, 5000);
    // Each spin box is paired with the attribute it writes, so one loop can connect all four. Each
    // edit sends only the single coordinate that changed.
    const std::pair<QDoubleSpinBox *, const char *> geometry[]
        = { { m_left, "Left" }, { m_top, "Top" }, { m_width, "Width" }, { m_height, "Height" } };
    auto *place = new QHBoxLayout;
    auto *size = new QHBoxLayout;
    place->addWidget(m_left);
    place->addWidget(m_top);
    size->addWidget(m_width);
    size->addWidget(m_height);
    form->addRow(QStringLiteral("位置（左、上）"), place);
    form->addRow(QStringLiteral("大小（宽、高）"), size);
    for (const auto &g : geometry) {
        const QString key = QLatin1String(g.second);
        QDoubleSpinBox *box = g.first;
        // 'g' with 10 digits writes 12.5 as "12.5" and 100 as "100", with no trailing zeros.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, key](double v) {
            if (!m_loading)
                emitObject(QStringLiteral("修改位置和大小"), { { key, QString::number(v, 'g', 10) } });
        });
    }

    // rowCount() before addRow is the index the next row will get. That index is what
    // setRowVisible needs later.
    m_memoRows << form->rowCount();
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_text->setTabChangesFocus(true);
    m_text->setMinimumHeight(70);
    // QPlainTextEdit has no editingFinished, so eventFilter watches for focus loss and commits the
    // text then.
    m_text->installEventFilter(this);
    m_fieldButton = new QToolButton;
    m_fieldButton->setObjectName(QStringLiteral("fieldButton"));
    m_fieldButton->setText(QStringLiteral("插入字段"));
    m_fieldButton->setPopupMode(QToolButton::InstantPopup);
    m_fieldButton->setMenu(new QMenu(m_fieldButton));
    auto *textBox = new QVBoxLayout;
    textBox->addWidget(m_text);
    textBox->addWidget(m_fieldButton, 0, Qt::AlignRight);
    form->addRow(QStringLiteral("文本"), textBox);
    // m_fields is still empty at this point, so the menu holds only the built-in variables until
    // setDataFields adds the data sets.
    rebuildFieldMenu();

    m_font = new QComboBox;
    m_font->setObjectName(QStringLiteral("fontCombo"));
    m_font->setEditable(true);
    m_font->addItems({ QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"), QStringLiteral("仿宋"),
        QStringLiteral("微软雅黑"), QStringLiteral("Arial"), QStringLiteral("Times New Roman") });
    m_fontSize = spin("fontSizeSpin", 4, 144, 0);
    m_fontSize->setSuffix(QStringLiteral(" 磅"));
    m_memoRows << form->rowCount();
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_font, 1);
    fontRow->addWidget(m_fontSize);
    form->addRow(QStringLiteral("字体"), fontRow);
    // An empty or blank font name is never sent. Picking from the list and finishing typed text
    // both arrive here.
    auto applyFont = [this] {
        const QString name = m_font->currentText().trimmed();
        if (!m_loading && !name.isEmpty())
            emitObject(QStringLiteral("修改字体"), { { QStringLiteral("Font.Name"), name } });
    };
    connect(m_font, &QComboBox::activated, this, applyFont);
    connect(m_font->lineEdit(), &QLineEdit::editingFinished, this, [this, applyFont] {
        if (m_font->lineEdit()->isModified())
            applyFont();
        m_font->lineEdit()->setModified(false);
    });
    // For example, 12 pt becomes -qRound(16.0), which is written as "-16".
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, [this](double pt) {
        // stored as the negative pixel height at 96 dots per inch
        if (!m_loading)
            emitObject(QStringLiteral("修改字号"),
                { { QStringLiteral("Font.Height"), QString::number(-qRound(pt * 96.0 / 72.0)) } });
    });
    m_bold = new QCheckBox(QStringLiteral("粗体"));
    m_bold->setObjectName(QStringLiteral("boldCheck"));
    m_italic = new QCheckBox(QStringLiteral("斜体"));
    m_italic->setObjectName(QStringLiteral("italicCheck"));
    m_underline = new QCheckBox(QStringLiteral("下划线"));
    m_underline->setObjectName(QStringLiteral("underlineCheck"));
    auto *styleRow = new QHBoxLayout;
    m_memoRows << form->rowCount();
    // All three boxes send the full combined style from styleBits, not just the one box that was
    // toggled.
    for (QCheckBox *c : { m_bold, m_italic, m_underline }) {
        styleRow->addWidget(c);
        connect(c, &QCheckBox::toggled, this, [this] {
            if (!m_loading)
                emitObject(
                    QStringLiteral("修改字形"), { { QStringLiteral("Font.Style"), QString::number(styleBits()) } });
        });
    }
    form->addRow(QString(), styleRow);
    // The font colour row is recorded as a memo row. The frame colour box further down is not.
    m_fontColor = colorBox(
        "fontColorCombo", QStringLiteral("Font.Color"), QStringLiteral("修改字体颜色"), QStringLiteral("字体颜色"));
    m_memoRows << form->rowCount();
    form->addRow(QStringLiteral("字体颜色"), m_fontColor);

    m_hAlign = new QComboBox;
    m_hAlign->setObjectName(QStringLiteral("hAlignCombo"));
    fill(m_hAlign, kHAligns);
    m_vAlign = new QComboBox;
    m_vAlign->setObjectName(QStringLiteral("vAlignCombo"));
    fill(m_vAlign, kVAligns);
    auto *alignRow = new QHBoxLayout;
    m_memoRows << form->rowCount();
    alignRow->addWidget(m_hAlign);
    alignRow->addWidget(m_vAlign);
    form->addRow(QStringLiteral("对齐"), alignRow);
    // These handlers respond to activated, which only user picks raise, so setCurrentIndex during
    // loading does not reach them.
    const std::pair<QComboBox *, const char *> aligns[] = { { m_hAlign, "HAlign" }, { m_vAlign, "VAlign" } };
    for (const auto &a : aligns) {
        QComboBox *box = a.first;
        const QString key = QLatin1String(a.second);
        connect(box, &QComboBox::activated, this, [this, box, key] {
            emitObject(QStringLiteral("修改对齐"), { { key, box->currentData().toString() } });
        });
    }
    m_wordWrap = new QCheckBox(QStringLiteral("自动换行"));
    m_wordWrap->setObjectName(QStringLiteral("wordWrapCheck"));
    m_memoRows << form->rowCount();
    form->addRow(QString(), m_wordWrap);
    connect(m_wordWrap, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            emitObject(QStringLiteral("修改换行"),
                { { QStringLiteral("WordWrap"), on ? QStringLiteral("True") : QStringLiteral("False") } });
    });

    auto *frameRow = new QHBoxLayout;
    // Index i of these arrays becomes bit 1 << i in frameBits and in showObjects: left 1, right 2,
    // top 4, bottom 8.
    const char *sides[] = { "左", "右", "上", "下" };
    const char *sideNames[] = { "frameLeft", "frameRight", "frameTop", "frameBottom" };
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = new QCheckBox(QString::fromUtf8(sides[i]));
        m_frame[i]->setObjectName(QLatin1String(sideNames[i]));
        frameRow->addWidget(m_frame[i]);
        // Each toggle sends the whole Frame.Typ mask made from all four boxes.
        connect(m_frame[i], &QCheckBox::toggled, this, [this] {
            if (!m_loading)
                emitObject(
                    QStringLiteral("修改边框"), { { QStringLiteral("Frame.Typ"), QString::number(frameBits()) } });
        });
    }
    m_frameWidth = spin("frameWidthSpin", 0, 20, 1);
    m_frameWidth->setSingleStep(0.5);
    frameRow->addWidget(m_frameWidth);
    form->addRow(QStringLiteral("边框（线宽）"), frameRow);
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, [this](double w) {
        if (!m_loading)
            emitObject(QStringLiteral("修改线宽"), { { QStringLiteral("Frame.Width"), QString::number(w, 'g', 6) } });
    });
    m_frameColor = colorBox(
        "frameColorCombo", QStringLiteral("Frame.Color"), QStringLiteral("修改边框颜色"), QStringLiteral("边框颜色"));
    m_frameStyle = new QComboBox;
    m_frameStyle->setObjectName(QStringLiteral("frameStyleCombo"));
    fill(m_frameStyle, kFrameStyles);
    connect(m_frameStyle, &QComboBox::activated, this, [this] {
        emitObject(QStringLiteral("修改边框线型"),
            { { QStringLiteral("Frame.Style"), m_frameStyle->currentData().toString() } });
    });
    auto *lineRow = new QHBoxLayout;
    lineRow->addWidget(m_frameColor, 1);
    lineRow->addWidget(m_frameStyle, 1);
    form->addRow(QStringLiteral("边框颜色、线型"), lineRow);

    m_fill = new QPushButton(QStringLiteral("选择颜色…"));
    m_fill->setObjectName(QStringLiteral("fillButton"));
    m_noFill = new QPushButton(QStringLiteral("无填充"));
    m_noFill->setObjectName(QStringLiteral("noFillButton"));
    auto *fillRow = new QHBoxLayout;
    fillRow->addWidget(m_fill);
    fillRow->addWidget(m_noFill);
    form->addRow(QStringLiteral("填充"), fillRow);
    // The dialog starts at white, not at the object's current fill. Cancelling gives an invalid
    // colour, and then nothing is sent.
    connect(m_fill, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(Qt::white, this, QStringLiteral("填充颜色"));
        if (c.isValid())
            emitObject(QStringLiteral("修改填充"), { { QStringLiteral("Color"), colorNumber(c) } });
    });
    // No fill is sent as a removal of the Color attribute with nothing set.
    connect(m_noFill, &QPushButton::clicked, this,
        [this] { emitObject(QStringLiteral("修改填充"), {}, { QStringLiteral("Color") }); });

    m_picture = new QPushButton(QStringLiteral("载入图片…"));
    m_picture->setObjectName(QStringLiteral("pictureButton"));
    // Enter in a field of the panel is no click on these
    for (QPushButton *b : { m_fill, m_noFill, m_picture })
        b->setAutoDefault(false);
    // The picture and data-field rows have their own indices because their visibility follows the
    // object type, not the memo flag.
    m_pictureRow = form->rowCount();
    form->addRow(QStringLiteral("图片"), m_picture);
    connect(m_picture, &QPushButton::clicked, this, &PropertyPanel::pictureRequested);

    m_formatKind = new QComboBox;
    m_formatKind->setObjectName(QStringLiteral("formatKindCombo"));
    fill(m_formatKind, kKinds);
    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("formatCombo"));
    m_format->setEditable(true);
    m_format->addItems({ QString(), QStringLiteral("yyyy-mm-dd"), QStringLiteral("yyyy\"年\"m\"月\"d\"日\""),
        QStringLiteral("%2.2f"), QStringLiteral("%2.2n"), QStringLiteral("#,##0.00"), QStringLiteral("否,是") });
    m_memoRows << form->rowCount();
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(m_formatKind);
    formatRow->addWidget(m_format, 1);
    form->addRow(QStringLiteral("显示格式"), formatRow);
    // The format kind is sent on its own and is never cleared. The format string is handled
    // separately below.
    connect(m_formatKind, &QComboBox::activated, this, [this] {
        emitObject(QStringLiteral("修改显示格式"),
            { { QStringLiteral("DisplayFormat.Kind"), m_formatKind->currentData().toString() } });
    });
    // The modified flag is cleared before the text is read. An empty string removes
    // DisplayFormat.FormatStr instead of storing an empty value.
    connect(m_format->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (m_loading || !m_format->lineEdit()->isModified())
            return;
        m_format->lineEdit()->setModified(false);
        const QString f = m_format->currentText();
        if (f.isEmpty())
            emitObject(QStringLiteral("修改显示格式"), {}, { QStringLiteral("DisplayFormat.FormatStr") });
        else
            emitObject(QStringLiteral("修改显示格式"), { { QStringLiteral("DisplayFormat.FormatStr"), f } });
    });
    // Picking a preset, including the empty first entry, goes through the same set-or-remove rule
    // as typed text.
    connect(m_format, &QComboBox::activated, this, [this] {
        const QString f = m_format->currentText();
        if (f.isEmpty())
            emitObject(QStringLiteral("修改显示格式"), {}, { QStringLiteral("DisplayFormat.FormatStr") });
        else
            emitObject(QStringLiteral("修改显示格式"), { { QStringLiteral("DisplayFormat.FormatStr"), f } });
    });

    m_stretch = new QComboBox;
    m_stretch->setObjectName(QStringLiteral("stretchCombo"));
    fill(m_stretch, kStretch);
    m_memoRows << form->rowCount();
    form->addRow(QStringLiteral("伸展"), m_stretch);
    connect(m_stretch, &QComboBox::activated, this, [this] {
        emitObject(
            QStringLiteral("修改伸展"), { { QStringLiteral("StretchMode"), m_stretch->currentData().toString() } });
    });

    m_dataField = new QComboBox;
    m_dataField->setObjectName(QStringLiteral("dataFieldCombo"));
    m_dataField->setEditable(true);
    m_dataFieldRow = form->rowCount();
    form->addRow(QStringLiteral("数据字段"), m_dataField);
    // Empty text removes both DataSetName and DataField. Text such as Orders . "Amount" sets
    // DataSetName=Orders and DataField=Amount. Text without the quoted form, such as Amount, sets
    // only DataField and leaves DataSetName as it was.
    auto applyField = [this] {
        if (m_loading)
            return;
        // written as the field picker writes it: data set."field"
        static const QRegularExpression field(QStringLiteral(R"x(^\s*(.+?)\s*\.\s*"([^"]+)"\s*$)x"));
        const QString text = m_dataField->currentText().trimmed();
        // The pattern is lazy and trims the text, so the set part ends at the last dot that comes
        // before the quoted field name.
        const auto m = field.match(text);
        if (text.isEmpty())
            emitObject(
                QStringLiteral("修改数据字段"), {}, { QStringLiteral("DataSetName"), QStringLiteral("DataField") });
        else if (m.hasMatch())
            emitObject(QStringLiteral("修改数据字段"),
                { { QStringLiteral("DataSetName"), m.captured(1) }, { QStringLiteral("DataField"), m.captured(2) } });
        else
            emitObject(QStringLiteral("修改数据字段"), { { QStringLiteral("DataField"), text } });
    };
    connect(m_dataField, &QComboBox::activated, this, applyField);
    connect(m_dataField->lineEdit(), &QLineEdit::editingFinished, this, [this, applyField] {
        if (m_dataField->lineEdit()->isModified())
            applyField();
        m_dataField->lineEdit()->setModified(false);
    });
    return page;
}

// Holds kColorCount named colours, then the "other" entry with no data. showColor may insert one
// more custom colour at index kColorCount. The colour last shown is kept in the box's "shownColor"
// property.
QComboBox *PropertyPanel::colorBox(
    const char *name, const QString &key, const QString &what, const QString &dialogTitle)
{
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    for (const NamedColor &c : kColors)
        box->addItem(swatch(QColor(c.rgb)), QString::fromUtf8(c.text), QColor(c.rgb));
    box->addItem(QStringLiteral("其他颜色…"));
    // A fixed colour, or a custom entry added earlier, carries a valid QColor as its data and is
    // sent directly. Only the data-less "other" entry opens the dialog.
    connect(box, &QComboBox::activated, this, [this, box, key, what, dialogTitle](int index) {
        QColor color = box->itemData(index).value<QColor>();
        // The dialog starts from the colour last shown by showColor, so "other" begins at the
        // object's current colour.
        if (!color.isValid()) {
            const QColor shown = box->property("shownColor").value<QColor>();
            QColorDialog dialog(shown, this);
            dialog.setObjectName(QStringLiteral("colorDialog"));
            dialog.setWindowTitle(dialogTitle);
            dialog.setOption(QColorDialog::DontUseNativeDialog);
            // Picking "other" has already moved the box to that entry. On cancel, showColor puts
            // back the previous colour's entry and sends nothing.
            if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid()) {
                showColor(box, shown);
                return;
            }
            color = dialog.selectedColor();
        }
        emitObject(what, { { key, colorNumber(color) } });
    });
    return box;
}

// With the usual 14 fixed colours, a box holds 15 items, or 16 when a custom entry sits at index
// 14. Any custom entry is removed first, so there is never more than one.
void PropertyPanel::showColor(QComboBox *box, const QColor &color)
{
    box->setProperty("shownColor", color);
    // one entry of its own for a colour the list lacks
    while (box->count() > kColorCount + 1)
        box->removeItem(kColorCount);
    // Only RGB is compared, so alpha differences are ignored when matching a fixed colour.
    for (int i = 0; i < kColorCount; ++i)
        if (box->itemData(i).value<QColor>().rgb() == color.rgb()) {
            box->setCurrentIndex(i);
            return;
        }
    // The new entry goes before "other" and is labelled with the upper-case #RRGGBB name.
    box->insertItem(kColorCount, swatch(color), color.name().toUpper(), color);
    box->setCurrentIndex(kColorCount);
}

// Builds the band page. Its rows stay visible, and showBand enables or disables them by band type.
QWidget *PropertyPanel::buildBandPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_bandName = new QLineEdit;
    m_bandName->setObjectName(QStringLiteral("bandNameEdit"));
    form->addRow(QStringLiteral("名称"), m_bandName);
    connect(m_bandName, &QLineEdit::editingFinished, this, [this] {
        if (!m_loading && m_bandName->isModified())
            emitBand(QStringLiteral("改名"), { { QStringLiteral("Name"), m_bandName->text().trimmed() } });
        m_bandName->setModified(false);
    });
    m_bandHeight = spin("bandHeightSpin", 0, 5000);
    form->addRow(QStringLiteral("高度"), m_bandHeight);
    // The range starts at 0, so a band cannot be given a negative height here.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        if (!m_loading)
            emitBand(QStringLiteral("修改报表带高度"), { { QStringLiteral("Height"), QString::number(h, 'g', 10) } });
    });
    m_dataSet = new QComboBox;
    m_dataSet->setObjectName(QStringLiteral("dataSetCombo"));
    m_dataSet->setEditable(true);
    form->addRow(QStringLiteral("数据集"), m_dataSet);
    // Every edit removes the DataSet attribute. An empty name also removes DataSetName; otherwise
    // only DataSetName is written.
    auto applyDataSet = [this] {
        if (m_loading)
            return;
        const QString ds = m_dataSet->currentText().trimmed();
        if (ds.isEmpty())
            emitBand(QStringLiteral("修改数据集"), {}, { QStringLiteral("DataSetName"), QStringLiteral("DataSet") });
        else
            emitBand(
                QStringLiteral("修改数据集"), { { QStringLiteral("DataSetName"), ds } }, { QStringLiteral("DataSet") });
    };
    connect(m_dataSet, &QComboBox::activated, this, applyDataSet);
    connect(m_dataSet->lineEdit(), &QLineEdit::editingFinished, this, [this, applyDataSet] {
        if (m_dataSet->lineEdit()->isModified())
            applyDataSet();
        m_dataSet->lineEdit()->setModified(false);
    });
    m_condition = new QComboBox;
    m_condition->setObjectName(QStringLiteral("conditionCombo"));
    m_condition->setEditable(true);
    form->addRow(QStringLiteral("分组条件"), m_condition);
    // An empty condition is sent as Condition set to an empty string, not as a removal.
    auto applyCondition = [this] {
        if (!m_loading)
            emitBand(QStringLiteral("修改分组条件"),
                { { QStringLiteral("Condition"), m_condition->currentText().trimmed() } });
    };
    connect(m_condition, &QComboBox::activated, this, applyCondition);
    connect(m_condition->lineEdit(), &QLineEdit::editingFinished, this, [this, applyCondition] {
        if (m_condition->lineEdit()->isModified())
            applyCondition();
        m_condition->lineEdit()->setModified(false);
    });
    m_startNewPage = new QCheckBox(QStringLiteral("每次从新页开始"));
    m_startNewPage->setObjectName(QStringLiteral("startNewPageCheck"));
    form->addRow(QString(), m_startNewPage);
    connect(m_startNewPage, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            emitBand(QStringLiteral("修改新页开始"),
                { { QStringLiteral("StartNewPage"), on ? QStringLiteral("True") : QStringLiteral("False") } });
    });
    m_stretched = new QCheckBox(QStringLiteral("随内容伸展"));
    m_stretched->setObjectName(QStringLiteral("stretchedCheck"));
    form->addRow(QString(), m_stretched);
    connect(m_stretched, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            emitBand(QStringLiteral("修改伸展"),
                { { QStringLiteral("Stretched"), on ? QStringLiteral("True") : QStringLiteral("False") } });
    });
    return page;
}

// Builds the page-setup page. Paper and margin values are in millimetres, and all edits go through
// emitPage.
QWidget *PropertyPanel::buildPagePage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    m_paperWidth = spin("paperWidthSpin", 10, 2000, 1);
    m_paperHeight = spin("paperHeightSpin", 10, 2000, 1);
    m_paperWidth->setSuffix(QStringLiteral(" 毫米"));
    m_paperHeight->setSuffix(QStringLiteral(" 毫米"));
    form->addRow(QStringLiteral("纸张宽度"), m_paperWidth);
    form->addRow(QStringLiteral("纸张高度"), m_paperHeight);
    connect(m_paperWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        emitPage(QStringLiteral("修改纸张"), { { QStringLiteral("PaperWidth"), QString::number(v, 'g', 10) } });
    });
    connect(m_paperHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        emitPage(QStringLiteral("修改纸张"), { { QStringLiteral("PaperHeight"), QString::number(v, 'g', 10) } });
    });
    m_orientation = new QComboBox;
    m_orientation->setObjectName(QStringLiteral("orientationCombo"));
    m_orientation->addItem(QStringLiteral("纵向"), QStringLiteral("poPortrait"));
    m_orientation->addItem(QStringLiteral("横向"), QStringLiteral("poLandscape"));
    form->addRow(QStringLiteral("方向"), m_orientation);
    // Index 0 is portrait and index 1 is landscape, matching the index showPage sets from
    // p.landscape.
    connect(m_orientation, &QComboBox::activated, this, [this] {
        // each page's measures are turned with it by the window
        emitPage(
            QStringLiteral("修改方向"), { { QStringLiteral("Orientation"), m_orientation->currentData().toString() } });
    });
    const char *names[] = { "leftMarginSpin", "rightMarginSpin", "topMarginSpin", "bottomMarginSpin" };
    const char *keys[] = { "LeftMargin", "RightMargin", "TopMargin", "BottomMargin" };
    const char *texts[] = { "左边距", "右边距", "上边距", "下边距" };
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = spin(names[i], 0, 200, 1);
        m_margins[i]->setSuffix(QStringLiteral(" 毫米"));
        form->addRow(QString::fromUtf8(texts[i]), m_margins[i]);
        const QString key = QLatin1String(keys[i]);
        connect(m_margins[i], &QDoubleSpinBox::valueChanged, this, [this, key](double v) {
            emitPage(QStringLiteral("修改页边距"), { { key, QString::number(v, 'g', 10) } });
        });
    }
    m_pageNumber = new QLabel;
    m_pageNumber->setObjectName(QStringLiteral("pageNumberLabel"));
    m_allPages = new QCheckBox(QStringLiteral("应用到所有页面"));
    m_allPages->setObjectName(QStringLiteral("allPagesCheck"));
    m_allPages->setChecked(true);
    // The page-number row is inserted at the top after the other rows exist, so it appears first.
    form->insertRow(0, QStringLiteral("页面"), m_pageNumber);
    form->addRow(QString(), m_allPages);
    return page;
}

// isHidden reflects only the check box's own setVisible call from showPage, so the result does not
// depend on whether the panel itself is on screen. With a single page, allPages is always false.
void PropertyPanel::emitPage(const QString &what, const Attributes &set)
{
    if (!m_loading)
        emit pageAttributesEdited(what, set, !m_allPages->isHidden() && m_allPages->isChecked());
}

// A null page falls back to the placeholder. The check box shows only when count is above 1. For
// example, number 2 and count 3 show "第 2 页，共 3 页".
void PropertyPanel::showPage(Node *page, int number, int count)
{
    if (!page) {
        showNothing();
        return;
    }
    m_loading = true;
    const Rpt::Page p = TemplateDocument::enginePage(page);
    m_paperWidth->setValue(p.paperWidth);
    m_paperHeight->setValue(p.paperHeight);
    m_orientation->setCurrentIndex(p.landscape ? 1 : 0);
    const double margins[] = { p.leftMargin, p.rightMargin, p.topMargin, p.bottomMargin };
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setValue(margins[i]);
    m_pageNumber->setText(QStringLiteral("第 %1 页，共 %2 页").arg(number).arg(count));
    m_allPages->setVisible(count > 1);
    m_stack->setCurrentIndex(3);
    m_loading = false;
}

// For example, ("Orders", "Amount") gives [Orders."Amount"], with brackets, unlike the data-field
// combo's Orders."Amount".
QString PropertyPanel::fieldExpression(const QString &dataSet, const QString &field)
{
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

void PropertyPanel::setDataFields(const DataFields &fields)
{
    m_fields = fields;
    rebuildFieldMenu();
}

// Rebuilds the menu from scratch: one submenu per data set, then a separator only when there are
// data sets, then the four built-in variables.
void PropertyPanel::rebuildFieldMenu()
{
    QMenu *menu = m_fieldButton->menu();
    menu->clear();
    for (const auto &ds : std::as_const(m_fields)) {
        QMenu *sub = menu->addMenu(ds.first);
        for (const QString &f : ds.second) {
            const QString expression = fieldExpression(ds.first, f);
            sub->addAction(f, this, [this, expression] { insertField(expression); });
        }
    }
    if (!m_fields.isEmpty())
        menu->addSeparator();
    const std::pair<const char *, const char *> variables[]
        = { { "[Date]", "打印日期" }, { "[Page#]", "页码" }, { "[TotalPages#]", "总页数" }, { "[Line#]", "行号" } };
    for (const auto &v : variables) {
        const QString expression = QLatin1String(v.first);
        menu->addAction(QStringLiteral("%1  %2").arg(expression, QString::fromUtf8(v.second)), this,
            [this, expression] { insertField(expression); });
    }
}

// The inserted field is committed straight away, so it becomes its own edit without waiting for
// focus to leave the text box.
void PropertyPanel::insertField(const QString &expression)
{
    m_text->insertPlainText(expression);
    commitText();
}

// Commits on focus loss, then passes the event on unchanged so the text edit still handles it.
bool PropertyPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::FocusOut)
        commitText();
    return QWidget::eventFilter(watched, event);
}

// Sends nothing while loading, when the object page is not showing, or when the text still equals
// what was last shown or sent. Calling it twice in a row therefore makes at most one edit.
void PropertyPanel::commitText()
{
    if (m_loading || m_stack->currentIndex() != 1 || m_text->toPlainText() == m_shownText)
        return;
    m_shownText = m_text->toPlainText();
    emitObject(QStringLiteral("修改文本"), { { QStringLiteral("Text"), m_shownText } });
}

// For example, left and bottom checked gives 1 | 8 = 9.
int PropertyPanel::frameBits() const
{
    int bits = 0;
    for (int i = 0; i < 4; ++i)
        if (m_frame[i]->isChecked())
            bits |= 1 << i;
    return bits;
}

// For example, bold and underline give 1 | 4 = 5.
int PropertyPanel::styleBits() const
{
    return (m_bold->isChecked() ? 1 : 0) | (m_italic->isChecked() ? 2 : 0) | (m_underline->isChecked() ? 4 : 0);
}

// Both emit helpers drop edits while m_loading is set. Handlers that don't test the flag
// themselves rely on this.
void PropertyPanel::emitObject(const QString &what, const Attributes &set, const QStringList &removed)
{
    if (!m_loading)
        emit objectAttributesEdited(what, set, removed);
}

void PropertyPanel::emitBand(const QString &what, const Attributes &set, const QStringList &removed)
{
    if (!m_loading)
        emit bandAttributesEdited(what, set, removed);
}

void PropertyPanel::showNothing()
{
    m_stack->setCurrentIndex(0);
}

// With several objects selected, the fields show the first object's values, and the name field is
// cleared and disabled. An edit is sent once and its attributes apply to the whole selection the
// window holds.
void PropertyPanel::showObjects(const QList<Node *> &objects)
{
    if (objects.isEmpty()) {
        showNothing();
        return;
    }
    m_loading = true;
    const Node *n = objects.first();
    const Rpt::ReportObject o = TemplateDocument::engineObject(n);
    const bool memo = o.type == Rpt::ObjectType::Memo;
    m_name->setText(objects.size() == 1 ? o.name : QString());
    m_name->setEnabled(objects.size() == 1);
    const QRectF g = TemplateDocument::geometry(n);
    m_left->setValue(g.x());
    m_top->setValue(g.y());
    m_width->setValue(g.width());
    m_height->setValue(g.height());
    m_shownText = o.text;
    m_text->setPlainText(o.text);
    m_font->setCurrentText(o.fontName);
    // Reverses the pixel conversion. For example, a fontHeight of 16 shows as qRound(12.0) = 12
    // pt.
    m_fontSize->setValue(qRound(o.fontHeight * 72.0 / 96.0));
    m_bold->setChecked(o.fontStyle & 1);
    m_italic->setChecked(o.fontStyle & 2);
    m_underline->setChecked(o.fontStyle & 4);
    // Enum values are used directly as indices, so they must stay within the order of the tables
    // at the top.
    m_hAlign->setCurrentIndex(int(o.hAlign));
    m_vAlign->setCurrentIndex(int(o.vAlign));
    m_wordWrap->setChecked(o.wordWrap);
    showColor(m_fontColor, o.fontColor);
    for (int i = 0; i < 4; ++i)
        m_frame[i]->setChecked(o.frameTyp & (1 << i));
    m_frameWidth->setValue(o.frameWidth);
    showColor(m_frameColor, o.frameColor);
    m_frameStyle->setCurrentIndex(int(o.frameStyle));
    m_formatKind->setCurrentIndex(int(o.formatKind));
    m_format->setCurrentText(o.formatStr);
    m_stretch->setCurrentIndex(int(o.stretch));
    // rows that say nothing about this kind of object are hidden: text, font,
    // style, alignment, wrapping, format and stretching are a memo's
    for (int row : std::as_const(m_memoRows))
        m_objectForm->setRowVisible(row, memo);
    m_objectForm->setRowVisible(m_pictureRow, o.type == Rpt::ObjectType::Picture);
    m_objectForm->setRowVisible(
        m_dataFieldRow, o.type == Rpt::ObjectType::Picture || o.type == Rpt::ObjectType::CheckBox);
    // The list is rebuilt on every call from the current m_fields, with an empty first entry that
    // clears the field when picked.
    m_dataField->clear();
    m_dataField->addItem(QString());
    for (const auto &ds : std::as_const(m_fields))
        for (const QString &f : ds.second)
            m_dataField->addItem(QStringLiteral("%1.\"%2\"").arg(ds.first, f));
    // The text is empty when there is no field. It is the bare field when there is no data set,
    // and otherwise set."field", the form applyField parses back.
    m_dataField->setCurrentText(o.dataField.isEmpty()
            ? QString()
            : (o.dataSet.isEmpty() ? o.dataField : QStringLiteral("%1.\"%2\"").arg(o.dataSet, o.dataField)));
    m_stack->setCurrentIndex(1);
    m_loading = false;
}

// A null band falls back to the placeholder. The data-set and condition lists are refilled from
// m_fields before the band's values are set.
void PropertyPanel::showBand(Node *band)
{
    if (!band) {
        showNothing();
        return;
    }
    m_loading = true;
    m_bandName->setText(band->attribute(QStringLiteral("Name")));
    m_bandHeight->setValue(band->number(QStringLiteral("Height")));
    m_dataSet->clear();
    m_dataSet->addItem(QString());
    m_condition->clear();
    for (const auto &ds : std::as_const(m_fields)) {
        m_dataSet->addItem(ds.first);
        for (const QString &f : ds.second)
            m_condition->addItem(QStringLiteral("%1.\"%2\"").arg(ds.first, f));
    }
    // DataSetName is preferred. The old DataSet attribute is passed as the second argument, and
    // applyDataSet removes it on the next edit.
    m_dataSet->setCurrentText(
        band->attribute(QStringLiteral("DataSetName"), band->attribute(QStringLiteral("DataSet"))));
    m_condition->setCurrentText(band->attribute(QStringLiteral("Condition")));
    const Rpt::BandType type = TemplateDocument::bandType(band);
    // The data set applies only to master and detail data bands, and the condition only to group
    // headers. Start-new-page applies to either kind. The controls are disabled but still show
    // their values.
    const bool data = type == Rpt::BandType::MasterData || type == Rpt::BandType::DetailData;
    const bool group = type == Rpt::BandType::GroupHeader;
    m_dataSet->setEnabled(data);
    m_condition->setEnabled(group);
    m_startNewPage->setEnabled(data || group);
    // The comparison ignores case, so "true" and "TRUE" both check the box. Any other text,
    // including an empty one, leaves it unchecked.
    m_startNewPage->setChecked(
        band->attribute(QStringLiteral("StartNewPage")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    m_stretched->setChecked(
        band->attribute(QStringLiteral("Stretched")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    m_stack->setCurrentIndex(2);
    m_loading = false;
}
