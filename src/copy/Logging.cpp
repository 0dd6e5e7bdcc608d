/*
 * Defines the category object that the header only declares.
 */
#include "copy/Logging.h"

Q_LOGGING_CATEGORY(lcCopy, "velistra.copy")
