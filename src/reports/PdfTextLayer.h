#pragma once

#include <QFont>
#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

class QIODevice;

namespace Rpt {

// Qt's PDF writer names every embedded glyph by the lowest code point the font
// maps to it. Noto CJK shares the glyphs of 户 口 人 … with the Kangxi radicals
// and the space with the tab, so copied or searched text came back as ⼾ ⼝ ⼈ and
// tabs; glyphs of characters beyond U+FFFF (rare name characters) were left out
// and vanished. This collects what was drawn, in drawing order, and rewrites the
// written file's ToUnicode maps so each glyph gives back the character printed.
class PdfTextLayer
{
public:
    // Texts in the order they are painted.
    void addText(const QFont &font, const QString &text);

    // Code point Qt would write → the character drawn with the same glyph.
    QHash<char32_t, char32_t> corrections() const;

    // Per font, by the PostScript name the PDF gives as BaseFont: characters
    // beyond U+FFFF, one per glyph, in the order their glyphs were first drawn.
    // Qt numbers glyphs in that order and leaves these out of the map.
    using Supplementary = QHash<QByteArray, std::vector<char32_t>>;
    Supplementary supplementary() const;

    // Rewrites the ToUnicode maps of the PDF at path in place. True when the
    // file is fine as it is or was repaired; false (with error) only when it
    // could not be read or written.
    bool repair(const QString &path, QString *error = nullptr) const;

    // The same on PDF bytes; returns them unchanged when nothing applies. The
    // characters beyond U+FFFF fill the glyph numbers missing from a font's map
    // only when there are no more gaps than characters.
    static QByteArray repairBytes(
        const QByteArray &pdf, const QHash<char32_t, char32_t> &corrections, const Supplementary &supplementary = {});

private:
    // Copies in to out with the maps mended; changed is false (and out of no
    // use) when nothing needed mending or the file is not one we understand.
    static bool repairDevice(QIODevice &in, QIODevice &out, const QHash<char32_t, char32_t> &corrections,
        const Supplementary &supplementary, bool *changed);

    QHash<QString, QFont> m_fonts; // by QFont::key()
    QHash<QString, QSet<char32_t>> m_chars; // by QFont::key()
    std::vector<std::pair<QString, QString>> m_drawn; // font key, text with characters beyond U+FFFF
};

} // namespace Rpt
