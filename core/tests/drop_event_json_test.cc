#include "core/commands/drop_event_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnvell::core {
namespace {

using Type = shell::DropEvent::Type;

TEST(DropEventJson, WritesThePayloadThePageListensFor) {
  struct Case {
    shell::DropEvent event;
    std::string json;
  };

  const std::vector<Case> cases = {
      {{Type::Enter, {"/home/a/one.txt", "/tmp/two"}},
       R"({"type":"enter","paths":["/home/a/one.txt","/tmp/two"]})"},
      {{Type::Drop, {"/home/a/one.txt"}}, R"({"type":"drop","paths":["/home/a/one.txt"]})"},
      {{Type::Drop, {}}, R"({"type":"drop","paths":[]})"},
      {{Type::Over, {}}, R"({"type":"over"})"},
      {{Type::Leave, {}}, R"({"type":"leave"})"},
      // Over and leave never carry paths, whatever the shell collected.
      {{Type::Leave, {"/x"}}, R"({"type":"leave"})"},
      // Quotes, backslashes and control characters are escaped; other UTF-8 passes as is.
      {{Type::Enter, {"/a \"b\"\\c\nd", "/home/ü/файл.txt", "</script>"}},
       R"({"type":"enter","paths":["/a \"b\"\\c\nd","/home/ü/файл.txt","</script>"]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto json = drop_event_json(c.event);
    ASSERT_TRUE(json.has_value()) << json.error();
    EXPECT_EQ(*json, c.json);
  }
}

TEST(DropEventJson, APathThatIsNotUtf8TravelsInThePageForm) {
  // Each byte of an ill-formed run becomes U+0000 and the character of the byte's value.
  const auto json = drop_event_json({Type::Drop, {"/ok", "/x/r\xE9.bin", "/bad\xff\xfe"}});
  ASSERT_TRUE(json.has_value()) << json.error();
  EXPECT_EQ(*json, R"({"type":"drop","paths":["/ok","/x/r\u0000é.bin","/bad\u0000ÿ\u0000þ"]})");
}

}  // namespace
}  // namespace tarnvell::core
