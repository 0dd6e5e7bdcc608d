/*
 * Defines the logging category once, so every includer shares it.
 */
#include "itunes/Logging.h"

Q_LOGGING_CATEGORY(lcITunes, "velistra.itunes")
