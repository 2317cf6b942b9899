#pragma once
#include <QUrl>

/// Whether a bearer token may travel to `url`: https, or plain http to a loopback address only.
[[nodiscard]] bool mayCarryToken(const QUrl &url);
