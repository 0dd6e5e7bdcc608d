#pragma once
// The program's one shared NotificationCenter, made on first use and kept for
// the run.

#include "core/NotificationCenter.h"

namespace core::NotificationManager {

NotificationCenter &MyNoti();
void Post(const std::string &message, const std::any &value);

} // namespace core::NotificationManager
