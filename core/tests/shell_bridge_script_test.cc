/*
 * Checks the shell's bridge-script builder. json_quote must turn any bytes into a JSON string
 * literal that also cannot end an enclosing HTML script element. bridge_script must embed the
 * token, the OS description and the settings text, the settings being parsed as data rather than
 * pasted in as code. read_os_info must describe the machine the tests run on.
 */
#include <gtest/gtest.h>

#include "core/shell/bridge_script.h"

namespace tarnvell::shell {
namespace {

TEST(JsonQuote, EscapesWhatWouldBreakAStringOrAScript) {
  EXPECT_EQ(json_quote("plain"), "\"plain\"");
  EXPECT_EQ(json_quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(json_quote("line\nbreak\ttab"), "\"line\\nbreak\\ttab\"");
  EXPECT_EQ(json_quote(std::string("nul\0x", 5)), "\"nul\\u0000x\"");
  // Only the less-than sign is escaped, which is enough to stop the text from closing a script
  // block; the slash and the greater-than stay as written.
  EXPECT_EQ(json_quote("</script>"), "\"\\u003c/script>\"");
  // Non-ASCII UTF-8 bytes pass through unescaped, so paths in any script keep their bytes.
  EXPECT_EQ(json_quote("/home/ü/файл.txt"), "\"/home/ü/файл.txt\"");
}

TEST(BridgeScript, CarriesTheTokenAndTheSystemDescription) {
  OsInfo os;
  os.arch = "x86_64";
  os.version = "6.1.0";
  std::string script = bridge_script("feedface", os);
  EXPECT_NE(script.find("const TOKEN = \"feedface\";"), std::string::npos);
  EXPECT_NE(script.find(R"("platform":"linux","arch":"x86_64","family":"unix")"),
            std::string::npos);
  EXPECT_NE(script.find("'__TARNVELL__'"), std::string::npos);
}

TEST(BridgeScript, ParsesTheProgramsSettingsAsData) {
  // The settings text holds a closing script tag to show it comes out escaped inside the quoted
  // argument to JSON.parse.
  std::string script = bridge_script("feedface", OsInfo{}, R"({"websiteUrl":"</script>"})");
  // A JSON text handed to JSON.parse: whatever a value holds, it cannot become code.
  EXPECT_NE(script.find(R"(const CONFIG = JSON.parse("{\"websiteUrl\":\"\u003c/script>\"}");)"),
            std::string::npos);
  EXPECT_NE(script.find("config: Object.freeze(CONFIG)"), std::string::npos);
  // With no settings argument the script still parses an empty JSON object, so CONFIG is never
  // undefined.
  EXPECT_NE(bridge_script("feedface", OsInfo{}).find(R"(JSON.parse("{}"))"), std::string::npos);
}

TEST(OsInfo, ReadsTheRunningArchitecture) {
  OsInfo os = read_os_info();
  EXPECT_EQ(os.platform, "linux");
  EXPECT_FALSE(os.arch.empty());
}

}  // namespace
}  // namespace tarnvell::shell
