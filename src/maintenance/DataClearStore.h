#pragma once

#include <QSqlError>
#include <QString>
#include <array>

// Empties chosen parts of the register: residents, change records, the
// address-book and relief memberships, the codes.
class DataClearStore
{
public:
    enum Part { Residents, ChangeRecords, AddressBook, Relief, Codes, PartCount };
    using Selection = std::array<bool, PartCount>;

    static QString statement(Part part);

    // Runs the statements of the chosen parts in the order of Part, all or
    // nothing. On failure error says why and nothing has changed.
    static bool clear(const Selection &parts, QSqlError *error = nullptr);
};
