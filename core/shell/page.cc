/*
 * Tracks the view a Page is attached to and numbers each document that view commits. This lets
 * script calls made from any thread run on the main loop only while their target still shows.
 * on_load_changed raises the number on every commit, and detach() clears the view and sets the
 * number to 0. call_in_page() is the one way into the page's script. emit() targets whichever
 * document shows. A PageChannel targets the document it was made for and goes quiet once another
 * commits.
 */
#include "core/shell/page.h"

#include <utility>

#include "core/shell/bridge_script.h"
#include "core/shell/gobject_ptr.h"
#include "core/shell/main_queue.h"

namespace tarnvell::shell {

// A channel belongs to the document that was showing when it was made: after a reload the new
// document's channels start again at 1, and must not receive an old calculation's progress.
class Page::PageChannel final : public Channel {
 public:
  PageChannel(std::shared_ptr<Page> page, std::uint64_t id, std::uint64_t document)
      : page_(std::move(page)), id_(id), document_(document) {}

  bool send(std::string json_message) override {
    // The first check runs on the sender's thread, so a worker learns at once that the page moved
    // on; call_in_page checks again on the main loop, since a commit can land in between. A
    // channel made for document 0 never sends.
    if (document_ == ANY_DOCUMENT || page_->document_.load() != document_) {
      return false;
    }
    page_->call_in_page(
        "window.__TARNVELL__?.__deliver(" + std::to_string(id_) + ", JSON.parse(json))",
        std::move(json_message), document_);
    return true;
  }

 private:
  std::shared_ptr<Page> page_;
  std::uint64_t id_;
  std::uint64_t document_;
};

Page::Page(std::string origin_prefix, DocumentChanged document_changed)
    : origin_prefix_(std::move(origin_prefix)), document_changed_(std::move(document_changed)) {}

void Page::attach(WebKitWebView* view) {
  view_ = view;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
}

void Page::detach() {
  view_ = nullptr;
  // Real document numbers start at 1, so 0 makes every pending channel send and every queued call
  // for a particular document drop.
  document_ = 0;
}

GtkWindow* Page::window() const {
  if (view_ == nullptr) {
    return nullptr;
  }
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  // Returns nullptr while the view is not inside a toplevel window, such as before it is packed
  // into one.
  return gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
}

bool Page::shows_own_document() const {
  if (view_ == nullptr) {
    return false;
  }
  const gchar* uri = webkit_web_view_get_uri(view_);
  return uri != nullptr && std::string_view(uri).starts_with(origin_prefix_);
}

void Page::emit(std::string_view event, std::string payload_json) {
  call_in_page("window.__TARNVELL__?.__emit(" + json_quote(event) + ", JSON.parse(json))",
               std::move(payload_json), ANY_DOCUMENT);
}

std::shared_ptr<Channel> Page::channel(std::uint64_t document, std::uint64_t id) {
  return std::make_shared<PageChannel>(shared_from_this(), id, document);
}

void Page::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* page = static_cast<Page*>(self);
  if (event == WEBKIT_LOAD_COMMITTED && page->view_ != nullptr) {
    // Only a commit counts as a new document. The counter runs 1, 2, 3 across reloads and never
    // restarts, so no old channel holds the new number. Commits after detach() are ignored.
    page->document_ = ++page->documents_committed_;
    if (page->document_changed_) {
      page->document_changed_(page->document_.load());
    }
  }
}

void Page::call_in_page(std::string function_body, std::string json, std::uint64_t document) {
  run_on_main([page = shared_from_this(), body = std::move(function_body), json = std::move(json),
               document] {
    // Checked on the main loop, because detach() or a new commit may have happened after the call
    // was queued; ANY_DOCUMENT skips only the document test.
    if (page->view_ == nullptr ||
        (document != ANY_DOCUMENT && page->document_.load() != document)) {
      return;
    }
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    // The payload is passed as a string argument named json and parsed by the function body, so
    // the JSON text is never spliced into the script source.
    g_variant_dict_insert(&dict, "json", "s", json.c_str());
    // The view only borrows the arguments: left floating, each message's serialised copy stayed
    // in memory for good (some 80 MiB for a run over 100,000 files with twelve algorithms).
    const GVariantPtr arguments(g_variant_ref_sink(g_variant_dict_end(&dict)));
    webkit_web_view_call_async_javascript_function(page->view_, body.c_str(), -1, arguments.get(),
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace tarnvell::shell
