/*
 * Qt Test suite for photo handling: the GIF encoder, how Photo chooses the stored form from a file
 * or from stored bytes and name, and the PhotoViewer dialog's load, export, zoom, keyboard,
 * full-screen and ShowPhoto results. Helpers paint pictures whose corruption would show; fixture
 * writes them into a temporary folder under the given name. Each test gets a fresh TestHome, a
 * MessageRecorder whose messages the tests inspect, and a FileDialogAnswers whose queued paths
 * stand in for the file dialog. cleanup releases them in reverse order of creation.
 */
#include "ResidentTestSupport.h"
#include "TestSupport.h"
#include "residents/Photo.h"
#include "residents/PhotoViewer.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A picture with distinct quarters so a wrong decode shows.
QImage quarters(int w, int h)
{
    // The first rectangles are one pixel wider and taller, so the quarters overlap at the midlines
    // and odd sizes leave no gap; later fills win. With w=17, red covers x 0..8 and green starts
    // at x 8, so column 8 ends green.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2 + 1, h / 2 + 1, QColor(200, 30, 30));
    p.fillRect(w / 2, 0, w - w / 2, h / 2 + 1, QColor(30, 160, 40));
    p.fillRect(0, h / 2, w / 2 + 1, h - h / 2, QColor(20, 40, 220));
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(250, 250, 250));
    return img;
}

// Red follows x, green follows y and blue is (x+y) mod 256; qMax(1, w-1) keeps a one-pixel side
// from dividing by zero. At 256x256 red equals x and green equals y, so all 65536 pixels differ,
// far more than one 256-entry palette holds.
QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / qMax(1, w - 1), y * 255 / qMax(1, h - 1), (x + y) % 256));
    return img;
}

// Compares the three colour channels separately against the same tolerance and ignores alpha.
bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Deciding by content rather than by suffix checks what was actually written, not what the name
// claims.
QByteArray formatOf(const QString &path)
{
    QImageReader r(path);
    r.setDecideFormatFromContent(true);
    return r.format();
}

} // namespace

class TestPhoto : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>(false);
        m_messages = std::make_unique<MessageRecorder>();
        m_files = std::make_unique<FileDialogAnswers>();
    }
    void cleanup()
    {
        m_files.reset();
        m_messages.reset();
        m_home.reset();
    }

    void gifEncoderRoundTrip_data();
    void gifEncoderRoundTrip();
    void gifOfManyColoursStaysClose();
    void fileIsStoredAsJpegOrPng_data();
    void fileIsStoredAsJpegOrPng();
    void storedRowsDecodeByExtension_data();
    void storedRowsDecodeByExtension();
    void viewerLoadsFiles_data();
    void viewerLoadsFiles();
    void unreadableFileKeepsPicture();
    void exportWritesRealFiles_data();
    void exportWritesRealFiles();
    void zoomSteps();
    void keysShowNaturalSizeAndScroll();
    void fullScreenAndBack();
    void showPhotoResults_data();
    void showPhotoResults();
    void bareStoredNameShowsHandedPicture();

private:
    // GIF fixtures are written with PhotoFile::encodeGif instead of QImage::save; other suffixes
    // go to save, with jpg mapped to the jpeg format name.
    QString fixture(const QString &name, const QImage &img)
    {
        const QString path = m_dir.filePath(name);
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix == QLatin1String("gif")) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(PhotoFile::encodeGif(img));
        } else {
            img.save(path, suffix == QLatin1String("jpg") ? "jpeg" : suffix.toLatin1().constData());
        }
        return path;
    }
    QLabel *status(PhotoViewer &d, const char *name) { return d.findChild<QLabel *>(QLatin1String(name)); }
    QAction *action(QWidget &d, const char *name) { return d.findChild<QAction *>(QLatin1String(name)); }

    QTemporaryDir m_dir;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<FileDialogAnswers> m_files;
};

void TestPhoto::gifEncoderRoundTrip_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // One pixel exercises the smallest frame, and odd sizes exercise the uneven quarters.
    QTest::newRow("one pixel") << 1 << 1;
    QTest::newRow("odd sizes") << 17 << 5;
    QTest::newRow("photo size") << 102 << 100;
    // long runs fill the LZW dictionary and force it to restart
    QTest::newRow("large") << 900 << 700;
}

void TestPhoto::gifEncoderRoundTrip()
{
    QFETCH(int, w);
    QFETCH(int, h);
    const QImage img = quarters(w, h);
    QImage back;
    QVERIFY(back.loadFromData(PhotoFile::encodeGif(img), "gif"));
    QCOMPARE(back.size(), img.size());
    // The corners fall in the four quarters and the centre on the overlap; flat colours fit a
    // palette, so exact equality is expected.
    for (const QPoint &p :
        { QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, h / 2) })
        QVERIFY2(back.pixel(p) == img.pixel(p), qPrintable(QStringLiteral("pixel %1,%2").arg(p.x()).arg(p.y())));
}

void TestPhoto::gifOfManyColoursStaysClose()
{
    const QImage img = gradient(256, 256);
    QImage back;
    QVERIFY(back.loadFromData(PhotoFile::encodeGif(img), "gif"));
    QCOMPARE(back.size(), img.size());
    // a 256-colour palette with dithering: each pixel close, no stray codes
    for (int y = 0; y < 256; y += 37)
        for (int x = 0; x < 256; x += 41)
            QVERIFY2(near(back.pixel(x, y), img.pixel(x, y), 90), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

// JPEG files are expected to keep their name and bytes, while GIF, BMP and PNG are stored as PNG
// under a .png name.
void TestPhoto::fileIsStoredAsJpegOrPng_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QByteArray>("storedFormat");
    QTest::newRow("jpg") << "张三.jpg"
                         << "张三.jpg" << QByteArray("jpeg");
    QTest::newRow("jpeg") << "li.jpeg"
                          << "li.jpeg" << QByteArray("jpeg");
    QTest::newRow("gif") << "wang.gif"
                         << "wang.png" << QByteArray("png");
    QTest::newRow("bmp") << "zhao.bmp"
                         << "zhao.png" << QByteArray("png");
    QTest::newRow("png") << "qian.png"
                         << "qian.png" << QByteArray("png");
}

void TestPhoto::fileIsStoredAsJpegOrPng()
{
    QFETCH(QString, file);
    QFETCH(QString, storedName);
    QFETCH(QByteArray, storedFormat);
    const QString path = fixture(file, quarters(40, 30));
    const Photo p = Photo::fromFile(path);
    QVERIFY(!p.isNull());
    QCOMPARE(p.storedName(), storedName);
    QCOMPARE(p.path(), path);
    QBuffer buf;
    buf.setData(p.bytes());
    // A reader on a buffer with no format set guesses it from the bytes, so this checks the stored
    // encoding itself.
    QImageReader r(&buf);
    QCOMPARE(r.format(), storedFormat);
    if (storedFormat == "jpeg") {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QCOMPARE(p.bytes(), f.readAll()); // the file's own bytes, not a re-encoding
    }
    // Stored bytes plus stored name must decode back to the original 40x30 picture.
    const Photo again = Photo::fromStored(p.bytes(), p.storedName());
    QCOMPARE(again.image().size(), QSize(40, 30));
}

void TestPhoto::storedRowsDecodeByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("keptAs");
    // Bytes are written in format, but the name's extension decides the decoding: BMP rows are
    // shown and renamed to .png, the JPG case is kept, and a .gif name or no extension gives a
    // null photo with an empty name.
    QTest::newRow("old bitmap row") << "a.bmp" << QByteArray("bmp") << true << "a.png";
    QTest::newRow("jpeg") << "b.JPG" << QByteArray("jpeg") << true << "b.JPG";
    QTest::newRow("png") << "c.png" << QByteArray("png") << true << "c.png";
    QTest::newRow("old gif row") << "d.gif" << QByteArray("bmp") << false << "";
    QTest::newRow("no extension") << "e" << QByteArray("png") << false << "";
}

void TestPhoto::storedRowsDecodeByExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(bool, shown);
    QFETCH(QString, keptAs);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    quarters(20, 10).save(&buf, format.constData());
    const Photo p = Photo::fromStored(bytes, name);
    QCOMPARE(!p.isNull(), shown);
    QCOMPARE(p.storedName(), keptAs);
}

void TestPhoto::viewerLoadsFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("png") << "p.png";
    QTest::newRow("jpeg") << "p.jpg";
    QTest::newRow("gif") << "p.gif";
    QTest::newRow("bmp") << "p.bmp";
}

// The viewer starts empty, the queued path answers the load dialog, and every status label and the
// image label should then describe the new file at 100%.
void TestPhoto::viewerLoadsFiles()
{
    QFETCH(QString, file);
    const QString path = fixture(file, quarters(64, 48));
    PhotoViewer d;
    d.preparePhoto(QString());
    d.show();
    m_files->answers << path;
    action(d, "actLoad")->trigger();
    QCOMPARE(d.currentPath(), path);
    QCOMPARE(d.picture().size(), QSize(64, 48));
    QCOMPARE(status(d, "stPath")->text(), path);
    QCOMPARE(status(d, "stSize")->text(), QStringLiteral("64x48"));
    QCOMPARE(status(d, "stZoom")->text(), QStringLiteral("100%"));
    QCOMPARE(d.findChild<QLabel *>(QStringLiteral("Image1"))->size(), QSize(64, 48));
    QVERIFY(m_messages->messages.isEmpty());
}

// A file that fails to decode must raise one error naming it and leave the previous picture, path
// and status untouched.
void TestPhoto::unreadableFileKeepsPicture()
{
    const QString good = fixture(QStringLiteral("good.png"), quarters(30, 20));
    const QString bad = m_dir.filePath(QStringLiteral("broken.jpg"));
    QFile f(bad);
    f.open(QIODevice::WriteOnly);
    f.write("not a picture at all");
    f.close();
    PhotoViewer d;
    d.preparePhoto(good);
    m_files->answers << bad;
    action(d, "actLoad")->trigger();
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().kind, int(MessError));
    QCOMPARE(m_messages->messages.first().text,
        QStringLiteral("读取文件：%1时发生错误！\n该文件不是标准格式的文件，或者该文件已经被损坏！").arg(bad));
    QCOMPARE(d.picture().size(), QSize(30, 20));
    // what the status bar names, and what "保存" hands back, is the picture on view
    QCOMPARE(d.currentPath(), good);
    QCOMPARE(status(d, "stPath")->text(), good);
    QCOMPARE(status(d, "stSize")->text(), QStringLiteral("30x20"));
}

// Export writes the chosen format; a name with no suffix is expected to get .jpg and JPEG content.
void TestPhoto::exportWritesRealFiles_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("jpeg") << "out.jpg"
                          << "out.jpg" << QByteArray("jpeg");
    QTest::newRow("gif") << "out.gif"
                         << "out.gif" << QByteArray("gif");
    QTest::newRow("bitmap") << "out.bmp"
                            << "out.bmp" << QByteArray("bmp");
    QTest::newRow("no type named") << "out"
                                   << "out.jpg" << QByteArray("jpeg");
}

void TestPhoto::exportWritesRealFiles()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    // a transparent PNG: written formats get white where it was clear
    QImage img(50, 40, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(0, 0, 25, 40, QColor(20, 40, 220));
    const QString src = fixture(QStringLiteral("src.png"), img);
    QTemporaryDir out;
    PhotoViewer d;
    d.preparePhoto(src);
    m_files->answers << out.filePath(chosen);
    action(d, "actExport")->trigger();
    const QString path = out.filePath(written);
    QVERIFY(QFile::exists(path));
    QCOMPARE(formatOf(path), format);
    QImage back(path);
    QCOMPARE(back.size(), QSize(50, 40));
    // The left half stays blue and the transparent right half must come out near white in every
    // format.
    QVERIFY(near(back.pixel(10, 20), qRgb(20, 40, 220), 12));
    QVERIFY(near(back.pixel(40, 20), qRgb(255, 255, 255), 12));
    QVERIFY(m_messages->messages.isEmpty());
}

// Zoom runs in 15 steps, with step 9 at 100%; six zoom-ins from 9 reach step 15 (1000%) and
// disable zooming in.
void TestPhoto::zoomSteps()
{
    const QString path = fixture(QStringLiteral("z.png"), quarters(200, 100));
    PhotoViewer d;
    d.preparePhoto(path);
    d.show();
    auto *image = d.findChild<QLabel *>(QStringLiteral("Image1"));
    QAction *in = action(d, "actZoomIn");
    QAction *out = action(d, "actZoomOut");
    // percents.at(step - 1) is the expected label for each step, so step 1 reads 5% and gives a
    // 10x5 image.
    const QList<int> percents = { 5, 7, 10, 15, 20, 30, 50, 70, 100, 150, 200, 300, 500, 700, 1000 };
    for (int i = 0; i < 6; ++i)
        in->trigger();
    QCOMPARE(d.zoomStep(), 15);
    QVERIFY(!in->isEnabled());
    QVERIFY(out->isEnabled());
    QCOMPARE(status(d, "stZoom")->text(), QStringLiteral("1000%"));
    QCOMPARE(image->size(), QSize(2000, 1000));
    for (int step = 14; step >= 1; --step) {
        out->trigger();
        QCOMPARE(d.zoomStep(), step);
        QCOMPARE(status(d, "stZoom")->text(), QStringLiteral("%1%").arg(percents.at(step - 1)));
        // The image label's width is expected to be the picture width times zoomFactor, truncated
        // to an int.
        QCOMPARE(image->width(), int(200 * PhotoViewer::zoomFactor(step)));
    }
    QVERIFY(!out->isEnabled());
    QVERIFY(in->isEnabled());
    QCOMPARE(image->size(), QSize(10, 5));
    // Natural size returns to step 9 from anywhere and re-enables both zoom actions.
    action(d, "actNatural")->trigger();
    QCOMPARE(d.zoomStep(), 9);
    QCOMPARE(status(d, "stZoom")->text(), QStringLiteral("100%"));
    QVERIFY(in->isEnabled() && out->isEnabled());
    QCOMPARE(image->size(), QSize(200, 100));
}

void TestPhoto::keysShowNaturalSizeAndScroll()
{
    const QString path = fixture(QStringLiteral("k.png"), quarters(300, 300));
    PhotoViewer d;
    d.preparePhoto(path);
    d.resize(320, 300);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *area = d.findChild<QScrollArea *>(QStringLiteral("photoArea"));
    // Space, Backspace and Slash are each expected to return from step 11 (two zoom-ins) to
    // natural size.
    for (int key : { Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Slash }) {
        action(d, "actZoomIn")->trigger();
        action(d, "actZoomIn")->trigger();
        QCOMPARE(d.zoomStep(), 11);
        QTest::keyClick(area, Qt::Key(key));
        QCOMPARE(d.zoomStep(), 9);
    }
    action(d, "actZoomIn")->trigger(); // 450x450 in a smaller area: it scrolls
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    // Down scrolls by one line and Page Down further still; Up then Right checks that horizontal
    // scrolling also moves.
    QTest::keyClick(area, Qt::Key_Down);
    const int line = area->verticalScrollBar()->value();
    QVERIFY(line > 0);
    QTest::keyClick(area, Qt::Key_PageDown);
    QVERIFY(area->verticalScrollBar()->value() > line);
    QTest::keyClick(area, Qt::Key_Up);
    QTest::keyClick(area, Qt::Key_Right);
    QVERIFY(area->horizontalScrollBar()->value() > 0);
    QVERIFY(d.isVisible());
}

// Entering full screen resets the zoom to 100% (the zoom-in set step 10) and hides the status bar
// and toolbar; Escape must restore both.
void TestPhoto::fullScreenAndBack()
{
    const QString path = fixture(QStringLiteral("f.png"), quarters(40, 40));
    PhotoViewer d;
    d.preparePhoto(path);
    d.show();
    action(d, "actZoomIn")->trigger();
    action(d, "actFullScreen")->trigger();
    QVERIFY(d.isFullScreenView());
    QCOMPARE(d.zoomStep(), 9);
    QVERIFY(!d.findChild<QStatusBar *>()->isVisible());
    QVERIFY(!d.findChild<QWidget *>(QStringLiteral("photoToolBar"))->isVisible());
    QTest::keyClick(d.findChild<QScrollArea *>(QStringLiteral("photoArea")), Qt::Key_Escape);
    QVERIFY(!d.isFullScreenView());
    QVERIFY(d.isVisible()); // Esc left full screen, it did not close the dialog
    QVERIFY(d.findChild<QStatusBar *>()->isVisible());
    QVERIFY(d.findChild<QWidget *>(QStringLiteral("photoToolBar"))->isVisible());
}

// Clear followed by Save returns an empty path, Load followed by Save returns the loaded path, and
// any Cancel or an unchanged Save returns the original.
void TestPhoto::showPhotoResults_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("expectOriginal");
    QTest::addColumn<bool>("expectEmpty");
    QTest::newRow("cancel after clear keeps the photo") << QStringList { "actClear", "actCancel" } << true << false;
    QTest::newRow("save after clear removes it") << QStringList { "actClear", "actSave" } << false << true;
    QTest::newRow("save unchanged") << QStringList { "actSave" } << true << false;
    QTest::newRow("load then save") << QStringList { "actLoad", "actSave" } << false << false;
    QTest::newRow("load then cancel") << QStringList { "actLoad", "actCancel" } << true << false;
}

void TestPhoto::showPhotoResults()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, expectOriginal);
    QFETCH(bool, expectEmpty);
    const QString original = fixture(QStringLiteral("orig.png"), quarters(30, 30));
    const QString other = fixture(QStringLiteral("other.jpg"), quarters(30, 30));
    // The queued path is taken only by rows that trigger actLoad.
    m_files->answers << other;
    PhotoViewer d;
    // whenModal runs the callback on the dialog once ShowPhoto makes it modal; actions is captured
    // by value, so the callback owns its own list.
    whenModal([actions](QDialog *dlg) {
        for (const QString &a : actions)
            dlg->findChild<QAction *>(a)->trigger();
    });
    const QString result = d.ShowPhoto(original);
    if (expectOriginal)
        QCOMPARE(result, original);
    else if (expectEmpty)
        QCOMPARE(result, QString());
    else
        QCOMPARE(result, other);
}

void TestPhoto::bareStoredNameShowsHandedPicture()
{
    // a file of that bare name in the working folder must not replace the stored photo
    QFile stray(QStringLiteral("stored.jpg"));
    // A stray file is created only when none exists, and only a file created here is removed
    // afterwards.
    const bool madeStray = !stray.exists() && quarters(5, 5).save(QStringLiteral("stored.jpg"), "jpeg");
    PhotoViewer d;
    // The picture handed in before ShowPhoto is expected to stay on view, with its size in the
    // status bar and no message.
    d.setPicture(quarters(77, 33));
    whenModal([](QDialog *dlg) { dlg->findChild<QAction *>(QStringLiteral("actCancel"))->trigger(); });
    d.ShowPhoto(QStringLiteral("stored.jpg"));
    if (madeStray)
        QFile::remove(QStringLiteral("stored.jpg"));
    QCOMPARE(d.picture().size(), QSize(77, 33));
    QVERIFY(m_messages->messages.isEmpty());
    QCOMPARE(d.findChild<QLabel *>(QStringLiteral("stSize"))->text(), QStringLiteral("77x33"));
}

// QTEST_MAIN builds the application object and runs every private slot as a test, with init and
// cleanup around each.
QTEST_MAIN(TestPhoto)
#include "tst_photo.moc"
