// The file task's single-thread mode: the task's own thread reads the file and hashes each chunk
// before reading the next. For small files, and whenever the plan gives no worker thread.
#pragma once

#include <cstdint>

#include "file_input.h"
#include "hasher/cancel_token.h"
#include "hasher/digest.h"
#include "hasher/engine.h"
#include "progress_reporter.h"

namespace tarnvell::hasher::detail {

// Reads `input` to its end on the calling thread.
FileHashOutcome hash_on_task_thread(const FileInput& input, DigestList list,
                                    const CancelToken& token, ProgressReporter& progress);

}  // namespace tarnvell::hasher::detail
