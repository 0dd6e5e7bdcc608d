#pragma once
// The copy engine's log category.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCopy)
