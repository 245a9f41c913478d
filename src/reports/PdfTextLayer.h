#pragma once

#include <QFont>
#include <QHash>
#include <QSet>
#include <QString>

namespace Rpt {

// Qt's PDF writer names every embedded glyph by the lowest code point the font
// maps to it. Noto CJK shares the glyphs of 户 口 人 … with the Kangxi radicals
// and the space with the tab, so copied or searched text came back as ⼾ ⼝ ⼈ and
// tabs. This collects what was drawn and rewrites the written file's ToUnicode
// maps so that each glyph gives back the character that was printed with it.
class PdfTextLayer
{
public:
    void addText(const QFont &font, const QString &text);

    // Code point Qt would write → the character drawn with the same glyph.
    QHash<char32_t, char32_t> corrections() const;

    // Rewrites the ToUnicode maps of the PDF at path in place. True when the
    // file is fine as it is or was repaired; false (with error) only when it
    // could not be read or written.
    bool repair(const QString &path, QString *error = nullptr) const;

    // The same on PDF bytes; returns them unchanged when nothing applies.
    static QByteArray repairBytes(const QByteArray &pdf, const QHash<char32_t, char32_t> &corrections);

private:
    QHash<QString, QFont> m_fonts; // by QFont::key()
    QHash<QString, QSet<char32_t>> m_chars; // by QFont::key()
};

} // namespace Rpt
