#pragma once

#include "data/Database.h"

class QWidget;

// Tells the clerk, over the given window, that the connection to the database
// server broke and is being made again: a busy bar with 取消, one try a second
// for up to kAttempts tries. Shown only while it tries.
namespace ReconnectProgress {

constexpr int kAttempts = 10;

Database::ReconnectNotice notice(QWidget *window);

} // namespace ReconnectProgress
