/*
 * Wraps the POSIX calls the signature checks need. UniqueFd closes its descriptor when destroyed
 * or assigned over. open_regular opens without blocking, checks the opened descriptor's type and
 * size, then turns blocking back on; read_rest and read_piece loop over read() and retry on EINTR.
 * write_replacing fills an exclusively created temporary file beside the target and renames it
 * over the target, and make_folder creates missing parents first.
 */
#include "core/signatures/signature_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "tarnvell/os_error.h"

namespace tarnvell::core {

// The self-move test matters: without it, the descriptor would be closed and then taken back
// already closed.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

Result<OpenedFile> open_regular(const std::string& path, std::uint64_t limit) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer, nor a device for its hardware.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    return fail(os_error_text(errno));
  }

  struct stat info {};

  // fstat on the open descriptor, rather than stat on the path, so the type and size checked
  // belong to the file actually opened even if the name is changed afterwards.
  if (::fstat(fd.get(), &info) != 0) {
    return fail(os_error_text(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return fail("Not a regular file");
  }
  if (static_cast<std::uint64_t>(info.st_size) > limit) {
    return fail("Larger than " + std::to_string(limit) + " bytes");
  }
  // Clears O_NONBLOCK so later reads block as plain reads. A failing F_GETFL is ignored and leaves
  // the flag set.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) {
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  }
  return OpenedFile{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

// Reads in 64 KiB chunks until end of file, checking the limit before each append. With limit 10,
// chunks of 8 and 3 bytes fail, while exactly 10 bytes succeed.
Result<std::string> read_rest(int fd, std::size_t limit) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return fail(os_error_text(errno));
    }
    if (got == 0) {
      return bytes;
    }
    // The file may have grown since its size was looked at.
    if (bytes.size() + static_cast<std::size_t>(got) > limit) {
      return fail("Larger than " + std::to_string(limit) + " bytes");
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// Loops because read() may return fewer bytes than asked for. It stops early at end of file and
// shrinks the buffer to what arrived; with `most` 0 it returns empty without reading.
Result<std::string> read_piece(int fd, std::size_t most) {
  std::string bytes(most, '\0');
  std::size_t have = 0;
  while (have < most) {
    const ssize_t got = ::read(fd, bytes.data() + have, most - have);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return fail(os_error_text(errno));
    }
    if (got == 0) {
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

Result<std::string> read_regular(const std::string& path, std::size_t limit) {
  auto opened = open_regular(path, limit);
  if (!opened) {
    return fail(opened.error());
  }
  // The same limit is applied twice: open_regular checks the size first seen, and read_rest checks
  // the bytes actually read.
  return read_rest(opened->fd.get(), limit);
}

// Tries up to 16 random names. O_EXCL turns an existing name into EEXIST and another attempt,
// while any other open error ends the call. The mode is filtered by the process umask, as for any
// O_CREAT open.
Result<void> write_replacing(const std::string& path, std::string_view bytes, mode_t mode) {
  std::random_device random;
  std::string temporary;
  UniqueFd fd;
  for (int attempt = 0; attempt < 16 && fd.get() < 0; ++attempt) {
    temporary = path + ".tmp-" + std::to_string(random());
    fd = UniqueFd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0 && errno != EEXIST) {
      return fail(os_error_text(errno));
    }
  }
  if (fd.get() < 0) {
    return fail(os_error_text(EEXIST));
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      return fail(os_error_text(error));
    }
    written += static_cast<std::size_t>(put);
  }
  // fsync comes before rename, so the data reaches the disk before the new name appears. release()
  // hands the descriptor to close, so the destructor does not close it again. Any failure removes
  // the temporary file.
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0 ||
      ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return fail(os_error_text(error));
  }
  return {};
}

// An existing folder is accepted and its mode left unchanged, while an existing non-folder gives
// ENOTDIR. For "/a/b/c" with none of them present, "/a" and "/a/b" are made 0700 and "/a/b/c" gets
// `mode`. EEXIST from mkdir is tolerated in case another caller made the folder first.
Result<void> make_folder(const std::string& path, mode_t mode) {
  if (path.empty()) {
    return fail(os_error_text(ENOENT));
  }

  struct stat info {};

  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) {
      return fail(os_error_text(ENOTDIR));
    }
    return {};
  }
  const auto slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    // Parents are the user's data folders: the usual 0700 of a private one is no harm there.
    if (auto parent = make_folder(path.substr(0, slash), 0700); !parent) {
      return parent;
    }
  }
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
    return fail(os_error_text(errno));
  }
  return {};
}

// An empty folder gives the name alone, and a folder already ending in '/' gets no second slash.
std::string join_path(const std::string& folder, std::string_view name) {
  if (folder.empty() || folder.back() == '/') {
    return folder + std::string(name);
  }
  return folder + "/" + std::string(name);
}

}  // namespace tarnvell::core
