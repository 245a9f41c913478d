/*
 * Photo turns a file, stored bytes or an image into an image plus the bytes and file name to keep.
 * JPEG bytes are kept unchanged and everything else is stored as PNG. PhotoFile writes an image
 * out as JPEG, BMP or a GIF built by hand, with transparency flattened onto white. The file is
 * written through QSaveFile, so a failed write leaves any existing file untouched.
 */
#include "residents/Photo.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <array>
#include <vector>

namespace {

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // Returns empty bytes if encoding fails. JPEG is written at quality 92; other formats use the
    // writer's default (-1).
    if (!image.save(&buf, format, format == QByteArrayLiteral("jpeg") ? 92 : -1))
        return {};
    return out;
}

// transparent parts over white: none of the written formats keeps them
QImage flattened(const QImage &source)
{
    // RGB32 has no alpha channel, and filling it white before drawing turns transparent pixels
    // white.
    QImage flat(source.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, source);
    return flat;
}

bool isJpeg(const QByteArray &bytes)
{
    // Checks for the JPEG start-of-image marker followed by a further marker byte.
    return bytes.startsWith(QByteArrayLiteral("\xFF\xD8\xFF"));
}

} // namespace

QString Photo::withSuffix(const QString &fileName, const QString &suffix)
{
    const QFileInfo fi(fileName);
    // A name with an empty base, such as "" or ".png", becomes "photo". "a.b.gif" with suffix png
    // gives "a.b.png".
    const QString base = fi.completeBaseName().isEmpty() ? QStringLiteral("photo") : fi.completeBaseName();
    return base + QLatin1Char('.') + suffix;
}

Photo Photo::fromFile(const QString &path, QString *error)
{
    QFile f(path);
    QByteArray data;
    // A file that cannot be opened leaves data empty and ends in the same error as an undecodable
    // picture.
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    QImage image;
    // decoded by content, so a picture under another extension still loads
    if (!data.isEmpty())
        image.loadFromData(data);
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("读取文件：%1时发生错误！\n该文件不是标准格式的文件，或者该文件已经被损坏！")
                         .arg(path);
        return {};
    }
    Photo p;
    p.m_image = image;
    p.m_path = path;
    const QString fileName = QFileInfo(path).fileName();
    const QString suffix = QFileInfo(path).suffix().toLower();
    // JPEG content is kept byte for byte and renamed to .jpg only if its name lacked that suffix,
    // so "x.dat" becomes "x.jpg". Any other content is re-encoded, so "x.gif" becomes "x.png".
    if (isJpeg(data)) {
        p.m_bytes = data;
        p.m_name = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")
            ? fileName
            : withSuffix(fileName, QStringLiteral("jpg"));
    } else {
        p.m_bytes = encode(image, "png");
        p.m_name = withSuffix(fileName, QStringLiteral("png"));
    }
    return p;
}

Photo Photo::fromStored(const QByteArray &bytes, const QString &storedName)
{
    // The format is chosen from the stored name's suffix, not from the content. An unknown suffix
    // or empty bytes give a null Photo.
    const QString suffix = QFileInfo(storedName).suffix().toLower();
    const char *format = nullptr;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "jpeg";
    else if (suffix == QLatin1String("png"))
        format = "png";
    else if (suffix == QLatin1String("bmp"))
        format = "bmp";
    if (!format || bytes.isEmpty())
        return {};
    QImage image;
    if (!image.loadFromData(bytes, format))
        return {};
    Photo p;
    p.m_image = image;
    p.m_path = storedName;
    // BMP is turned into PNG bytes and a .png name; JPEG and PNG keep the stored bytes and name.
    if (qstrcmp(format, "bmp") == 0) {
        p.m_bytes = encode(image, "png");
        p.m_name = withSuffix(storedName, QStringLiteral("png"));
    } else {
        p.m_bytes = bytes;
        p.m_name = storedName;
    }
    return p;
}

Photo Photo::fromImage(const QImage &image, const QString &name)
{
    if (image.isNull())
        return {};
    Photo p;
    p.m_image = image;
    p.m_bytes = encode(image, "png");
    // m_name keeps only the file-name part, while m_path keeps the name as given.
    p.m_name = withSuffix(QFileInfo(name).fileName(), QStringLiteral("png"));
    p.m_path = name;
    return p;
}

namespace PhotoFile {

QByteArray encodeGif(const QImage &source)
{
    // GIF holds at most 256 colours, so the flattened image is reduced to an 8-bit palette with
    // diffusion dithering.
    const QImage img = flattened(source).convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    const int w = img.width();
    const int h = img.height();

    QByteArray out;
    // GIF writes 16-bit numbers least significant byte first.
    auto put16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    out.append("GIF89a");
    put16(w);
    put16(h);
    out.append(char(0xF7)); // global table of 256 entries, 8-bit colour resolution
    // Background colour index 0, then pixel aspect ratio 0.
    out.append(char(0));
    out.append(char(0));
    const QList<QRgb> table = img.colorTable();
    for (int i = 0; i < 256; ++i) {
        // Unused palette slots are padded with black, so the table always has the 256 entries (768
        // bytes) the flag byte announces.
        const QRgb c = i < table.size() ? table.at(i) : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Image descriptor: separator 0x2C, position 0,0, size w×h, then flags 0 (no local table, not
    // interlaced).
    out.append(char(0x2C));
    put16(0);
    put16(0);
    put16(w);
    put16(h);
    out.append(char(0));

    // With a minimum code size of 8, codes 0–255 are pixel values, 256 is clear and 257 is end, so
    // the first free code is 258.
    constexpr int minCodeSize = 8;
    constexpr int clearCode = 1 << minCodeSize;
    out.append(char(minCodeSize));

    QByteArray block;
    quint32 bitBuffer = 0;
    int bitCount = 0;
    auto flushBlock = [&] {
        if (block.isEmpty())
            return;
        // Data goes out in sub-blocks prefixed by their length, each at most 255 bytes, which is
        // why writeCode flushes at 255.
        out.append(char(block.size()));
        out.append(block);
        block.clear();
    };
    auto writeCode = [&](int code, int size) {
        // Codes are packed least significant bit first; whole bytes move into the block as soon as
        // eight bits are waiting.
        bitBuffer |= quint32(code) << bitCount;
        bitCount += size;
        while (bitCount >= 8) {
            block.append(char(bitBuffer & 0xFF));
            bitBuffer >>= 8;
            bitCount -= 8;
            if (block.size() == 255)
                flushBlock();
        }
    };

    // dictionary: for each code, the code that follows it with each byte (0 = none)
    std::vector<std::array<quint16, 256>> next(4096);
    // Clearing zeroes all 4096 × 256 entries (about 2 MiB of quint16), so each clear code costs a
    // full pass.
    auto reset = [&] {
        for (auto &n : next)
            n.fill(0);
    };
    reset();
    int codeSize = minCodeSize + 1;
    // maxCode is the last code handed out; 257 makes the first new entry 258.
    int maxCode = clearCode + 1;
    writeCode(clearCode, codeSize);
    int cur = -1;
    for (int y = 0; y < h; ++y) {
        const uchar *line = img.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const int value = line[x];
            if (cur < 0) {
                cur = value;
                continue;
            }
            // If the current string plus this pixel is already known, the string grows and nothing
            // is written.
            if (next[cur][value]) {
                cur = next[cur][value];
                continue;
            }
            // Otherwise the code of the longest known string is written, the string plus pixel
            // becomes the next code, and the pixel starts a new string.
            writeCode(cur, codeSize);
            next[cur][value] = quint16(++maxCode);
            // The width grows once the newest code reaches 1 << codeSize. For example, handing out
            // 512 moves from 9-bit to 10-bit codes.
            if (maxCode >= (1 << codeSize))
                ++codeSize;
            // At 4095 the table is full for 12-bit codes, so a clear code is sent at the current
            // width and numbering restarts at 9 bits.
            if (maxCode == 4095) {
                writeCode(clearCode, codeSize);
                reset();
                codeSize = minCodeSize + 1;
                maxCode = clearCode + 1;
            }
            cur = value;
        }
    }
    // Writes the string still pending after the last pixel. An image with no pixels writes none.
    if (cur >= 0)
        writeCode(cur, codeSize);
    // After the clear code the width is back to 9 bits, so the end code 257 is written with
    // minCodeSize + 1.
    writeCode(clearCode, codeSize);
    writeCode(clearCode + 1, minCodeSize + 1);
    // Pads the last partial byte with zero bits.
    if (bitCount > 0)
        writeCode(0, 8 - bitCount);
    flushBlock();
    // A zero-length block ends the image data, and 0x3B ends the file.
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

bool write(const QImage &image, const QString &path, Format format, QString *error)
{
    QByteArray data;
    // JPEG and BMP are flattened here; encodeGif does its own flattening.
    switch (format) {
    case Format::Jpeg:
        data = encode(flattened(image), "jpeg");
        break;
    case Format::Gif:
        data = encodeGif(image);
        break;
    case Format::Bmp:
        data = encode(flattened(image), "bmp");
        break;
    }
    QSaveFile f(path);
    // An empty encoding result reports the same write error. QSaveFile replaces the target only
    // when commit succeeds after a complete write.
    if (data.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("写入文件：%1时发生错误！").arg(path);
        return false;
    }
    return true;
}

} // namespace PhotoFile
