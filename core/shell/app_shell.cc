#include "core/shell/app_shell.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <random>

#include "core/shell/bridge_script.h"
#include "core/shell/gobject_ptr.h"
#include "core/shell/main_queue.h"
#include "core/shell/worker_pool.h"

namespace tarnvell::shell {
namespace {

constexpr std::string_view MESSAGE_HANDLER = "tarnvell";
constexpr int MAX_WORKER_THREADS = 32;

std::string random_token() {
  std::random_device device;
  std::string token;
  static constexpr char HEX[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) {
    token += HEX[device() % 16];
  }
  return token;
}

// Everything the window's signal handlers share. Lives from start-up until run_shell returns;
// `view` and `window` are cleared when the window is destroyed so late replies, channel
// messages and dialogs find nothing to touch.
struct Shell {
  ShellOptions options;
  std::string origin_prefix;  // "<scheme>://localhost/"
  std::string token = random_token();
  WorkerPool workers{MAX_WORKER_THREADS};
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<Platform> platform;
  // Drag-and-drop: which answer the next drag-data-received belongs to.
  enum class DragWait { None, Enter, Drop } drag_wait = DragWait::None;
  bool drag_inside = false;
};

Shell* g_shell = nullptr;  // main thread only

void push_to_page(std::string function_body, std::string json) {
  run_on_main([body = std::move(function_body), json = std::move(json)] {
    if (g_shell == nullptr || g_shell->view == nullptr) {
      return;
    }
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "json", "s", json.c_str());
    webkit_web_view_call_async_javascript_function(g_shell->view, body.c_str(), -1,
                                                   g_variant_dict_end(&dict), nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
  });
}

void emit_to_page(std::string_view event, std::string payload_json) {
  push_to_page("window.__TARNVELL__?.__emit(" + json_quote(event) + ", JSON.parse(json))",
               std::move(payload_json));
}

// ---- Replies ---------------------------------------------------------------------------

class ScriptReply final : public Reply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}

  ~ScriptReply() override {
    if (!answered_.exchange(true)) {
      finish(false, "Command ended without an answer");
    }
    run_on_main([reply = reply_, context = context_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  void resolve(std::string json_value) override {
    if (!answered_.exchange(true)) {
      finish(true, std::move(json_value));
    }
  }

  void reject(std::string message) override {
    if (!answered_.exchange(true)) {
      finish(false, std::move(message));
    }
  }

 private:
  void finish(bool ok, std::string text) {
    webkit_script_message_reply_ref(reply_);
    g_object_ref(context_);
    run_on_main([reply = reply_, context = context_, ok, text = std::move(text)] {
      if (ok) {
        GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, text.c_str()));
        if (value == nullptr) {
          webkit_script_message_reply_return_error_message(reply, "Malformed command answer");
        } else {
          webkit_script_message_reply_return_value(reply, value.get());
        }
      } else {
        webkit_script_message_reply_return_error_message(reply, text.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

// ---- Platform services -----------------------------------------------------------------

class PageChannel final : public Channel {
 public:
  explicit PageChannel(std::uint64_t id) : id_(id) {}

  bool send(std::string json_message) override {
    // The window may close at any moment; a message to a gone page is simply lost.
    push_to_page("window.__TARNVELL__?.__deliver(" + std::to_string(id_) + ", JSON.parse(json))",
                 std::move(json_message));
    return true;
  }

 private:
  std::uint64_t id_;
};

std::optional<std::filesystem::path> run_save_dialog_on_main(const SaveDialogRequest& request) {
  if (g_shell == nullptr || g_shell->window == nullptr) {
    return std::nullopt;
  }
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Save", GTK_WINDOW(g_shell->window), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
  gtk_file_chooser_set_current_name(file_chooser, request.default_name.c_str());
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, request.filter_name.c_str());
  for (const std::string& extension : request.extensions) {
    gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
  }
  gtk_file_chooser_add_filter(file_chooser, filter);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  std::optional<std::filesystem::path> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    GCharPtr path(gtk_file_chooser_get_filename(file_chooser));
    if (path) {
      chosen = std::filesystem::path(path.get());
    }
  }
  g_object_unref(chooser);
  return chosen;
}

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
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return fail(message);
  }
  return {};
}

class ShellPlatform final : public Platform {
 public:
  explicit ShellPlatform(Shell& shell) : shell_(shell) {}

  void spawn_blocking(std::function<void()> work) override {
    shell_.workers.spawn(std::move(work));
  }

  std::optional<std::filesystem::path> show_save_dialog(
      const SaveDialogRequest& request) override {
    if (shell_.options.overrides.save_dialog) {
      return shell_.options.overrides.save_dialog(request);
    }
    auto answer = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
    auto chosen = answer->get_future();
    run_on_main([answer, request] { answer->set_value(run_save_dialog_on_main(request)); });
    return chosen.get();
  }

  Result<void> open_path(const std::filesystem::path& path) override {
    if (shell_.options.overrides.opener) {
      return shell_.options.overrides.opener(path.string());
    }
    return open_with_desktop(path.string());
  }

  std::shared_ptr<Channel> channel(std::uint64_t id) override {
    return std::make_shared<PageChannel>(id);
  }

  std::filesystem::path resource_dir() const override { return shell_.options.resource_dir; }

 private:
  Shell& shell_;
};

// ---- Plugins ---------------------------------------------------------------------------

void open_dialog_for_page(std::shared_ptr<Reply> reply) {
  if (g_shell->options.overrides.open_dialog) {
    auto chosen = g_shell->options.overrides.open_dialog();
    reply->resolve(chosen ? json_quote(*chosen) : "null");
    return;
  }
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Open", GTK_WINDOW(g_shell->window), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  auto* held = new std::shared_ptr<Reply>(std::move(reply));
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response,
                                                       gpointer data) {
                     std::unique_ptr<std::shared_ptr<Reply>> reply(
                         static_cast<std::shared_ptr<Reply>*>(data));
                     std::string answer = "null";
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
                       if (path) {
                         answer = json_quote(path.get());
                       }
                     }
                     (*reply)->resolve(answer);
                     g_object_unref(dialog);
                   }),
                   held);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// The whole string, NULs included. Read as a C string it would end at the first NUL, so
// "plugin:dialog|open\0x" would pass the grant as "plugin:dialog|open" and a command name or a
// URL would match something the page never sent.
std::string string_value(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (bytes == nullptr) {
    return {};
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text = data != nullptr ? std::string(data, size) : std::string();
  g_bytes_unref(bytes);
  return text;
}

void open_url_for_page(JSCValue* args, const std::shared_ptr<Reply>& reply) {
  GObjectPtr<JSCValue> url_value(jsc_value_object_get_property(args, "url"));
  if (url_value == nullptr || !jsc_value_is_string(url_value.get())) {
    reply->reject("invalid args `url` for command `plugin:opener|open_url`: expected a string");
    return;
  }
  const std::string url = string_value(url_value.get());
  if (!g_shell->options.is_allowed_opener_url(url)) {
    reply->reject("Not allowed to open url " + url);
    return;
  }
  const auto& opener = g_shell->options.overrides.opener;
  g_shell->workers.spawn([reply, url, opener] {
    auto opened = opener ? opener(url) : open_with_desktop(url);
    if (opened) {
      reply->resolve("null");
    } else {
      reply->reject(opened.error());
    }
  });
}

void run_plugin(const std::string& command, const std::string& args_json, JSCContext* context,
                const std::shared_ptr<Reply>& reply) {
  if (!g_shell->options.is_granted_plugin_call(command)) {
    reply->reject(command + " not allowed: the window has no permission for it");
    return;
  }
  GObjectPtr<JSCValue> args(jsc_value_new_from_json(context, args_json.c_str()));
  if (args == nullptr || !jsc_value_is_object(args.get())) {
    reply->reject("invalid args for command `" + command + "`: expected an object");
    return;
  }
  if (command == "plugin:dialog|open") {
    open_dialog_for_page(reply);
  } else if (command == "plugin:opener|open_url") {
    open_url_for_page(args.get(), reply);
  } else if (command == "plugin:app|version") {
    reply->resolve(json_quote(g_shell->options.version));
  } else {
    reply->reject("command " + command + " not found");
  }
}

// ---- The bridge ------------------------------------------------------------------------

std::string string_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (value == nullptr || !jsc_value_is_string(value.get())) {
    return {};
  }
  return string_value(value.get());
}

bool is_own_document(WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && std::string_view(uri).starts_with(g_shell->origin_prefix);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* script_reply, gpointer) {
  auto reply = std::make_shared<ScriptReply>(script_reply, jsc_value_get_context(message));
  // Only the runtime injected into the shell's own document knows the token, and the view
  // must still show that document: a page that navigated elsewhere, or a frame that found
  // window.webkit by other means, cannot reach the core.
  if (g_shell->view == nullptr || !is_own_document(g_shell->view) ||
      !jsc_value_is_object(message) || string_property(message, "token") != g_shell->token) {
    reply->reject("Command refused: the caller is not the application's document");
    return TRUE;
  }
  std::string command = string_property(message, "cmd");
  std::string args_json = string_property(message, "args");
  if (args_json.empty()) {
    args_json = "{}";
  }
  if (command.starts_with("plugin:")) {
    run_plugin(command, args_json, jsc_value_get_context(message), reply);
    return TRUE;
  }
  if (args_json.front() != '{') {
    reply->reject("invalid args for command `" + command + "`: expected an object");
    return TRUE;
  }
  CommandCall call{command, std::move(args_json), reply, g_shell->platform.get()};
  if (!g_shell->options.commands || !g_shell->options.commands(call)) {
    reply->reject("command " + command + " not found");
  }
  return TRUE;
}

// ---- The private scheme ----------------------------------------------------------------

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  // Another view (an inspector, a window opened by script) gets nothing from the table.
  if (g_shell == nullptr || webkit_uri_scheme_request_get_web_view(request) != g_shell->view) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                        "The application's documents are for its window only");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  SchemeAnswer answer = g_shell->options.serve(path != nullptr ? path : "/");
  auto* body = new std::string(std::move(answer.body));
  const auto length = static_cast<gint64>(body->size());
  // The bytes own `body` from here and free it when WebKit has read the stream.
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                        nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// ---- Navigation and script dialogs ----------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = webkit_uri_request_get_uri(request);
  std::string_view target = uri != nullptr ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      target.starts_with(g_shell->origin_prefix)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Nothing else ever loads into the window. A link the user clicked that belongs to the
  // system (a web page, a mail address) goes to its handler instead.
  if (webkit_navigation_action_is_user_gesture(action) &&
      webkit_navigation_action_get_navigation_type(action) ==
          WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      g_shell->options.is_allowed_opener_url(target)) {
    const auto& opener = g_shell->options.overrides.opener;
    g_shell->workers.spawn([url = std::string(target), opener] {
      auto opened = opener ? opener(url) : open_with_desktop(url);
      if (!opened) {
        std::fprintf(stderr, "tarnvell: %s\n", opened.error().c_str());
      }
    });
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    return FALSE;
  }
  GtkWidget* message = gtk_message_dialog_new(
      GTK_WINDOW(g_shell->window),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(message), g_shell->options.title.c_str());
  gint response = gtk_dialog_run(GTK_DIALOG(message));
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  }
  gtk_widget_destroy(message);
  return TRUE;
}

// ---- Drag and drop of files ------------------------------------------------------------

std::string paths_json(GtkSelectionData* data) {
  std::string json = "[";
  gchar** uris = gtk_selection_data_get_uris(data);
  bool first = true;
  for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
    if (!path) {
      continue;
    }
    json += (first ? "" : ",") + json_quote(path.get());
    first = false;
  }
  g_strfreev(uris);
  return json + "]";
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                        gpointer) {
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  if (!g_shell->drag_inside) {
    g_shell->drag_inside = true;
    g_shell->drag_wait = Shell::DragWait::Enter;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  } else {
    emit_to_page("drag-drop", R"({"type":"over"})");
  }
  return TRUE;
}

void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer) {
  g_shell->drag_inside = false;
  emit_to_page("drag-drop", R"({"type":"leave"})");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                      gpointer) {
  g_shell->drag_wait = Shell::DragWait::Drop;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* data, guint, guint time, gpointer) {
  Shell::DragWait wait = std::exchange(g_shell->drag_wait, Shell::DragWait::None);
  if (wait == Shell::DragWait::None) {
    return;  // WebKit's own request during motion; let it have the data
  }
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::string paths = paths_json(data);
  if (wait == Shell::DragWait::Enter) {
    emit_to_page("drag-drop", R"({"type":"enter","paths":)" + paths + "}");
    return;
  }
  g_shell->drag_inside = false;
  emit_to_page("drag-drop", R"({"type":"drop","paths":)" + paths + "}");
  gtk_drag_finish(context, TRUE, FALSE, time);
}

// ---- Window and web view ---------------------------------------------------------------

WebKitWebContext* make_web_context(const ShellOptions& options) {
  std::filesystem::path data_dir = options.data_dir;
  std::filesystem::path cache_dir;
  if (data_dir.empty()) {
    data_dir = std::filesystem::path(g_get_user_data_dir()) / options.identifier;
    cache_dir = std::filesystem::path(g_get_user_cache_dir()) / options.identifier;
  } else {
    cache_dir = data_dir / "cache";
  }
  GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(),
      nullptr));
  WebKitWebContext* context =
      webkit_web_context_new_with_website_data_manager(data_manager.get());
  webkit_web_context_register_uri_scheme(context, options.scheme.c_str(), on_scheme_request,
                                         nullptr, nullptr);
  // A secure context gives the page the asynchronous clipboard; the scheme stays non-local
  // so module scripts load.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), options.scheme.c_str());
  return context;
}

void enable_automation(WebKitWebContext* context) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(
      context, "automation-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, g_shell->options.title.c_str());
        webkit_application_info_set_version(info, 3, 0, 0);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer) -> WebKitWebView* {
                           return g_shell->view;
                         }),
                         nullptr);
      }),
      nullptr);
}

WebKitUserContentManager* make_content_manager(const Shell& shell) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  std::string signal = "script-message-with-reply-received::" + std::string(MESSAGE_HANDLER);
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_script_message), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager, std::string(MESSAGE_HANDLER).c_str(), nullptr);
  std::string script = bridge_script(shell.token, read_os_info());
  std::string allow = shell.origin_prefix + "*";
  const gchar* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
  return manager;
}

void set_window_icon(GtkWindow* window, const ShellOptions& options) {
  if (options.icon_size <= 0 ||
      options.icon_rgba.size() != static_cast<size_t>(options.icon_size * options.icon_size * 4)) {
    return;
  }
  GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(
      options.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, options.icon_size,
      options.icon_size, options.icon_size * 4, nullptr, nullptr));
  gtk_window_set_icon(window, icon.get());
}

void build_window(Shell& shell) {
  GObjectPtr<WebKitWebContext> context(make_web_context(shell.options));
  if (shell.options.overrides.allow_automation) {
    enable_automation(context.get());
  }
  GObjectPtr<WebKitUserContentManager> content(make_content_manager(shell));
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, shell.options.overrides.allow_automation);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(shell.window);
  gtk_window_set_title(window, shell.options.title.c_str());
  gtk_window_set_default_size(window, shell.options.width, shell.options.height);
  gtk_window_set_resizable(window, shell.options.resizable);
  gtk_window_set_decorated(window, shell.options.decorations);
  set_window_icon(window, shell.options);

  shell.view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager", content.get(),
      "settings", settings, "is-controlled-by-automation",
      shell.options.overrides.allow_automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  // The page has its own Copy/Paste menu; the engine's (Reload, Back, Inspect) has no place.
  g_signal_connect(shell.view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*,
                                                              GdkEvent*, WebKitHitTestResult*,
                                                              gpointer) { return TRUE; }),
                   nullptr);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(shell.view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  g_signal_connect(shell.view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(shell.view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
  g_signal_connect(shell.view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(shell.view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
  g_signal_connect(shell.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) {
                     if (g_shell->window != nullptr) {
                       gtk_widget_destroy(g_shell->window);
                     }
                   }),
                   nullptr);
  g_signal_connect(shell.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     g_shell->view = nullptr;
                     g_shell->window = nullptr;
                     gtk_main_quit();
                   }),
                   nullptr);

  gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));
  std::string start = shell.origin_prefix + shell.options.start_path.substr(
                                                shell.options.start_path.starts_with("/") ? 1 : 0);
  webkit_web_view_load_uri(shell.view, start.c_str());
  gtk_widget_show_all(shell.window);
  gtk_widget_grab_focus(GTK_WIDGET(shell.view));
}

}  // namespace

int run_shell(ShellOptions options) {
  // Set before GTK starts so every window, GDK's hidden leader included, carries the
  // application's id as its class and the desktop can match it to the desktop entry.
  g_set_prgname(options.identifier.c_str());
  g_set_application_name(options.title.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s: cannot open the display (GTK failed to initialise)\n",
                 options.title.c_str());
    return 1;
  }
  auto shell = std::make_unique<Shell>();
  shell->options = std::move(options);
  shell->origin_prefix = shell->options.scheme + "://localhost/";
  shell->platform = std::make_unique<ShellPlatform>(*shell);
  if (!shell->options.serve || !shell->options.is_granted_plugin_call ||
      !shell->options.is_allowed_opener_url) {
    std::fprintf(stderr, "error while running tarnvell application: incomplete configuration\n");
    return 1;
  }
  g_shell = shell.get();
  build_window(*shell);
  gtk_main();
  g_shell = nullptr;
  // Background tasks still running end with the process; nothing is flushed on exit.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace tarnvell::shell
