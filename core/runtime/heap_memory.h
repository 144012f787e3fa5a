// How the process gives memory back to the system after large work: a window that has hashed a
// 100 MB text should sit near its start size again once idle. glibc's allocator only; safe from
// any thread.
#pragma once

namespace tarnvell::core {

// Once, at start: blocks of a megabyte and more (a large text's copies, a file's chunks) get
// mappings of their own, which go back to the system the moment they are freed.
void keep_large_blocks_apart();

// After large work has freed its buffers: hands the allocator's free pages back to the system.
void return_free_memory();

}  // namespace tarnvell::core
