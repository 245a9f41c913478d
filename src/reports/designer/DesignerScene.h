#pragma once

#include "reports/designer/TemplateDocument.h"

#include <QGraphicsScene>
#include <QHash>
#include <QList>

class BandItem;
class ObjectItem;
class PaperItem;
class QGraphicsRectItem;

// The designer's page: the document's pages one below the other, bands
// stacked in printing order with their names, objects on them. Selecting,
// moving and resizing with the mouse (handles, rubber band, snapping to a
// grid and to other objects' edges) happen here; what they change is handed
// to the window as edits, so that each is one step to undo. An object dragged
// belongs to the band its top lands in, and never sits above that band's top.
class DesignerScene : public QGraphicsScene
{
    Q_OBJECT
public:
    static constexpr double kGrid = 4;
    static constexpr double kSnap = 4; // screen pixels within which an edge catches

    explicit DesignerScene(QObject *parent = nullptr);

    // Rebuilds everything from the document; the selection is kept by path.
    void rebuild(const TemplateDocument &document, const QList<QList<int>> &selection);

    QList<TemplateDocument::Node *> selectedNodes() const; // objects, in document order
    TemplateDocument::Node *currentBand() const; // the band of the selection, or the band clicked
    // The page of the current band, else the page last clicked; null before any.
    TemplateDocument::Node *currentPage() const;
    void selectNodes(const QList<TemplateDocument::Node *> &nodes);
    void setCurrentBand(TemplateDocument::Node *band);
    ObjectItem *itemOf(const TemplateDocument::Node *node) const;
    BandItem *bandItemOf(const TemplateDocument::Node *band) const;

    void setZoom(double zoom) { m_zoom = zoom; }
    void setSnapping(bool on) { m_snapping = on; }

    // Moves (or with resize, grows) the selection by whole pixels: the keyboard.
    void nudge(double dx, double dy, bool resize);

signals:
    void selectionEdited(); // selection or current band changed
    // Where objects are after one gesture: each one's band (perhaps another
    // than before) and its rectangle in that band.
    void objectsEdited(const QList<TemplateDocument::Node *> &nodes, const QList<TemplateDocument::Node *> &bands,
        const QList<QRectF> &rects, const QString &what);
    void bandResized(TemplateDocument::Node *band, double height);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    enum class Drag { None, Move, Resize, Band, Rubber };
    QList<QRectF> handles(const ObjectItem *item) const; // scene rectangles, 8 of them
    ObjectItem *objectAt(const QPointF &pos) const;
    BandItem *bandEdgeAt(const QPointF &pos) const;
    BandItem *bandAt(const QPointF &pos) const;
    TemplateDocument::Node *pageAt(const QPointF &pos) const;
    // The band whose caption or area a scene height falls in (the first one above it).
    BandItem *bandForTop(double y) const;
    // rect, in from's coordinates, as it stands in to: below to's top and, when
    // it fits, above its bottom; a resize keeps the edge that was not dragged.
    QRectF fitted(const BandItem *from, const QRectF &rect, const BandItem *to, bool resize) const;
    void emitEdited(const QList<ObjectItem *> &items, const QList<QRectF> &rects, bool mayChangeBand, bool resize);
    QRectF sceneRectOf(const ObjectItem *item) const;
    // The nearest edge within reach, else v itself.
    double snapAxis(double v, const QList<double> &edges) const;
    void setSelection(const QList<ObjectItem *> &items);

    QList<BandItem *> m_bands;
    QList<ObjectItem *> m_objects;
    QList<ObjectItem *> m_selected;
    BandItem *m_current = nullptr;
    QList<QPair<PaperItem *, TemplateDocument::Node *>> m_papers;
    TemplateDocument::Node *m_currentPage = nullptr;
    QList<double> m_edgesX, m_edgesY; // of the objects standing still, scene coordinates

    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    QList<QRectF> m_startRects; // item rects at the press
    int m_handle = -1;
    ObjectItem *m_handleItem = nullptr;
    BandItem *m_dragBand = nullptr;
    double m_startHeight = 0;
    QGraphicsRectItem *m_rubber = nullptr;
    bool m_moved = false;
    double m_zoom = 1;
    bool m_snapping = true;
    bool m_snapped = false; // the last drag step was caught by grid and edges
};
