// The script the shell injects into the top frame of its own document before any of the
// page's modules run: window.__TARNVELL__ with invoke(), Channel, listen(), the operating
// system's description and the program's settings for the page, plus the catching of links that
// belong to the system's handlers.
#pragma once

#include <string>
#include <string_view>

namespace tarnvell::shell {

struct OsInfo {
  std::string platform = "linux";
  std::string arch;
  std::string family = "unix";
  std::string version;
  std::string type = "linux";
  std::string exe_extension;
  std::string eol = "\n";
};

// Reads the running system (architecture and kernel release from uname).
OsInfo read_os_info();

// `token` is a per-process secret the bridge checks on every message, so only the injected
// runtime of the shell's own document can post commands. `config_json`, a JSON object, becomes
// window.__TARNVELL__.config; it is parsed as data, never run as script.
std::string bridge_script(std::string_view token, const OsInfo& os,
                          std::string_view config_json = "{}");

// Quotes `text` as a JSON string literal (tarnvell::json_string) that is also safe inside a
// script: '<' is written as its escape.
std::string json_quote(std::string_view text);

}  // namespace tarnvell::shell
