#pragma once

#include <QList>
#include <QString>

// The permission codes of the main window's commands, as Limits.F_code and the
// actions' objectNames ("Action203") carry them.
enum class Permission {
    CommunityInfo = 101,
    ChangePassword = 102,
    OperatorRights = 103,
    CodeTables = 104,
    CustomSettings = 105,
    // 201-206 gate the detail pages' commands and the resident list's alike
    AddResident = 201,
    EditResident = 202,
    DeleteResident = 203,
    SortList = 204,
    ChooseColumns = 205,
    SaveGridLayout = 206,
    CopyResident = 207,
    ReliefRegister = 208,
    AddressBook = 209,
    FamilyRecords = 210,
    ExportList = 301,
    ReportDesign = 302,
    PrintResidentDetails = 303,
    PrintDetailsWithChanges = 304,
    PrintResidentList = 305,
    PrintRegistrationForm = 306,
    PrintBookletsByType = 307,
    MarriageCertificate = 308,
    OnlyChildCertificate = 309,
    RegistrationCertificate = 310,
    DeathCertificate = 311,
    PovertyCertificate = 312,
    SubsistenceCertificate = 313,
    StatsChart = 401,
    Reminders = 402,
    AddressBookStats = 403,
    ReliefStats = 404,
    CommunityList = 405,
    NewResidentStats = 406,
    DeceasedStats = 407,
    MovedInStats = 408,
    MovedOutStats = 409,
    CancelledStats = 410,
    FamilyStats = 411,
    ImportResidents = 501,
    ClearData = 502,
    BackupRestore = 503,
    CompactDatabase = 504,
    ConnectDatabase = 505,
};

// The permissions a new register delivers in Limits. Grants name a permission by
// its caption (OperLimit.F_lmtName), so captions stay unique; the program names it
// by its code.
namespace PermissionCatalogue {

struct Entry
{
    Permission permission;
    QString caption; // the main window's caption for the command
    bool listed; // Limits.F_flag: offered in the operator editor
};

// In the order a new register numbers the rows.
const QList<Entry> &entries();

// The code as Limits.F_code stores it: "203".
QString code(Permission p);

// The login name of the administrator a new register brings.
inline const QString kAdministrator = QStringLiteral("admin");

} // namespace PermissionCatalogue
