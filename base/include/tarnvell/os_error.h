// The one rendering of an operating-system error, shared by the engine's file reading and the
// export's writing. Thread-safe.
#pragma once

#include <string>

namespace tarnvell {

// The way users see an errno value: "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace tarnvell
