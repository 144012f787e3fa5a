/*
 * Builds the runtime script as text: fixed JavaScript pieces with the token, the operating
 * system's description and the page's settings spliced between them, each written as a JSON
 * literal whose '<' is escaped. The pieces must be joined in the order head, token, middle, OS
 * object, config, body, because each piece opens the statement that the next value completes, and
 * the body begins by closing the JSON.parse call. read_os_info fills the OS fields that vary; the
 * rest keep OsInfo's defaults.
 */
#include "core/shell/bridge_script.h"

#include <sys/utsname.h>

#include "tarnvell/json_writer.h"

namespace tarnvell::shell {
namespace {

// The pieces end mid-statement: HEAD leaves TOKEN's value open, MIDDLE closes it and opens OS, and
// CONFIG opens JSON.parse( whose string argument is closed by the body's first characters.
constexpr std::string_view SCRIPT_HEAD = "(() => {\n  const TOKEN = ";
constexpr std::string_view SCRIPT_MIDDLE = ";\n  const OS = ";
constexpr std::string_view SCRIPT_CONFIG = ";\n  const CONFIG = JSON.parse(";
// Runs once per document, because a second injection returns at the window.__TARNVELL__ check.
// Each invoke posts the token, the command name and the arguments already serialised to text. A
// Channel given as a top-level argument value serialises as {__channel__: id}, and its entry is
// removed 5 seconds after the call settles, whether it resolved or rejected.
constexpr std::string_view SCRIPT_BODY = R"JS();
  if (window.__TARNVELL__) {
    return;
  }
  const handler = window.webkit?.messageHandlers?.tarnvell;
  const channels = new Map();
  const listeners = new Map();
  let nextChannelId = 1;

  class Channel {
    constructor(onmessage) {
      this.id = nextChannelId++;
      channels.set(this.id, typeof onmessage === 'function' ? onmessage : () => {});
      Object.freeze(this);
    }
    toJSON() {
      return { __channel__: this.id };
    }
  }

  const invoke = (cmd, args) => {
    if (!handler) {
      return Promise.reject(new Error('The command bridge is not available'));
    }
    let json;
    try {
      json = JSON.stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(new Error(`invalid args for command ${cmd}: ${error}`));
    }
    const used = args && typeof args === 'object'
      ? Object.values(args).filter((value) => value instanceof Channel) : [];
    const forget = () => {
      // Messages already posted before the answer still arrive; give them time, then let go.
      for (const channel of used) {
        setTimeout(() => channels.delete(channel.id), 5000);
      }
    };
    const call = handler.postMessage({ token: TOKEN, cmd: String(cmd), args: json ?? '{}' });
    call.then(forget, forget);
    return call;
  };

  const deliver = (id, message) => {
    const onmessage = channels.get(id);
    if (onmessage) {
      onmessage(message);
    }
  };

  const emit = (event, payload) => {
    for (const listener of [...(listeners.get(event) ?? [])]) {
      try {
        listener(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };

  const listen = (event, listener) => {
    const set = listeners.get(event) ?? new Set();
    listeners.set(event, set);
    set.add(listener);
    return () => set.delete(listener);
  };

  const SYSTEM_SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];
  document.addEventListener('click', (event) => {
    const anchor = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!anchor) {
      return;
    }
    let url;
    try {
      url = new URL(anchor.href, window.location.href);
    } catch {
      return;
    }
    const wantsSystem = anchor.target === '_blank' || event.ctrlKey || event.shiftKey;
    if (wantsSystem && SYSTEM_SCHEMES.includes(url.protocol)) {
      event.preventDefault();
      invoke('plugin:opener|open_url', { url: url.href }).catch((error) => console.error(error));
    }
  }, true);

  Object.defineProperty(window, '__TARNVELL__', {
    value: Object.freeze({
      invoke, Channel, listen, os: Object.freeze(OS), config: Object.freeze(CONFIG),
      __deliver: deliver, __emit: emit,
    }),
    writable: false,
    configurable: false,
  });
})();
)JS";

std::string script_safe(std::string json) {
  // Keep a "</script>" in a value from ending the script. '<' stands only inside strings in
  // JSON, where its escape reads back the same.
  std::string safe;
  safe.reserve(json.size());
  for (const char c : json) {
    if (c == '<') {
      safe += "\\u003c";
    } else {
      safe += c;
    }
  }
  return safe;
}

}  // namespace

// The token and the config text both pass through here, so the config reaches the page as one
// string literal that the script hands to JSON.parse.
std::string json_quote(std::string_view text) { return script_safe(json_string(text)); }

OsInfo read_os_info() {
  OsInfo os;

  struct utsname name {};

  // When uname fails, arch and version stay empty and the fixed fields keep their defaults.
  if (uname(&name) == 0) {
    os.arch = name.machine;
    os.version = name.release;
  }
  return os;
}

std::string bridge_script(std::string_view token, const OsInfo& os, std::string_view config_json) {
  JsonWriter os_json;
  os_json.begin_object();
  os_json.key("platform").string(os.platform).key("arch").string(os.arch);
  os_json.key("family").string(os.family).key("version").string(os.version);
  os_json.key("type").string(os.type).key("exeExtension").string(os.exe_extension);
  os_json.key("eol").string(os.eol);
  os_json.end_object();
  std::string script;
  script += SCRIPT_HEAD;
  script += json_quote(token);
  script += SCRIPT_MIDDLE;
  // The OS object is inlined as an object literal rather than parsed; script_safe still escapes
  // any '<' in the kernel release or architecture.
  script += script_safe(os_json.take());
  script += SCRIPT_CONFIG;
  script += json_quote(config_json);
  script += SCRIPT_BODY;
  return script;
}

}  // namespace tarnvell::shell
