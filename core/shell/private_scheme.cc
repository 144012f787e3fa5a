/*
 * Serves the application's private URL scheme through a serve function, answering only requests
 * from the Page's current view. register_with() installs the handler on the web context and marks
 * the scheme secure. Each request then reaches answer(), which checks the requesting view and asks
 * serve_ for the path. It wraps the answer's body, status, content type and headers into a WebKit
 * response.
 */
#include "core/shell/private_scheme.h"

#include <libsoup/soup.h>

#include <string>
#include <utility>

#include "core/shell/gobject_ptr.h"

namespace tarnvell::shell {

PrivateScheme::PrivateScheme(std::shared_ptr<const Page> page, Serve serve)
    : page_(std::move(page)), serve_(std::move(serve)) {}

void PrivateScheme::register_with(WebKitWebContext* context, const std::string& scheme) {
  // `this` is passed as user data with no destroy notify, so this object must stay alive as long
  // as the context can send scheme requests.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, this, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), scheme.c_str());
}

void PrivateScheme::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<const PrivateScheme*>(self)->answer(request);
}

void PrivateScheme::answer(WebKitURISchemeRequest* request) const {
  // Another view (an inspector, a window opened by script) gets nothing from the table.
  if (page_->view() == nullptr ||
      webkit_uri_scheme_request_get_web_view(request) != page_->view()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                        "The application's documents are for its window only");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is served as the root "/".
  SchemeAnswer answer = serve_(path != nullptr ? path : "/");
  // The body moves to the heap so its bytes stay in place while WebKit reads the stream after
  // answer() returns.
  auto* body = new std::string(std::move(answer.body));
  // The length is taken while `body` is still ours, before GBytes takes it over.
  const auto length = static_cast<gint64>(body->size());
  // The bytes own `body` from here and free it when WebKit has read the stream.
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The memory stream holds its own reference to the bytes, so this one can be dropped.
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace tarnvell::shell
