/*
 * Sends desktop notifications through libnotify from one worker thread, so its blocking D-Bus
 * calls never stall the caller. send_notification queues a job, and the thread starts with the
 * first job and takes jobs in order. For each job it builds a notification from the configured
 * sender and the server's capabilities, then shows it. The outcome and any later click are posted
 * back to the GLib main loop as idle callbacks. The sender set by configure_notification_sender is
 * shared under a mutex and copied per job.
 */
#include "lib/platform/notifications.h"

#include <libnotify/notify.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace keldra::platform {
namespace {

struct Job {
  std::string app_id, title, body;
  std::function<void()> activated;
  std::function<void(Status)> done;
};

std::mutex sender_mu;
NotificationSender* configured_sender = nullptr;  // lives to the end of the process

// Returns a copy taken under the lock, so a later configure call cannot change a notification
// already being built. Before any configuration, the app id serves as both the name and the
// desktop entry, with no icon.
NotificationSender sender_for(const std::string& app_id) {
  std::lock_guard lock(sender_mu);
  if (configured_sender) return *configured_sender;
  return {app_id, app_id, {}, {}};
}

struct ServerCaps {
  bool markup = false;
  bool actions = false;
};

// Asked afresh for every notification. The list and its strings belong to the caller and are freed
// here.
ServerCaps server_caps() {
  GList* caps = notify_get_server_caps();
  ServerCaps found;
  for (GList* c = caps; c; c = c->next) {
    const auto* cap = static_cast<const char*>(c->data);
    if (g_strcmp0(cap, "body-markup") == 0) found.markup = true;
    if (g_strcmp0(cap, "actions") == 0) found.actions = true;
  }
  g_list_free_full(caps, g_free);
  return found;
}

// Hands work to the default main context. The heap copy is owned by the idle source and deleted by
// the destroy callback, after its single run or if the source is removed unrun.
void run_on_main_loop(std::function<void()> work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void finish_on_main_loop(std::function<void(Status)> done, Status outcome) {
  // A job without a callback posts nothing back.
  if (!done) return;
  run_on_main_loop([done = std::move(done), outcome = std::move(outcome)] { done(outcome); });
}

// The default action; the notification is kept until the server closes it,
// since libnotify delivers the click to the notification object.
void add_default_action(NotifyNotification* n, const std::string& app_name, std::function<void()> activated) {
  // An app name of "Mail" gives the label "Open Mail".
  const std::string label = "Open " + app_name;
  notify_notification_add_action(
      n, "default", label.c_str(),
      [](NotifyNotification*, char*, gpointer p) { run_on_main_loop(*static_cast<std::function<void()>*>(p)); },
      new std::function<void()>(std::move(activated)),
      [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  // This extra reference keeps the notification alive after show drops its own, so the click still
  // has an object to arrive on. The closed handler drops it once the server closes the
  // notification.
  g_object_ref(n);
  g_signal_connect(n, "closed", G_CALLBACK(+[](NotifyNotification* closed, gpointer) { g_object_unref(closed); }),
                   nullptr);
}

// Runs on the worker thread. libnotify is initialised on first use with the sender name current at
// that moment, so a name configured later changes only the action label.
Status show(const Job& job) {
  const NotificationSender sender = sender_for(job.app_id);
  if (!notify_is_initted() && !notify_init(sender.app_name.c_str()))
    return Error{"The notification service could not be started."};
  const ServerCaps caps = server_caps();
  const std::string body = notification_body(job.body, caps.markup);
  NotifyNotification* n = notify_notification_new(
      job.title.c_str(), body.c_str(), sender.icon_name.empty() ? nullptr : sender.icon_name.c_str());
  notify_notification_set_hint_string(n, "desktop-entry", sender.desktop_entry.c_str());
  // A theme icon name goes in as the app icon. Only without one are the raw pixels attached, and
  // an image of the wrong size is left out.
  if (sender.icon_name.empty()) {
    if (GVariant* image = notification_image_data(sender.image))
      notify_notification_set_hint(n, "image-data", image);
  }
  // The action is added only when the server offers actions and a click handler exists. held
  // records that the extra reference was taken.
  const bool held = job.activated && caps.actions;
  if (held) add_default_action(n, sender.app_name, job.activated);
  GError* error = nullptr;
  const gboolean shown = notify_notification_show(n, &error);
  // Drops the reference from notify_notification_new whether or not showing worked. The default
  // action's reference, if any, still holds the object.
  g_object_unref(n);
  if (!shown && held) g_object_unref(n);  // never shown, so never closed
  if (!shown) {
    Error e{error ? error->message : "The notification could not be shown."};
    g_clear_error(&error);
    return e;
  }
  return {};
}

class NotificationThread {
 public:
  // The worker starts on the first post, inside the lock, so only one thread is ever created. It
  // is detached and loops for the rest of the process.
  void post(Job job) {
    {
      std::lock_guard lock(mu_);
      jobs_.push_back(std::move(job));
      if (!started_) {
        started_ = true;
        std::thread([this] { loop(); }).detach();
      }
    }
    ready_.notify_one();
  }

 private:
  void loop() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mu_);
        // The predicate covers spurious wakeups and a notify sent before the worker began waiting:
        // a queued job is seen either way.
        ready_.wait(lock, [&] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // show runs outside the lock, so posts from other threads do not wait on D-Bus. Jobs are
      // shown one at a time in the order posted.
      Status outcome = show(job);
      finish_on_main_loop(std::move(job.done), std::move(outcome));
    }
  }

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  bool started_ = false;
};

}  // namespace

// Escapes ampersand, angle brackets and both quote characters, as the tests show. A server without
// body-markup gets the text unchanged.
std::string notification_body(std::string_view body, bool reads_markup) {
  if (!reads_markup) return std::string(body);
  gchar* escaped = g_markup_escape_text(body.data(), static_cast<gssize>(body.size()));
  std::string out(escaped);
  g_free(escaped);
  return out;
}

void configure_notification_sender(NotificationSender sender) {
  std::lock_guard lock(sender_mu);
  // The slot is allocated on the first call and overwritten after that. A copy already taken by
  // sender_for keeps its old values.
  if (!configured_sender) configured_sender = new NotificationSender;
  *configured_sender = std::move(sender);
}

GVariant* notification_image_data(const IconImage& image) {
  // Requires exactly four bytes per pixel with no row padding, so a 2 by 2 image needs 16 bytes.
  // Zero or negative sizes are refused before the multiply.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    return nullptr;
  GVariant* pixels =
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, image.rgba.data(), image.rgba.size(), 1);
  // The fields are width, height, row stride (width * 4), has-alpha, bits per sample and channels,
  // then the bytes. A 2-wide image has stride 8.
  return g_variant_new("(iiibii@ay)", image.width, image.height, image.width * 4, TRUE, 8, 4, pixels);
}

void send_notification(std::string_view app_id, std::string title, std::string body,
                       std::function<void()> activated, std::function<void(Status)> done) {
  // Created on first use. A function-local static makes that creation thread-safe even if several
  // threads send at once.
  static NotificationThread* thread = new NotificationThread;  // lives to the end of the process
  thread->post({std::string(app_id), std::move(title), std::move(body), std::move(activated), std::move(done)});
}

}  // namespace keldra::platform
