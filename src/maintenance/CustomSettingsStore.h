#pragma once

#include <QSqlError>
#include <QString>
#include <array>

class Session;

// The custom captions, money decimals and automatic numbering kept in the
// flagged KeyValue rows and SysInfo, and the renumbering of all residents.
class CustomSettingsStore
{
public:
    static constexpr int kCaptionCount = 11;
    static constexpr int kMaxDecimals = 8;

    struct Settings
    {
        std::array<QString, kCaptionCount> captions; // F_ZF1..5, F_SZ1..3, F_RQ1..3
        int decimals = 2;
        bool autoNumbering = false;
    };

    // As the session holds them (loaded at login, changed by save()).
    static Settings current(const Session &session);
    // Decimals a slot text stands for; a missing or malformed one gives two.
    static int decimalsOf(const QString &slot);

    // Writes the settings in one transaction, then makes them the session's values.
    static bool save(const Settings &s, Session &session, QSqlError *error = nullptr);

    // Every resident's number becomes its row id, zero-padded to eight digits
    // (the last eight of longer ids). All or nothing.
    static bool renumberResidents(QSqlError *error = nullptr);
};
