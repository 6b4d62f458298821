#pragma once

#include "open_target.h"

#include <QLoggingCategory>
#include <QObject>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcInstance)

// One program per desktop session: the first launch owns the name "com.domivo.Domivo" on the
// session bus and exports an object; a later launch hands its page (if any) to that object and
// ends. The session bus is the user's own (the daemon admits only their processes), so the call is
// not checked further; what it carries is parsed as strictly as a notification's payload.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.domivo.Domivo.Instance")

public:
    static constexpr auto kServiceName = "com.domivo.Domivo";
    static constexpr auto kPath = "/com/domivo";
    static constexpr auto kInterface = "com.domivo.Domivo.Instance";

    enum class Role {
        First,     // this process owns the name
        HandedOff, // another process does and has taken the target: end this one
        Alone,     // no bus, or the owner does not answer: run without the name
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    [[nodiscard]] Role claimOrHandOff(const std::optional<OpenTarget>& target);

    // Asks the owner of the name to show itself and open target; empty text on success.
    [[nodiscard]] static QString handTo(const std::optional<OpenTarget>& target);

public slots:
    // "" (show the window), "home" or "property:<id>".
    Q_SCRIPTABLE void Open(const QString& target);

signals:
    // A later launch asked for the window (and maybe a page).
    void activated(const std::optional<OpenTarget>& target);

private:
    bool m_registered = false;
};
