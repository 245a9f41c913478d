#pragma once

#include <QString>

// The product's names as the title bar, status bar and About box show them.
namespace AppInfo {

inline const QString ProductTitle = QStringLiteral("岚舟户口管理软件 ");
inline const QString ProductVersion = QStringLiteral("v1.85(社区版) ");
inline const QString AppTitle = QStringLiteral("岚舟户口管理软件(社区版)");

} // namespace AppInfo
