#pragma once
// The log category of the iTunes integration and its stand-in.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcITunes)
