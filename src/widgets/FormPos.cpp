#include "widgets/FormPos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Resizes a form according to its mode and clips the size to the screen's available area. It then
// centres the form on that area, or in mode 1 over the visible parent's window, and clamps the
// top-left corner so the form stays on the area.
void DispFormPos(QWidget *form, int mode)
{
    if (!form)
        return;
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    QSize size = form->size().expandedTo(form->minimumSizeHint());
    if (mode == 0)
        size = QSize(avail.width() * 4 / 5, avail.height() * 4 / 5).expandedTo(size);
    else if (mode == 2)
        size = QSize(avail.width() * 19 / 20, avail.height() * 9 / 10);
    size = size.boundedTo(avail.size());
    form->resize(size);
    QRect centre = avail;
    if (mode == 1 && form->parentWidget() && form->parentWidget()->isVisible())
        centre = form->parentWidget()->window()->frameGeometry();
    // On a 1920×1040 area at the origin in mode 0, a 600×400 form grows to 1536×832 and its
    // top-left lands at (192,104).
    QPoint topLeft(centre.center().x() - size.width() / 2, centre.center().y() - size.height() / 2);
    topLeft.setX(qBound(avail.left(), topLeft.x(), qMax(avail.left(), avail.right() - size.width())));
    topLeft.setY(qBound(avail.top(), topLeft.y(), qMax(avail.top(), avail.bottom() - size.height())));
    form->move(topLeft);
}
