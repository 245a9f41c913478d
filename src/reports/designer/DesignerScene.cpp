/*
 * Lays out the document's pages one below another, each as a paper item with its bands stacked in
 * order of Top and its objects parented to those bands. It then turns left-button gestures into
 * selection changes and edit signals. A press picks the gesture and records the start rectangles
 * and the edges of everything standing still. The gesture is a selected object's handle, a band's
 * bottom edge, an object, or empty paper for a rubber band. Moves only reshape items on screen,
 * and a release emits objectsEdited or bandResized once. rebuild deletes every item, so item
 * pointers taken before it no longer hold.
 */
#include "reports/designer/DesignerScene.h"

#include "reports/designer/DesignerItems.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

using Node = TemplateDocument::Node;

DesignerScene::DesignerScene(QObject *parent)
    : QGraphicsScene(parent)
{
    setBackgroundBrush(QColor(128, 128, 128));
}

void DesignerScene::rebuild(const TemplateDocument &document, const QList<QList<int>> &selection)
{
    // These pointers are cleared before clear() deletes every item, so no drag or lookup can reach
    // a deleted item afterwards.
    m_drag = Drag::None;
    m_rubber = nullptr;
    m_handleItem = nullptr;
    m_dragBand = nullptr;
    clear();
    m_bands.clear();
    m_objects.clear();
    m_selected.clear();
    m_current = nullptr;
    m_papers.clear();
    m_currentPage = nullptr;

    // pageTop is the scene y of the current paper; each next page starts 30 units below the
    // previous paper's bounding height.
    double pageTop = 0;
    for (Node *pageNode : document.pages()) {
        const Rpt::Page page = TemplateDocument::enginePage(pageNode);
        const QRectF printable = page.printableRect();
        // bands print in the order of their Top; they are shown in that order
        QList<Node *> bands = TemplateDocument::bands(pageNode);
        // A stable sort keeps document order among bands with equal Top.
        std::stable_sort(bands.begin(), bands.end(), [](const Node *a, const Node *b) {
            return a->number(QStringLiteral("Top")) < b->number(QStringLiteral("Top"));
        });
        // The first band's caption starts at the printable top, so the band itself begins kCaption
        // lower, in page coordinates.
        double y = printable.top() + BandItem::kCaption;
        QList<BandItem *> pageBands;
        for (Node *band : bands) {
            // A missing Width falls back to the printable width, and a zero or negative Width also
            // gets the printable width.
            const double width = band->number(QStringLiteral("Width"), printable.width());
            auto *item = new BandItem(band, width > 0 ? width : printable.width());
            // Left is taken from the printable left, but the vertical place comes from the
            // stacking, not from the band's Top.
            item->setPos(printable.left() + band->number(QStringLiteral("Left")), pageTop + y);
            for (Node *o : TemplateDocument::objects(band)) {
                auto *oi = new ObjectItem(o);
                oi->setParentItem(item);
                m_objects << oi;
            }
            // Example: printable top 20 puts the first band at 38; with height 50 the next band
            // starts at 38 + 50 + 18 + 4 = 110.
            y += item->area().height() + BandItem::kCaption + 4;
            pageBands << item;
        }
        // The paper's height is the stacked bands plus the gap between the printable bottom and
        // the page height, so the paper grows with the bands.
        auto *paper = new PaperItem(page, y + (page.heightPx() - printable.bottom()));
        paper->setPos(0, pageTop);
        addItem(paper);
        m_papers.append({ paper, pageNode });
        // Bands are added after their paper, so at equal z they stack above it.
        for (BandItem *b : pageBands)
            addItem(b);
        m_bands << pageBands;
        pageTop += paper->boundingRect().height() + 30;
    }
    // objects outside the page are shown too
    setSceneRect(itemsBoundingRect().adjusted(-40, -40, 40, 40));

    // Each path is resolved against the new items: an object is selected, a band becomes current,
    // a page is remembered; a path that resolves to none of these is dropped.
    for (const QList<int> &path : selection) {
        const Node *n = document.nodeAt(path);
        if (ObjectItem *oi = itemOf(n))
            m_selected << oi;
        else if (BandItem *bi = bandItemOf(n))
            m_current = bi;
        else if (n && n->name == QLatin1String("TfrxReportPage"))
            m_currentPage = const_cast<Node *>(n);
    }
    // Selected objects override any band path: the current band is the first selected object's
    // band.
    if (!m_selected.isEmpty())
        m_current = static_cast<BandItem *>(m_selected.first()->parentItem());
    if (m_current)
        m_current->setCurrent(true);
    update();
}

// Linear search; a null or unknown node gives null.
ObjectItem *DesignerScene::itemOf(const Node *node) const
{
    for (ObjectItem *o : m_objects)
        if (o->node() == node)
            return o;
    return nullptr;
}

BandItem *DesignerScene::bandItemOf(const Node *band) const
{
    for (BandItem *b : m_bands)
        if (b->node() == band)
            return b;
    return nullptr;
}

// Walks m_objects rather than m_selected, so the order is the build order, not the order of
// clicking.
QList<Node *> DesignerScene::selectedNodes() const
{
    QList<Node *> out;
    for (ObjectItem *o : m_objects)
        if (m_selected.contains(o))
            out << o->node();
    return out;
}

Node *DesignerScene::currentBand() const
{
    return m_current ? m_current->node() : nullptr;
}

Node *DesignerScene::currentPage() const
{
    // With no current band, the page remembered by a click or by rebuild is returned.
    return m_current ? m_current->node()->parent : m_currentPage;
}

// The current band follows the first item's band; an empty selection leaves it as it is.
// selectionEdited is emitted even when nothing changed.
void DesignerScene::setSelection(const QList<ObjectItem *> &items)
{
    m_selected = items;
    BandItem *band = items.isEmpty() ? m_current : static_cast<BandItem *>(items.first()->parentItem());
    if (m_current != band) {
        if (m_current)
            m_current->setCurrent(false);
        m_current = band;
        if (m_current)
            m_current->setCurrent(true);
    }
    update();
    emit selectionEdited();
}

void DesignerScene::selectNodes(const QList<Node *> &nodes)
{
    QList<ObjectItem *> items;
    for (Node *n : nodes)
        if (ObjectItem *o = itemOf(n))
            items << o;
    setSelection(items);
}

// The empty selection below keeps this band current, since setSelection moves the current band
// only for a non-empty list.
void DesignerScene::setCurrentBand(Node *band)
{
    if (m_current)
        m_current->setCurrent(false);
    m_current = bandItemOf(band);
    if (m_current)
        m_current->setCurrent(true);
    setSelection({});
}

// Normalized so a line with negative width or height still gives a proper scene rectangle.
QRectF DesignerScene::sceneRectOf(const ObjectItem *item) const
{
    return item->parentItem()->mapRectToScene(item->rect().normalized());
}

// Size 6 divided by the zoom keeps handles 6 screen pixels wide. They stand on the corners and
// midpoints of the rectangle before normalizing, so for a line drawn leftwards handle 0 sits at
// its start, on the right.
QList<QRectF> DesignerScene::handles(const ObjectItem *item) const
{
    const QRectF r = item->rect();
    const QPointF o = item->parentItem()->scenePos();
    const double s = 6 / m_zoom;
    const double xs[] = { r.left(), r.center().x(), r.right() };
    const double ys[] = { r.top(), r.center().y(), r.bottom() };
    // clockwise from the top left: 0 TL, 1 T, 2 TR, 3 R, 4 BR, 5 B, 6 BL, 7 L
    const int at[8][2] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 1, 2 }, { 0, 2 }, { 0, 1 } };
    QList<QRectF> out;
    for (const auto &a : at)
        out << QRectF(o.x() + xs[a[0]] - s / 2, o.y() + ys[a[1]] - s / 2, s, s);
    return out;
}

// items() lists the topmost item first, so the frontmost object under the point wins.
ObjectItem *DesignerScene::objectAt(const QPointF &pos) const
{
    for (QGraphicsItem *i : items(pos))
        if (auto *o = dynamic_cast<ObjectItem *>(i))
            return o;
    return nullptr;
}

BandItem *DesignerScene::bandAt(const QPointF &pos) const
{
    for (QGraphicsItem *i : items(pos))
        if (auto *b = dynamic_cast<BandItem *>(i))
            return b;
    return nullptr;
}

// Uses the papers' scene bounds, so a point in the 30-unit gap between pages gives null.
Node *DesignerScene::pageAt(const QPointF &pos) const
{
    for (const auto &p : m_papers)
        if (p.first->sceneBoundingRect().contains(pos))
            return p.second;
    return nullptr;
}

// Gives the last band in stacking order whose caption top is at or above y. A y above every
// caption still gets the first band, and with no bands value(0) gives null.
BandItem *DesignerScene::bandForTop(double y) const
{
    // the bands stand one below the other, page after page
    BandItem *found = m_bands.value(0);
    for (BandItem *b : m_bands)
        if (b->scenePos().y() - BandItem::kCaption <= y)
            found = b;
    return found;
}

// The rectangle is shifted by the difference of the two bands' scene positions. Example for a
// move: top 15 and height 10 in a band 20 high has its bottom at 25, so it is lifted by 5 to top
// 10.
QRectF DesignerScene::fitted(const BandItem *from, const QRectF &rect, const BandItem *to, bool resize) const
{
    QRectF r = rect.translated(from->scenePos() - to->scenePos());
    if (resize) {
        // a line's ends may be in either order: neither goes above the band
        if (r.top() < 0)
            r.setTop(0);
        if (r.bottom() < 0)
            r.setBottom(0);
        return r;
    }
    const QRectF n = r.normalized();
    const double height = to->area().height();
    if (n.top() < 0 || n.height() > height)
        r.translate(0, -n.top()); // one taller than its band makes the band grow
    else if (n.bottom() > height)
        r.translate(0, height - n.bottom());
    return r;
}

// The target band comes from the scene top of each normalized rectangle, and only when
// mayChangeBand is set. Otherwise from and to stay the same band and fitted only clamps.
void DesignerScene::emitEdited(
    const QList<ObjectItem *> &items, const QList<QRectF> &rects, bool mayChangeBand, bool resize)
{
    QList<Node *> nodes, bands;
    QList<QRectF> placed;
    for (int i = 0; i < items.size(); ++i) {
        auto *from = static_cast<const BandItem *>(items[i]->parentItem());
        const BandItem *to = from;
        QRectF r = rects[i];
        if (mayChangeBand) {
            to = bandForTop(from->mapRectToScene(r.normalized()).top());
            // The grid was applied relative to the old band's origin. Re-rounding in the new band
            // keeps the top on its grid, and setting from to to makes fitted's shift zero.
            if (to != from && m_snapped) {
                // on the grid of the band it now belongs to
                r.translate(from->scenePos() - to->scenePos());
                r.moveTop(std::round(r.top() / kGrid) * kGrid);
                from = to;
            }
        }
        nodes << items[i]->node();
        bands << to->node();
        placed << fitted(from, r, to, resize);
    }
    // The label passed with the edit differs for a resize and a move.
    emit objectsEdited(nodes, bands, placed, resize ? QStringLiteral("调整大小") : QStringLiteral("移动"));
}

// Catches within 3 screen pixels above or below a band's bottom edge, across its width; the first
// band in stacking order wins.
BandItem *DesignerScene::bandEdgeAt(const QPointF &pos) const
{
    for (BandItem *b : m_bands) {
        const QRectF r = b->mapRectToScene(b->area());
        if (pos.x() >= r.left() && pos.x() <= r.right() && std::abs(pos.y() - r.bottom()) <= 3 / m_zoom)
            return b;
    }
    return nullptr;
}

// Each catch narrows the reach, so the nearest edge wins, and on equal distance the later one
// does. Example: v = 10 at zoom 2 gives a reach of 2; edges 11.5 then 9 end at 9.
double DesignerScene::snapAxis(double v, const QList<double> &edges) const
{
    double best = v;
    double distance = kSnap / m_zoom;
    for (double e : edges)
        if (std::abs(e - v) <= distance) {
            distance = std::abs(e - v);
            best = e;
        }
    return best;
}

void DesignerScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    const QPointF pos = event->scenePos();
    m_pressPos = pos;
    m_moved = false;
    const bool extend = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);

    // the handles of what is selected come first
    for (ObjectItem *item : std::as_const(m_selected)) {
        const QList<QRectF> hs = handles(item);
        for (int h = 0; h < hs.size(); ++h)
            if (hs[h].contains(pos)) {
                m_drag = Drag::Resize;
                m_handle = h;
                m_handleItem = item;
                m_startRects = { item->rect() };
                break;
            }
        if (m_drag == Drag::Resize)
            break;
    }
    // A band edge is looked for only when no handle was hit.
    BandItem *edge = m_drag == Drag::Resize ? nullptr : bandEdgeAt(pos);
    if (edge) {
        // a band's bottom edge before the objects that reach it: they can be taken higher up
        m_drag = Drag::Band;
        m_dragBand = edge;
        m_startHeight = edge->area().height();
    } else if (m_drag != Drag::Resize) {
        ObjectItem *hit = objectAt(pos);
        if (hit) {
            // Shift or Ctrl toggles the hit object. A plain click on an already selected object
            // keeps the whole selection, so a group can be dragged.
            QList<ObjectItem *> selection = m_selected;
            if (extend) {
                if (selection.contains(hit))
                    selection.removeAll(hit);
                else
                    selection << hit;
            } else if (!selection.contains(hit)) {
                selection = { hit };
            }
            setSelection(selection);
            // When toggling removed the hit object, the press starts no drag.
            m_drag = selection.contains(hit) ? Drag::Move : Drag::None;
            // m_startRects is filled in m_selected's order; the move code indexes both alike.
            m_startRects.clear();
            for (ObjectItem *o : std::as_const(m_selected))
                m_startRects << o->rect();
        } else {
            // On empty space the band under the pointer becomes current. Leaving a band remembers
            // its page for currentPage.
            BandItem *band = bandAt(pos);
            if (m_current != band) {
                // paper outside the bands: the page itself is what the panel shows
                if (m_current) {
                    m_currentPage = m_current->node()->parent;
                    m_current->setCurrent(false);
                }
                m_current = band;
                if (band)
                    band->setCurrent(true);
            }
            // A click on paper outside any band remembers that page.
            if (!band)
                if (Node *page = pageAt(pos))
                    m_currentPage = page;
            // Extending keeps the selection but still signals, since the current band may have
            // changed.
            if (!extend)
                setSelection({});
            else
                emit selectionEdited();
            m_drag = Drag::Rubber;
            // The rubber band is a scene item with z 10, drawn above the bands and objects;
            // release deletes it.
            m_rubber = addRect(QRectF(pos, pos), QPen(QColor(0, 90, 200), 0, Qt::DashLine), QColor(0, 90, 200, 30));
            m_rubber->setZValue(10);
        }
    }
    // edges that a dragged object catches on: everything that stands still
    m_edgesX.clear();
    m_edgesY.clear();
    for (ObjectItem *o : std::as_const(m_objects)) {
        if (m_selected.contains(o))
            continue;
        const QRectF r = sceneRectOf(o);
        m_edgesX << r.left() << r.right();
        m_edgesY << r.top() << r.bottom();
    }
    for (BandItem *b : std::as_const(m_bands)) {
        const QRectF r = b->mapRectToScene(b->area());
        m_edgesX << r.left() << r.right();
        m_edgesY << r.top() << r.bottom();
    }
}

void DesignerScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton))
        return;
    event->accept();
    const QPointF delta = event->scenePos() - m_pressPos;
    // Until the pointer has gone 2 screen pixels, a press stays a click; once moved, every event
    // applies.
    if (!m_moved && delta.manhattanLength() < 2 / m_zoom)
        return;
    m_moved = true;
    // Alt turns snapping off for this step; m_snapped keeps the last step's state for the release.
    const bool snap = m_snapping && !(event->modifiers() & Qt::AltModifier);
    m_snapped = snap;
    auto onGrid = [&](double v) { return snap ? std::round(v / kGrid) * kGrid : v; };

    switch (m_drag) {
    case Drag::Move: {
        if (m_selected.isEmpty())
            return;
        // the first object's corner lands on the grid, unless an edge of the
        // whole selection meets another object's edge first
        const QRectF first = m_startRects.first();
        // The grid works in the first object's band coordinates. Example: left 10 with delta 7
        // gives 17, rounded to 16, so dx = 6.
        double dx = onGrid(first.left() + delta.x()) - first.left();
        double dy = onGrid(first.top() + delta.y()) - first.top();
        // An edge catch replaces the grid on that axis. Left is tried before right and top before
        // bottom, using the scene box of the start rectangles.
        if (snap) {
            QRectF box;
            for (ObjectItem *o : std::as_const(m_selected))
                box |= o->parentItem()->mapRectToScene(m_startRects[m_selected.indexOf(o)].normalized());
            for (double edge : { box.left(), box.right() }) {
                const double moved = edge + delta.x();
                const double caught = snapAxis(moved, m_edgesX);
                if (caught != moved) {
                    dx = caught - edge;
                    break;
                }
            }
            for (double edge : { box.top(), box.bottom() }) {
                const double moved = edge + delta.y();
                const double caught = snapAxis(moved, m_edgesY);
                if (caught != moved) {
                    dy = caught - edge;
                    break;
                }
            }
        }
        // Every selected object moves by the same dx and dy from its start rectangle.
        for (int i = 0; i < m_selected.size(); ++i)
            m_selected[i]->setRect(m_startRects[i].translated(dx, dy));
        break;
    }
    case Drag::Resize: {
        const QRectF r = m_startRects.first();
        const QPointF origin = m_handleItem->parentItem()->scenePos();
        // v is band-local while the edges are in scene coordinates, so offset converts between
        // them; an edge catch wins over the grid.
        auto place = [&](double local, double d, const QList<double> &edges, double offset) {
            const double v = local + d;
            if (!snap)
                return v;
            const double caught = snapAxis(v + offset, edges) - offset;
            return caught != v ? caught : onGrid(v);
        };
        double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
        const int h = m_handle;
        // The handle indices follow handles(): 0, 6 and 7 move the left edge, 2, 3 and 4 the
        // right, 0, 1 and 2 the top, and 4, 5 and 6 the bottom.
        if (h == 0 || h == 6 || h == 7)
            l = place(l, delta.x(), m_edgesX, origin.x());
        if (h == 2 || h == 3 || h == 4)
            rt = place(rt, delta.x(), m_edgesX, origin.x());
        if (h == 0 || h == 1 || h == 2)
            t = place(t, delta.y(), m_edgesY, origin.y());
        if (h == 4 || h == 5 || h == 6)
            b = place(b, delta.y(), m_edgesY, origin.y());
        // Built from the moved edges as they stand, so a line can flip its ends. Other objects are
        // normalized, so dragging past the opposite edge flips the rectangle.
        QRectF nr(QPointF(l, t), QPointF(rt, b));
        if (m_handleItem->object().type != Rpt::ObjectType::Line)
            nr = nr.normalized();
        m_handleItem->setRect(nr);
        break;
    }
    case Drag::Band:
        // no shorter than its objects reach, or they would lie on the next band's caption
        m_dragBand->setHeight(
            std::max(TemplateDocument::contentBottom(m_dragBand->node()), onGrid(m_startHeight + delta.y())));
        break;
    case Drag::Rubber:
        m_rubber->setRect(QRectF(m_pressPos, event->scenePos()).normalized());
        break;
    case Drag::None:
        break;
    }
    update();
}

void DesignerScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    const Drag drag = m_drag;
    m_drag = Drag::None;
    // A rubber band that never moved leaves the selection as the press set it.
    if (drag == Drag::Rubber && m_rubber) {
        const QRectF area = m_rubber->rect();
        removeItem(m_rubber);
        delete m_rubber;
        m_rubber = nullptr;
        if (!m_moved)
            return;
        QList<ObjectItem *> selection;
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
            selection = m_selected;
        // An object counts when its scene rectangle merely touches the area, not only when it lies
        // wholly inside.
        for (ObjectItem *o : std::as_const(m_objects))
            if (!selection.contains(o) && area.intersects(sceneRectOf(o)))
                selection << o;
        setSelection(selection);
        return;
    }
    // A click without movement changes nothing beyond what the press did.
    if (!m_moved)
        return;
    if (drag == Drag::Move || drag == Drag::Resize) {
        // A move hands over every selected object and lets each change band; a resize hands over
        // only the handled object and keeps its band.
        const QList<ObjectItem *> changed = drag == Drag::Move ? m_selected : QList<ObjectItem *> { m_handleItem };
        QList<QRectF> rects;
        for (ObjectItem *o : changed)
            rects << o->rect();
        emitEdited(changed, rects, drag == Drag::Move, drag == Drag::Resize);
    } else if (drag == Drag::Band) {
        // The height reported is the one the last move event left on the band.
        emit bandResized(m_dragBand->node(), m_dragBand->area().height());
    }
}

// A resize keeps the top left and changes the size. Non-lines stay at least 1 wide and high; lines
// may go negative.
void DesignerScene::nudge(double dx, double dy, bool resize)
{
    if (m_selected.isEmpty())
        return;
    QList<QRectF> rects;
    for (ObjectItem *o : std::as_const(m_selected)) {
        QRectF r = o->rect();
        if (resize) {
            const bool line = o->object().type == Rpt::ObjectType::Line;
            r.setWidth(line ? r.width() + dx : std::max(1.0, r.width() + dx));
            r.setHeight(line ? r.height() + dy : std::max(1.0, r.height() + dy));
        } else {
            r.translate(dx, dy);
        }
        rects << r;
    }
    // the keys keep an object in its band
    emitEdited(m_selected, rects, false, resize);
}

// Drawn over all items in scene coordinates with cosmetic pens. Handles are filled blue for a
// single object and gray for several.
void DesignerScene::drawForeground(QPainter *p, const QRectF &)
{
    p->save();
    for (ObjectItem *o : std::as_const(m_selected)) {
        p->setPen(QPen(QColor(0, 90, 200), 0, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(sceneRectOf(o));
        p->setPen(QPen(Qt::black, 0));
        p->setBrush(m_selected.size() == 1 ? QColor(0, 90, 200) : QColor(Qt::gray));
        for (const QRectF &h : handles(o))
            p->drawRect(h);
    }
    p->restore();
}
