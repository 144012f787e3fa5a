#include "tarnvell/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tarnvell {
namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed with what it holds.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "tarnvell-base-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }

  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

// Which file stat(2), or lstat(2) for a link reported as one, says the path names; none when it
// names nothing that can be examined.
FileIdentity identity_of(const std::string& path, Links links) {
  struct stat info {};

  const int got =
      links == Links::follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (got != 0) {
    return {};
  }
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

TEST(ExaminePath, SaysWhatEachKindOfPathNamesAndWhyOneCannotBeExamined) {
  const Scratch dir;
  dir.write("file", "12345");
  fs::create_directory(dir / "folder");
  fs::create_symlink("file", dir / "link");
  fs::create_symlink("folder", dir / "folder-link");
  fs::create_symlink("nowhere", dir / "dangling");
  fs::create_symlink("loop", dir / "loop");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  (dir / "socket").copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  using enum PathKind;

  struct Case {
    std::string path;
    Links links;
    PathInfo info;
  };

  const Case cases[] = {
      {dir / "file", Links::follow, {regular_file, SpecialKind::none, false, 5, 0, {}}},
      {dir / "folder", Links::follow, {folder, SpecialKind::none, false, 0, 0, {}}},
      {dir / "link", Links::follow, {regular_file, SpecialKind::none, true, 5, 0, {}}},
      {dir / "link", Links::report, {link, SpecialKind::none, false, 0, 0, {}}},
      {dir / "folder-link", Links::follow, {folder, SpecialKind::none, true, 0, 0, {}}},
      {dir / "fifo", Links::follow, {special, SpecialKind::fifo, false, 0, 0, {}}},
      {dir / "socket", Links::follow, {special, SpecialKind::socket, false, 0, 0, {}}},
      {"/dev/null", Links::follow, {special, SpecialKind::character_device, false, 0, 0, {}}},
      {dir / "absent", Links::follow, {missing, SpecialKind::none, false, 0, ENOENT, {}}},
      {dir / "file/below", Links::follow, {missing, SpecialKind::none, false, 0, ENOTDIR, {}}},
      {dir / "dangling", Links::follow, {missing, SpecialKind::none, true, 0, ENOENT, {}}},
      {dir / "dangling", Links::report, {link, SpecialKind::none, false, 0, 0, {}}},
      // A loop of links exists but names nothing that can be examined: never "missing".
      {dir / "loop", Links::follow, {unreadable, SpecialKind::none, true, 0, ELOOP, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathInfo expected = c.info;
    expected.identity = identity_of(c.path, c.links);
    EXPECT_EQ(examine_path(c.path, c.links), expected);
    const auto slash = c.path.rfind('/');
    const int folder = ::open(c.path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
      EXPECT_EQ(examine_at(folder, c.path.c_str() + slash + 1, c.links), expected);
      ::close(folder);
    }
  }
  ::close(sock);

  const int fd = ::open((dir / "link").c_str(), O_RDONLY);
  EXPECT_EQ(examine_open(fd), (PathInfo{regular_file, SpecialKind::none, false, 5, 0,
                                        identity_of(dir / "file", Links::follow)}));
  ::close(fd);
  // A file and the link to it are one file; a folder is another.
  EXPECT_NE(identity_of(dir / "file", Links::follow), FileIdentity{});
  EXPECT_NE(examine_path(dir / "folder").identity, examine_path(dir / "file").identity);
}

TEST(ReadFileStart, ReadsAtMostTheLimitOfARegularFileAndSaysWhyNot) {
  const Scratch dir;
  dir.write("list", "0123456789");
  dir.write("empty", "");
  fs::create_directory(dir / "folder");
  // Opened without blocking: a named pipe with no writer answers at once.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  struct Case {
    std::string path;
    std::size_t limit;
    WhenLarger larger;
    tl::expected<std::string, int> start;
  };

  const Case cases[] = {
      {dir / "list", 100, WhenLarger::refuse, "0123456789"},
      {dir / "list", 10, WhenLarger::refuse, "0123456789"},
      {dir / "list", 4, WhenLarger::read_start, "0123"},
      {dir / "list", 4, WhenLarger::refuse, tl::unexpected(EFBIG)},
      {dir / "empty", 4, WhenLarger::refuse, ""},
      {dir / "folder", 4, WhenLarger::read_start, tl::unexpected(EISDIR)},
      {dir / "fifo", 4, WhenLarger::read_start, tl::unexpected(EINVAL)},
      {dir / "absent", 4, WhenLarger::read_start, tl::unexpected(ENOENT)},
      // Devices and the kernel's files are refused before a byte is read: /dev/zero never ends,
      // and a file under /proc claims to be regular, yet some (/proc/kmsg) wait for events for
      // good or give what they hold away to the reader.
      {"/dev/zero", 4, WhenLarger::read_start, tl::unexpected(EINVAL)},
      {"/proc/self/status", 4096, WhenLarger::read_start, tl::unexpected(EINVAL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.limit));
    EXPECT_EQ(read_file_start(c.path, c.limit, c.larger), c.start);
  }

  // A file longer than a read step comes whole.
  const std::string large(200'000, 'x');
  dir.write("large", large);
  EXPECT_EQ(read_file_start(dir / "large", 1 << 20), large);
}

TEST(JoinPath, PutsOneSlashBetweenAFolderAndAName) {
  struct Case {
    std::string_view folder;
    std::string_view name;
    std::string_view joined;
  };

  const Case cases[] = {
      {"/", "a", "/a"}, {"/x", "a/b", "/x/a/b"}, {"/x/", "a", "/x/a"},          {"x", "a", "x/a"},
      {"", "a", "a"},   {"/x", "", "/x/"},       {"/x y", "\xe9", "/x y/\xe9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(join_path(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
  }
}

}  // namespace
}  // namespace tarnvell
