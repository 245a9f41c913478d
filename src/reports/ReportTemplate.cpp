/*
 * Reads report templates written as TfrxReport XML into Template, Page, Band and ReportObject
 * values, and writes them back out. fromXml first refuses over-deep nesting in a separate pass,
 * then walks report, pages, bands and objects in nested loops, mapping element names through
 * kBands and kObjects and converting Delphi-style numbers, colours and enum words. Unknown
 * elements, attributes and script handlers collect in Unused. After reading, an expression beyond
 * ReportExpression's limits discards every page; otherwise Limits clamps paper, margins, geometry,
 * fonts and frame widths, and each oddity becomes a line in warnings. toXml writes the reverse,
 * and save replaces the file only on commit.
 */
#include "reports/ReportTemplate.h"

#include "reports/ReportExpression.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSizeF>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

namespace Rpt {

namespace {

// Pairs an XML element name with the band type it is read as; kBands is searched linearly in both
// directions.
struct BandName
{
    const char *element;
    BandType type;
};

// Only these band elements are read; any other child of a page is skipped and noted as
// unsupported. When writing, bandElementName takes the element of the first entry with the type.
constexpr BandName kBands[] = {
    { "TfrxReportTitle", BandType::ReportTitle },
    { "TfrxPageHeader", BandType::PageHeader },
    { "TfrxColumnHeader", BandType::ColumnHeader },
    { "TfrxHeader", BandType::Header },
    { "TfrxMasterData", BandType::MasterData },
    { "TfrxDetailData", BandType::DetailData },
    { "TfrxGroupHeader", BandType::GroupHeader },
    { "TfrxGroupFooter", BandType::GroupFooter },
    { "TfrxFooter", BandType::Footer },
    { "TfrxReportSummary", BandType::ReportSummary },
    { "TfrxPageFooter", BandType::PageFooter },
    { "TfrxChild", BandType::Child },
};

struct ObjectName
{
    const char *element;
    ObjectType type;
};

// Both memo elements read as Memo, so toXml, which takes the first entry of a type, writes a sys
// memo back as TfrxMemoView.
constexpr ObjectName kObjects[] = {
    { "TfrxMemoView", ObjectType::Memo },
    { "TfrxSysMemoView", ObjectType::Memo }, // date, page numbers and totals: expressions like any memo
    { "TfrxLineView", ObjectType::Line },
    { "TfrxShapeView", ObjectType::Shape },
    { "TfrxPictureView", ObjectType::Picture },
    { "TfrxCheckBoxView", ObjectType::CheckBox },
};

// The delphi colour "none"; system colours are negative.
constexpr qint64 kColorNone = 536870911;
// Like kColorNone, this value makes toColor return an invalid QColor, which callers treat as no
// colour.
constexpr qint64 kColorDefault = 536870912;

// A case-insensitive "True" or exactly "1" is true; anything else, including an absent attribute
// read as empty text, is false.
bool toBool(const QStringView v)
{
    return v.compare(u"True", Qt::CaseInsensitive) == 0 || v == u"1";
}

// Surrounding spaces are ignored, and an unreadable, infinite or NaN value gives the fallback.
// Example: " 3,77953 " fails as a number, has one comma and no dot, and is read again as 3.77953;
// "1,234.5" also fails but holds a dot, so it gives the fallback.
double toNumber(const QStringView v, double fallback)
{
    bool ok = false;
    const QStringView t = v.trimmed();
    double d = t.toDouble(&ok);
    // written where the decimal separator is a comma: "3,77953"
    if (!ok && t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.')))
        d = t.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}

// Windows system colours by index (COLOR_SCROLLBAR = 0 …) as a desktop shows them by default.
QColor systemColor(int index)
{
    static const QRgb colors[] = {
        0xC8C8C8, // scroll bar
        0x000000, // desktop
        0x99B4D1, // active caption
        0xBFCDDB, // inactive caption
        0xF0F0F0, // menu
        0xFFFFFF, // window
        0x646464, // window frame
        0x000000, // menu text
        0x000000, // window text
        0x000000, // caption text
        0xB4B4B4, // active border
        0xF4F7FC, // inactive border
        0xABABAB, // application workspace
        0x3399FF, // highlight
        0xFFFFFF, // highlight text
        0xF0F0F0, // button face
        0xA0A0A0, // button shadow
        0x6D6D6D, // grey text
        0x000000, // button text
        0x434E54, // inactive caption text
        0xFFFFFF, // button highlight
        0x696969, // 3D dark shadow
        0xE3E3E3, // 3D light
        0x000000, // tooltip text
        0xFFFFE1, // tooltip background
        0xB5B5B5, // (unused slot)
        0x0066CC, // hot light
        0xB9D1EA, // gradient active caption
        0xD7E4F2, // gradient inactive caption
        0x3399FF, // menu highlight
        0xF0F0F0, // menu bar
    };
    // An index outside the table gives an invalid colour, which callers treat as no colour.
    if (index < 0 || index >= int(std::size(colors)))
        return {};
    return QColor(colors[index]);
}

// Tests in order: "#" text for QColor, clNone, a named colour, a system colour name, then a
// decimal or "$"-hex number. Names are compared lower-cased, so "clRed" and "CLRED" agree.
QColor toColor(const QStringView v)
{
    const QString s = v.trimmed().toString();
    if (s.startsWith(QLatin1Char('#')))
        return QColor(s);
    if (s.compare(QLatin1String("clNone"), Qt::CaseInsensitive) == 0)
        return {};
    static const QHash<QString, QRgb> named = {
        { QStringLiteral("clblack"), 0x000000 },
        { QStringLiteral("clmaroon"), 0x800000 },
        { QStringLiteral("clgreen"), 0x008000 },
        { QStringLiteral("clolive"), 0x808000 },
        { QStringLiteral("clnavy"), 0x000080 },
        { QStringLiteral("clpurple"), 0x800080 },
        { QStringLiteral("clteal"), 0x008080 },
        { QStringLiteral("clgray"), 0x808080 },
        { QStringLiteral("clsilver"), 0xC0C0C0 },
        { QStringLiteral("clred"), 0xFF0000 },
        { QStringLiteral("cllime"), 0x00FF00 },
        { QStringLiteral("clyellow"), 0xFFFF00 },
        { QStringLiteral("clblue"), 0x0000FF },
        { QStringLiteral("clfuchsia"), 0xFF00FF },
        { QStringLiteral("claqua"), 0x00FFFF },
        { QStringLiteral("clwhite"), 0xFFFFFF },
        { QStringLiteral("clmoneygreen"), 0xC0DCC0 },
        { QStringLiteral("clskyblue"), 0xA6CAF0 },
        { QStringLiteral("clcream"), 0xFFFBF0 },
        { QStringLiteral("clmedgray"), 0xA0A0A4 },
    };
    static const QHash<QString, int> system = {
        { QStringLiteral("clscrollbar"), 0 },
        { QStringLiteral("clbackground"), 1 },
        { QStringLiteral("clactivecaption"), 2 },
        { QStringLiteral("clinactivecaption"), 3 },
        { QStringLiteral("clmenu"), 4 },
        { QStringLiteral("clwindow"), 5 },
        { QStringLiteral("clwindowframe"), 6 },
        { QStringLiteral("clmenutext"), 7 },
        { QStringLiteral("clwindowtext"), 8 },
        { QStringLiteral("clcaptiontext"), 9 },
        { QStringLiteral("clactiveborder"), 10 },
        { QStringLiteral("clinactiveborder"), 11 },
        { QStringLiteral("clappworkspace"), 12 },
        { QStringLiteral("clhighlight"), 13 },
        { QStringLiteral("clhighlighttext"), 14 },
        { QStringLiteral("clbtnface"), 15 },
        { QStringLiteral("clbtnshadow"), 16 },
        { QStringLiteral("clgraytext"), 17 },
        { QStringLiteral("clbtntext"), 18 },
        { QStringLiteral("clinactivecaptiontext"), 19 },
        { QStringLiteral("clbtnhighlight"), 20 },
        { QStringLiteral("cl3ddkshadow"), 21 },
        { QStringLiteral("cl3dlight"), 22 },
        { QStringLiteral("clinfotext"), 23 },
        { QStringLiteral("clinfobk"), 24 },
        { QStringLiteral("clhotlight"), 26 },
        { QStringLiteral("clgradientactivecaption"), 27 },
        { QStringLiteral("clgradientinactivecaption"), 28 },
        { QStringLiteral("clmenuhighlight"), 29 },
        { QStringLiteral("clmenubar"), 30 },
    };
    const QString lower = s.toLower();
    if (named.contains(lower))
        return QColor(named.value(lower));
    if (system.contains(lower))
        return systemColor(system.value(lower));
    bool ok = false;
    qint64 n = s.toLongLong(&ok);
    // Hex is written with a leading "$": "$0000FF" reads as 255.
    if (!ok && s.startsWith(QLatin1Char('$')))
        n = s.mid(1).toLongLong(&ok, 16);
    // After the two "no colour" values, a negative number or one whose top eight bits are all set
    // is a system colour by its low byte: -16777211 and 4278190085 both give index 5.
    if (!ok || n == kColorNone || n == kColorDefault)
        return {};
    // system colours are 0xFF000000 plus the index, negative when read as signed
    if (n < 0 || (n & 0xFF000000) == 0xFF000000)
        return systemColor(int(n & 0xFF));
    // Any other number holds red in its low byte and blue in its third: 255 is red, and 16711680
    // ($FF0000) is blue.
    return QColor(int(n & 0xff), int((n >> 8) & 0xff), int((n >> 16) & 0xff));
}

// The paper of a Windows paper size number, in millimetres, portrait; A4 for
// the custom size (0 or 256), whose measures the page gives itself.
QSizeF paperOf(int size)
{
    // Sizes not listed here, including 9, which fromXml passes when PaperSize is absent, fall to
    // the default.
    switch (size) {
    case 1:
        return { 215.9, 279.4 }; // Letter
    case 5:
        return { 215.9, 355.6 }; // Legal
    case 8:
        return { 297, 420 }; // A3
    case 11:
        return { 148, 210 }; // A5
    case 13:
        return { 182, 257 }; // B5 (JIS)
    default:
        return { 210, 297 };
    }
}

// The inverse of toColor for plain colours, packed with red in the low byte and written in
// decimal; pure blue writes 16711680. An invalid colour writes kColorNone, so it reads back as no
// colour.
QString colorText(const QColor &c)
{
    if (!c.isValid())
        return QString::number(kColorNone);
    return QString::number(c.red() | (c.green() << 8) | (c.blue() << 16));
}

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Ten significant digits in 'g' form: 3.7795275590551 writes as 3.779527559, and whole numbers get
// no decimals.
QString numText(double d)
{
    return QString::number(d, 'g', 10);
}

// Keys are lower-case; readers lower-case the attribute before the lookup and fall back to a
// default for words they do not know.
const QHash<QString, HAlign> &hAligns()
{
    static const QHash<QString, HAlign> h
        = { { QStringLiteral("haleft"), HAlign::Left }, { QStringLiteral("hacenter"), HAlign::Center },
              { QStringLiteral("haright"), HAlign::Right }, { QStringLiteral("hablock"), HAlign::Block } };
    return h;
}

const QHash<QString, VAlign> &vAligns()
{
    static const QHash<QString, VAlign> h = { { QStringLiteral("vatop"), VAlign::Top },
        { QStringLiteral("vacenter"), VAlign::Center }, { QStringLiteral("vabottom"), VAlign::Bottom } };
    return h;
}

const QHash<QString, FrameStyle> &frameStyles()
{
    static const QHash<QString, FrameStyle> h
        = { { QStringLiteral("fssolid"), FrameStyle::Solid }, { QStringLiteral("fsdash"), FrameStyle::Dash },
              { QStringLiteral("fsdot"), FrameStyle::Dot }, { QStringLiteral("fsdashdot"), FrameStyle::DashDot },
              { QStringLiteral("fsdashdotdot"), FrameStyle::DashDotDot },
              { QStringLiteral("fsdouble"), FrameStyle::Double } };
    return h;
}

const QHash<QString, StretchMode> &stretchModes()
{
    static const QHash<QString, StretchMode> h = { { QStringLiteral("smdontstretch"), StretchMode::DontStretch },
        { QStringLiteral("smactualheight"), StretchMode::ActualHeight },
        { QStringLiteral("smmaxheight"), StretchMode::MaxHeight } };
    return h;
}

const QHash<QString, FormatKind> &formatKinds()
{
    static const QHash<QString, FormatKind> h = { { QStringLiteral("fktext"), FormatKind::Text },
        { QStringLiteral("fknumeric"), FormatKind::Numeric }, { QStringLiteral("fkdatetime"), FormatKind::DateTime },
        { QStringLiteral("fkboolean"), FormatKind::Boolean } };
    return h;
}

// Finds the key of a value by linear search and gives back the capital after the prefix:
// HAlign::Center with "ha" finds "hacenter" and returns "haCenter". Only that one letter is
// raised, so "fsdashdot" becomes "fsDashdot", which reads back the same because readers
// lower-case. A value not in the map gives an empty string.
template <typename T> QString keyOf(const QHash<QString, T> &h, T value, const char *prefix)
{
    for (auto it = h.cbegin(); it != h.cend(); ++it)
        if (it.value() == value) {
            // stored lower-case; give the written form its capitals back
            QString k = it.key();
            // The prefix's length says where the capital goes; a prefix longer than the key gives
            // only the prefix back.
            const int p = int(qstrlen(prefix));
            return QLatin1String(prefix) + k.mid(p, 1).toUpper() + k.mid(p + 1);
        }
    return {};
}

// Spells each stretch mode with all its capitals; DontStretch, and any value not listed, writes
// smDontStretch.
QString canonicalStretch(StretchMode m)
{
    switch (m) {
    case StretchMode::ActualHeight:
        return QStringLiteral("smActualHeight");
    case StretchMode::MaxHeight:
        return QStringLiteral("smMaxHeight");
    case StretchMode::DontStretch:
        break;
    }
    return QStringLiteral("smDontStretch");
}

QString canonicalFormat(FormatKind k)
{
    switch (k) {
    case FormatKind::Numeric:
        return QStringLiteral("fkNumeric");
    case FormatKind::DateTime:
        return QStringLiteral("fkDateTime");
    case FormatKind::Boolean:
        return QStringLiteral("fkBoolean");
    case FormatKind::Text:
        break;
    }
    return QStringLiteral("fkText");
}

// Each coordinate that is missing or unreadable takes the fallback's; with the default fallback it
// is 0.
QRectF geometryOf(const QXmlStreamAttributes &a, const QRectF &fallback = {})
{
    return QRectF(toNumber(a.value(QLatin1String("Left")), fallback.x()),
        toNumber(a.value(QLatin1String("Top")), fallback.y()),
        toNumber(a.value(QLatin1String("Width")), fallback.width()),
        toNumber(a.value(QLatin1String("Height")), fallback.height()));
}

// Attributes the engine reads; any other is named once in the template's warnings.
const QSet<QString> &knownPageAttributes()
{
    // Page attributes outside this set, other than script ones, are reported once per name,
    // together with the pages where they were written.
    static const QSet<QString> k = { QStringLiteral("Name"), QStringLiteral("PaperWidth"),
        QStringLiteral("PaperHeight"), QStringLiteral("PaperSize"), QStringLiteral("Orientation"),
        QStringLiteral("LeftMargin"), QStringLiteral("RightMargin"), QStringLiteral("TopMargin"),
        QStringLiteral("BottomMargin"), QStringLiteral("TitleBeforeHeader") };
    return k;
}

const QSet<QString> &knownBandAttributes()
{
    static const QSet<QString> k = { QStringLiteral("Name"), QStringLiteral("Left"), QStringLiteral("Top"),
        QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("DataSetName"), QStringLiteral("DataSet"),
        QStringLiteral("Condition"), QStringLiteral("StartNewPage"), QStringLiteral("Stretched"),
        QStringLiteral("RangeBegin"), QStringLiteral("RangeEnd"), QStringLiteral("RowCount"),
        QStringLiteral("PrintOnFirstPage"), QStringLiteral("ReprintOnNewPage"), QStringLiteral("Visible"),
        QStringLiteral("Child"), QStringLiteral("AllowSplit") };
    return k;
}

const QSet<QString> &knownObjectAttributes()
{
    static const QSet<QString> k = { QStringLiteral("Name"), QStringLiteral("Left"), QStringLiteral("Top"),
        QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("Text"), QStringLiteral("Memo.UTF8W"),
        QStringLiteral("Memo.UTF8"), QStringLiteral("Memo.Text"), QStringLiteral("Font.Name"),
        QStringLiteral("Font.Height"), QStringLiteral("Font.Style"), QStringLiteral("Font.Color"),
        QStringLiteral("Color"), QStringLiteral("HAlign"), QStringLiteral("VAlign"), QStringLiteral("Frame.Typ"),
        QStringLiteral("Frame.Width"), QStringLiteral("Frame.Color"), QStringLiteral("Frame.Style"),
        QStringLiteral("WordWrap"), QStringLiteral("StretchMode"), QStringLiteral("DisplayFormat.Kind"),
        QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("DataSetName"), QStringLiteral("DataField"),
        QStringLiteral("Diagonal"), QStringLiteral("Shape"), QStringLiteral("AllowExpressions"),
        QStringLiteral("Visible"), QStringLiteral("HideZeros"), QStringLiteral("Picture.PropData"),
        QStringLiteral("AutoShrink"), QStringLiteral("AutoShrinkMinSize") };
    return k;
}

// Collects what a template asks for that the engine does not do.
struct Unused
{
    QMap<QString, QStringList> elements; // name → where
    QMap<QString, QStringList> attributes; // name → where it was written, in order
    QStringList handlers; // script code and event handlers, which are never run

    // A script attribute is ScriptText… or "On" followed by a capital, like OnBeforePrint; "Only"
    // or a bare "On" is not.
    static bool isScript(const QString &name)
    {
        return name.startsWith(QLatin1String("ScriptText"))
            || (name.size() > 2 && name.startsWith(QLatin1String("On")) && name.at(2).isUpper());
    }

    // Script attributes with a non-blank value go to handlers as owner.name; other unknown
    // attributes go to attributes under their place. place is a function, so the description is
    // built only when an unknown attribute turns up, from the object as it has been filled so far.
    void check(const QXmlStreamAttributes &a, const QSet<QString> &known, const QString &owner,
        const std::function<QString()> &place = {})
    {
        for (const QXmlStreamAttribute &attr : a) {
            const QString name = attr.name().toString();
            if (isScript(name)) {
                if (!attr.value().trimmed().isEmpty())
                    handlers << (owner.isEmpty() ? name : owner + QLatin1Char('.') + name);
            } else if (!known.contains(name)) {
                add(attributes, name, place ? place() : QString());
            }
        }
    }

    // Each place is stored once per name; an empty place still registers the name with no places.
    static void add(QMap<QString, QStringList> &names, const QString &name, const QString &place)
    {
        QStringList &where = names[name];
        if (!place.isEmpty() && !where.contains(place))
            where << place;
    }
};

// "Rotation（数据带 MasterData1 的 Memo1、数据带 MasterData1 的 Memo2）": each name
// once, with the first few places it was written; a long list ends with their number.
QString namesWithPlaces(const QMap<QString, QStringList> &names)
{
    // Names come out in key order. Example: a name written in five places shows the first three
    // joined by "、" and then " 等 5 处"; a name with no places shows bare.
    constexpr int kShown = 3;
    QStringList out;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        const QStringList &where = it.value();
        if (where.isEmpty()) {
            out << it.key();
            continue;
        }
        QString list = QStringList(where.mid(0, kShown)).join(QStringLiteral("、"));
        if (where.size() > kShown)
            list += QStringLiteral(" 等 %1 处").arg(where.size());
        out << QStringLiteral("%1（%2）").arg(it.key(), list);
    }
    return out.join(QStringLiteral("；"));
}

QString describePage(const Page &p)
{
    return p.name.isEmpty() ? QStringLiteral("页") : QStringLiteral("页 %1").arg(p.name);
}

// Builds one object from its attributes. Where an attribute is absent, fontName, fontHeight,
// fontColor, fillColor, wordWrap, allowExpressions and shrinkMinHeight keep the ReportObject
// defaults; the others take the fallbacks written here.
ReportObject readObject(ObjectType type, const QXmlStreamAttributes &a)
{
    ReportObject o;
    o.type = type;
    o.name = a.value(QLatin1String("Name")).toString();
    o.geometry = geometryOf(a);
    // The first of these attributes present gives the text; the later ones are ignored even when
    // they are present too.
    for (const char *key : { "Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text" })
        if (a.hasAttribute(QLatin1String(key))) {
            o.text = a.value(QLatin1String(key)).toString();
            break;
        }
    // Every line end becomes "\n", so layout sees one kind; toXml turns them back into CR LF.
    o.text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (a.hasAttribute(QLatin1String("Font.Name")))
        o.fontName = a.value(QLatin1String("Font.Name")).toString();
    if (a.hasAttribute(QLatin1String("Font.Height")))
        o.fontHeight = qMax(1, qAbs(qRound(toNumber(a.value(QLatin1String("Font.Height")), -13))));
    o.fontStyle = int(toNumber(a.value(QLatin1String("Font.Style")), 0));
    if (a.hasAttribute(QLatin1String("Font.Color"))) {
        const QColor c = toColor(a.value(QLatin1String("Font.Color")));
        // An unreadable or "none" font colour becomes black, whereas an invalid fill colour stays
        // invalid and means no fill.
        o.fontColor = c.isValid() ? c : QColor(Qt::black);
    }
    if (a.hasAttribute(QLatin1String("Color")))
        o.fillColor = toColor(a.value(QLatin1String("Color")));
    o.hAlign = hAligns().value(a.value(QLatin1String("HAlign")).toString().toLower(), HAlign::Left);
    o.vAlign = vAligns().value(a.value(QLatin1String("VAlign")).toString().toLower(), VAlign::Top);
    o.frameTyp = int(toNumber(a.value(QLatin1String("Frame.Typ")), 0));
    o.frameWidth = toNumber(a.value(QLatin1String("Frame.Width")), 1.0);
    if (a.hasAttribute(QLatin1String("Frame.Color"))) {
        const QColor c = toColor(a.value(QLatin1String("Frame.Color")));
        o.frameColor = c.isValid() ? c : QColor(Qt::black);
    }
    o.frameStyle = frameStyles().value(a.value(QLatin1String("Frame.Style")).toString().toLower(), FrameStyle::Solid);
    o.hideZeros = toBool(a.value(QLatin1String("HideZeros")));
    if (a.hasAttribute(QLatin1String("WordWrap")))
        o.wordWrap = toBool(a.value(QLatin1String("WordWrap")));
    o.stretch
        = stretchModes().value(a.value(QLatin1String("StretchMode")).toString().toLower(), StretchMode::DontStretch);
    o.formatKind
        = formatKinds().value(a.value(QLatin1String("DisplayFormat.Kind")).toString().toLower(), FormatKind::Text);
    o.formatStr = a.value(QLatin1String("DisplayFormat.FormatStr")).toString();
    // A format string without a kind is treated as numeric.
    if (a.hasAttribute(QLatin1String("DisplayFormat.FormatStr"))
        && !a.hasAttribute(QLatin1String("DisplayFormat.Kind")))
        o.formatKind = FormatKind::Numeric;
    o.dataSet = a.value(QLatin1String("DataSetName")).toString();
    o.dataField = a.value(QLatin1String("DataField")).toString();
    o.diagonal = toBool(a.value(QLatin1String("Diagonal")));
    o.ellipse = a.value(QLatin1String("Shape")).compare(u"skEllipse", Qt::CaseInsensitive) == 0;
    // Only picture objects decode image data; on other types the attribute is known, so no
    // warning, but it is not kept.
    if (type == ObjectType::Picture && a.hasAttribute(QLatin1String("Picture.PropData")))
        o.picture = pictureFromPropData(a.value(QLatin1String("Picture.PropData")).toString());
    if (a.hasAttribute(QLatin1String("AllowExpressions")))
        o.allowExpressions = toBool(a.value(QLatin1String("AllowExpressions")));
    o.autoShrink = a.value(QLatin1String("AutoShrink")).compare(u"FontSize", Qt::CaseInsensitive) == 0;
    if (a.hasAttribute(QLatin1String("AutoShrinkMinSize")))
        o.shrinkMinHeight = qRound(toNumber(a.value(QLatin1String("AutoShrinkMinSize")), 6) * 96.0 / 72.0);
    // With expressions off, a memo keeps its whole text as one literal segment, brackets included.
    if (type == ObjectType::Memo)
        o.segments = o.allowExpressions ? parseText(o.text)
                                        : std::vector<Segment> { { Segment::Kind::Literal, o.text, {}, {}, {} } };
    return o;
}

// Values beyond what any sheet of paper needs are brought within it, so that
// no template can make a page cost seconds or a preview picture gigabytes.
struct Limits
{
    static constexpr double kMaxPaperMm = 5080; // 200 inches, the largest page a PDF holds
    static constexpr double kMinPrintableMm = 10;
    static constexpr int kMaxFontPx = 1000;
    static constexpr double kMaxFrameWidth = 100;

    QMap<QString, QStringList> adjusted; // attribute → where

    QString m_place; // of the values being fitted

    // A value inside [low, high] passes untouched and unnoted; any other is clamped and its
    // attribute noted.
    double fit(double v, double low, double high, const char *attribute)
    {
        if (v >= low && v <= high)
            return v;
        note(attribute);
        return std::clamp(v, low, high);
    }

    void note(const char *attribute)
    {
        QStringList &where = adjusted[QString::fromLatin1(attribute)];
        if (!m_place.isEmpty() && !where.contains(m_place))
            where << m_place;
    }

    // Coordinates may lie within ±extent and sizes within 0..extent, where extent is 5080 × 96 /
    // 25.4 = 19200 px. A negative width is raised to 0 before the check, so it becomes 0 without a
    // note.
    QRectF fit(const QRectF &r)
    {
        // a negative size is drawn as none, like a number that cannot be read
        const double extent = mmToPx(kMaxPaperMm);
        return QRectF(fit(r.x(), -extent, extent, "Left"), fit(r.y(), -extent, extent, "Top"),
            fit(std::max(0.0, r.width()), 0, extent, "Width"), fit(std::max(0.0, r.height()), 0, extent, "Height"));
    }

    // Paper is clamped to 0..5080 mm before the margins are judged against it; bands and objects
    // are then fitted one by one, each with its own place.
    void fit(Page &page)
    {
        m_place = describePage(page);
        page.paperWidth = fit(page.paperWidth, 0, kMaxPaperMm, "PaperWidth");
        page.paperHeight = fit(page.paperHeight, 0, kMaxPaperMm, "PaperHeight");
        // margins that leave no room to print: the sheet is used whole
        const auto margins = [&](double &a, double &b, double paper, const char *first, const char *second) {
            // Example: paper 210 mm wide with margins 150 and 60 exceeds the 200 mm allowed, so
            // the left margin is noted and both become 0. A negative right margin alone notes the
            // right one instead.
            if (a < 0 || b < 0 || a + b > paper - kMinPrintableMm) {
                note(a < 0 || a + b > paper - kMinPrintableMm ? first : second);
                a = b = 0;
            }
        };
        margins(page.leftMargin, page.rightMargin, page.paperWidth, "LeftMargin", "RightMargin");
        margins(page.topMargin, page.bottomMargin, page.paperHeight, "TopMargin", "BottomMargin");
        for (Band &b : page.bands) {
            m_place = describeBand(b);
            b.geometry = fit(b.geometry);
            for (ReportObject &o : b.objects) {
                m_place = describeObject(o, &b);
                o.geometry = fit(o.geometry);
                o.fontHeight = int(fit(o.fontHeight, 1, kMaxFontPx, "Font.Height"));
                // Runs after the font height is fitted, so the shrink minimum never exceeds it.
                o.shrinkMinHeight = std::clamp(o.shrinkMinHeight, 1, o.fontHeight);
                o.frameWidth = fit(o.frameWidth, 0, kMaxFrameWidth, "Frame.Width");
            }
        }
    }
};

} // namespace

QImage pictureFromPropData(const QString &propData)
{
    const QByteArray bytes = QByteArray::fromHex(propData.trimmed().toLatin1());
    if (bytes.isEmpty())
        return {};
    // The first byte gives the length of a class name that follows, and the image bytes come after
    // it. When Qt cannot read them, they are tried again without their first four bytes. Empty
    // text, or a length past the end, gives a null image.
    const QByteArray data = bytes.mid(1 + quint8(bytes.at(0)));
    QImage img;
    // a bitmap carries its size in four bytes before it
    if (!img.loadFromData(data))
        img.loadFromData(data.mid(4));
    return img;
}

// Writes the layout pictureFromPropData reads: the name's length, "TPngImage", then PNG bytes, all
// as upper-case hex.
QString pictureToPropData(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray name = QByteArrayLiteral("TPngImage");
    // The length is one byte, taken from the nine characters of the name.
    const QByteArray out = char(name.size()) + name + png;
    return QString::fromLatin1(out.toHex().toUpper());
}

// Named bands are described by their name, unnamed ones by their kind; warnings and errors use
// these descriptions as places.
QString describeBand(const Band &b)
{
    if (!b.name.isEmpty())
        return QStringLiteral("数据带 %1").arg(b.name);
    static const QHash<BandType, QString> kinds = { { BandType::ReportTitle, QStringLiteral("报表标题") },
        { BandType::PageHeader, QStringLiteral("页眉") }, { BandType::ColumnHeader, QStringLiteral("栏头") },
        { BandType::Header, QStringLiteral("数据头") }, { BandType::MasterData, QStringLiteral("主数据带") },
        { BandType::DetailData, QStringLiteral("明细数据带") }, { BandType::GroupHeader, QStringLiteral("分组头") },
        { BandType::GroupFooter, QStringLiteral("分组尾") }, { BandType::Footer, QStringLiteral("数据尾") },
        { BandType::ReportSummary, QStringLiteral("报表汇总") }, { BandType::PageFooter, QStringLiteral("页脚") },
        { BandType::Child, QStringLiteral("子带") } };
    return QStringLiteral("未命名的%1").arg(kinds.value(b.type));
}

QString describeObject(const ReportObject &o, const Band *band)
{
    QString what = o.name;
    if (what.isEmpty()) {
        // a template without names: the text says which one it is, else the place
        QString text = o.text.simplified();
        if (text.size() > 30)
            text = text.left(30) + QStringLiteral("…");
        static const QHash<ObjectType, QString> kinds = { { ObjectType::Memo, QStringLiteral("文本框") },
            { ObjectType::Line, QStringLiteral("线条") }, { ObjectType::Shape, QStringLiteral("图形") },
            { ObjectType::Picture, QStringLiteral("图片") }, { ObjectType::CheckBox, QStringLiteral("复选框") } };
        // Example: an unnamed memo reading "Total" in band MasterData1 is described as 数据带
        // MasterData1 的 文本框“Total”. Texts longer than 30 characters are cut and end in an
        // ellipsis, and an object without text is named by its kind and position.
        what = text.isEmpty() ? QStringLiteral("%1 Left=%2 Top=%3")
                                    .arg(kinds.value(o.type))
                                    .arg(o.geometry.x(), 0, 'g', 6)
                                    .arg(o.geometry.y(), 0, 'g', 6)
                              : QStringLiteral("%1“%2”").arg(kinds.value(o.type), text);
    }
    return band ? QStringLiteral("%1 的 %2").arg(describeBand(*band), what) : what;
}

// 96 pixels per inch over 25.4 mm per inch: 210 mm gives 793.7 px.
double mmToPx(double mm)
{
    return mm * 96.0 / 25.4;
}

const char *bandElementName(BandType type)
{
    for (const BandName &b : kBands)
        if (b.type == type)
            return b.element;
    // A type not in kBands is written as master data.
    return "TfrxMasterData";
}

double Page::widthPx() const
{
    return mmToPx(paperWidth);
}

double Page::heightPx() const
{
    return mmToPx(paperHeight);
}

// The paper in pixels, less each margin taken in from its own edge.
QRectF Page::printableRect() const
{
    return QRectF(QPointF(mmToPx(leftMargin), mmToPx(topMargin)),
        QPointF(widthPx() - mmToPx(rightMargin), heightPx() - mmToPx(bottomMargin)));
}

// Classifies one bracketed expression. text keeps the original with its brackets; the tests run on
// the trimmed form, with one pair of surrounding angle brackets removed. Order: data-set field,
// COUNT, SUM, then a fixed set of words; anything else is Unknown, which expressionLimitError
// checks through ReportExpression.
Segment parseExpression(const QString &expression)
{
    Segment s;
    QString e = expression.trimmed();
    s.text = QLatin1Char('[') + expression + QLatin1Char(']');
    if (e.startsWith(QLatin1Char('<')) && e.endsWith(QLatin1Char('>')))
        e = e.mid(1, e.size() - 2).trimmed();
    // data-set names may hold spaces and dots ("Sales Master", "Sales.Master")
    static const QRegularExpression field(QStringLiteral(R"x(^([^"<>\[\],]*[^\s"<>\[\],])\s*\.\s*"([^"]+)"$)x"));
    // "COUNT(MasterData1)" in any letter case gives a Count segment for band MasterData1.
    static const QRegularExpression count(
        QStringLiteral(R"(^COUNT\s*\(\s*([A-Za-z_]\w*)\s*\)$)"), QRegularExpression::CaseInsensitiveOption);
    // "<Sales Master."Qty">" gives data set "Sales Master" and field "Qty"; with
    // "Sales.Master."Qty"" the data set is "Sales.Master", because only the dot before the quoted
    // name splits.
    const auto m = field.match(e);
    if (m.hasMatch()) {
        s.kind = Segment::Kind::Field;
        s.dataSet = m.captured(1);
        s.field = m.captured(2);
        return s;
    }
    const auto c = count.match(e);
    if (c.hasMatch()) {
        s.kind = Segment::Kind::Count;
        s.band = c.captured(1);
        return s;
    }
    // "SUM(<Sales."Qty">, MasterData1)" gives data set Sales, field Qty and band MasterData1; the
    // angle brackets around the field are optional.
    static const QRegularExpression sum(
        QStringLiteral(
            R"x(^SUM\s*\(\s*<?\s*([^"<>\[\],]*[^\s"<>\[\],])\s*\.\s*"([^"]+)"\s*>?\s*,\s*([A-Za-z_]\w*)\s*\)$)x"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m2 = sum.match(e);
    if (m2.hasMatch()) {
        s.kind = Segment::Kind::Sum;
        s.dataSet = m2.captured(1);
        s.field = m2.captured(2);
        s.band = m2.captured(3);
        return s;
    }
    static const QHash<QString, Segment::Kind> words = {
        { QStringLiteral("date"), Segment::Kind::Date },
        { QStringLiteral("time"), Segment::Kind::Time },
        { QStringLiteral("page#"), Segment::Kind::Page },
        { QStringLiteral("totalpages#"), Segment::Kind::TotalPages },
        { QStringLiteral("line#"), Segment::Kind::Line },
        { QStringLiteral("linethrough#"), Segment::Kind::LineThrough },
    };
    // Compared lower-cased, so "Page#" and "PAGE#" both give Page; anything unmatched is Unknown.
    s.kind = words.value(e.toLower(), Segment::Kind::Unknown);
    return s;
}

// Splits text into literal runs and bracketed expressions in order. Example: "Qty: [Sales."Qty"]
// pcs" gives the literal "Qty: ", a field segment and the literal " pcs".
std::vector<Segment> parseText(const QString &text)
{
    std::vector<Segment> out;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            out.push_back({ Segment::Kind::Literal, literal, {}, {}, {} });
        literal.clear();
    };
    int i = 0;
    while (i < text.size()) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('[')) {
            literal += ch;
            ++i;
            continue;
        }
        // find the matching bracket; brackets inside quoted names do not count
        int depth = 0;
        // depth counts nested brackets, so "[a[b]c]" is the single expression "a[b]c"; quotes
        // toggle, so a "]" inside a quoted field name does not close it.
        bool quoted = false;
        int j = i;
        for (; j < text.size(); ++j) {
            const QChar c = text.at(j);
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (!quoted && c == QLatin1Char('['))
                ++depth;
            else if (!quoted && c == QLatin1Char(']') && --depth == 0)
                break;
        }
        // Example: "a [b" gives the single literal "a [b".
        if (j >= text.size()) { // no closing bracket: the rest is text
            literal += text.mid(i);
            break;
        }
        // The pending literal goes out first, so segments keep the order of the text.
        flush();
        out.push_back(parseExpression(text.mid(i + 1, j - i - 1)));
        i = j + 1;
    }
    flush();
    return out;
}

namespace {

// The first element nested deeper than a template can be, as an error; empty when there is none.
QString xmlDepthError(const QByteArray &xml)
{
    // A separate pass that counts only depth, so an over-deep document is refused before the main
    // pass reads it. The reader stops at its first XML error, which this pass does not report.
    QXmlStreamReader r(xml);
    int depth = 0;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType type = r.readNext();
        // The element's name is cut to 40 characters in the message.
        if (type == QXmlStreamReader::StartElement && ++depth > Template::kMaxXmlDepth)
            return QStringLiteral("第 %1 行的元素 %2 嵌套超过 %3 层")
                .arg(r.lineNumber())
                .arg(r.name().toString().left(40))
                .arg(Template::kMaxXmlDepth);
        if (type == QXmlStreamReader::EndElement)
            --depth;
    }
    return {};
}

// The first expression of the template beyond the expression limits, naming its object and band.
QString expressionLimitError(const Template &t)
{
    // Only band conditions and Unknown segments are checked; fields, counts, sums and the fixed
    // words never reach limitError. Segment text loses its enclosing brackets first.
    for (const Page &page : t.pages)
        for (const Band &band : page.bands) {
            if (const QString e = ReportExpression::limitError(band.condition); !e.isEmpty())
                return QStringLiteral("数据带 %1 的条件：%2").arg(band.name, e);
            for (const ReportObject &o : band.objects)
                for (const Segment &s : o.segments) {
                    if (s.kind != Segment::Kind::Unknown)
                        continue;
                    // The first expression over the limits wins, named by band and object.
                    if (const QString e = ReportExpression::limitError(s.text.mid(1, s.text.size() - 2)); !e.isEmpty())
                        return QStringLiteral("数据带 %1 中对象 %2 的表达式：%3").arg(band.name, o.name, e);
                }
        }
    return {};
}

} // namespace

Template Template::fromXml(const QByteArray &xml)
{
    Template t;
    // Too deep a document sets overLimit and returns with no pages and no warnings.
    if (const QString deep = xmlDepthError(xml); !deep.isEmpty()) {
        t.error = deep;
        t.overLimit = true;
        return t;
    }
    QXmlStreamReader r(xml);
    Unused unused;
    bool ignoredTopLevel = false;
    // An empty document without a reader error is reported as an empty file; overLimit stays
    // false.
    if (!r.readNextStartElement()) {
        t.error = r.hasError() ? r.errorString() : QStringLiteral("空文件");
        return t;
    }
    if (r.name() != u"TfrxReport") {
        t.error = QStringLiteral("根元素是 %1，不是 TfrxReport").arg(r.name().toString());
        return t;
    }
    // the report's own settings are the old engine's business; only its script matters here
    unused.check(r.attributes(), {}, {});
    // Checked with an empty known set, every report attribute counts as unknown; clearing the list
    // afterwards keeps only the script handlers.
    unused.attributes.clear();
    while (r.readNextStartElement()) {
        // Other top-level children are skipped whole and reported once, as a single warning.
        if (r.name() != u"TfrxReportPage") {
            ignoredTopLevel = true;
            r.skipCurrentElement();
            continue;
        }
        Page page;
        const auto pa = r.attributes();
        page.name = pa.value(QLatin1String("Name")).toString();
        // The lambda reads page by reference, so the description uses the page as filled so far.
        unused.check(pa, knownPageAttributes(), page.name, [&] { return describePage(page); });
        // An absent PaperSize gives 9, which paperOf maps to its default.
        const QSizeF paper = paperOf(int(toNumber(pa.value(QLatin1String("PaperSize")), 9)));
        page.paperWidth = toNumber(pa.value(QLatin1String("PaperWidth")), paper.width());
        page.paperHeight = toNumber(pa.value(QLatin1String("PaperHeight")), paper.height());
        // no usable measures: the paper size number decides (A4 unless it names another)
        if (page.paperWidth < 10 || page.paperHeight < 10) {
            // Example: PaperSize 8 with PaperWidth 0 gives 297×420; either side under 10 mm is
            // enough to discard both measures.
            page.paperWidth = paper.width();
            page.paperHeight = paper.height();
        }
        // A landscape page written with portrait measures is swapped: 210×297 becomes 297×210,
        // while a page already wider stays as it is.
        page.landscape = pa.value(QLatin1String("Orientation")).compare(u"poLandscape", Qt::CaseInsensitive) == 0;
        // a landscape page written with portrait measures is turned here
        if (page.landscape && page.paperWidth < page.paperHeight)
            std::swap(page.paperWidth, page.paperHeight);
        page.leftMargin = toNumber(pa.value(QLatin1String("LeftMargin")), 10);
        page.rightMargin = toNumber(pa.value(QLatin1String("RightMargin")), 10);
        page.topMargin = toNumber(pa.value(QLatin1String("TopMargin")), 10);
        page.bottomMargin = toNumber(pa.value(QLatin1String("BottomMargin")), 10);
        if (pa.hasAttribute(QLatin1String("TitleBeforeHeader")))
            page.titleBeforeHeader = toBool(pa.value(QLatin1String("TitleBeforeHeader")));
        // Computed from the margins as read, before Limits fits them; it is the default width of
        // bands that give none.
        const double printable = page.printableRect().width();
        while (r.readNextStartElement()) {
            const BandName *bn = nullptr;
            // The last matching entry wins; the element names in kBands differ, so at most one
            // matches.
            for (const BandName &b : kBands)
                if (r.name() == QLatin1String(b.element))
                    bn = &b;
            // Unknown band-level elements are noted with their page and skipped whole.
            if (!bn) {
                Unused::add(unused.elements, r.name().toString(), describePage(page));
                r.skipCurrentElement();
                continue;
            }
            Band band;
            const auto ba = r.attributes();
            band.type = bn->type;
            band.name = ba.value(QLatin1String("Name")).toString();
            unused.check(ba, knownBandAttributes(), band.name, [&] { return describeBand(band); });
            // Invisible bands are still read, so their attributes and handlers are still warned
            // about, but they are not kept.
            const bool bandVisible
                = !ba.hasAttribute(QLatin1String("Visible")) || toBool(ba.value(QLatin1String("Visible")));
            // A band without geometry starts at the origin, spans the printable width and is 20 px
            // high.
            band.geometry = geometryOf(ba, QRectF(0, 0, printable, 20));
            band.dataSet = ba.value(QLatin1String("DataSetName")).toString();
            // DataSet is a second spelling, used only when DataSetName is absent or empty.
            if (band.dataSet.isEmpty())
                band.dataSet = ba.value(QLatin1String("DataSet")).toString();
            band.condition = ba.value(QLatin1String("Condition")).toString();
            band.child = ba.value(QLatin1String("Child")).toString();
            band.startNewPage = toBool(ba.value(QLatin1String("StartNewPage")));
            band.stretched = toBool(ba.value(QLatin1String("Stretched")));
            band.currentRowOnly = ba.value(QLatin1String("RangeBegin")).compare(u"rbCurrent", Qt::CaseInsensitive) == 0;
            const double rowCount = toNumber(ba.value(QLatin1String("RowCount")), 0);
            // RowCount is clamped to 0..kMaxRowCount; a larger value is also named in the
            // warnings, as written.
            band.rowCount = int(qBound(0.0, rowCount, double(kMaxRowCount)));
            if (rowCount > kMaxRowCount)
                t.warnings << QStringLiteral("数据带 %1 的 RowCount=%2 太大，只打印 %3 次")
                                  .arg(band.name, ba.value(QLatin1String("RowCount")).toString())
                                  .arg(kMaxRowCount);
            // Set only when present, so the Band default stays otherwise; the flags below read
            // false when absent.
            if (ba.hasAttribute(QLatin1String("PrintOnFirstPage")))
                band.printOnFirstPage = toBool(ba.value(QLatin1String("PrintOnFirstPage")));
            band.reprintOnNewPage = toBool(ba.value(QLatin1String("ReprintOnNewPage")));
            band.allowSplit = toBool(ba.value(QLatin1String("AllowSplit")));
            while (r.readNextStartElement()) {
                const ObjectName *on = nullptr;
                for (const ObjectName &o : kObjects)
                    if (r.name() == QLatin1String(o.element))
                        on = &o;
                if (!on) {
                    Unused::add(unused.elements, r.name().toString(), describeBand(band));
                    r.skipCurrentElement();
                    continue;
                }
                const auto oa = r.attributes();
                // Unknown object elements are noted under their band and skipped, like unknown
                // bands.
                ReportObject object = readObject(on->type, oa);
                unused.check(oa, knownObjectAttributes(), object.name, [&] { return describeObject(object, &band); });
                // Invisible objects are dropped after their attributes have been checked.
                if (!oa.hasAttribute(QLatin1String("Visible")) || toBool(oa.value(QLatin1String("Visible"))))
                    band.objects.push_back(std::move(object));
                // An object's children are not read; this also moves the reader past the object's
                // end element.
                r.skipCurrentElement();
            }
            if (bandVisible)
                page.bands.push_back(std::move(band));
        }
        t.pages.push_back(std::move(page));
    }
    // A parse error keeps the pages built so far, since the loops end and push what they hold. It
    // warns with the line and sets incomplete; error is set only when no page survived.
    if (r.hasError()) {
        // a document cut short still yields the pages read so far
        t.warnings << QStringLiteral("模板文件在第 %1 行有错误（%2），只使用了它前面的部分")
                          .arg(r.lineNumber())
                          .arg(r.errorString());
        if (t.pages.empty())
            t.error = r.errorString();
        t.incomplete = true;
    }
    // An expression over the limits discards every page and returns before Limits runs and before
    // the other warnings are added.
    if (const QString tooMuch = expressionLimitError(t); !tooMuch.isEmpty()) {
        t.pages.clear();
        t.error = tooMuch;
        t.overLimit = true;
        return t;
    }
    // Runs only on templates that passed both limit checks; its notes become one warning listing
    // each adjusted attribute and where.
    Limits limits;
    for (Page &page : t.pages)
        limits.fit(page);
    if (!limits.adjusted.isEmpty())
        t.warnings << QStringLiteral("超出可用范围的数值已调整：%1").arg(namesWithPlaces(limits.adjusted));
    // The warnings come in a fixed order: row counts, adjusted values, skipped top-level elements,
    // unsupported elements, unsupported attributes, then scripts.
    if (ignoredTopLevel)
        t.warnings << QStringLiteral("模板中的数据页、变量和脚本不被使用");
    if (!unused.elements.isEmpty())
        t.warnings << QStringLiteral("不支持的元素已忽略：%1").arg(namesWithPlaces(unused.elements));
    if (!unused.attributes.isEmpty())
        t.warnings << QStringLiteral("不支持的属性已忽略：%1").arg(namesWithPlaces(unused.attributes));
    if (!unused.handlers.isEmpty())
        t.warnings
            << QStringLiteral("模板中的脚本不会执行，已忽略：%1").arg(unused.handlers.join(QStringLiteral("、")));
    return t;
}

Template Template::load(const QString &path, bool *exists)
{
    QFile f(path);
    // exists is filled before opening, so a caller learns whether the file is there even when
    // reading fails.
    if (exists)
        *exists = f.exists();
    if (!f.open(QIODevice::ReadOnly)) {
        Template t;
        // A missing file leaves error empty and no pages; an existing file that cannot be opened
        // gives its error text.
        if (f.exists())
            t.error = f.errorString();
        return t;
    }
    return fromXml(f.readAll());
}

// Writes only what fromXml reads; most attributes are left out when they equal the value fromXml
// assumes in their absence. PaperSize, Visible and script attributes are never written.
QByteArray Template::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("TfrxReport"));
    w.writeAttribute(QStringLiteral("Version"), QStringLiteral("4.0"));
    for (const Page &p : pages) {
        w.writeStartElement(QStringLiteral("TfrxReportPage"));
        if (!p.name.isEmpty())
            w.writeAttribute(QStringLiteral("Name"), p.name);
        w.writeAttribute(QStringLiteral("PaperWidth"), numText(p.paperWidth));
        w.writeAttribute(QStringLiteral("PaperHeight"), numText(p.paperHeight));
        w.writeAttribute(
            QStringLiteral("Orientation"), p.landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
        w.writeAttribute(QStringLiteral("LeftMargin"), numText(p.leftMargin));
        w.writeAttribute(QStringLiteral("RightMargin"), numText(p.rightMargin));
        w.writeAttribute(QStringLiteral("TopMargin"), numText(p.topMargin));
        w.writeAttribute(QStringLiteral("BottomMargin"), numText(p.bottomMargin));
        // Written only when false, since fromXml keeps the Page default when the attribute is
        // absent.
        if (!p.titleBeforeHeader)
            w.writeAttribute(QStringLiteral("TitleBeforeHeader"), boolText(false));
        for (const Band &b : p.bands) {
            w.writeStartElement(QLatin1String(bandElementName(b.type)));
            if (!b.name.isEmpty())
                w.writeAttribute(QStringLiteral("Name"), b.name);
            w.writeAttribute(QStringLiteral("Left"), numText(b.geometry.x()));
            w.writeAttribute(QStringLiteral("Top"), numText(b.geometry.y()));
            w.writeAttribute(QStringLiteral("Width"), numText(b.geometry.width()));
            w.writeAttribute(QStringLiteral("Height"), numText(b.geometry.height()));
            if (!b.dataSet.isEmpty())
                w.writeAttribute(QStringLiteral("DataSetName"), b.dataSet);
            if (!b.condition.isEmpty())
                w.writeAttribute(QStringLiteral("Condition"), b.condition);
            if (!b.child.isEmpty())
                w.writeAttribute(QStringLiteral("Child"), b.child);
            if (b.startNewPage)
                w.writeAttribute(QStringLiteral("StartNewPage"), boolText(true));
            if (b.stretched)
                w.writeAttribute(QStringLiteral("Stretched"), boolText(true));
            if (b.currentRowOnly)
                w.writeAttribute(QStringLiteral("RangeBegin"), QStringLiteral("rbCurrent"));
            // A row count of 0 is left out, which reads back as 0.
            if (b.rowCount > 0)
                w.writeAttribute(QStringLiteral("RowCount"), QString::number(b.rowCount));
            if (!b.printOnFirstPage)
                w.writeAttribute(QStringLiteral("PrintOnFirstPage"), boolText(false));
            if (b.reprintOnNewPage)
                w.writeAttribute(QStringLiteral("ReprintOnNewPage"), boolText(true));
            if (b.allowSplit)
                w.writeAttribute(QStringLiteral("AllowSplit"), boolText(true));
            for (const ReportObject &o : b.objects) {
                // The first kObjects entry of the type gives the element.
                for (const ObjectName &on : kObjects)
                    if (on.type == o.type) {
                        w.writeStartElement(QLatin1String(on.element));
                        break;
                    }
                if (!o.name.isEmpty())
                    w.writeAttribute(QStringLiteral("Name"), o.name);
                w.writeAttribute(QStringLiteral("Left"), numText(o.geometry.x()));
                w.writeAttribute(QStringLiteral("Top"), numText(o.geometry.y()));
                w.writeAttribute(QStringLiteral("Width"), numText(o.geometry.width()));
                w.writeAttribute(QStringLiteral("Height"), numText(o.geometry.height()));
                if (o.type == ObjectType::Memo) {
                    w.writeAttribute(QStringLiteral("Font.Name"), o.fontName);
                    // The height is written negated; readObject takes its magnitude.
                    w.writeAttribute(QStringLiteral("Font.Height"), QString::number(-o.fontHeight));
                    if (o.fontStyle)
                        w.writeAttribute(QStringLiteral("Font.Style"), QString::number(o.fontStyle));
                    if (o.fontColor != QColor(Qt::black))
                        w.writeAttribute(QStringLiteral("Font.Color"), colorText(o.fontColor));
                    if (o.hAlign != HAlign::Left)
                        w.writeAttribute(QStringLiteral("HAlign"), keyOf(hAligns(), o.hAlign, "ha"));
                    if (o.vAlign != VAlign::Top)
                        w.writeAttribute(QStringLiteral("VAlign"), keyOf(vAligns(), o.vAlign, "va"));
                    if (!o.wordWrap)
                        w.writeAttribute(QStringLiteral("WordWrap"), boolText(false));
                    if (o.autoShrink) {
                        w.writeAttribute(QStringLiteral("AutoShrink"), QStringLiteral("FontSize"));
                        // The minimum is written back in points: 8 px gives 6 pt.
                        if (o.shrinkMinHeight != ReportObject::kDefaultShrinkMin)
                            w.writeAttribute(
                                QStringLiteral("AutoShrinkMinSize"), numText(o.shrinkMinHeight * 72.0 / 96.0));
                    }
                    if (!o.allowExpressions)
                        w.writeAttribute(QStringLiteral("AllowExpressions"), boolText(false));
                    if (o.formatKind != FormatKind::Text)
                        w.writeAttribute(QStringLiteral("DisplayFormat.Kind"), canonicalFormat(o.formatKind));
                    if (!o.formatStr.isEmpty())
                        w.writeAttribute(QStringLiteral("DisplayFormat.FormatStr"), o.formatStr);
                }
                // An invalid fill colour is left out, which reads back as no fill.
                if (o.fillColor.isValid())
                    w.writeAttribute(QStringLiteral("Color"), colorText(o.fillColor));
                if (o.frameTyp)
                    w.writeAttribute(QStringLiteral("Frame.Typ"), QString::number(o.frameTyp));
                if (o.frameWidth != 1.0)
                    w.writeAttribute(QStringLiteral("Frame.Width"), numText(o.frameWidth));
                if (o.frameColor != QColor(Qt::black))
                    w.writeAttribute(QStringLiteral("Frame.Color"), colorText(o.frameColor));
                if (o.frameStyle != FrameStyle::Solid)
                    w.writeAttribute(QStringLiteral("Frame.Style"), keyOf(frameStyles(), o.frameStyle, "fs"));
                if (o.hideZeros)
                    w.writeAttribute(QStringLiteral("HideZeros"), boolText(true));
                if (o.stretch != StretchMode::DontStretch)
                    w.writeAttribute(QStringLiteral("StretchMode"), canonicalStretch(o.stretch));
                if (!o.dataSet.isEmpty())
                    w.writeAttribute(QStringLiteral("DataSetName"), o.dataSet);
                if (!o.dataField.isEmpty())
                    w.writeAttribute(QStringLiteral("DataField"), o.dataField);
                if (o.diagonal)
                    w.writeAttribute(QStringLiteral("Diagonal"), boolText(true));
                if (o.ellipse)
                    w.writeAttribute(QStringLiteral("Shape"), QStringLiteral("skEllipse"));
                if (!o.picture.isNull())
                    w.writeAttribute(QStringLiteral("Picture.PropData"), pictureToPropData(o.picture));
                // Only memos carry text, written last with CR LF line ends, the inverse of
                // readObject.
                if (o.type == ObjectType::Memo)
                    w.writeAttribute(
                        QStringLiteral("Text"), QString(o.text).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool Template::save(const QString &path, QString *error) const
{
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any earlier file as it was; error gets the file's error text.
    if (!f.open(QIODevice::WriteOnly) || f.write(toXml()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Matches names without regard to case; returns the first match in page, band, object order, or
// null. The pointer points into the vectors and is invalidated when they change.
ReportObject *Template::findObject(const QString &name)
{
    for (Page &p : pages)
        for (Band &b : p.bands)
            for (ReportObject &o : b.objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &o;
    return nullptr;
}

} // namespace Rpt
