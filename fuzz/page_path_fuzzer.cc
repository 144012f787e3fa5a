// Page-form paths arrive from the page in every path argument: decoding must never fail in any
// way but its error value, and every name the core sends out must come back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tarnvell/page_path.h"
#include "tarnvell/utf8_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const auto bytes = tarnvell::decode_page_path(input)) {
    if (bytes->find('\0') != std::string::npos) {
      std::abort();
    }
  }

  std::string name(input);
  std::erase(name, '\0');
  const std::string page = tarnvell::encode_page_path(name);
  if (!tarnvell::is_valid_utf8(page) || tarnvell::decode_page_path(page) != name ||
      !tarnvell::is_valid_utf8(tarnvell::display_path(name))) {
    std::abort();
  }
  return 0;
}
