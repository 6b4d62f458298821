/*
 * Runs one renewal check on an event loop and ends the process with code 0. All handlers are
 * connected first, then the stored login is restored, and only a restored login starts the check.
 * Its outcome either quits at once or keeps the loop alive for a click, a close or a timeout,
 * whichever comes first. A click launches the program as a separate process before quitting.
 */
#include "headless_check.h"

#include "pages/router.h"
#include "reminders/renewal_check.h"
#include "services/auth_service.h"
#include "services/notification_service.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

int runHeadlessCheck(const AppSettings& settings, AppContext::Platform platform)
{
    AppContext context(settings, std::move(platform));
    NotificationService* notifications = context.notifications();
    RenewalCheck* check = context.renewalCheck();
    // There is no window here to open a page in: a click starts the program instead.
    QObject::disconnect(notifications, &NotificationService::openRequested, context.router(),
                        nullptr);

    // Returns before the event loop starts, so with reminders off no login is attempted.
    if (!RenewalCheck::alertsOn(context.preferences())) {
        qCInfo(lcReminders)
            << "renewal reminders are off (the Notifications switch): nothing to do";
        return 0;
    }

    QObject::connect(check, &RenewalCheck::finished, &context,
                     [&](RenewalCheck::Outcome outcome, std::optional<uint> id) {
                         // Waiting makes sense only for a sent notification with an id and a
                         // positive wait; a clickWait of 0 quits right after sending.
                         if (outcome != RenewalCheck::Outcome::Sent || !id ||
                             settings.reminders.clickWait.count() <= 0) {
                             QCoreApplication::exit(0);
                             return;
                         }
                         // Copied because the closed handler runs after this lambda has returned
                         // and its id parameter is gone.
                         const uint shown = *id;
                         QObject::connect(notifications, &NotificationService::closed, &context,
                                          [shown](uint closedId) {
                                              // Another notification's closing must not end the
                                              // wait for this one.
                                              if (closedId == shown)
                                                  QCoreApplication::exit(0);
                                          });
                         QTimer::singleShot(settings.reminders.clickWait, &context, [] {
                             qCInfo(lcReminders)
                                 << "no click on the reminder; the desktop starts the program "
                                    "if it comes later";
                             QCoreApplication::exit(0);
                         });
                     });
    QObject::connect(notifications, &NotificationService::openRequested, &context,
                     [&settings](const OpenTarget& target) {
                         // The server root goes along so that the started program uses the same
                         // server as this check; the target's own arguments follow it.
                         const QStringList arguments = QStringList{QStringLiteral("--server-root"),
                                                                   settings.serverRoot.toString()} +
                                                       target.toArguments();
                         // The program's own path and a list of arguments: no shell in between. Not
                         // with this check's output, which ends with it: writing to a closed pipe
                         // would stop the program.
                         QProcess launch;
                         launch.setProgram(QCoreApplication::applicationFilePath());
                         launch.setArguments(arguments);
                         launch.setStandardInputFile(QProcess::nullDevice());
                         launch.setStandardOutputFile(QProcess::nullDevice());
                         launch.setStandardErrorFile(QProcess::nullDevice());
                         // Detached, so the new process outlives this one, which exits just below
                         // whether or not the start worked.
                         const bool started = launch.startDetached();
                         if (started)
                             qCInfo(lcReminders).noquote()
                                 << "reminder clicked: starting the program with"
                                 << target.toArguments().join(u' ');
                         else
                             qCWarning(lcReminders) << "reminder clicked, but the program could "
                                                       "not be started";
                         QCoreApplication::exit(0);
                     });

    context.auth()->checkExistingLogin(nullptr, [check](bool restored) {
        if (!restored) {
            qCInfo(lcReminders) << "no stored login: no renewal check";
            QCoreApplication::exit(0);
            return;
        }
        check->run();
    });
    // Blocks until one of the handlers calls exit, which keeps context and the locals captured by
    // reference alive while they can run.
    return QCoreApplication::exec();
}
