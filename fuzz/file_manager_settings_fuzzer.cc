// The file managers' settings file as the extensions read it (core/filemanager/settings_file.h),
// from any bytes, since a person may have edited it. Reading must never fail or throw, and what
// is read must come back unchanged through the core's own writing and a second reading.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/filemanager/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnvell::core;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const FileManagerSettings read = read_file_manager_settings(bytes);
  const FileManagerSettings again = read_file_manager_settings(render_file_manager_settings(read));
  if (!(again == read)) {
    std::fputs("fuzz_file_manager_settings: a written choice read back differently\n", stderr);
    std::abort();
  }
  return 0;
}
