#pragma once

#include <QUrl>

// A loopback port nobody listens on: one the system just handed out, closed again. A request to
// it is refused at once, unlike a fixed "unused" port that something on the machine may hold.
[[nodiscard]] quint16 takeClosedLoopbackPort();
// http://127.0.0.1:PORT/ on such a port.
[[nodiscard]] QUrl closedLoopbackRoot();
