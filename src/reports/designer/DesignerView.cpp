/*
 * Shows the DesignerScene and turns arrow keys and Ctrl+wheel into nudges and zoom steps. setZoom
 * clamps to the level range, scales the view and passes the factor to the scene, which divides its
 * handle size and snap reach by it. zoomChanged is emitted only when the zoom really changes.
 */
#include "reports/designer/DesignerView.h"

#include "reports/designer/DesignerScene.h"

#include <QKeyEvent>
#include <QWheelEvent>

DesignerView::DesignerView(DesignerScene *scene, QWidget *parent)
    : QGraphicsView(scene, parent)
    , m_scene(scene)
{
    setObjectName(QStringLiteral("designerView"));
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // the point under the pointer stays put while the wheel zooms
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
}

const QList<int> &DesignerView::zoomLevels()
{
    static const QList<int> levels = { 25, 50, 75, 100, 125, 150, 200, 300, 400 };
    return levels;
}

void DesignerView::setZoom(double zoom)
{
    // Clamped to 0.25–4.0, the first and last levels; a zoom equal to the current one does
    // nothing.
    const double bounded = qBound(zoomLevels().first() / 100.0, zoom, zoomLevels().last() / 100.0);
    if (qFuzzyCompare(bounded, m_zoom))
        return;
    m_zoom = bounded;
    setTransform(QTransform::fromScale(m_zoom, m_zoom));
    m_scene->setZoom(m_zoom);
    emit zoomChanged(m_zoom);
}

void DesignerView::keyPressEvent(QKeyEvent *event)
{
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // Ctrl steps by the grid of 4 instead of 1; Shift grows or shrinks the selection instead of
    // moving it.
    const double step = event->modifiers() & Qt::ControlModifier ? DesignerScene::kGrid : 1;
    m_scene->nudge(dx * step, dy * step, event->modifiers() & Qt::ShiftModifier);
}

void DesignerView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta == 0)
            return;
        // the next level of the zoom box in the wheel's direction, from wherever the zoom is
        const int now = qRound(m_zoom * 100);
        const QList<int> &levels = zoomLevels();
        int next = now;
        if (delta > 0) {
            for (int z : levels)
                if (z > now) {
                    next = z;
                    break;
                }
        } else {
            for (auto it = levels.rbegin(); it != levels.rend(); ++it)
                if (*it < now) {
                    next = *it;
                    break;
                }
        }
        setZoom(next / 100.0);
        event->accept();
        return;
    }
    // Without Ctrl the wheel scrolls as usual.
    QGraphicsView::wheelEvent(event);
}
