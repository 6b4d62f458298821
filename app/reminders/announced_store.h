#pragma once

#include "reminder_selection.h"

#include <QDateTime>
#include <QString>

// What the renewal checks have announced in the last 24 hours, kept in a small JSON file in the
// user's state folder ($XDG_STATE_HOME/domivo, else ~/.local/state/domivo), so that the program
// and the headless check, in any order, do not repeat each other. Written whole and atomically,
// under a lock file beside it so that two processes recording at once keep each other's entries;
// a damaged or unreadable file counts as empty (a reminder may then come twice, but none is
// lost).
class AnnouncedStore
{
public:
    // The file in the state folder the environment names.
    [[nodiscard]] static QString defaultPath();
    explicit AnnouncedStore(QString filePath = defaultPath());

    [[nodiscard]] const QString& filePath() const { return m_path; }
    // The announcements younger than 24 hours at `now`; never fails (see above).
    [[nodiscard]] reminders::Announced load(const QDateTime& now) const;
    // Adds these reminders as announced at `now`, drops what is older than 24 hours, and writes
    // the file. Empty text on success, else why it could not be written.
    [[nodiscard]] QString record(const QList<reminders::Reminder>& announced,
                                 const QDateTime& now) const;

private:
    QString m_path;
};
