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
  std::function<void(Status)> done;
};

std::mutex sender_mu;
NotificationSender* configured_sender = nullptr;  // lives to the end of the process

NotificationSender sender_for(const std::string& app_id) {
  std::lock_guard lock(sender_mu);
  if (configured_sender) return *configured_sender;
  return {app_id, app_id, {}, {}};
}

bool server_reads_markup() {
  GList* caps = notify_get_server_caps();
  bool markup = false;
  for (GList* c = caps; c; c = c->next)
    if (g_strcmp0(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
  g_list_free_full(caps, g_free);
  return markup;
}

void finish_on_main_loop(std::function<void(Status)> done, Status outcome) {
  if (!done) return;
  struct Pending {
    std::function<void(Status)> done;
    Status outcome;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* pending = static_cast<Pending*>(p);
        pending->done(pending->outcome);
        return G_SOURCE_REMOVE;
      },
      new Pending{std::move(done), std::move(outcome)},
      [](gpointer p) { delete static_cast<Pending*>(p); });
}

Status show(const Job& job) {
  const NotificationSender sender = sender_for(job.app_id);
  if (!notify_is_initted() && !notify_init(sender.app_name.c_str()))
    return Error{"The notification service could not be started."};
  const std::string body = notification_body(job.body, server_reads_markup());
  NotifyNotification* n = notify_notification_new(
      job.title.c_str(), body.c_str(), sender.icon_name.empty() ? nullptr : sender.icon_name.c_str());
  notify_notification_set_hint_string(n, "desktop-entry", sender.desktop_entry.c_str());
  if (sender.icon_name.empty()) {
    if (GVariant* image = notification_image_data(sender.image))
      notify_notification_set_hint(n, "image-data", image);
  }
  GError* error = nullptr;
  const gboolean shown = notify_notification_show(n, &error);
  g_object_unref(n);
  if (!shown) {
    Error e{error ? error->message : "The notification could not be shown."};
    g_clear_error(&error);
    return e;
  }
  return {};
}

class NotificationThread {
 public:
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
        ready_.wait(lock, [&] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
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

std::string notification_body(std::string_view body, bool reads_markup) {
  if (!reads_markup) return std::string(body);
  gchar* escaped = g_markup_escape_text(body.data(), static_cast<gssize>(body.size()));
  std::string out(escaped);
  g_free(escaped);
  return out;
}

void configure_notification_sender(NotificationSender sender) {
  std::lock_guard lock(sender_mu);
  if (!configured_sender) configured_sender = new NotificationSender;
  *configured_sender = std::move(sender);
}

GVariant* notification_image_data(const IconImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    return nullptr;
  GVariant* pixels =
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, image.rgba.data(), image.rgba.size(), 1);
  return g_variant_new("(iiibii@ay)", image.width, image.height, image.width * 4, TRUE, 8, 4, pixels);
}

void send_notification(std::string_view app_id, std::string title, std::string body,
                       std::function<void(Status)> done) {
  static NotificationThread* thread = new NotificationThread;  // lives to the end of the process
  thread->post({std::string(app_id), std::move(title), std::move(body), std::move(done)});
}

}  // namespace keldra::platform
