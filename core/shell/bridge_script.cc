#include "core/shell/bridge_script.h"

#include <sys/utsname.h>

#include <cstdio>

namespace tarnvell::shell {
namespace {

constexpr std::string_view SCRIPT_HEAD = "(() => {\n  const TOKEN = ";
constexpr std::string_view SCRIPT_MIDDLE = ";\n  const OS = ";
constexpr std::string_view SCRIPT_CONFIG = ";\n  const CONFIG = JSON.parse(";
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

}  // namespace

std::string json_quote(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  // Keep a "</script>" or a line separator in a value from ending or breaking the script.
  std::string safe;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '<') {
      safe += "\\u003c";
    } else {
      safe += out[i];
    }
  }
  return safe + "\"";
}

OsInfo read_os_info() {
  OsInfo os;

  struct utsname name {};

  if (uname(&name) == 0) {
    os.arch = name.machine;
    os.version = name.release;
  }
  return os;
}

std::string bridge_script(std::string_view token, const OsInfo& os, std::string_view config_json) {
  std::string os_json =
      "{\"platform\":" + json_quote(os.platform) + ",\"arch\":" + json_quote(os.arch) +
      ",\"family\":" + json_quote(os.family) + ",\"version\":" + json_quote(os.version) +
      ",\"type\":" + json_quote(os.type) + ",\"exeExtension\":" + json_quote(os.exe_extension) +
      ",\"eol\":" + json_quote(os.eol) + "}";
  std::string script;
  script += SCRIPT_HEAD;
  script += json_quote(token);
  script += SCRIPT_MIDDLE;
  script += os_json;
  script += SCRIPT_CONFIG;
  script += json_quote(config_json);
  script += SCRIPT_BODY;
  return script;
}

}  // namespace tarnvell::shell
