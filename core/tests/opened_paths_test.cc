/*
 * Tests OpenedPaths, an inbox that collects paths from successive launches and hands them to the
 * page as JSON. offer adds paths and answers how many distinct paths are waiting. take_json
 * empties the inbox and answers null when nothing waits. It holds its answer while offers keep
 * arriving within the interval given at construction. Each path in the answer carries a kind found
 * by looking at the filesystem.
 */
#include "core/commands/opened_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

using nlohmann::json;
using testing::TempDir;

// The paths of an answer, in order.
std::vector<std::string> paths_of(const std::string& answer) {
  std::vector<std::string> paths;
  // at throws when "paths" is absent, so a null answer fails the test instead of yielding an empty
  // list.
  const json parsed = json::parse(answer);
  for (const json& named : parsed.at("paths")) {
    paths.push_back(named["path"].get<std::string>());
  }
  return paths;
}

TEST(OpenedPaths, NothingWaitsAtFirst) {
  // An interval of zero lets take_json answer at once.
  OpenedPaths inbox(std::chrono::milliseconds(0));
  EXPECT_EQ(inbox.take_json(), "null");
}

TEST(OpenedPaths, TakingEmptiesTheInboxSoAReloadOpensNothingTwice) {
  OpenedPaths inbox(std::chrono::milliseconds(0));
  EXPECT_EQ(inbox.offer({"/x/a.iso", "/x/photos"}), R"({"count":2})");
  EXPECT_EQ(paths_of(inbox.take_json()), (std::vector<std::string>{"/x/a.iso", "/x/photos"}));
  EXPECT_EQ(inbox.take_json(), "null");
}

// A file manager starting one launch per selected item: all of them reach the page together.
TEST(OpenedPaths, LaunchesBeforeATakeAreTakenTogetherEachPathOnce) {
  OpenedPaths inbox(std::chrono::milliseconds(0));
  EXPECT_EQ(inbox.offer({"/x/first"}), R"({"count":1})");
  // The count is 3, not 4: "/x/first" is already waiting, so the duplicate is dropped and its
  // first position is kept.
  EXPECT_EQ(inbox.offer({"/x/second", "/x/first", "/x/third"}), R"({"count":3})");
  EXPECT_EQ(paths_of(inbox.take_json()),
            (std::vector<std::string>{"/x/first", "/x/second", "/x/third"}));
}

// A take that starts while the launches still come waits for the burst to end.
TEST(OpenedPaths, ATakeWaitsForABurstOfLaunchesToEnd) {
  // Each 40 ms gap is shorter than the 150 ms interval, so every later offer lands inside it; the
  // one take_json must hold all four paths, and the next take finds nothing.
  OpenedPaths inbox(std::chrono::milliseconds(150));
  inbox.offer({"/x/1"});
  std::thread launches([&inbox] {
    for (const char* path : {"/x/2", "/x/3", "/x/4"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      inbox.offer({path});
    }
  });
  const std::string answer = inbox.take_json();
  launches.join();
  EXPECT_EQ(paths_of(answer), (std::vector<std::string>{"/x/1", "/x/2", "/x/3", "/x/4"}));
  EXPECT_EQ(inbox.take_json(), "null");
}

// The page routes on the kind it is given and asks nothing more.
TEST(OpenedPaths, EachPathComesWithWhatItNames) {
  TempDir dir;
  testing::write_file(dir / "a.iso", "iso");
  testing::write_file(dir / "SHA256SUMS",
                      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  a.iso\n");
  std::filesystem::create_directories(dir / "photos");
  OpenedPaths inbox(std::chrono::milliseconds(0));
  inbox.offer({(dir / "a.iso").string(), (dir / "SHA256SUMS").string(), (dir / "photos").string(),
               (dir / "gone").string()});
  // SHA256SUMS is reported as checksumList rather than file, and a path that does not exist is
  // still answered, with kind missing.
  const json expected = {{"paths",
                          {{{"path", (dir / "a.iso").string()}, {"kind", "file"}},
                           {{"path", (dir / "SHA256SUMS").string()}, {"kind", "checksumList"}},
                           {{"path", (dir / "photos").string()}, {"kind", "folder"}},
                           {{"path", (dir / "gone").string()}, {"kind", "missing"}}}}};
  EXPECT_EQ(json::parse(inbox.take_json()), expected);
}

TEST(OpenedPaths, NamesThatAreNotUtf8TravelInPageForm) {
  OpenedPaths inbox(std::chrono::milliseconds(0));
  // The byte 0xE9 alone is not valid UTF-8. The expected string is built with an explicit length
  // of 11 because it holds an embedded zero byte, which would otherwise end the literal.
  inbox.offer({"/x/r\xE9.bin"});
  EXPECT_EQ(paths_of(inbox.take_json()),
            (std::vector<std::string>{std::string("/x/r\0\xC3\xA9.bin", 11)}));
}

}  // namespace
}  // namespace tarnvell::core
