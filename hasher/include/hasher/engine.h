// The engine's two tasks: hash_text and hash_file (with hash_examined_file, its entry for a file
// examined already).
//
// Both block the calling thread (a blocking worker of the command layer) until done, start their
// own worker threads only for large inputs and join every one before returning, and stop early
// once the CancelToken is set. Expected failures come back as values, never as exceptions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hasher/cancel_token.h"
#include "hasher/catalogue.h"
#include "tarnvell/file_system.h"

namespace tarnvell::hasher {

// The largest piece handed to the digests between two looks at the token.
inline constexpr std::size_t UPDATE_PIECE_BYTES = 65'536;

struct TextCompleted {
  std::vector<HashResult> hashes;  // in result order
};

struct FileCompleted {
  std::vector<HashResult> hashes;  // in result order
  std::uint64_t total_bytes = 0;   // bytes actually read from the file
  double elapsed_ms = 0.0;
};

struct Cancelled {};

struct Failed {
  std::string message;  // a finished sentence shown to the user as is
};

// A text task fails only when a digest library refuses an algorithm.
using TextHashOutcome = std::variant<TextCompleted, Cancelled, Failed>;
using FileHashOutcome = std::variant<FileCompleted, Cancelled, Failed>;

// One progress message of a file calculation. Field names are those of the message's JSON.
struct HashProgress {
  std::uint64_t bytesProcessed = 0;
  std::uint64_t totalBytes = 0;
  double percentage = 0.0;

  bool operator==(const HashProgress&) const = default;
};

// Called on the task's own thread only, in order. The command layer binds it to the page's
// progress channel; anything it throws is swallowed, because a failed send must not stop hashing.
// An empty function sends nothing.
using ProgressCallback = std::function<void(const HashProgress&)>;

// The file-reading boundary, a read(2) look-alike: returns bytes read, 0 at end of file, or -1
// with errno set. Tests put a failing reader here.
using ReadFunction = std::function<ssize_t(int fd, void* buffer, std::size_t size)>;

struct EngineSettings {
  // Processors to plan for; 0 asks the platform (4 when it cannot tell).
  unsigned processor_count = 0;
  // Empty means ::read.
  ReadFunction read;
};

// Processors available to this process (affinity mask), or 4 when the platform cannot tell.
unsigned available_processors() noexcept;

// Hashes the bytes exactly as given with every selected algorithm.
TextHashOutcome hash_text(std::string_view text, const HashOptions& options,
                          const CancelToken& token, const EngineSettings& settings = {});

// Hashes the regular file at `path`, sending progress through `on_progress`. The path is examined
// first: a folder, a device or a missing file fails before anything is opened.
FileHashOutcome hash_file(const std::string& path, const HashOptions& options,
                          const CancelToken& token, const ProgressCallback& on_progress,
                          const EngineSettings& settings = {});

// hash_file for a path its caller has just examined as a regular file (a walk, a checksum list's
// check): it is opened at once, and only the opened descriptor is checked, so the path is not
// examined a second time. The failures and their texts are hash_file's.
FileHashOutcome hash_examined_file(const std::string& path, const HashOptions& options,
                                   const CancelToken& token, const ProgressCallback& on_progress,
                                   const EngineSettings& settings = {});

// hash_examined_file for a file whose identity the examination gave: the file opened must be that
// one, or the task fails with CHANGED_SINCE_LISTED_TEXT. A walk can promise no more than this:
// a folder it walked may be swapped for a link before the file is opened, and the path would then
// lead outside the chosen folder.
FileHashOutcome hash_listed_file(const std::string& path, const FileIdentity& identity,
                                 const HashOptions& options, const CancelToken& token,
                                 const ProgressCallback& on_progress,
                                 const EngineSettings& settings = {});

inline constexpr const char* CHANGED_SINCE_LISTED_TEXT =
    "Failed to open file: the file changed while it was read (another file is at its path now)";

}  // namespace tarnvell::hasher
