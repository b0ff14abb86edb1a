#pragma once
// System notifications. Linux: libnotify on a thread of its own (its D-Bus
// calls block), sent as the application (hint "desktop-entry").

#include <glib.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/platform/icon_image.h"

namespace keldra::platform {

// The body as sent: markup-escaped when the notification server reads markup,
// since titles of outside feeds end up here.
std::string notification_body(std::string_view body, bool server_reads_markup);

// Linux has no permission model for notifications: always granted.
inline bool notification_permission_granted() { return true; }

// Who notifications come from: the name the server shows, the desktop entry
// (hint "desktop-entry"), and the icon: a theme icon name once it is
// installed, else the pixels (hint "image-data").
struct NotificationSender {
  std::string app_name;
  std::string desktop_entry;
  std::string icon_name;
  IconImage image;
};

// Set once at start, before the first notification; until then notifications
// go out under the app id with no icon. Any thread.
void configure_notification_sender(NotificationSender sender);

// The "image-data" hint's value, (iiibiiay), or null for an unusable image.
GVariant* notification_image_data(const IconImage& image);

// Shows a notification; `done` runs on the main loop with the outcome. Where
// the server offers actions and `activated` is set, a click on the
// notification (its default action, "Open <app name>") runs `activated` on the
// main loop, as activating a toast does.
void send_notification(std::string_view app_id, std::string title, std::string body,
                       std::function<void()> activated, std::function<void(Status)> done);

}  // namespace keldra::platform
