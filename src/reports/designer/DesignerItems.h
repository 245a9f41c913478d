#pragma once

#include "reports/designer/TemplateDocument.h"

#include <QGraphicsItem>

// What the designer's page shows: the paper, the bands with their names and
// the objects, each object drawn by the engine's own painter.

class PaperItem : public QGraphicsItem
{
public:
    PaperItem(const Rpt::Page &page, double height);
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    QRectF printable() const { return m_page.printableRect(); }

private:
    Rpt::Page m_page;
    double m_height;
};

class BandItem : public QGraphicsItem
{
public:
    static constexpr double kCaption = 18; // the name strip above each band

    BandItem(TemplateDocument::Node *band, double width);
    TemplateDocument::Node *node() const { return m_band; }
    QRectF boundingRect() const override;
    QRectF area() const; // the band itself, in item coordinates (origin at its top left)
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    void setCurrent(bool current);
    void setHeight(double height);
    static QString caption(const TemplateDocument::Node *band);

private:
    TemplateDocument::Node *m_band;
    double m_width;
    double m_height;
    bool m_current = false;
};

class ObjectItem : public QGraphicsItem
{
public:
    explicit ObjectItem(TemplateDocument::Node *object);
    TemplateDocument::Node *node() const { return m_node; }
    // The object's own rectangle in its band (may have a negative size for lines).
    QRectF rect() const { return m_rect; }
    void setRect(const QRectF &r);
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;
    // The object as the engine reads it.
    const Rpt::ReportObject &object() const { return m_object; }

private:
    TemplateDocument::Node *m_node;
    Rpt::ReportObject m_object;
    QRectF m_rect;
};
