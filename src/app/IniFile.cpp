/*
 * Keeps Config.ini as a list of text lines, so a write changes or inserts one line and writes
 * everything else back unchanged, comments and unknown keys included. reload fills the lines by
 * decoding the bytes as UTF-8, or else as GB18030 through iconv. findKey locates a key under its
 * section, the read methods parse that line, and each write edits the list and saves the whole
 * file at once through QSaveFile. m_readable, set by reload, blocks every save after a failed
 * read. appConfig creates the shared instance on first use, and resetAppConfig replaces it.
 */
#include "IniFile.h"

#include "AppPaths.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <iconv.h>
#include <memory>

namespace {

// A section line is [name] after trimming, and the name is trimmed too, so '[ check ]' gives
// 'check'.
bool isSection(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Blank lines and lines starting with ';' or '#' are never keys. The key is what precedes the
// first '=', a line without '=' or starting with it gives false, and value may be null when only
// the key is wanted.
bool isKey(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

QString fromGbk(const QByteArray &bytes)
{
    // GB18030 covers GBK, so GBK files decode through it. When the conversion cannot be opened,
    // the bytes are read as Latin-1 so there is still text.
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QByteArray in = bytes;
    // Leaves four output bytes per input byte, more than any GB18030 sequence needs in UTF-8, so
    // the output never runs out of room.
    QByteArray out(bytes.size() * 4 + 16, '\0');
    char *ip = in.data();
    size_t il = static_cast<size_t>(in.size());
    char *op = out.data();
    size_t ol = static_cast<size_t>(out.size());
    while (il > 0) {
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
            // skip a byte that is not GBK either
            ++ip;
            --il;
        }
    }
    iconv_close(cd);
    // Keeps only what iconv wrote: op has advanced just past the last output byte.
    out.truncate(static_cast<qsizetype>(op - out.data()));
    return QString::fromUtf8(out);
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    reload();
}

QString IniFile::decode(const QByteArray &raw)
{
    QByteArray bytes = raw;
    // A UTF-8 byte order mark is dropped so it does not become part of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence sets hasError, and then the whole file is read as GBK instead of
    // mixing the two.
    if (!utf8.hasError())
        return text;
    return fromGbk(bytes);
}

void IniFile::reload()
{
    m_lines.clear();
    // A missing file or an empty path counts as readable, since there is nothing to lose; the
    // first write may then create the file.
    m_readable = true;
    if (m_path.isEmpty())
        return;
    QFile f(m_path);
    if (!f.exists())
        return;
    // a file too large to be a settings file is treated as corrupt
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024) {
        m_readable = false;
        qWarning("Config.ini %s not read: every setting takes its default and the file is left as it is",
            qPrintable(m_path));
        return;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_readable = false;
        return;
    }
    const QString text = decode(bytes);
    // Accepts both LF and CRLF line ends; the CR is cut so no value ends in it.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        m_lines << line;
    }
    // Trailing blank lines are dropped and save adds one final newline, so reading and saving does
    // not grow the file with blank lines.
    while (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

// Lines before the first section header belong to no section and are never found. A section named
// more than once is searched in every copy, and the first matching key wins.
int IniFile::findKey(const QString &section, const QString &key) const
{
    QString current;
    bool inSection = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        QString name, k;
        if (isSection(m_lines.at(i), &name))
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && isKey(m_lines.at(i), &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A key that is present with an empty value returns empty, not def.
QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return def;
    QString k, v;
    isKey(m_lines.at(i), &k, &v);
    return v;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    const int v = readString(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

// Only numbers count: '0' is false, any other integer is true, and text such as 'yes' gives def.
bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    bool ok = false;
    const int v = readString(section, key).trimmed().toInt(&ok);
    return ok ? v != 0 : def;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // values are single lines
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int i = findKey(section, key);
    if (i >= 0) {
        QString k;
        isKey(m_lines.at(i), &k, nullptr);
        // The key keeps its spelling in the file, so a caller using other letter case does not
        // rename it; spaces around '=' are not kept.
        m_lines[i] = k + QLatin1Char('=') + clean;
        return save();
    }
    // Finds the line after the last non-blank line of the first section with this name, so the new
    // key goes before any blank lines that follow. For example, with lines [a], x=1, blank, [b], a
    // new key y in a becomes the third line.
    int insertAt = -1;
    bool inSection = false;
    for (int j = 0; j < m_lines.size(); ++j) {
        QString name;
        if (isSection(m_lines.at(j), &name)) {
            if (inSection)
                break;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                insertAt = j + 1;
        } else if (inSection && !m_lines.at(j).trimmed().isEmpty()) {
            insertAt = j + 1;
        }
    }
    // When there is no such section, a blank separator, the header and the key are appended at the
    // end.
    if (insertAt < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section + QLatin1Char(']');
        insertAt = static_cast<int>(m_lines.size());
    }
    m_lines.insert(insertAt, key + QLatin1Char('=') + clean);
    return save();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::save() const
{
    // A file that could not be read is never overwritten. An IniFile without a path keeps written
    // values in memory only.
    if (m_path.isEmpty() || !m_readable)
        return false;
    // QSaveFile writes a temporary file and replaces the old one only on commit, so a failed write
    // leaves the previous file whole.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return f.commit();
}

namespace {
std::unique_ptr<IniFile> &configHolder()
{
    static std::unique_ptr<IniFile> c;
    return c;
}
} // namespace

IniFile &appConfig()
{
    auto &c = configHolder();
    // Created on first use, on the path AppPaths::configFile gives.
    if (!c)
        c = std::make_unique<IniFile>(AppPaths::configFile());
    return *c;
}

void resetAppConfig(const QString &path)
{
    // Replaces the shared object; later appConfig calls read and write the file at path, read
    // anew.
    configHolder() = std::make_unique<IniFile>(path);
}
