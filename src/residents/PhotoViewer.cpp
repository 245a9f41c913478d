/*
 * Shows one picture in a modal dialog and lets the user zoom through kSteps fixed factors, load,
 * export and clear it, and view it full screen. The picture, its path and the zoom step are shared
 * by all the actions. Each change of picture goes back to the natural step through setStep, which
 * resizes the label and refreshes the status bar. ShowPhoto prepares the path, runs the dialog and
 * hands back the viewer's path only when the dialog is accepted.
 */
#include "residents/PhotoViewer.h"

#include "ui_PhotoViewer.h"

#include "residents/Photo.h"
#include "widgets/FileDialogs.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <cmath>

namespace {
constexpr double kFactors[PhotoViewer::kSteps]
    = { 0.05, 0.07, 0.1, 0.15, 0.2, 0.3, 0.5, 0.7, 1.0, 1.5, 2.0, 3.0, 5.0, 7.0, 10.0 };
}

double PhotoViewer::zoomFactor(int step)
{
    // Steps are 1-based and clamped to 1..kSteps before indexing, so step 0 gives the same factor
    // as step 1 (0.05).
    return kFactors[qBound(1, step, kSteps) - 1];
}

PhotoViewer::PhotoViewer(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::PhotoViewer)
{
    ui->setupUi(this);
    m_stPath = new QLabel(this);
    m_stSize = new QLabel(this);
    m_stZoom = new QLabel(this);
    m_stPath->setObjectName(QStringLiteral("stPath"));
    m_stSize->setObjectName(QStringLiteral("stSize"));
    m_stZoom->setObjectName(QStringLiteral("stZoom"));
    // A blank label comes first in the status bar, and the path label gets stretch 1 so it takes
    // the spare width.
    ui->photoStatusBar->addWidget(new QLabel(this));
    ui->photoStatusBar->addWidget(m_stPath, 1);
    ui->photoStatusBar->addWidget(m_stSize);
    ui->photoStatusBar->addWidget(m_stZoom);

    ui->Image1->addActions({ ui->actLoad, ui->actExport, ui->actClear, ui->actZoomIn, ui->actZoomOut, ui->actNatural,
        ui->actFullScreen, ui->actSave, ui->actCancel });
    connect(ui->actLoad, &QAction::triggered, this, &PhotoViewer::loadPicture);
    connect(ui->actExport, &QAction::triggered, this, &PhotoViewer::exportPicture);
    connect(ui->actClear, &QAction::triggered, this, &PhotoViewer::clearPicture);
    connect(ui->actZoomIn, &QAction::triggered, this, &PhotoViewer::zoomIn);
    connect(ui->actZoomOut, &QAction::triggered, this, &PhotoViewer::zoomOut);
    connect(ui->actNatural, &QAction::triggered, this, &PhotoViewer::naturalSize);
    connect(ui->actFullScreen, &QAction::triggered, this, &PhotoViewer::enterFullScreen);
    // Save accepts, so ShowPhoto returns m_path; Cancel rejects, so it returns the path it was
    // given.
    connect(ui->actSave, &QAction::triggered, this, &QDialog::accept);
    connect(ui->actCancel, &QAction::triggered, this, &QDialog::reject);

    // the form sees the viewing keys before the scrolling area does
    ui->photoArea->installEventFilter(this);
    ui->photoArea->setFocusPolicy(Qt::StrongFocus);
    // Focus given to the dialog passes to the scrolling area, where the event filter catches the
    // viewing keys.
    setFocusProxy(ui->photoArea);
    // Sets the zoom, the button states and the status bar before any picture is shown.
    naturalSize();
}

PhotoViewer::~PhotoViewer()
{
    delete ui;
}

void PhotoViewer::setPicture(const QImage &image)
{
    m_image = image;
    ui->Image1->setPixmap(QPixmap::fromImage(image));
    naturalSize();
}

void PhotoViewer::preparePhoto(const QString &path)
{
    m_path = path;
    // a stored photo's bare file name is no file: the handed-over picture stays
    const QFileInfo fi(path);
    // A relative or missing path is only recorded, and whatever picture is already shown stays.
    if (!path.isEmpty() && fi.isAbsolute() && fi.isFile())
        loadFile(path);
    naturalSize();
}

QString PhotoViewer::ShowPhoto(const QString &path)
{
    preparePhoto(path);
    DispFormPos(this, 0);
    // On accept the result is m_path, which loading may have changed and clearing may have
    // emptied; on reject it is the original path.
    return exec() == QDialog::Accepted ? m_path : path;
}

bool PhotoViewer::loadFile(const QString &path)
{
    QString error;
    const Photo p = Photo::fromFile(path, &error);
    // A failed load keeps the previous picture and path and only shows the error.
    if (p.isNull()) {
        ShowMess(error, MessError);
        return false;
    }
    m_image = p.image();
    ui->Image1->setPixmap(QPixmap::fromImage(m_image));
    naturalSize();
    return true;
}

void PhotoViewer::loadPicture()
{
    // The open dialog starts in the folder of the current path.
    const QString file = chooseOpenFile(this, QStringLiteral("载入图片"), QFileInfo(m_path).absolutePath(),
        QStringLiteral("图像文件 (*.bmp *.jpg *.jpeg *.gif *.png);;"
                       "JPEG 图像 (*.jpg *.jpeg);;GIF 图像 (*.gif);;位图 (*.bmp)"));
    if (file.isEmpty())
        return;
    // the path shown (and handed back) is always that of the picture on view
    if (loadFile(file))
        m_path = file;
    showStatus();
}

void PhotoViewer::exportPicture()
{
    if (m_image.isNull()) {
        ShowMess(QStringLiteral("没有可以输出的图像！"), MessInfo);
        return;
    }
    QString file = chooseSaveFile(this, QStringLiteral("输出图像"), QFileInfo(m_path).completeBaseName(),
        QStringLiteral("JPEG 图像 (*.jpg *.jpeg);;GIF 图像 (*.gif);;位图 (*.bmp)"));
    if (file.isEmpty())
        return;
    // the chosen type shows in the extension; anything else is written as JPEG
    const QString suffix = QFileInfo(file).suffix().toLower();
    PhotoFile::Format format = PhotoFile::Format::Jpeg;
    if (suffix == QLatin1String("gif")) {
        format = PhotoFile::Format::Gif;
    } else if (suffix == QLatin1String("bmp")) {
        format = PhotoFile::Format::Bmp;
    } else if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg")) {
        file += QStringLiteral(".jpg");
    }
    QString error;
    if (!PhotoFile::write(m_image, file, format, &error))
        ShowMess(error, MessError);
}

void PhotoViewer::clearPicture()
{
    m_image = QImage();
    // The path is cleared too, so accepting after a clear hands back an empty path.
    m_path.clear();
    ui->Image1->clear();
    naturalSize();
}

void PhotoViewer::setStep(int step)
{
    m_step = qBound(1, step, kSteps);
    const double f = zoomFactor(m_step);
    // With no picture the label shrinks to 0×0. Otherwise it takes the image size times the
    // factor, truncated, so 301×200 at 0.5 becomes 150×100.
    const QSize natural = m_image.isNull() ? QSize(0, 0) : m_image.size();
    ui->Image1->resize(int(natural.width() * f), int(natural.height() * f));
    // At the first and last step the matching zoom action is disabled.
    ui->actZoomIn->setEnabled(m_step < kSteps);
    ui->actZoomOut->setEnabled(m_step > 1);
    showStatus();
}

void PhotoViewer::zoomIn()
{
    if (m_step < kSteps)
        setStep(m_step + 1);
}

void PhotoViewer::zoomOut()
{
    if (m_step > 1)
        setStep(m_step - 1);
}

void PhotoViewer::naturalSize()
{
    setStep(kNaturalStep);
}

void PhotoViewer::showStatus()
{
    m_stPath->setText(m_path);
    m_stSize->setText(
        m_image.isNull() ? QString() : QStringLiteral("%1x%2").arg(m_image.width()).arg(m_image.height()));
    // The factor is shown as a rounded percentage, so 0.05 shows "5%" and 1.5 shows "150%".
    m_stZoom->setText(QStringLiteral("%1%").arg(std::lround(zoomFactor(m_step) * 100)));
}

void PhotoViewer::enterFullScreen()
{
    m_fullScreen = true;
    // The bars are hidden so the picture fills the screen. Escape in keyPressEvent undoes this
    // through leaveFullScreen.
    ui->photoMenuBar->hide();
    ui->photoToolBar->hide();
    ui->photoStatusBar->hide();
    ui->photoArea->setFrameShape(QFrame::NoFrame);
    // the window manager drops the border of a full-screen window
    showFullScreen();
    naturalSize();
}

void PhotoViewer::leaveFullScreen()
{
    m_fullScreen = false;
    showNormal();
    ui->photoMenuBar->show();
    ui->photoToolBar->show();
    ui->photoStatusBar->show();
    ui->photoArea->setFrameShape(QFrame::StyledPanel);
    naturalSize();
}

bool PhotoViewer::eventFilter(QObject *watched, QEvent *e)
{
    // Only key presses on the scrolling area are handled here. Arrow and page keys move the scroll
    // bars and are consumed by returning true, while any other key goes on as usual.
    if (watched == ui->photoArea && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        QScrollBar *v = ui->photoArea->verticalScrollBar();
        QScrollBar *h = ui->photoArea->horizontalScrollBar();
        switch (k->key()) {
        case Qt::Key_Up:
            v->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        case Qt::Key_Down:
            v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        case Qt::Key_PageUp:
            v->triggerAction(QAbstractSlider::SliderPageStepSub);
            return true;
        case Qt::Key_PageDown:
            v->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return true;
        case Qt::Key_Left:
            h->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        case Qt::Key_Right:
            h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void PhotoViewer::keyPressEvent(QKeyEvent *e)
{
    // Space, Backspace and Slash return to natural size. Escape leaves full screen when the viewer
    // is in it; otherwise it reaches QDialog, which closes the dialog as rejected.
    switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Backspace:
    case Qt::Key_Slash:
        naturalSize();
        return;
    case Qt::Key_Escape:
        if (m_fullScreen) {
            leaveFullScreen();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}
