#pragma once

#include <QGraphicsView>

class DesignerScene;

// The view on the designer's page: zoom, and the keys that move things.
// Arrows move the selection a pixel (Ctrl: a grid step), Shift+arrows resize.
// Ctrl+wheel steps through the zoom levels the window's zoom box offers.
class DesignerView : public QGraphicsView
{
    Q_OBJECT
public:
    static const QList<int> &zoomLevels(); // in per cent, ascending

    explicit DesignerView(DesignerScene *scene, QWidget *parent = nullptr);
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }

signals:
    void zoomChanged(double zoom);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    DesignerScene *m_scene;
    double m_zoom = 1;
};
