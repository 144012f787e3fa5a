#include "core/commands/opened_paths.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tarnvell::core {
namespace {

TEST(OpenedPaths, NothingWaitsAtFirst) {
  OpenedPaths inbox;
  EXPECT_EQ(inbox.take_json(), "null");
}

TEST(OpenedPaths, TakingEmptiesTheInboxSoAReloadOpensNothingTwice) {
  OpenedPaths inbox;
  EXPECT_EQ(inbox.offer({"/x/a.iso", "/x/photos"}), R"({"count":2})");
  EXPECT_EQ(inbox.take_json(), R"({"paths":["/x/a.iso","/x/photos"]})");
  EXPECT_EQ(inbox.take_json(), "null");
}

TEST(OpenedPaths, ANewerLaunchReplacesPathsNotYetTaken) {
  OpenedPaths inbox;
  inbox.offer({"/x/first"});
  inbox.offer({"/x/second", "/x/third"});
  EXPECT_EQ(inbox.take_json(), R"({"paths":["/x/second","/x/third"]})");
}

TEST(OpenedPaths, NamesThatAreNotUtf8TravelInPageForm) {
  OpenedPaths inbox;
  inbox.offer({"/x/r\xE9.bin"});
  const auto answer = nlohmann::json::parse(inbox.take_json());
  EXPECT_EQ(answer["paths"][0].get<std::string>(), std::string("/x/r\0\xC3\xA9.bin", 11));
}

}  // namespace
}  // namespace tarnvell::core
