#include "DesignerView.h"

#include "DesignerScene.h"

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
}

void DesignerView::setZoom(double zoom)
{
    m_zoom = qBound(0.25, zoom, 4.0);
    setTransform(QTransform::fromScale(m_zoom, m_zoom));
    m_scene->setZoom(m_zoom);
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
    const double step = event->modifiers() & Qt::ControlModifier ? DesignerScene::kGrid : 1;
    m_scene->nudge(dx * step, dy * step, event->modifiers() & Qt::ShiftModifier);
}

void DesignerView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
        return;
    }
    QGraphicsView::wheelEvent(event);
}
