#pragma once

#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The services the views use by type (their enums, the types of App's properties), registered
// here because the services' layer knows nothing of QML modules.
struct AuthServiceForeign
{
    Q_GADGET
    QML_FOREIGN(AuthService)
    QML_NAMED_ELEMENT(AuthService)
    QML_UNCREATABLE("AuthService is a service; use the app's instance")
};

struct MessageBarForeign
{
    Q_GADGET
    QML_FOREIGN(MessageBar)
    QML_NAMED_ELEMENT(MessageBar)
    QML_UNCREATABLE("MessageBar is a service; use the app's instance")
};

struct NavigatorForeign
{
    Q_GADGET
    QML_FOREIGN(Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_UNCREATABLE("Navigator is a service; use the app's instance")
};
