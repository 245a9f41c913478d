#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Config.ini: section and key names match without regard to case. Read as UTF-8,
// as UTF-16 with its byte-order mark (what Notepad saves as "Unicode"), or as GBK
// when the file is not valid UTF-8; always written as UTF-8. Lines the program
// does not know are kept as they were.
class IniFile
{
public:
    explicit IniFile(const QString &path = QString());

    QString path() const { return m_path; }
    void reload();
    // False when the file exists but could not be read; such a file is never
    // written over, so that settings the program failed to read are not lost.
    bool isReadable() const { return m_readable; }
    // Why the file could not be read; empty when it was (or does not exist).
    QString errorString() const { return m_error; }

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Each write saves the file at once; returns false when it cannot be written
    // or was not read.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);

    // The text of the file's bytes; false when they are no text in any of its encodings.
    static bool decode(const QByteArray &bytes, QString *text);

private:
    int findKey(const QString &section, const QString &key) const;
    bool save() const;

    QString m_path;
    QStringList m_lines;
    bool m_readable = true;
    QString m_error;
};

// The one settings object of the run, on the program folder's Config.ini.
IniFile &appConfig();
void resetAppConfig(const QString &path);
