// The web view and the document it shows, as the rest of the shell reaches them: which view and
// window are live (nullptr once the window is gone), whether the view shows the application's
// own document, and the one way messages reach the page's script (channel messages and events).
//
// Threads: view(), window() and shows_own_document() belong to the main thread; emit() and the
// channels' send() are safe from any thread and run the page's function on the main loop.
// Shared by the channels it hands out, so a worker's channel never outlives what it points at.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/shell/command_call.h"

namespace tarnvell::shell {

class Page : public std::enable_shared_from_this<Page> {
 public:
  // `origin_prefix` is "<scheme>://localhost/": a document under it is the application's own.
  // `document_changed` hears of every new document (may be empty).
  Page(std::string origin_prefix, DocumentChanged document_changed);

  // The view starts showing the application's documents; called once, when the window is built.
  void attach(WebKitWebView* view);
  // The window is gone: messages and events from now on are dropped.
  void detach();

  WebKitWebView* view() const { return view_; }

  GtkWindow* window() const;
  bool shows_own_document() const;

  const std::string& origin_prefix() const { return origin_prefix_; }

  // Raises `event` in the page (window.__TARNVELL__.listen); `payload_json` is serialised JSON.
  void emit(std::string_view event, std::string payload_json);

  // The number of the document showing now (0 before the first one and once the window is
  // gone); safe from any thread.
  std::uint64_t document() const { return document_.load(); }

  // A channel to `document` (the `{"__channel__": id}` argument of a call it made); it delivers
  // nothing once another document shows.
  std::shared_ptr<Channel> channel(std::uint64_t document, std::uint64_t id);

 private:
  class PageChannel;

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  // On the main loop: calls `function_body` in the page with `json` bound to the name `json`,
  // provided the view still shows `document` (ANY_DOCUMENT: whichever it shows).
  void call_in_page(std::string function_body, std::string json, std::uint64_t document);

  static constexpr std::uint64_t ANY_DOCUMENT = 0;

  const std::string origin_prefix_;
  const DocumentChanged document_changed_;
  WebKitWebView* view_ = nullptr;          // main thread only
  std::uint64_t documents_committed_ = 0;  // main thread only
  // The number of the document showing now; 0 before the first one and once the window is gone.
  std::atomic<std::uint64_t> document_{0};
};

}  // namespace tarnvell::shell
