// The signature commands through the command table, with keys and signatures made here by the real
// gpg (core/testing/scratch_gpg.h): who signed a verified list and what a bad or unknown signature
// makes of it, a clear-signed list read from its signed text alone, a key file described, added,
// listed and removed, the signatures beside a chosen file and its published list, and the
// arguments the key commands refuse.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/commands/app_state.h"
#include "core/commands/command_table.h"
#include "core/testing/fakes.h"
#include "core/testing/scratch_gpg.h"
#include "hasher/digest.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakePlatform;
using testing::FakeWorkers;
using testing::TempDir;

const std::string RELEASE = "the release image\n";

std::string sha256_of(std::string_view bytes) {
  hasher::DigestState state = hasher::DigestState::create(hasher::HashAlgorithm::sha256).value();
  state.update(bytes);
  return std::move(state).finish().hash;
}

// Alice is in the user's own keyring; Mallory's key is in nobody's until a test adds it.
struct Keys {
  testing::ScratchGpg gpg;
  std::string alice, mallory;
  std::string user_home;

  Keys() {
    alice = gpg.make_key("alice", "Alice Publisher <alice@example.org>");
    mallory = gpg.make_key("mallory", "Mallory Mirror <mallory@example.org>");
    if (!alice.empty() && !mallory.empty()) {
      user_home = gpg.user_home({"alice"});
    }
  }
};

// Made once for the suite (gpg takes a while to make a key); its agents end with it.
std::unique_ptr<Keys> made_keys;

Keys& keys() { return *made_keys; }

// What one verification sent and answered.
struct Checked {
  json answer;
  json signatures;
  std::vector<std::string> paths;
};

class SignatureCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { made_keys = std::make_unique<Keys>(); }

  static void TearDownTestSuite() { made_keys.reset(); }

  void SetUp() override {
    ASSERT_FALSE(keys().user_home.empty()) << keys().gpg.error();
    state_.workers = &workers_;
    state_.keys.user_gnupg_home = keys().user_home;
    state_.keys.own_keyring = (dir_ / "keyring").string();
    state_.keys.ed25519_key_dir = (dir_ / "no-signify").string();
    handler_ = make_command_handler(state_);
    testing::write_file(dir_ / "release.iso", RELEASE);
    list_ = sha256_of(RELEASE) + "  release.iso\n";
  }

  testing::Answer call(const std::string& name, const json& args) {
    const auto reply = testing::call_command(handler_, platform_, name, args.dump());
    return reply ? *reply : testing::Answer{};
  }

  json resolved(const std::string& name, const json& args) {
    const testing::Answer answer = call(name, args);
    EXPECT_TRUE(answer.resolved) << name << ": " << answer.text;
    return answer.resolved ? json::parse(answer.text) : json();
  }

  Checked verify(const fs::path& list) {
    ++id_;
    Checked out;
    out.answer = resolved("verify_checksum_list", {{"listPath", list.string()},
                                                   {"calcId", id_},
                                                   {"onProgress", {{"__channel__", 2 * id_}}},
                                                   {"onResult", {{"__channel__", 2 * id_ + 1}}}});
    for (const std::string& message : platform_.fake_channel(2 * id_ + 1)->messages()) {
      const json parsed = json::parse(message);
      if (parsed["kind"] == "signatures") {
        out.signatures = parsed["checks"];
      } else if (parsed["kind"] == "listed") {
        for (const json& entry : parsed["entries"]) {
          out.paths.push_back(entry["path"]);
        }
      }
    }
    return out;
  }

  std::string sign(const std::string& who, const std::string& mode, const std::string& bytes) {
    std::string signature = keys().gpg.sign(who, mode, bytes);
    EXPECT_FALSE(signature.empty()) << keys().gpg.error();
    return signature;
  }

  TempDir dir_;
  FakeWorkers workers_;
  FakePlatform platform_;
  AppState state_;
  shell::CommandHandler handler_;
  std::string list_;
  std::uint64_t id_ = 0;
};

// Both halves of the verdict: every file intact, and from whom. A list changed after signing keeps
// its verdicts per file (the files are what they are) but its signature says bad, in the messages
// and the answer alike; the page tells the run by that.
TEST_F(SignatureCommands, AVerifiedListSaysWhoSignedItOrThatItsSignatureIsBad) {
  struct Case {
    std::string name;
    std::string signer;     // who signs SHA256SUMS, "" for nobody
    bool altered = false;   // a byte of the list changed after signing
    std::string state;      // of the one check, "" for none
    std::string signed_by;  // the signer the check names
  };

  const std::string alice_uid = "Alice Publisher <alice@example.org>";
  const Case cases[] = {
      {"good", "alice", false, "good", alice_uid},
      {"bad", "alice", true, "bad", ""},
      {"unknown", "mallory", false, "unknownKey", ""},
      {"unsigned", "", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directory(folder);
    testing::write_file(folder / "release.iso", RELEASE);
    std::string list = list_ + "# the release\n";
    if (!c.signer.empty()) {
      testing::write_file(folder / "SHA256SUMS.gpg", sign(c.signer, "--detach-sign", list));
    }
    if (c.altered) {
      list.back() = '!';
    }
    testing::write_file(folder / "SHA256SUMS", list);

    const Checked checked = verify(folder / "SHA256SUMS");
    EXPECT_EQ(checked.answer["ok"], 1);
    EXPECT_EQ(checked.answer["signatures"], checked.signatures);
    if (c.state.empty()) {
      EXPECT_EQ(checked.signatures, json::array());
      continue;
    }
    ASSERT_EQ(checked.signatures.size(), 1U) << checked.signatures;
    const json& check = checked.signatures[0];
    EXPECT_EQ(check["kind"], "openpgpDetached");
    EXPECT_EQ(check["state"], c.state);
    EXPECT_EQ(check["signaturePath"], (folder / "SHA256SUMS.gpg").string());
    EXPECT_EQ(check["signedPath"], (folder / "SHA256SUMS").string());
    if (c.state == "good") {
      EXPECT_EQ(check["signer"], c.signed_by);
      EXPECT_EQ(check["fingerprint"], keys().alice);
      EXPECT_GT(check["created"].get<std::uint64_t>(), 0U);
    }
    if (c.state == "unknownKey") {
      // What the signature names, for the page to offer adding the key it asks for.
      const std::string named = check["fingerprint"];
      EXPECT_FALSE(named.empty());
      EXPECT_NE(keys().mallory.find(named), std::string::npos) << named;
    }
  }
}

// Only the signed text of a clear-signed list is the list: a line added after the signature names
// a file of its own, and is neither listed nor checked; the check says text was ignored.
TEST_F(SignatureCommands, AClearSignedListIsReadFromItsSignedTextAlone) {
  const std::string clear = sign("alice", "--clearsign", list_);
  const std::string smuggled = std::string(64, 'e') + "  smuggled.iso\n";
  testing::write_file(dir_ / "CHECKSUM", clear + smuggled);

  const Checked checked = verify(dir_ / "CHECKSUM");
  EXPECT_EQ(checked.paths, std::vector<std::string>{"release.iso"});
  EXPECT_EQ(checked.answer["ok"], 1);
  EXPECT_EQ(checked.answer["entries"], 1);
  ASSERT_EQ(checked.signatures.size(), 1U) << checked.signatures;
  EXPECT_EQ(checked.signatures[0]["kind"], "openpgpClearSigned");
  EXPECT_EQ(checked.signatures[0]["state"], "good");
  EXPECT_EQ(checked.signatures[0]["textOutsideIgnored"], true);
}

// The way from an unknown key to a good signature: the key file is described (nothing added), then
// added with the fingerprints the user saw, listed, and removed again; a list the file did not
// show is refused and adds nothing.
TEST_F(SignatureCommands, AKeyFileIsDescribedAddedListedAndRemoved) {
  const fs::path key_file = dir_ / "mallory.asc";
  ASSERT_TRUE(keys().gpg.export_public("mallory", key_file.string())) << keys().gpg.error();
  testing::write_file(dir_ / "SHA256SUMS", list_);
  testing::write_file(dir_ / "SHA256SUMS.asc", sign("mallory", "--armor --detach-sign", list_));
  EXPECT_EQ(verify(dir_ / "SHA256SUMS").signatures[0]["state"], "unknownKey");

  const json described = resolved("describe_key_file", {{"keyPath", key_file.string()}});
  ASSERT_EQ(described.size(), 1U) << described;
  EXPECT_EQ(described[0]["format"], "openpgp");
  EXPECT_EQ(described[0]["fingerprint"], keys().mallory);
  EXPECT_EQ(described[0]["userIds"], json::array({"Mallory Mirror <mallory@example.org>"}));
  EXPECT_EQ(resolved("list_keys", json::object()), json::array());

  EXPECT_FALSE(
      call("add_key_file", {{"keyPath", key_file.string()}, {"fingerprints", {keys().alice}}})
          .resolved);
  EXPECT_EQ(resolved("list_keys", json::object()), json::array());

  const json added = resolved("add_key_file",
                              {{"keyPath", key_file.string()}, {"fingerprints", {keys().mallory}}});
  ASSERT_EQ(added.size(), 1U);
  EXPECT_EQ(added[0]["fingerprint"], keys().mallory);
  const json listed = resolved("list_keys", json::object());
  ASSERT_EQ(listed.size(), 1U) << listed;
  EXPECT_EQ(listed[0]["fingerprint"], keys().mallory);
  const json now = verify(dir_ / "SHA256SUMS").signatures[0];
  EXPECT_EQ(now["state"], "good");
  EXPECT_EQ(now["signer"], "Mallory Mirror <mallory@example.org>");

  EXPECT_EQ(resolved("remove_key", {{"fingerprint", keys().mallory}}), json());
  EXPECT_EQ(resolved("list_keys", json::object()), json::array());
  EXPECT_EQ(verify(dir_ / "SHA256SUMS").signatures[0]["state"], "unknownKey");
}

// A chosen file: its own detached signature, and the signature of the list its published digest
// comes from, each half on the result channel and both in the answer.
TEST_F(SignatureCommands, AChosenFileHasItsOwnSignatureAndItsListsChecked) {
  testing::write_file(dir_ / "release.iso.asc", sign("alice", "--armor --detach-sign", RELEASE));
  testing::write_file(dir_ / "SHA256SUMS", list_);
  testing::write_file(dir_ / "SHA256SUMS.gpg", sign("mallory", "--detach-sign", list_));

  const json args = {{"filePath", (dir_ / "release.iso").string()},
                     {"withPublished", true},
                     {"calcId", 7},
                     {"onResult", {{"__channel__", 70}}}};
  const json answer = resolved("check_file_signatures", args);
  EXPECT_EQ(answer["status"], "completed");
  ASSERT_EQ(answer["file"]["checks"].size(), 1U) << answer;
  EXPECT_EQ(answer["file"]["checks"][0]["state"], "good");
  EXPECT_EQ(answer["file"]["checks"][0]["signaturePath"], (dir_ / "release.iso.asc").string());
  EXPECT_EQ(answer["list"]["source"], "SHA256SUMS");
  ASSERT_EQ(answer["list"]["checks"].size(), 1U) << answer;
  EXPECT_EQ(answer["list"]["checks"][0]["state"], "unknownKey");

  const auto messages = platform_.fake_channel(70)->messages();
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_EQ(json::parse(messages[0])["kind"], "list");
  EXPECT_EQ(json::parse(messages[1])["kind"], "file");

  // Without the published half, only the file's own.
  const json alone =
      resolved("check_file_signatures", {{"filePath", (dir_ / "release.iso").string()},
                                         {"calcId", 8},
                                         {"onResult", {{"__channel__", 80}}}});
  EXPECT_TRUE(alone["list"].is_null());
  EXPECT_EQ(alone["file"]["checks"][0]["state"], "good");
}

// A gpg that never answers: the verification's and the file check's cancels still answer at once,
// and the window's thread never waits for gpg (the calls were taken on workers).
TEST_F(SignatureCommands, ACancelAnswersWhileGpgSaysNothing) {
  const testing::SilentGpg silent(dir_.path().string());
  state_.keys.gpg_program = silent.program();
  testing::write_file(dir_ / "SHA256SUMS", list_);
  testing::write_file(dir_ / "SHA256SUMS.gpg", sign("alice", "--detach-sign", list_));
  testing::write_file(dir_ / "release.iso.sig", sign("alice", "--detach-sign", RELEASE));

  struct Case {
    std::string command;
    json args;
    std::string cancel;
  };

  const Case cases[] = {
      {"verify_checksum_list",
       {{"listPath", (dir_ / "SHA256SUMS").string()},
        {"calcId", 1},
        {"onProgress", {{"__channel__", 1}}},
        {"onResult", {{"__channel__", 2}}}},
       "cancel_verify"},
      {"check_file_signatures",
       {{"filePath", (dir_ / "release.iso").string()},
        {"withPublished", true},
        {"calcId", 1},
        {"onResult", {{"__channel__", 3}}}},
       "cancel_signature_check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto reply = std::make_shared<testing::FakeReply>();
    ASSERT_TRUE(handler_({c.command, c.args.dump(), reply, &platform_}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(reply->answer().has_value()) << "answered before gpg did";
    EXPECT_TRUE(call(c.cancel, {{"calcId", 1}}).resolved);
    const auto answer = reply->wait_for(std::chrono::seconds(5));
    ASSERT_TRUE(answer.has_value()) << "no answer within 5 s of the cancel";
    ASSERT_TRUE(answer->resolved) << answer->text;
    EXPECT_EQ(json::parse(answer->text)["status"], "cancelled");
  }
}

TEST_F(SignatureCommands, KeyCommandsRefuseWhatIsNoFingerprint) {
  struct Case {
    std::string command;
    json args;
    std::string reason;
  };

  const std::string key = (dir_ / "key.asc").string();
  const Case cases[] = {
      {"add_key_file", {{"keyPath", key}}, "`fingerprints` for command `add_key_file`: missing"},
      {"add_key_file",
       {{"keyPath", key}, {"fingerprints", json::array()}},
       "expected at least one fingerprint"},
      {"add_key_file",
       {{"keyPath", key}, {"fingerprints", {"not hex at all"}}},
       "a fingerprint holds only hexadecimal digits and spaces"},
      {"add_key_file",
       {{"keyPath", key}, {"fingerprints", json::array({std::string(39, 'A')})}},
       "a fingerprint has 16, 40 or 64 hexadecimal digits, not 39"},
      {"add_key_file",
       {{"keyPath", key}, {"fingerprints", std::vector<std::string>(65, std::string(40, 'A'))}},
       "more than 64 fingerprints"},
      {"remove_key", {{"fingerprint", 12}}, "expected a fingerprint string"},
      {"remove_key", {{"fingerprint", std::string(201, ' ')}}, "longer than 200 characters"},
      {"check_file_signatures",
       {{"filePath", key}, {"withPublished", "yes"}, {"calcId", 1}, {"onResult", nullptr}},
       "`withPublished` for command `check_file_signatures`: expected true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    const testing::Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.resolved);
    EXPECT_NE(answer.text.find(c.reason), std::string::npos) << answer.text;
  }
  // A valid fingerprint of a key that is not there: the list the user chose from is out of date.
  EXPECT_FALSE(call("remove_key", {{"fingerprint", keys().alice}}).resolved);
}

}  // namespace
}  // namespace tarnvell::core
