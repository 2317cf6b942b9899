/*
 * Defines the logging categories declared in the header, one per area of the app, each named under
 * "ketra." so that logging rules can filter them.
 */
#include "core/log.h"

Q_LOGGING_CATEGORY(lcApp, "ketra.app")
Q_LOGGING_CATEGORY(lcNet, "ketra.net")
Q_LOGGING_CATEGORY(lcCatalogue, "ketra.catalogue")
Q_LOGGING_CATEGORY(lcLibrary, "ketra.library")
Q_LOGGING_CATEGORY(lcAccount, "ketra.account")
Q_LOGGING_CATEGORY(lcPlayer, "ketra.player")
Q_LOGGING_CATEGORY(lcCast, "ketra.cast")
Q_LOGGING_CATEGORY(lcUi, "ketra.ui")
