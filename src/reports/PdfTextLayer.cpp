/*
 * Mends the ToUnicode maps of PDFs written by Qt so that text copied or searched from them matches
 * what was drawn. While a report is painted, addText records, for each font, the BMP characters
 * drawn and, in drawing order, the strings that hold characters beyond U+FFFF. corrections finds
 * drawn characters whose glyph Qt's map names under a lower BMP code point, and supplementary
 * lists the characters beyond U+FFFF, by PostScript font name, whose glyphs Qt's map leaves out.
 * repair and repairBytes then find the xref table, locate the ToUnicode objects, rewrite each map
 * that changes, copy the rest of the file, and write a new xref table with shifted offsets under
 * the old trailer. A file whose structure is not recognised is left untouched and still counts as
 * a success.
 */
#include "reports/PdfTextLayer.h"

#include <QBuffer>
#include <QFile>
#include <QGlyphRun>
#include <QMap>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>
#include <algorithm>
#include <map>
#include <vector>

namespace Rpt {

namespace {

// C0 controls, DEL and C1 controls are never recorded, since they draw no glyph.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The face that draws c in font (whose own face is primary), and the glyph it draws it with.
bool glyphFor(const QFont &font, const QRawFont &primary, char32_t c, QRawFont &raw, quint32 &glyph)
{
    // Glyph 0 is the missing-glyph glyph, and a character that maps to it or to more than one
    // glyph is not taken from the primary face.
    const QString s = QString::fromUcs4(&c, 1);
    raw = primary;
    if (raw.isValid() && raw.supportsCharacter(c)) {
        const QList<quint32> g = raw.glyphIndexesForString(s);
        if (g.size() == 1 && g.front() != 0) {
            glyph = g.front();
            return true;
        }
    }
    // a character the font lacks is drawn by a fallback face
    QTextLayout layout(s, font);
    // Laying out the single character lets Qt's font fallback pick the face; a result other than
    // exactly one run of one glyph is rejected.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1)
        return false;
    raw = runs.front().rawFont();
    glyph = runs.front().glyphIndexes().front();
    return raw.isValid() && glyph != 0;
}

// Identifies a face by family, style name, weight and style so that the costly per-face tables are
// built once per face, not once per QFont.
QString faceKey(const QRawFont &raw)
{
    return raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|') + QString::number(raw.weight())
        + QLatin1Char('|') + QString::number(int(raw.style()));
}

// glyph → lowest BMP code point mapped to it, as Qt's PDF writer chooses.
QHash<quint32, char32_t> firstCodePoints(const QRawFont &raw)
{
    // Scans all 65536 BMP values except surrogates, which is why callers cache the result per
    // face. Since the scan goes upward and only the first hit is stored, each glyph keeps its
    // lowest code point.
    QHash<quint32, char32_t> first;
    for (char32_t uc = 0; uc < 0x10000; ++uc) {
        if (uc >= 0xD800 && uc < 0xE000)
            continue;
        const QChar ch { char16_t(uc) };
        quint32 glyph = 0;
        int n = 1;
        if (!raw.glyphIndexesForChars(&ch, 1, &glyph, &n) || n != 1 || glyph == 0)
            continue;
        if (!first.contains(glyph))
            first.insert(glyph, uc);
    }
    return first;
}

// --- PDF reading: only what Qt's writer produces (one classic xref table,
// uncompressed ToUnicode streams), anything else is left alone.

struct XrefEntry
{
    // Byte offset of the object for type 'n'; for a free entry this is left as read.
    qint64 offset = 0;
    int generation = 0;
    // 'n' marks an object in use and 'f' a free entry; only 'n' entries have offsets that move.
    char type = 'f';
};

struct Xref
{
    qint64 position = -1; // of the keyword "xref"
    qint64 trailer = -1; // of the keyword "trailer"
    // Kept in file order so the rewritten table repeats the same subsections.
    std::vector<std::pair<int, int>> sections; // first object, count
    std::map<int, XrefEntry> entries;
};

// The xref table and trailer from tail, the file's bytes from offset base to its end.
bool readXref(const QByteArray &tail, qint64 base, Xref &x)
{
    // Offsets in the file are turned into tail indexes by subtracting base: with base 5000 and the
    // xref at 5000, the table starts at tail index 0.
    const qsizetype sx = tail.lastIndexOf("startxref");
    if (sx < 0)
        return false;
    bool ok = false;
    // The number is taken from the first line within 32 bytes after "startxref" (9 characters); it
    // must fall inside the tail and point at the word xref.
    x.position = tail.mid(sx + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || x.position < base || !tail.mid(x.position - base, 4).startsWith("xref"))
        return false;
    const qsizetype trailer = tail.indexOf("trailer", x.position - base);
    if (trailer < 0)
        return false;
    x.trailer = base + trailer;
    // token by token: a long list has hundreds of thousands of entries
    const char *p = tail.constData() + (x.position - base) + 4;
    const char *const end = tail.constData() + trailer;
    auto token = [&]() -> QByteArrayView {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r'))
            ++p;
        const char *from = p;
        while (p < end && *p != ' ' && *p != '\n' && *p != '\r')
            ++p;
        return QByteArrayView(from, p - from);
    };
    // Each subsection is a header (first object, count) followed by count entries of offset,
    // generation and type; an empty token means the trailer has been reached.
    for (QByteArrayView t = token(); !t.isEmpty(); t = token()) {
        const int first = t.toInt(&ok);
        const int count = ok ? token().toInt(&ok) : 0;
        if (!ok || count < 0)
            return false;
        x.sections.emplace_back(first, count);
        for (int k = 0; k < count; ++k) {
            XrefEntry e;
            e.offset = token().toLongLong(&ok);
            if (!ok)
                return false;
            e.generation = token().toInt(&ok);
            const QByteArrayView type = token();
            if (!ok || type.isEmpty())
                return false;
            e.type = type.at(0);
            // Entries are keyed by object number, so a number listed twice keeps its last entry.
            x.entries[first + k] = e;
        }
    }
    return true;
}

// One parsed ToUnicode map: code → UTF-16 units.
using CMap = QMap<uint, QList<char16_t>>;

// Each group of four hex digits becomes one UTF-16 unit, and a leftover group shorter than four
// digits is dropped: "00410042" gives A, B.
QList<char16_t> hexUnits(const QByteArray &hex)
{
    QList<char16_t> units;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        units << char16_t(hex.mid(i, 4).toUInt(nullptr, 16));
    return units;
}

// Handles only bfchar pairs and bfrange entries. A range with a target string fills consecutive
// values, so <0010> <0012> <0041> maps 0x10, 0x11, 0x12 to A, B, C. A range with an array needs
// exactly one array element per code. Returns false on a malformed entry or an array left open.
bool parseCMap(const QByteArray &text, CMap &map)
{
    static const QRegularExpression token(
        QStringLiteral(R"(<([0-9A-Fa-f]*)>|\[|\]|(beginbfchar|endbfchar|beginbfrange|endbfrange))"));
    enum { None, Char, Range } mode = None;
    std::vector<QByteArray> pending; // hex strings of the current entry
    bool inArray = false;
    std::vector<QByteArray> array;
    auto it = token.globalMatch(QString::fromLatin1(text));
    while (it.hasNext()) {
        const auto m = it.next();
        const QString word = m.captured(2);
        if (!word.isEmpty()) {
            // Only the begin keywords enable parsing, so an end keyword sets the mode back to None
            // and the tokens that follow are skipped until the next block.
            mode = word == u"beginbfchar" ? Char : word == u"beginbfrange" ? Range : None;
            pending.clear();
            continue;
        }
        if (mode == None)
            continue;
        const QString all = m.captured(0);
        if (all == u"[") {
            inArray = true;
            array.clear();
            continue;
        }
        if (all == u"]") {
            inArray = false;
            if (mode != Range || pending.size() != 2)
                return false;
            const uint lo = pending[0].toUInt(nullptr, 16), hi = pending[1].toUInt(nullptr, 16);
            if (hi < lo || array.size() != size_t(hi - lo + 1))
                return false;
            for (uint c = lo; c <= hi; ++c)
                map[c] = hexUnits(array[c - lo]);
            pending.clear();
            continue;
        }
        const QByteArray hex = m.captured(1).toLatin1();
        if (inArray) {
            array.push_back(hex);
            continue;
        }
        pending.push_back(hex);
        if (mode == Char && pending.size() == 2) {
            map[pending[0].toUInt(nullptr, 16)] = hexUnits(pending[1]);
            pending.clear();
        } else if (mode == Range && pending.size() == 3) {
            const uint lo = pending[0].toUInt(nullptr, 16), hi = pending[1].toUInt(nullptr, 16);
            QList<char16_t> units = hexUnits(pending[2]);
            if (hi < lo || units.isEmpty())
                return false;
            for (uint c = lo; c <= hi; ++c) {
                map[c] = units;
                // Stepping the last unit gives each code in the range the next character, with the
                // char16_t wrapping past FFFF.
                ++units.last();
            }
            pending.clear();
        }
    }
    return !inArray;
}

// Every entry is written as a bfchar pair with uppercase four-digit hex, and ranges read from the
// original map are written out one code at a time. With a two-byte code space of 0000 to FFFF, 250
// entries become blocks of 100, 100 and 50.
QByteArray writeCMap(const CMap &map)
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n"
                     "12 dict begin\n"
                     "begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n"
                     "/CMapType 2 def\n"
                     "1 begincodespacerange\n"
                     "<0000> <FFFF>\n"
                     "endcodespacerange\n";
    auto it = map.constBegin();
    while (it != map.constEnd()) {
        QByteArray block;
        int n = 0;
        // a PDF reader takes at most 100 entries per block
        for (; it != map.constEnd() && n < 100; ++it, ++n) {
            block += '<' + QByteArray::number(it.key(), 16).rightJustified(4, '0').toUpper() + "> <";
            for (char16_t u : it.value())
                block += QByteArray::number(uint(u), 16).rightJustified(4, '0').toUpper();
            block += ">\n";
        }
        out += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

// The object at offset as [start, end) and its stream's contents.
bool readStreamObject(const QByteArray &pdf, qint64 offset, int number, qint64 &end, QByteArray &stream)
{
    // Only generation 0 objects are accepted, which matches the entries this rewrite emits.
    const QByteArray head = QByteArray::number(number) + " 0 obj";
    if (!pdf.mid(offset, head.size()).startsWith(head))
        return false;
    const qsizetype dictEnd = pdf.indexOf(">>", offset);
    const qsizetype streamKey = pdf.indexOf("stream", offset);
    // The first ">>" must come before "stream"; a Length given as an indirect reference, or any
    // /Filter, makes the object count as unreadable.
    if (dictEnd < 0 || streamKey < 0 || streamKey < dictEnd)
        return false;
    static const QRegularExpression lengthKey(QStringLiteral(R"(/Length\s+(\d+)(\s+\d+\s+R)?)"));
    const QString dict = QString::fromLatin1(pdf.mid(offset, dictEnd - offset));
    const auto m = lengthKey.match(dict);
    if (!m.hasMatch() || !m.captured(2).isEmpty() || dict.contains(QLatin1String("/Filter")))
        return false;
    // The stream data begins after the CRLF or LF that follows the keyword; "stream" is 6
    // characters.
    qsizetype start = streamKey + 6;
    if (pdf.mid(start, 2) == "\r\n")
        start += 2;
    else if (pdf.mid(start, 1) == "\n")
        start += 1;
    const qint64 length = m.captured(1).toLongLong();
    if (start + length > pdf.size())
        return false;
    stream = pdf.mid(start, length);
    const qsizetype endobj = pdf.indexOf("endobj", start + length);
    if (endobj < 0)
        return false;
    // end is measured within pdf and takes in "endobj" and the line breaks after it, so a
    // replacement covers the whole object.
    end = endobj + 6;
    while (end < pdf.size() && (pdf.at(end) == '\n' || pdf.at(end) == '\r'))
        ++end;
    // Streams that are not CMaps are ignored.
    return stream.contains("begincmap");
}

// The name table's PostScript name (ID 6), as Qt writes it for BaseFont.
QByteArray postscriptName(const QRawFont &raw)
{
    // Reads the name table header (record count at byte 2, string storage offset at byte 4) and
    // its 12-byte records from byte 6. u16 gives 0 for any read past the table's end, so a short
    // table yields an empty name.
    const QByteArray t = raw.fontTable("name");
    auto u16 = [&](qsizetype at) {
        return at >= 0 && at + 2 <= t.size() ? quint16((uchar(t.at(at)) << 8) | uchar(t.at(at + 1))) : quint16(0);
    };
    const int count = u16(2), storage = u16(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype r = 6 + qsizetype(i) * 12;
        // Within a record, byte 0 is the platform, 6 the name ID, 8 the length and 10 the offset
        // into the string storage.
        if (u16(r + 6) != 6)
            continue;
        const QByteArray bytes = t.mid(storage + u16(r + 10), u16(r + 8));
        // Platform 1 names are one byte per character; any other platform is decoded as big-endian
        // UTF-16. The first record with name ID 6 decides the result.
        if (u16(r) == 1)
            return bytes;
        QString name;
        for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
            name += QChar(char16_t((uchar(bytes.at(k)) << 8) | uchar(bytes.at(k + 1))));
        return name.toLatin1();
    }
    return {};
}

// The BaseFont of the font object that holds the reference at `at`.
QByteArray baseFontBefore(const QByteArray &pdf, qsizetype at)
{
    // The BaseFont is accepted only when it lies after the nearest preceding " obj", that is,
    // inside the same object as the reference; 11 is the length of "/BaseFont /".
    const qsizetype objStart = pdf.lastIndexOf(" obj", at);
    const qsizetype base = pdf.lastIndexOf("/BaseFont /", at);
    if (base < 0 || base < objStart)
        return {};
    qsizetype end = base + 11;
    while (end < pdf.size() && !QByteArrayView(" \r\n/<>[]()").contains(pdf.at(end)))
        ++end;
    return pdf.mid(base + 11, end - base - 11);
}

// Glyph numbers Qt left out are those of the characters beyond U+FFFF, in the
// order they were first drawn; any after the last mapped number come last.
bool fillGaps(CMap &map, const std::vector<char32_t> &chars)
{
    // Numbers from 1 up to the highest mapped one that have no entry are gaps, and number 0 is
    // never filled. With keys 1, 2, 4, 5 and two characters, the gaps are 3 and then 6. The map
    // must not be empty, since lastKey needs an entry; the caller checks this.
    std::vector<uint> gaps;
    const uint last = map.lastKey();
    for (uint cid = 1; cid < last; ++cid)
        if (!map.contains(cid))
            gaps.push_back(cid);
    if (gaps.size() > chars.size())
        return false; // glyphs we know nothing of: leave the map as Qt wrote it
    for (uint cid = last + 1; gaps.size() < chars.size(); ++cid)
        gaps.push_back(cid);
    for (size_t i = 0; i < chars.size(); ++i) {
        QList<char16_t> units;
        for (QChar q : QString::fromUcs4(&chars[i], 1))
            units << q.unicode();
        map.insert(gaps[i], units);
    }
    // An empty list of characters reports no change even though nothing went wrong.
    return !chars.empty();
}

// Only entries of a single UTF-16 unit are looked up, and the replacement is written as UTF-16,
// which is a pair of units for a character beyond U+FFFF.
bool applyCorrections(CMap &map, const QHash<char32_t, char32_t> &corrections)
{
    bool changed = false;
    for (QList<char16_t> &units : map) {
        if (units.size() != 1)
            continue;
        const auto c = corrections.constFind(units.front());
        if (c == corrections.constEnd())
            continue;
        const char32_t to = c.value();
        units.clear();
        for (QChar q : QString::fromUcs4(&to, 1))
            units << q.unicode();
        changed = true;
    }
    return changed;
}

} // namespace

void PdfTextLayer::addText(const QFont &font, const QString &text)
{
    // The first QFont seen under a key is the one kept for all later lookups under that key.
    const QString key = font.key();
    if (!m_fonts.contains(key))
        m_fonts.insert(key, font);
    // only the order among characters beyond U+FFFF matters
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isHighSurrogate(); }))
        m_drawn.emplace_back(key, text);
    QSet<char32_t> &chars = m_chars[key];
    for (char32_t c : text.toUcs4())
        if (!isControl(c) && c < 0x10000)
            chars.insert(c);
}

// A drawn character whose glyph's lowest BMP code point is some other value would be copied out as
// that value, so the lower value is mapped to the drawn character. The same table is applied to
// every ToUnicode map in the file, and only the first pairing found for each code point is kept.
QHash<char32_t, char32_t> PdfTextLayer::corrections() const
{
    QHash<char32_t, char32_t> out;
    QHash<QString, QHash<quint32, char32_t>> faces;
    for (auto it = m_chars.constBegin(); it != m_chars.constEnd(); ++it) {
        const QFont font = m_fonts.value(it.key());
        const QRawFont primary = QRawFont::fromFont(font);
        for (char32_t c : it.value()) {
            QRawFont raw;
            quint32 glyph = 0;
            if (!glyphFor(font, primary, c, raw, glyph))
                continue;
            const QString face = faceKey(raw);
            auto f = faces.find(face);
            if (f == faces.end())
                f = faces.insert(face, firstCodePoints(raw));
            // A value of 0 here means no BMP code point reaches the glyph, so there is nothing in
            // Qt's map to correct.
            const char32_t first = f->value(glyph, 0);
            if (first != 0 && first != c && !out.contains(first))
                out.insert(first, c);
        }
    }
    return out;
}

// Walks the drawn strings in order and, for each character beyond U+FFFF, finds its face and glyph
// once per font key. It groups the characters by the face's PostScript name and keeps each glyph
// once per name, so each list follows the order of first drawing, which is the order fillGaps
// assigns the free glyph numbers in. A character whose glyph cannot be found is cached with an
// empty name and skipped.
PdfTextLayer::Supplementary PdfTextLayer::supplementary() const
{
    Supplementary out;
    QHash<QByteArray, QSet<quint32>> seen;
    QHash<QString, QByteArray> names; // face key → PostScript name
    QHash<QString, QRawFont> primaries;
    QHash<QString, QHash<quint32, char32_t>> firsts; // face key → glyph → lowest BMP code point
    QHash<QString, QHash<char32_t, std::pair<QByteArray, quint32>>> known; // font key → char → (face, glyph)
    for (const auto &[key, text] : m_drawn) {
        const QFont font = m_fonts.value(key);
        QHash<char32_t, std::pair<QByteArray, quint32>> &chars = known[key];
        for (char32_t c : text.toUcs4()) {
            if (c < 0x10000)
                continue;
            auto primary = primaries.find(key);
            if (primary == primaries.end())
                primary = primaries.insert(key, QRawFont::fromFont(font));
            auto k = chars.constFind(c);
            if (k == chars.constEnd()) {
                QRawFont raw;
                quint32 glyph = 0;
                QByteArray name;
                if (glyphFor(font, *primary, c, raw, glyph)) {
                    const QString face = faceKey(raw);
                    auto n = names.find(face);
                    if (n == names.end())
                        n = names.insert(face, postscriptName(raw));
                    auto f = firsts.find(face);
                    if (f == firsts.end())
                        f = firsts.insert(face, firstCodePoints(raw));
                    // a glyph shared with a character below U+10000 is in Qt's map already
                    if (!f->contains(glyph))
                        name = n.value();
                }
                k = chars.insert(c, { name, glyph });
            }
            const auto &[name, glyph] = k.value();
            if (name.isEmpty())
                continue;
            QSet<quint32> &done = seen[name];
            if (done.contains(glyph))
                continue;
            done.insert(glyph);
            out[name].push_back(c);
        }
    }
    return out;
}

namespace {

// Files are read and copied in pieces of 4 MiB.
constexpr qint64 kChunk = 4 << 20;
constexpr qint64 kLookBack = 4096; // a font's dictionary before its /ToUnicode key

// A failed seek gives an empty array, which ends the scans that call this.
QByteArray readAt(QIODevice &in, qint64 at, qint64 length)
{
    return in.seek(at) ? in.read(length) : QByteArray();
}

// The ToUnicode objects and the BaseFont of the font naming each, read a piece
// at a time: a list of thousands of pages writes a file far larger than the
// memory the program may take.
QHash<int, QByteArray> findCMaps(QIODevice &in, qint64 end)
{
    // Each piece is read from kLookBack bytes before its start, so that baseFontBefore can see the
    // font dictionary ahead of a key. done keeps a key in the overlap from being handled twice. A
    // key within 64 bytes of a piece's end is put off, and the next piece starts at it. Each
    // result maps the referenced object's number to the BaseFont, which may be empty.
    QHash<int, QByteArray> cmaps;
    const QByteArray key = "/ToUnicode ";
    qint64 done = 0; // every key starting before this was handled
    for (qint64 from = 0; done < end;) {
        const qint64 base = std::max<qint64>(0, from - kLookBack);
        const QByteArray buf = readAt(in, base, std::min(end, from + kChunk) - base);
        if (buf.isEmpty())
            break;
        const bool last = base + buf.size() >= end;
        qint64 next = base + buf.size();
        for (qsizetype at = buf.indexOf(key, done - base); at >= 0; at = buf.indexOf(key, at + 1)) {
            if (!last && at + 64 > buf.size()) {
                next = base + at; // its reference lies in the next piece
                break;
            }
            const QList<QByteArray> ref = buf.mid(at + key.size(), 24).simplified().split(' ');
            bool ok = false;
            const int number = ref.value(0).toInt(&ok);
            // Only a reference of the form "N 0 R" is taken.
            if (ok && ref.size() >= 3 && ref.at(1) == "0" && ref.at(2).startsWith('R'))
                cmaps.insert(number, baseFontBefore(buf, at));
        }
        done = last ? end : next;
        from = done;
    }
    return cmaps;
}

} // namespace

// Returns false only when copying or writing fails; every file it cannot follow returns true with
// changed false, and out may then be left partly written or empty. Only the single xref table that
// startxref points to is read, so the file must end in that table and its trailer.
bool PdfTextLayer::repairDevice(QIODevice &in, QIODevice &out, const QHash<char32_t, char32_t> &corrections,
    const Supplementary &supplementary, bool *changed)
{
    *changed = false;
    if (corrections.isEmpty() && supplementary.isEmpty())
        return true;
    const qint64 size = in.size();
    // startxref is looked for only in the last 1024 bytes.
    const QByteArray end = readAt(in, std::max<qint64>(0, size - 1024), 1024);
    const qsizetype sx = end.lastIndexOf("startxref");
    bool ok = false;
    const qint64 xrefAt = sx < 0 ? -1 : end.mid(sx + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xrefAt < 0 || xrefAt >= size)
        return true; // not a file we understand: left as it is
    const QByteArray tail = readAt(in, xrefAt, size - xrefAt);
    Xref xref;
    if (!readXref(tail, xrefAt, xref))
        return true;
    const QHash<int, QByteArray> cmaps = findCMaps(in, xref.position);

    // Sorted starts of all in-use objects, with the xref position at the end, bound each object by
    // the next start, so the last object ends at the table.
    std::vector<qint64> starts; // of every object, to know where each one ends
    for (const auto &[number, e] : xref.entries)
        if (e.type == 'n')
            starts.push_back(e.offset);
    starts.push_back(xref.position);
    std::sort(starts.begin(), starts.end());

    struct Replacement
    {
        qint64 start, end;
        QByteArray bytes;
    };
    std::vector<Replacement> replacements;
    for (auto cm = cmaps.constBegin(); cm != cmaps.constEnd(); ++cm) {
        const int number = cm.key();
        const auto e = xref.entries.find(number);
        if (e == xref.entries.end() || e->second.type != 'n')
            continue;
        const qint64 offset = e->second.offset;
        const auto following = std::upper_bound(starts.begin(), starts.end(), offset);
        if (following == starts.end())
            continue;
        // Only the bytes up to the next object's start are read, so a map is parsed without
        // loading the whole file.
        const QByteArray object = readAt(in, offset, *following - offset);
        qint64 objectEnd = 0;
        QByteArray stream;
        CMap map;
        if (!readStreamObject(object, 0, number, objectEnd, stream) || !parseCMap(stream, map))
            continue;
        bool fixed = applyCorrections(map, corrections);
        // The fonts' BaseFont names are matched against the PostScript names that supplementary
        // groups by.
        const auto extra = supplementary.constFind(cm.value());
        // fillGaps is called first so it still runs when the corrections have already changed the
        // map.
        if (extra != supplementary.constEnd() && !map.isEmpty())
            fixed = fillGaps(map, extra.value()) || fixed;
        if (!fixed)
            continue;
        const QByteArray cmap = writeCMap(map);
        // The new object replaces the old one in place with a direct Length and no filter, and it
        // may be longer or shorter than before.
        replacements.push_back({ offset, offset + objectEnd,
            QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n"
                + cmap + "\nendstream\nendobj\n" });
    }
    if (replacements.empty())
        return true;
    std::sort(replacements.begin(), replacements.end(),
        [](const Replacement &a, const Replacement &b) { return a.start < b.start; });
    // After sorting by start, any replacement that begins before the previous one ends stops the
    // rewrite with the file unchanged.
    for (size_t i = 1; i < replacements.size(); ++i)
        if (replacements[i].start < replacements[i - 1].end)
            return true; // overlapping objects: not a file we understand

    qint64 written = 0;
    // written counts every byte put out, so at the table it equals the new xref offset.
    auto put = [&](const QByteArray &bytes) {
        if (out.write(bytes) != bytes.size())
            return false;
        written += bytes.size();
        return true;
    };
    auto copy = [&](qint64 from, qint64 to) {
        for (qint64 at = from; at < to; at += kChunk) {
            const QByteArray piece = readAt(in, at, std::min(kChunk, to - at));
            // A short read counts as a failure, so a truncated copy is never taken as complete.
            if (piece.size() != std::min(kChunk, to - at) || !put(piece))
                return false;
        }
        return true;
    };
    // Holds, for each replaced object, its end in the old file and the total change in size up to
    // there, which may be negative.
    std::vector<std::pair<qint64, qint64>> shifts; // old end → accumulated growth
    qint64 growth = 0, at = 0;
    for (const Replacement &r : replacements) {
        if (!copy(at, r.start) || !put(r.bytes))
            return false;
        growth += r.bytes.size() - (r.end - r.start);
        shifts.emplace_back(r.end, growth);
        at = r.end;
    }
    if (!copy(at, xref.position))
        return false;
    // An offset takes the growth of every replacement that ended at or before it. If an object at
    // 100 to 200 grows by 30, one at 250 moves to 280 and the one at 100 keeps its offset.
    auto moved = [&](qint64 offset) {
        qint64 g = 0;
        for (const auto &[shiftEnd, total] : shifts)
            if (offset >= shiftEnd)
                g = total;
        return offset + g;
    };
    const qint64 newXref = written;
    QByteArray table = "xref\n";
    for (const auto &[first, count] : xref.sections) {
        table += QByteArray::number(first) + ' ' + QByteArray::number(count) + '\n';
        for (int k = 0; k < count; ++k) {
            const XrefEntry &e = xref.entries[first + k];
            // Free entries keep their stored values, since they are not byte offsets.
            const qint64 offset = e.type == 'n' ? moved(e.offset) : e.offset;
            // Ten digits, space, five digits, space, the type and " \n" make the 20 bytes each
            // xref entry must have.
            table += QByteArray::number(offset).rightJustified(10, '0') + ' '
                + QByteArray::number(e.generation).rightJustified(5, '0') + ' ' + e.type + " \n";
        }
    }
    const qsizetype tailStartxref = tail.lastIndexOf("startxref");
    // The trailer dictionary is copied byte for byte up to the old startxref; its object count
    // still holds because no object is added or removed.
    table += tail.mid(xref.trailer - xrefAt, tailStartxref - (xref.trailer - xrefAt));
    table += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    if (!put(table))
        return false;
    *changed = true;
    return true;
}

// Works in memory and returns the input unchanged on any failure or when nothing was mended.
QByteArray PdfTextLayer::repairBytes(
    const QByteArray &pdf, const QHash<char32_t, char32_t> &corrections, const Supplementary &supplementary)
{
    QBuffer in;
    in.setData(pdf);
    QBuffer out;
    bool changed = false;
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)
        || !repairDevice(in, out, corrections, supplementary, &changed) || !changed)
        return pdf;
    return out.data();
}

bool PdfTextLayer::repair(const QString &path, QString *error) const
{
    // Both tables are computed before the file is opened, so a report with nothing to mend is
    // never read.
    const QHash<char32_t, char32_t> fix = corrections();
    const Supplementary extra = supplementary();
    if (fix.isEmpty() && extra.isEmpty())
        return true;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    // the mended copy replaces the file only when whole
    QSaveFile out(path);
    bool changed = false;
    if (!out.open(QIODevice::WriteOnly) || !repairDevice(in, out, fix, extra, &changed)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    if (!changed) {
        // Cancelling drops the temporary copy and leaves the original file as it was.
        out.cancelWriting();
        return true;
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace Rpt
