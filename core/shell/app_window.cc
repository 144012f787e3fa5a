/*
 * Builds the shell objects that serve the page, each handed the ones it uses, then show() creates
 * the web context and view, wires each signal to its serving object and loads the start document
 * from the private scheme's origin. open() passes command-line paths to the command layer and
 * emits the answer to the page as "open-paths" before bringing the window forward. Closing runs
 * one way: the view's "close" destroys the window, and its "destroy" detaches the page, clears
 * window_ and quits the GTK loop. Under automation, WebDriver's request for a view gets the page's
 * one view.
 */
#include "core/shell/app_window.h"

#include <filesystem>
#include <string>
#include <utility>

#include "core/shell/gobject_ptr.h"
#include "core/shell/render_policy.h"

namespace tarnvell::shell {
namespace {

constexpr const char* OPEN_PATHS_EVENT = "open-paths";

void set_window_icon(GtkWindow* window, const ShellOptions& options) {
  // The pixel data must fill the square exactly: an icon_size of 64 needs 64 * 64 * 4 = 16384
  // bytes. Any other length, or a size of zero or less, leaves the window without an icon of its
  // own.
  if (options.icon_size <= 0 ||
      options.icon_rgba.size() != static_cast<size_t>(options.icon_size * options.icon_size * 4)) {
    return;
  }
  // The pixbuf reads the span's bytes in place, with no free function, as 8-bit RGBA rows of
  // icon_size * 4 bytes each.
  GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(options.icon_rgba.data(), GDK_COLORSPACE_RGB,
                                                      TRUE, 8, options.icon_size, options.icon_size,
                                                      options.icon_size * 4, nullptr, nullptr));
  gtk_window_set_icon(window, icon.get());
}

}  // namespace

// Members initialise in their declaration order, and options_ is declared first, so the
// initialisers after it read options_ and not the moved-from parameter.
AppWindow::AppWindow(ShellOptions options)
    : options_(std::move(options)),
      page_(std::make_shared<Page>(options_.scheme + "://localhost/", options_.document_changed)),
      opener_(options_.overrides.opener),
      dialogs_(page_, options_.overrides.open_dialog, options_.overrides.save_dialog),
      choices_(page_, options_.overrides.choice_dialog),
      platform_(dialogs_, opener_, page_, options_.resource_dir),
      plugins_({options_.is_granted_plugin_call, options_.is_allowed_opener_url}, options_.version,
               dialogs_, opener_, choices_),
      bridge_(page_, plugins_, options_.commands, platform_, options_.page_config_json),
      scheme_(page_, options_.serve),
      navigation_(page_->origin_prefix(), options_.is_allowed_opener_url, opener_),
      script_dialogs_(options_.title),
      drops_(page_, options_.drop_event_json) {}

void AppWindow::show(GtkApplication* application) {
  GObjectPtr<WebKitWebContext> context(make_web_context());
  if (options_.overrides.allow_automation) {
    enable_automation(context.get());
  }
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, options_.title.c_str());
  gtk_window_set_default_size(window, options_.width, options_.height);
  gtk_window_set_resizable(window, options_.resizable);
  gtk_window_set_decorated(window, options_.decorations);
  set_window_icon(window, options_);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  // Marks the window as the application's, so the desktop can match it to a later launch.
  gtk_window_set_application(window, application);

  WebKitWebView* view = make_view(context.get());
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
  const std::string& start_path = options_.start_path;
  const std::string start =
      page_->origin_prefix() + start_path.substr(start_path.starts_with("/") ? 1 : 0);
  webkit_web_view_load_uri(view, start.c_str());
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

void AppWindow::present() {
  if (window_ != nullptr) {
    gtk_window_present(GTK_WINDOW(window_));
  }
}

void AppWindow::open(std::vector<std::string> paths, std::string_view hint) {
  // Items that were not local files leave nothing to open; the window still comes forward.
  if (!paths.empty()) {
    // The command layer's accept_opened_paths runs here on the main thread, and the page hears its
    // answer before the window comes forward.
    page_->emit(OPEN_PATHS_EVENT, options_.accept_opened_paths(std::move(paths), hint));
  }
  present();
}

WebKitWebContext* AppWindow::make_web_context() {
  std::filesystem::path data_dir = options_.data_dir;
  std::filesystem::path cache_dir;
  // With no data_dir set, storage and cache go under the user's XDG data and cache directories in
  // a folder named after the identifier; a data_dir that is set holds its own "cache" subfolder.
  if (data_dir.empty()) {
    data_dir = std::filesystem::path(g_get_user_data_dir()) / options_.identifier;
    cache_dir = std::filesystem::path(g_get_user_cache_dir()) / options_.identifier;
  } else {
    cache_dir = data_dir / "cache";
  }
  GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager.get());
  // The private scheme is registered on the context before any view exists, so the start load can
  // resolve.
  scheme_.register_with(context, options_.scheme);
  return context;
}

WebKitWebView* AppWindow::make_view(WebKitWebContext* context) {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  bridge_.install(content.get());
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
  // The inspector is only available when automation is allowed.
  webkit_settings_set_enable_developer_extras(settings.get(), options_.overrides.allow_automation);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  // Without a GPU render node, hardware acceleration is turned off for the view.
  if (!has_gpu_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                   content.get(), "settings", settings.get(), "is-controlled-by-automation",
                   options_.overrides.allow_automation ? TRUE : FALSE, nullptr));
  // The page holds the view from here on; the bridge, dialogs and channels reach it through the
  // page.
  page_->attach(view);
  // The page has its own Copy/Paste menu; the engine's (Reload, Back, Inspect) has no place.
  g_signal_connect(view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) { return TRUE; }),
                   nullptr);
  // The page's window.close() comes here, and destroying the window then runs on_destroy.
  g_signal_connect(view, "close", G_CALLBACK(on_close), this);
  navigation_.connect(view);
  script_dialogs_.connect(view);
  drops_.connect(view);
  return view;
}

void AppWindow::enable_automation(WebKitWebContext* context) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
}

void AppWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer self) {
  auto* app = static_cast<AppWindow*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->options_.title.c_str());
  // WebDriver reports the program's version; "3.0.0" reads as 3, 0, 0.
  guint64 parts[3] = {0, 0, 0};
  // At most three fields are read and a missing one stays 0, so "3.1" reports 3, 1, 0; a field
  // without leading digits parses as 0.
  gchar** fields = g_strsplit(app->options_.version.c_str(), ".", 3);
  for (int i = 0; i < 3 && fields[i] != nullptr; ++i) {
    parts[i] = g_ascii_strtoull(fields[i], nullptr, 10);
  }
  g_strfreev(fields);
  webkit_application_info_set_version(info, parts[0], parts[1], parts[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

WebKitWebView* AppWindow::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  // No second view is made: the session drives the one view the page holds.
  return static_cast<AppWindow*>(self)->page_->view();
}

void AppWindow::on_close(WebKitWebView*, gpointer self) {
  auto* app = static_cast<AppWindow*>(self);
  // window_ is already null once on_destroy has run, so a late close does nothing.
  if (app->window_ != nullptr) {
    gtk_widget_destroy(app->window_);
  }
}

void AppWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* app = static_cast<AppWindow*>(self);
  // Late replies, channel messages and dialogs find nothing to touch from here on.
  app->page_->detach();
  app->window_ = nullptr;
  // Ends gtk_main() in run_shell(), which then ends the process.
  gtk_main_quit();
}

}  // namespace tarnvell::shell
