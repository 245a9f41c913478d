/*
 * Graphics items for the designer scene: the paper with its printable area, a band with a caption
 * strip, and one template object painted by the same code as the preview. Band and object items
 * keep pointers to their template nodes; ObjectItem also keeps an engine copy of its object, whose
 * geometry setRect keeps in step. Z values put the paper (-2) under bands (-1) under objects.
 */
#include "reports/designer/DesignerItems.h"

#include "reports/PreparedReport.h"

#include <QPainter>

namespace {

// Caption word for each band type; a value outside the enum gives an empty string.
QString bandKindName(Rpt::BandType t)
{
    switch (t) {
    case Rpt::BandType::ReportTitle:
        return QStringLiteral("报表标题");
    case Rpt::BandType::PageHeader:
        return QStringLiteral("页眉");
    case Rpt::BandType::ColumnHeader:
        return QStringLiteral("列标题");
    case Rpt::BandType::Header:
        return QStringLiteral("数据头");
    case Rpt::BandType::MasterData:
        return QStringLiteral("主数据");
    case Rpt::BandType::DetailData:
        return QStringLiteral("从数据");
    case Rpt::BandType::GroupHeader:
        return QStringLiteral("分组头");
    case Rpt::BandType::GroupFooter:
        return QStringLiteral("分组尾");
    case Rpt::BandType::Footer:
        return QStringLiteral("数据尾");
    case Rpt::BandType::ReportSummary:
        return QStringLiteral("报表合计");
    case Rpt::BandType::PageFooter:
        return QStringLiteral("页脚");
    case Rpt::BandType::Child:
        return QStringLiteral("子带");
    }
    return {};
}

} // namespace

PaperItem::PaperItem(const Rpt::Page &page, double height)
    : m_page(page)
    , m_height(height)
{
    setZValue(-2);
}

QRectF PaperItem::boundingRect() const
{
    // Height is the larger of the sheet and the bands, so bands past the sheet stay inside; the 4
    // pixel margin covers the 3 pixel shadow.
    return QRectF(0, 0, m_page.widthPx(), std::max(m_height, m_page.heightPx())).adjusted(-4, -4, 4, 4);
}

void PaperItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF paper(0, 0, m_page.widthPx(), m_page.heightPx());
    p->fillRect(paper.translated(3, 3), QColor(0, 0, 0, 60));
    p->fillRect(paper, Qt::white);
    // The pink area marks where bands run past the sheet.
    if (m_height > paper.height()) // bands that reach past the sheet
        p->fillRect(QRectF(0, paper.height(), paper.width(), m_height - paper.height()), QColor(255, 240, 240));
    // Pen width 0 is cosmetic: one device pixel at any zoom.
    p->setPen(QPen(QColor(160, 160, 160), 0));
    p->drawRect(paper);
    p->setPen(QPen(QColor(170, 190, 230), 0, Qt::DashLine));
    p->drawRect(m_page.printableRect());
}

// Height attribute, 20 when absent, negative values clamped to 0.
BandItem::BandItem(TemplateDocument::Node *band, double width)
    : m_band(band)
    , m_width(width)
    , m_height(std::max(0.0, band->number(QStringLiteral("Height"), 20)))
{
    setZValue(-1);
}

// E.g. "主数据：MasterData1（frxMain）"; DataSetName is preferred to DataSet, and Visible="False" in any
// case is flagged.
QString BandItem::caption(const TemplateDocument::Node *band)
{
    QString text = bandKindName(TemplateDocument::bandType(band));
    const QString name = band->attribute(QStringLiteral("Name"));
    if (!name.isEmpty())
        text += QStringLiteral("：") + name;
    const QString ds = band->attribute(QStringLiteral("DataSetName"), band->attribute(QStringLiteral("DataSet")));
    if (!ds.isEmpty())
        text += QStringLiteral("（%1）").arg(ds);
    const QString condition = band->attribute(QStringLiteral("Condition"));
    if (!condition.isEmpty())
        text += QStringLiteral("  条件：") + condition;
    if (band->attribute(QStringLiteral("Visible")).compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        text += QStringLiteral("  （不打印）");
    return text;
}

QRectF BandItem::area() const
{
    return QRectF(0, 0, m_width, m_height);
}

QRectF BandItem::boundingRect() const
{
    // The caption strip sits kCaption pixels above y 0, so band contents start at the item's
    // origin.
    return QRectF(0, -kCaption, m_width, m_height + kCaption).adjusted(-1, -1, 1, 1);
}

void BandItem::setCurrent(bool current)
{
    m_current = current;
    update();
}

// prepareGeometryChange before the new height, so the scene drops the old bounds.
void BandItem::setHeight(double height)
{
    prepareGeometryChange();
    m_height = height;
}

void BandItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF strip(0, -kCaption, m_width, kCaption);
    p->fillRect(strip, m_current ? QColor(150, 180, 230) : QColor(215, 225, 240));
    p->setPen(QColor(40, 40, 80));
    QFont f = p->font();
    f.setPixelSize(12);
    p->setFont(f);
    p->drawText(strip.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, caption(m_band));
    p->setPen(QPen(QColor(180, 190, 210), 0, Qt::DotLine));
    p->drawRect(area());
}

ObjectItem::ObjectItem(TemplateDocument::Node *object)
    : m_node(object)
    , m_object(TemplateDocument::engineObject(object))
    , m_rect(TemplateDocument::geometry(object))
{
    setPos(m_rect.topLeft());
}

// The engine copy takes the same rectangle, so painting uses the new size.
void ObjectItem::setRect(const QRectF &r)
{
    prepareGeometryChange();
    m_rect = r;
    m_object.geometry = r;
    setPos(r.topLeft());
}

QRectF ObjectItem::boundingRect() const
{
    // Normalized so a negative size, e.g. a line drawn right to left, still gives a valid
    // rectangle; 3 pixels of margin here, 2 in shape for picking.
    return QRectF(QPointF(0, 0), m_rect.size()).normalized().adjusted(-3, -3, 3, 3);
}

QPainterPath ObjectItem::shape() const
{
    QPainterPath path;
    path.addRect(QRectF(QPointF(0, 0), m_rect.size()).normalized().adjusted(-2, -2, 2, 2));
    return path;
}

// Memos show their raw template text, with expressions not evaluated, and check boxes are drawn
// checked.
void ObjectItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *)
{
    // one laid-out page holding just this object, painted as the preview paints it
    Rpt::PreparedReport one;
    one.objects.push_back(&m_object);
    Rpt::PreparedPage &page = one.addPage(0);
    Rpt::PageItem item;
    item.w = float(m_rect.width());
    item.h = float(m_rect.height());
    switch (m_object.type) {
    case Rpt::ObjectType::Memo:
        item.kind = Rpt::PageItem::Text;
        page.text = m_object.text;
        item.textLength = quint32(page.text.size());
        break;
    case Rpt::ObjectType::Line:
        item.kind = Rpt::PageItem::Line;
        break;
    case Rpt::ObjectType::Shape:
        item.kind = Rpt::PageItem::Shape;
        break;
    case Rpt::ObjectType::Picture:
        item.kind = Rpt::PageItem::Picture;
        break;
    case Rpt::ObjectType::CheckBox:
        item.kind = Rpt::PageItem::Check;
        item.flags = Rpt::PageItem::Checked;
        break;
    }
    page.items.push_back(item);
    const QRectF box = QRectF(QPointF(0, 0), m_rect.size()).normalized();
    // Drawn before the page so the object's own frame, if any, paints over the placeholder.
    if (m_object.type == Rpt::ObjectType::Picture && m_object.picture.isNull()) {
        // a photo from the data: a place holder in the design
        p->fillRect(box, QColor(235, 235, 235));
        p->setPen(Qt::gray);
        p->drawText(box, Qt::AlignCenter, QStringLiteral("图片"));
    }
    one.paintPage(*p, 0);
    if (m_object.type == Rpt::ObjectType::Memo && !m_object.frameTyp) {
        // an unframed memo still shows where it is
        p->setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
        p->drawRect(box);
    }
}
