#pragma once

#include "app_context.h"

// `domivo --check-renewals`: one renewal check without a window or a display (a QCoreApplication
// is enough for the network, the session bus and the keyring), with the stored login. A shown
// notification is watched for a click for settings.reminders.clickWait (or until it is closed);
// a click starts `domivo --open-property ID` / `--open-home` detached, which reaches a running
// program through the single-instance hand-off or starts one. Later, the notification's
// "desktop-entry" hint still lets the desktop start the program.
//
// Returns the exit code: 0 whatever the check found or failed on (the log on standard error
// says which), so a daily timer does not mark a day without a server as a failed unit.
int runHeadlessCheck(const AppSettings& settings, AppContext::Platform platform);
