// Reading a mapped file that was truncated underneath: the guard turns the fault into an answer
// for the guarded bytes only, and leaves every other SIGBUS to whoever handled it before.
#include "bus_error_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "mapped_region.h"
#include "test_support.h"

namespace tarnvell::hasher {
namespace {

using detail::MappedRegion;
using detail::run_reading_mapping;
using testing::pattern_bytes;
using testing::ScratchDir;

const std::size_t PAGE = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// Three pages of a file mapped, then the file cut to its first page: the mapping's last two pages
// are gone.
class CutMapping {
 public:
  CutMapping() {
    const auto path = dir_.write("cut", pattern_bytes(3 * PAGE));
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    region_ = MappedRegion::map(fd_, 0, 3 * PAGE);
    EXPECT_NE(region_, nullptr);
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(PAGE)), 0);
  }

  CutMapping(const CutMapping&) = delete;
  CutMapping& operator=(const CutMapping&) = delete;

  ~CutMapping() {
    region_.reset();
    ::close(fd_);
  }

  const std::uint8_t* page(std::size_t index) const { return region_->at(index * PAGE); }

 private:
  ScratchDir dir_;
  int fd_ = -1;
  std::shared_ptr<const MappedRegion> region_;
};

TEST(BusErrorGuard, AFaultInTheGuardedBytesCutsTheWorkShortEveryTime) {
  const CutMapping mapping;
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    bool read_first_page = false;
    bool finished = false;
    auto work = [&] {
      volatile std::uint8_t byte = *mapping.page(0);
      (void)byte;
      read_first_page = true;
      byte = *mapping.page(2);
      finished = true;
    };
    EXPECT_FALSE(run_reading_mapping(mapping.page(0), 3 * PAGE, work));
    EXPECT_TRUE(read_first_page);
    EXPECT_FALSE(finished);
  }
  bool finished = false;
  auto readable = [&] {
    volatile std::uint8_t byte = *mapping.page(0);
    (void)byte;
    finished = true;
  };
  EXPECT_TRUE(run_reading_mapping(mapping.page(0), PAGE, readable));
  EXPECT_TRUE(finished);
}

TEST(BusErrorGuard, AnExceptionFromTheWorkPassesThrough) {
  const CutMapping mapping;
  auto throwing = [] { throw std::runtime_error("from the work"); };
  EXPECT_THROW(run_reading_mapping(mapping.page(0), PAGE, throwing), std::runtime_error);
  // The guard that the exception left is no longer armed: a fault now is nobody's but its own.
  auto faulting = [&] {
    volatile std::uint8_t byte = *mapping.page(2);
    (void)byte;
  };
  EXPECT_FALSE(run_reading_mapping(mapping.page(2), PAGE, faulting));
}

// Death tests run in a fresh copy of the program, so the handler is installed there for the first
// time, over the one already in place: the system's default, a sanitizer's, or the test's own.
TEST(BusErrorGuardDeathTest, AFaultOutsideTheGuardedBytesStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        const CutMapping mapping;
        auto work = [&] {
          volatile std::uint8_t byte = *mapping.page(2);
          (void)byte;
        };
        run_reading_mapping(mapping.page(0), PAGE, work);
      },
      "");
}

TEST(BusErrorGuardDeathTest, ASigbusThatIsNotOursGoesToTheHandlerBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGBUS, [](int) { ::_exit(7); });
        const CutMapping mapping;
        auto work = [&] {
          volatile std::uint8_t byte = *mapping.page(2);
          (void)byte;
        };
        EXPECT_FALSE(run_reading_mapping(mapping.page(2), PAGE, work));
        std::raise(SIGBUS);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace tarnvell::hasher
