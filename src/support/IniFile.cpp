/*
 * Keeps the settings file as its raw lines, so a write changes only one key's line and leaves
 * comments and unknown lines in place. reload decodes the bytes and splits them into lines.
 * findKey scans for the section and then the key. Each write edits the lines and calls save at
 * once. save refuses when an existing file could not be read. appConfig creates one shared IniFile
 * on AppPaths::configFile() at first use, and resetAppConfig replaces it with one on another path.
 */
#include "support/IniFile.h"

#include "support/AppPaths.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <iconv.h>
#include <memory>

namespace {

constexpr qint64 kMaxSize = 1024 * 1024;

// "[ Main ]" gives the name "Main"; "[]" gives an empty name.
bool isSection(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Comment lines starting with ';' or '#' are not keys. Neither is a line with no '=' or with '='
// first. The value keeps any later '=': "a = b=c" gives key "a" and value "b=c".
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

// False when the bytes are not GBK (GB18030) either.
bool fromGbk(const QByteArray &bytes, QString *text)
{
    // GB18030 covers GBK, and the output buffer allows four bytes per input byte. Success also
    // needs every input byte consumed. On failure, text still receives whatever was converted.
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    QByteArray in = bytes;
    QByteArray out(bytes.size() * 4 + 16, '\0');
    char *ip = in.data();
    size_t il = static_cast<size_t>(in.size());
    char *op = out.data();
    size_t ol = static_cast<size_t>(out.size());
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
    iconv_close(cd);
    out.truncate(static_cast<qsizetype>(op - out.data()));
    *text = QString::fromUtf8(out);
    return ok;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    reload();
}

// A byte-order mark picks UTF-16 or UTF-8. Without one, strict UTF-8 is tried first, then GBK,
// which overwrites text.
bool IniFile::decode(const QByteArray &raw, QString *text)
{
    const auto strict = [&](QStringDecoder::Encoding encoding, qsizetype skip) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        *text = decoder.decode(QByteArrayView(raw).sliced(skip));
        return !decoder.hasError();
    };
    bool ok = false;
    if (raw.startsWith("\xFF\xFE"))
        ok = strict(QStringDecoder::Utf16LE, 2);
    else if (raw.startsWith("\xFE\xFF"))
        ok = strict(QStringDecoder::Utf16BE, 2);
    else if (raw.startsWith("\xEF\xBB\xBF"))
        ok = strict(QStringDecoder::Utf8, 3);
    else
        ok = strict(QStringDecoder::Utf8, 0) || fromGbk(raw, text);
    // no settings file holds a NUL: these are the bytes of something else
    return ok && !text->contains(QChar(0));
}

// An empty path or a missing file leaves no lines and stays readable, so the first write creates
// the file. Each failure below clears m_readable, which blocks save.
void IniFile::reload()
{
    m_lines.clear();
    m_readable = true;
    m_error.clear();
    if (m_path.isEmpty())
        return;
    QFile f(m_path);
    if (!f.exists())
        return;
    const auto unreadable = [this](const QString &why) {
        m_readable = false;
        m_error = why;
        qWarning("Config.ini %s not read (%s): it is left as it is", qPrintable(m_path), qPrintable(why));
    };
    if (!f.open(QIODevice::ReadOnly))
        return unreadable(QStringLiteral("无法打开（%1）").arg(f.errorString()));
    // a file too large to be a settings file is treated as corrupt
    if (f.size() > kMaxSize)
        return unreadable(QStringLiteral("文件太大（%1 字节，设置文件不超过 1 MB）").arg(f.size()));
    const QByteArray bytes = f.read(kMaxSize + 1);
    if (f.error() != QFileDevice::NoError)
        return unreadable(QStringLiteral("读取出错（%1）").arg(f.errorString()));
    QString text;
    if (!decode(bytes, &text))
        return unreadable(QStringLiteral("内容不是可识别的文字（应为 UTF-8、GBK 或带字节顺序标记的 UTF-16 编码）"));
    // '\r' is stripped so CRLF files parse too. Trailing empty lines are dropped so that save's
    // single final '\n' does not grow the file on each write.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        m_lines << line;
    }
    while (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

// Each section header switches inSection, so a section that appears twice is searched in both
// places. The first matching key wins, and -1 means not found.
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

// A key present with an empty value returns empty, not def.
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

// Any non-zero integer reads as true; text that is not an integer, or a missing key, gives def.
bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    bool ok = false;
    const int v = readString(section, key).trimmed().toInt(&ok);
    return ok ? v != 0 : def;
}

// An existing key keeps its own spelling and gets the new value. A new key goes after the last
// non-blank line of the first matching section. Example: writing y in A to "[A]","x=1","","[B]"
// gives insertAt 2, so the blank line still precedes "[B]". A missing section is appended after a
// blank line. The lines stay changed even when save fails.
bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // values are single lines
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int i = findKey(section, key);
    if (i >= 0) {
        QString k;
        isKey(m_lines.at(i), &k, nullptr);
        m_lines[i] = k + QLatin1Char('=') + clean;
        return save();
    }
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

// QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
// leaves the old file whole. Output is UTF-8 without a byte-order mark and ends in '\n'.
bool IniFile::save() const
{
    if (m_path.isEmpty() || !m_readable)
        return false;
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

// Created on first use, so the path is read only when the settings are first needed.
IniFile &appConfig()
{
    auto &c = configHolder();
    if (!c)
        c = std::make_unique<IniFile>(AppPaths::configFile());
    return *c;
}

void resetAppConfig(const QString &path)
{
    configHolder() = std::make_unique<IniFile>(path);
}
