#pragma once
// System notifications. Linux: libnotify on a thread of its own (its D-Bus
// calls block), sent as the application (hint "desktop-entry").

#include <functional>
#include <string>
#include <string_view>

#include "gameplay/result.h"

namespace keldra::platform {

// The body as sent: markup-escaped when the notification server reads markup,
// since titles of outside feeds end up here.
std::string notification_body(std::string_view body, bool server_reads_markup);

// Linux has no permission model for notifications: always granted.
inline bool notification_permission_granted() { return true; }

// Shows a notification; `done` runs on the main loop with the outcome.
void send_notification(std::string_view app_id, std::string title, std::string body,
                       std::function<void(Status)> done);

}  // namespace keldra::platform
