#pragma once

#include <QString>
#include <array>

// The logged-in operator and the settings read for him at login. The main
// window owns the one of the run and hands it to the screens that need it.
class Session
{
public:
    static constexpr int kCustomSlots = 12;
    using CustomValues = std::array<QString, kCustomSlots + 1>;

    // Reads the numbering and custom values for an operator whose password was
    // just accepted; operatorName is trimmed.
    static Session load(const QString &operatorName);

    // Slot texts 1..12 (index 0 unused); slot 12 holds the money decimals and
    // decides the amount format.
    void setCustomValues(const CustomValues &values);

    bool isAdministrator() const;

    QString operatorName;
    bool autoNumbering = false;
    CustomValues customValues;
    QString amountFormat;
};
