/*
 * Opens a URL or local path, either through the override function given at construction or through
 * GIO's default handler for the URI. open() does the work on the calling thread.
 * open_in_background() wraps a copy of the Opener, the target and the callback in a heap-held
 * function and runs it on GLib's task threads; the callback receives the Result on that thread.
 */
#include "core/shell/opener.h"

#include <gio/gio.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "core/shell/gobject_ptr.h"

namespace tarnvell::shell {
namespace {

// Only a leading "/" marks a local path, which is converted to a file URI first; anything else,
// such as "mailto:x", goes to GIO unchanged. A path that g_filename_to_uri cannot convert fails,
// with the path in the message.
Result<void> open_with_desktop(std::string_view what) {
  std::string uri(what);
  if (uri.starts_with("/")) {
    GCharPtr file_uri(g_filename_to_uri(uri.c_str(), nullptr, nullptr));
    if (!file_uri) {
      return fail("Failed to open " + uri);
    }
    uri = file_uri.get();
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    // The message is copied before the error is cleared, and a failure reported without an error
    // still yields a message.
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return fail(message);
  }
  return {};
}

using Work = std::function<void()>;

void run_work(GTask* task, gpointer, gpointer data, GCancellable*) {
  // Nothing may unwind through GLib's thread code.
  try {
    (*static_cast<Work*>(data))();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tarnvell: opener task failed: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "tarnvell: opener task failed\n");
  }
  // The task always returns TRUE, even after a throw: the real outcome reaches the caller through
  // `done`, and g_task_new was given no callback to read the result.
  g_task_return_boolean(task, TRUE);
}

}  // namespace

Opener::Opener(std::function<Result<void>(std::string_view what)> override_opener)
    : override_(std::move(override_opener)) {}

Result<void> Opener::open(std::string_view what) const {
  return override_ ? override_(what) : open_with_desktop(what);
}

void Opener::open_in_background(std::string what, std::function<void(Result<void>)> done) const {
  // The lambda copies this Opener, so the work keeps its own override function; the task data's
  // free function deletes the lambda when the task is finalised.
  auto* work = new Work([opener = *this, what = std::move(what), done = std::move(done)] {
    done(opener.open(what));
  });
  // g_task_run_in_thread holds the task while it runs, so dropping this reference at the end of
  // the method does not cut the work short.
  GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, nullptr, nullptr));
  g_task_set_task_data(task.get(), work, [](gpointer data) { delete static_cast<Work*>(data); });
  g_task_run_in_thread(task.get(), run_work);
}

}  // namespace tarnvell::shell
