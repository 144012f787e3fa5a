// The signature checks against keys and signatures made here with the real tools: gpg in scratch
// homes (no passphrase; short paths under /tmp, for gpg-agent's socket), signify-openbsd and
// minisign. The keys are made once for the whole binary; every agent they start is ended and
// every folder removed at exit.
#include "core/signatures/signatures.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/signatures/ed25519_check.h"
#include "core/signatures/signature_formats.h"
#include "core/testing/fakes.h"

namespace tarnvell::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Wraps text in single quotes for sh. Each embedded quote becomes '\'' (close the quote, add an
// escaped quote, reopen), so it's becomes 'it'\''s' and no character inside is seen by the shell.
std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Where the commands' complaints go once the world has a folder, and the last command that
// failed with its complaint, for the report of a world that could not be made.
std::string errors_file = "/dev/null";
// Set by sh on each failure to the command followed by what it wrote to stderr; World's
// constructor adds it to error so a failing SetUp names the step that broke.
std::string last_failure;

// Runs a command through std::system with stdout discarded and stderr sent to errors_file, and
// returns true only on exit status 0. Because 2> truncates, the errors file holds only the latest
// command's complaint.
bool sh(const std::string& command) {
  // In a group, so that the command's own redirections are not overridden by these.
  if (std::system(("{ " + command + "; } >/dev/null 2>" + errors_file).c_str()) == 0) {
    return true;
  }
  // Until World sets errors_file inside its root, stderr went to /dev/null and there is nothing to
  // read, so only the command is kept.
  last_failure = command + ": " + (errors_file == "/dev/null" ? "" : read_file(errors_file));
  return false;
}

// Returns the command's stdout with trailing newlines and carriage returns removed, or an empty
// string if popen fails; the exit status is not looked at, so callers treat empty output as
// failure.
std::string capture(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  char buffer[4096];
  std::size_t got = 0;
  // fread returns 0 at end of output or on error, which ends the loop; each chunk is appended by
  // its real length, not up to a NUL.
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.append(buffer, got);
  }
  ::pclose(pipe);
  // Strips every trailing CR and LF, so a fingerprint printed by awk compares equal to one read
  // elsewhere.
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
    out.pop_back();
  }
  return out;
}

// Every file under `folder` with its bytes and permission bits: what "left as it was" means.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  // Maps each path to its mode, a colon, and for regular files the full contents, so any change of
  // bytes or permission bits makes two snapshots unequal.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // lstat rather than stat, so a symlink records its own mode and not its target's; folders and
    // other non-regular entries record only the mode.
    struct stat info {};

    ::lstat(entry.path().c_str(), &info);
    std::string value = std::to_string(info.st_mode) + ":";
    if (entry.is_regular_file()) {
      value += read_file(entry.path());
    }
    files[entry.path().string()] = value;
  }
  return files;
}

// Replaces the first occurrence of from with to; the text must contain from. For example,
// flip_first(LIST, 'a', 'd') turns the first character of the first digest into d, so exactly one
// byte differs from what was signed.
std::string flip_first(std::string text, char from, char to) {
  text[text.find(from)] = to;
  return text;
}

// The same change inside a clear-signed list's text, past its armour header.
std::string flip_signed_text(std::string text) {
  // The first run of 64 a's is the first digest of LIST inside the clear-signed or embedded text;
  // changing its first character to d leaves the armour and signature lines untouched.
  text[text.find(std::string(64, 'a'))] = 'd';
  return text;
}

// Two lines in sha256sum form whose digests are runs of a single hex digit, so flip_first and
// flip_signed_text can find the bytes to alter.
const std::string LIST =
    std::string(64, 'a') + "  release.iso\n" + std::string(64, 'b') + "  release.img\n";
// A second list, signed so that a signature over the wrong text and a second clear-signed block by
// another key can be made.
const std::string OTHER = std::string(64, 'c') + "  other.iso\n";
// gpg dash-escapes lines that start with a dash; the signed text must come back without it.
const std::string DASHED = "-- a line that starts with dashes\n- and one more\n" + LIST;

// The keys and signatures every test uses, made once.
struct World {
  // The mkdtemp folder under /tmp that holds every gpg home, key file, signature, scratch folder
  // and test-case folder; the destructor removes it.
  std::string root;
  std::string error;  // why the world could not be made

  // Each home make_key created, pushed before gpg runs, so the destructor stops an agent even for
  // a key that failed to generate.
  std::vector<std::string> gpg_homes;
  std::string user_home;  // "the user's ~/.gnupg": Alice, Old, Early and Revoked are in it
  std::string alice, mallory, old_key, early, revoked;  // fingerprints
  std::string mallory_public;                           // an exported key file, armoured
  std::string alice_secret;                             // a secret key file, armoured
  std::string system_dir;                               // a keyring folder holding Bob's key
  // Bob's fingerprint; his key is exported only into system_dir, never into user_home.
  std::string bob;
  // Carol signs with a subkey, as distributions' keys do; nobody has her key.
  std::string carol, carol_subkey, carol_public, carol_detached;

  // Signatures over LIST unless named otherwise.
  std::string alice_detached, alice_armoured, alice_over_other, alice_clear, alice_clear_dashed,
      mallory_detached, mallory_with_key, mallory_clear_other, old_detached, early_detached,
      revoked_detached, bob_detached;

  std::string signify_public, signify_other_public;  // key files
  // signify_embedded carries LIST after its signature line; signify_detached is the signature
  // alone; signify_other_embedded is made by the key that keys() never lists.
  std::string signify_embedded, signify_detached, signify_other_embedded;
  // The key files of two minisign key pairs; only minisign_public is given to the checks by
  // keys().
  std::string minisign_public, minisign_other_public;
  // minisign_hashed is minisign's default prehashed signature, minisign_legacy one made with -l
  // over the raw bytes, and minisign_other one by the key the sources never hold.
  std::string minisign_hashed, minisign_legacy, minisign_other;

  // Creates the root, points errors_file and TMPDIR into it, then calls make. Any failure is left
  // in error instead of being thrown, and every Signatures test's SetUp asserts it empty.
  World() {
    // mkdtemp rewrites the six X's in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/tv-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      error = "mkdtemp failed";
      return;
    }
    root = pattern;
    errors_file = root + "/errors";
    // The checks' scratch homes go here, where the tests can see that none is left behind.
    fs::create_directory(root + "/scratch");
    ::setenv("TMPDIR", (root + "/scratch").c_str(), 1);
    if (!make()) {
      error = "the test keys could not be made (gpg, signify-openbsd and minisign installed?): " +
              last_failure;
    }
  }

  // Runs once at program exit, because world() keeps a function-local static. It stops the
  // gpg-agent of each home in gpg_homes, then removes the whole root.
  ~World() {
    for (const std::string& home : gpg_homes) {
      sh("gpgconf --homedir " + quote(home) + " --kill gpg-agent");
    }
    // The error_code overload of remove_all reports failure instead of throwing out of a
    // destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::string path(const std::string& name) const { return root + "/" + name; }

  // Batch mode without a tty keeps gpg from prompting. The home is quoted, but arguments go to the
  // shell as raw text, so callers can add redirections such as > file.
  bool gpg(const std::string& home, const std::string& arguments) const {
    return sh("gpg --batch --no-tty --homedir " + quote(home) + " " + arguments);
  }

  // Makes an ed25519 signing key in a fresh home named after name and returns its primary
  // fingerprint, or an empty string on failure. expiry is the quick-gen-key expiry (1y, 1d,
  // never). faked_time sets the clock gpg believes, so a 1d key created at the faked time is long
  // expired by now.
  std::string make_key(const std::string& name, const std::string& uid, const std::string& expiry,
                       const std::string& faked_time = "") {
    const std::string home = path(name);
    fs::create_directory(home);
    // owner_all gives the home mode 0700, the only permissions gpg accepts for a home without
    // warning.
    fs::permissions(home, fs::perms::owner_all);
    gpg_homes.push_back(home);
    const std::string faked = faked_time.empty() ? "" : "--faked-system-time " + faked_time + " ";
    if (!gpg(home,
             faked + "--passphrase '' --quick-gen-key " + quote(uid) + " ed25519 sign " + expiry)) {
      return {};
    }
    // The tenth colon-separated field of the first fpr record is the primary key's fingerprint;
    // exit stops awk there so no subkey fingerprint follows.
    return capture("gpg --batch --homedir " + quote(home) +
                   " --with-colons --list-keys | awk -F: '/^fpr:/ {print $10; exit}'");
  }

  // Writes bytes to root/in and returns gpg's output read from root/out, or an empty string on
  // failure. extra comes before mode, as with --faked-system-time or --include-key-block.
  std::string sign(const std::string& home, const std::string& mode, const std::string& bytes,
                   const std::string& extra = "") {
    write_file(path("in"), bytes);
    // The old output is removed first so a failing gpg cannot leave the previous signature behind
    // to be read as this one.
    fs::remove(path("out"));
    if (!gpg(home, extra + " " + mode + " -o " + quote(path("out")) + " " + quote(path("in")))) {
      return {};
    }
    return read_file(path("out"));
  }

  // The same in and out scheme for signify-openbsd and minisign, which both take the message with
  // -m and write the signature named by -x.
  std::string tool(const std::string& command, const std::string& bytes) {
    write_file(path("in"), bytes);
    fs::remove(path("out"));
    if (!sh(command + " -m " + quote(path("in")) + " -x " + quote(path("out")))) {
      return {};
    }
    return read_file(path("out"));
  }

  // Builds every key and signature, returning false at the first missing piece with last_failure
  // set. The gpg keys come first because the user home, the subkey, the exports and the system
  // keyring all need their fingerprints.
  bool make() {
    alice = make_key("alice", "Alice Test <alice@example.org>", "1y");
    mallory = make_key("mallory", "Mallory <mallory@example.org>", "never");
    bob = make_key("bob", "Bob System <bob@example.org>", "never");
    // Created at the faked time with a one-day expiry, so its key is expired when the checks run.
    old_key = make_key("old", "Old Key <old@example.org>", "1d", "20200101T000000");
    // Also created at the faked time but with no expiry, so only its signature can have expired.
    early = make_key("early", "Early Key <early@example.org>", "never", "20200101T000000");
    revoked = make_key("revoked", "Revoked Key <revoked@example.org>", "1y");
    if (alice.empty() || mallory.empty() || bob.empty() || old_key.empty() || early.empty() ||
        revoked.empty()) {
      return false;
    }
    alice_detached = sign(path("alice"), "--detach-sign", LIST);
    alice_armoured = sign(path("alice"), "--armor --detach-sign", LIST);
    alice_over_other = sign(path("alice"), "--detach-sign", OTHER);
    alice_clear = sign(path("alice"), "--clearsign", LIST);
    alice_clear_dashed = sign(path("alice"), "--clearsign", DASHED);
    mallory_detached = sign(path("mallory"), "--detach-sign", LIST);
    mallory_with_key = sign(path("mallory"), "--detach-sign", LIST, "--include-key-block");
    mallory_clear_other = sign(path("mallory"), "--clearsign", OTHER);
    bob_detached = sign(path("bob"), "--detach-sign", LIST);
    // Signed one hour after the faked creation, while the key was still valid, so the verdict must
    // be expired key and not bad.
    old_detached = sign(path("old"), "--detach-sign", LIST, "--faked-system-time 20200101T010000");
    // --default-sig-expire 1d on a signature made at the faked time gives a signature that has
    // itself expired while its key never does.
    early_detached = sign(path("early"), "--detach-sign", LIST,
                          "--faked-system-time 20200101T010000 --default-sig-expire 1d");
    // Signed before the revocation is imported, so the signature is intact and only the key's
    // revocation changes the verdict.
    revoked_detached = sign(path("revoked"), "--detach-sign", LIST);
    // The revocation certificate gpg wrote at key generation, armed and imported.
    if (!sh("sed 's/^:-----/-----/' " + quote(path("revoked/openpgp-revocs.d/" + revoked)) +
            ".rev > " + quote(path("revocation.asc"))) ||
        !gpg(path("revoked"), "--import " + quote(path("revocation.asc")))) {
      return false;
    }

    // A fresh 0700 home that receives by export and import only the public keys of alice, old,
    // early and revoked; mallory, bob and carol stay out of it.
    user_home = path("user");
    fs::create_directory(user_home);
    fs::permissions(user_home, fs::perms::owner_all);
    for (const auto& [home, fingerprint] : {std::pair{path("alice"), alice},
                                            {path("old"), old_key},
                                            {path("early"), early},
                                            {path("revoked"), revoked}}) {
      // --export writes the binary key through shell redirection into export.gpg, which each pass
      // overwrites before the import reads it.
      if (!gpg(home, "--export " + fingerprint + " > " + quote(path("export.gpg"))) ||
          !gpg(user_home, "--no-autostart --import " + quote(path("export.gpg")))) {
        return false;
      }
    }
    carol = make_key("carol", "Carol Subkey <carol@example.org>", "never");
    if (carol.empty() ||
        !gpg(path("carol"), "--pinentry-mode loopback --passphrase '' --quick-add-key " + carol +
                                " ed25519 sign never")) {
      return false;
    }
    // The second fpr record is the subkey's: awk counts fpr lines and prints field ten of the
    // second.
    carol_subkey = capture(
        "gpg --batch --homedir " + quote(path("carol")) +
        " --with-colons --list-keys | awk -F: '/^fpr:/ {n++} /^fpr:/ && n == 2 {print $10}'");
    carol_public = path("carol.asc");
    carol_detached = sign(path("carol"), "--detach-sign", LIST);
    if (carol_subkey.empty() || carol_detached.empty() ||
        !gpg(path("carol"), "--armor --export " + carol + " > " + quote(carol_public))) {
      return false;
    }

    // mallory.asc is an armoured public key for the add tests; alice-secret.asc is an armoured
    // secret key that describe_key_file must refuse; Bob's binary export becomes the only keyring
    // in system_dir.
    mallory_public = path("mallory.asc");
    alice_secret = path("alice-secret.asc");
    system_dir = path("keyrings");
    fs::create_directory(system_dir);
    if (!gpg(path("mallory"), "--armor --export " + mallory + " > " + quote(mallory_public)) ||
        !gpg(path("alice"),
             "--pinentry-mode loopback --passphrase '' --armor "
             "--export-secret-keys " +
                 alice + " > " + quote(alice_secret)) ||
        !gpg(path("bob"), "--export " + bob + " > " + quote(system_dir + "/bob-archive.gpg"))) {
      return false;
    }

    // -G makes a key pair, -n without a passphrase, and -c sets the comment. The tests later
    // expect signify to write it as, for example, another key public key.
    signify_public = path("signify.pub");
    signify_other_public = path("signify-other.pub");
    if (!sh("signify-openbsd -G -n -c 'tarnvell test key' -p " + quote(signify_public) + " -s " +
            quote(path("signify.sec"))) ||
        !sh("signify-openbsd -G -n -c 'another key' -p " + quote(signify_other_public) + " -s " +
            quote(path("signify-other.sec")))) {
      return false;
    }
    // -e puts the message into the signature file after the signature line, which is the form a
    // SHA256.sig takes.
    signify_embedded = tool("signify-openbsd -S -e -s " + quote(path("signify.sec")), LIST);
    signify_detached = tool("signify-openbsd -S -s " + quote(path("signify.sec")), LIST);
    signify_other_embedded =
        tool("signify-openbsd -S -e -s " + quote(path("signify-other.sec")), LIST);

    minisign_public = path("minisign.pub");
    minisign_other_public = path("minisign-other.pub");
    // -G makes a key pair and -W leaves the secret key without a password, so signing needs no
    // input.
    if (!sh("minisign -G -W -p " + quote(minisign_public) + " -s " + quote(path("minisign.key"))) ||
        !sh("minisign -G -W -p " + quote(minisign_other_public) + " -s " +
            quote(path("minisign-other.key")))) {
      return false;
    }
    minisign_hashed = tool("minisign -S -s " + quote(path("minisign.key")), LIST);
    // -l makes a legacy signature over the raw bytes instead of the default prehashed one, so both
    // ways of signing are covered.
    minisign_legacy = tool("minisign -S -l -s " + quote(path("minisign.key")), LIST);
    minisign_other = tool("minisign -S -s " + quote(path("minisign-other.key")), LIST);
    return !alice_detached.empty() && !alice_clear.empty() && !mallory_with_key.empty() &&
           !old_detached.empty() && !early_detached.empty() && !revoked_detached.empty() &&
           !signify_embedded.empty() && !signify_detached.empty() && !minisign_hashed.empty() &&
           !minisign_legacy.empty() && !minisign_other.empty() && !signify_other_embedded.empty();
  }

  // The user's keyring and the signify and minisign keys they picked; Tarnvell's keyring is
  // where the test says (absent by default), the system's keyrings off.
  KeySources keys(const std::string& own = "") const {
    // Each call builds a fresh KeySources. own defaults to root/no-keyring, which nothing creates,
    // so the program's own keyring is empty unless a test names a folder.
    KeySources sources;
    sources.user_gnupg_home = user_home;
    sources.own_keyring = own.empty() ? path("no-keyring") : own;
    sources.system_keyring_dir = system_dir;
    // Only signify_public and minisign_public are given; the other key pairs are never listed,
    // which is what makes their signatures come out as unknown_key.
    sources.ed25519_key_files = {signify_public, minisign_public};
    // An empty folder path, so no folder of Ed25519 keys is named alongside the listed files.
    sources.ed25519_key_dir = "";
    return sources;
  }
};

// A function-local static: built on the first call, from the first Signatures SetUp, and destroyed
// at exit after every test has run.
const World& world() {
  static World made;
  return made;
}

class Signatures : public ::testing::Test {
 protected:
  // If the world could not be made, for example because a tool is not installed, every test fails
  // at once with the reason.
  void SetUp() override { ASSERT_EQ(world().error, "") << world().error; }

  // A folder of its own for a test, removed with the world.
  std::string folder() {
    // static, so folder numbers keep growing across every test in the binary and no two cases ever
    // share a folder.
    static int count = 0;
    const std::string made = world().path("case-" + std::to_string(++count));
    fs::create_directory(made);
    return made;
  }
};

// Parses a signify or minisign public key file and returns its key id as key_id_text prints it, or
// an empty string if the file does not parse; the cases use it for the fingerprint they expect.
std::string key_id_of(const std::string& key_file) {
  auto key = read_ed25519_public_key(read_file(key_file));
  return key ? key_id_text(key->key_id) : "";
}

// The key file's comment as read_ed25519_public_key gives it; the cases expect it as the signer of
// a good or bad Ed25519 signature.
std::string comment_of(const std::string& key_file) {
  auto key = read_ed25519_public_key(read_file(key_file));
  return key ? key->comment : "";
}

TEST_F(Signatures, EachFormOfSignatureGetsItsVerdict) {
  const World& w = world();
  // Inserts one character right after the trusted comment label. The signature over the file stays
  // valid, and only the text covered by minisign's global signature changes, so the verdict must
  // still be bad.
  const std::string minisign_altered_comment = [&] {
    std::string text = w.minisign_hashed;
    const auto at = text.find("\ntrusted comment: ") + std::string("\ntrusted comment: ").size();
    text.insert(at, "x");
    return text;
  }();
  // Changes one byte of the list embedded after the signify signature line.
  const std::string signify_altered = flip_signed_text(w.signify_embedded);

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::string opened;                                      // the list or file checked
    SignatureKind kind;
    SignatureState state;
    std::string signer;
    std::string fingerprint;
    // The expected text_outside_ignored: true only when a clear-signed file holds text outside its
    // first block.
    bool outside = false;
    // nullopt for detached signatures; otherwise the exact text the signature covers, with any
    // dash-escaping removed.
    std::optional<std::string> signed_text = std::nullopt;
    // The expected signature_count, which is 2 only where two detached signatures were
    // concatenated into one file.
    std::size_t count = 1;
  };

  const std::string alice = "Alice Test <alice@example.org>";
  // Each case writes its files into a folder of its own and opens one of them. An unknown signify
  // or minisign key still yields its key id but no signer, and a SHA256.sig beside a SHA256 that
  // differs from its embedded list is bad even though the embedded list is intact.
  const Case cases[] = {
      {"a good detached signature",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.gpg", w.alice_detached}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::good,
       alice,
       w.alice},
      {"a good armoured signature",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.asc", w.alice_armoured}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::good,
       alice,
       w.alice},
      {"a .sign beside sha256sum.txt",
       {{"sha256sum.txt", LIST}, {"sha256sum.txt.sign", w.alice_detached}},
       "sha256sum.txt",
       SignatureKind::openpgp_detached,
       SignatureState::good,
       alice,
       w.alice},
      {"a good clear-signed list",
       {{"Fedora-CHECKSUM", w.alice_clear}},
       "Fedora-CHECKSUM",
       SignatureKind::openpgp_clear_signed,
       SignatureState::good,
       alice,
       w.alice,
       false,
       LIST},
      {"a clear-signed list with dash-escaped lines",
       {{"DIGESTS", w.alice_clear_dashed}},
       "DIGESTS",
       SignatureKind::openpgp_clear_signed,
       SignatureState::good,
       alice,
       w.alice,
       false,
       DASHED},
      {"a list changed by one byte after signing",
       {{"SHA256SUMS", flip_first(LIST, 'a', 'd')}, {"SHA256SUMS.gpg", w.alice_detached}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::bad,
       alice,
       w.alice},
      {"a clear-signed list changed by one byte",
       {{"DIGESTS", flip_signed_text(w.alice_clear)}},
       "DIGESTS",
       SignatureKind::openpgp_clear_signed,
       SignatureState::bad,
       alice,
       w.alice,
       false,
       flip_first(LIST, 'a', 'd')},
      {"a signature over a different file",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.gpg", w.alice_over_other}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::bad,
       alice,
       w.alice},
      {"a signature by a key the user does not have",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.gpg", w.mallory_detached}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::unknown_key,
       "",
       w.mallory},
      {"a signature that carries its own key",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.gpg", w.mallory_with_key}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::unknown_key,
       "",
       w.mallory},
      {"a signature by an expired key",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.gpg", w.old_detached}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::expired_key,
       "Old Key <old@example.org>",
       w.old_key},
      {"a signature by a revoked key",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.gpg", w.revoked_detached}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::revoked_key,
       "Revoked Key <revoked@example.org>",
       w.revoked},
      {"a signature that has expired",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.gpg", w.early_detached}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::expired_signature,
       "Early Key <early@example.org>",
       w.early},
      {"a clear-signed list with text outside its block",
       {{"DIGESTS", "deadbeef  evil.iso\n" + w.alice_clear + "and after it\n"}},
       "DIGESTS",
       SignatureKind::openpgp_clear_signed,
       SignatureState::good,
       alice,
       w.alice,
       true,
       LIST},
      {"a second clear-signed block by another key",
       {{"DIGESTS", w.alice_clear + w.mallory_clear_other}},
       "DIGESTS",
       SignatureKind::openpgp_clear_signed,
       SignatureState::good,
       alice,
       w.alice,
       true,
       LIST},
      {"two signatures in one file, one by an unknown key",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.gpg", w.mallory_detached + w.alice_detached}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::good,
       alice,
       w.alice,
       false,
       std::nullopt,
       2},
      {"not a signature at all",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.gpg", "just some text\n"}},
       "SHA256SUMS",
       SignatureKind::openpgp_detached,
       SignatureState::error,
       "",
       ""},
      {"a signify SHA256.sig with its list inside",
       {{"SHA256.sig", w.signify_embedded}},
       "SHA256.sig",
       SignatureKind::signify,
       SignatureState::good,
       comment_of(w.signify_public),
       key_id_of(w.signify_public),
       false,
       LIST},
      {"a signify SHA256.sig whose list was changed",
       {{"SHA256.sig", signify_altered}},
       "SHA256.sig",
       SignatureKind::signify,
       SignatureState::bad,
       comment_of(w.signify_public),
       key_id_of(w.signify_public),
       false,
       flip_first(LIST, 'a', 'd')},
      {"a signify SHA256.sig by a key the user does not have",
       {{"SHA256.sig", w.signify_other_embedded}},
       "SHA256.sig",
       SignatureKind::signify,
       SignatureState::unknown_key,
       "",
       key_id_of(w.signify_other_public),
       false,
       LIST},
      {"a signify SHA256.sig beside the list it holds",
       {{"SHA256", LIST}, {"SHA256.sig", w.signify_embedded}},
       "SHA256",
       SignatureKind::signify,
       SignatureState::good,
       comment_of(w.signify_public),
       key_id_of(w.signify_public),
       false,
       LIST},
      {"a signify SHA256.sig beside a list that differs from it",
       {{"SHA256", flip_first(LIST, 'a', 'd')}, {"SHA256.sig", w.signify_embedded}},
       "SHA256",
       SignatureKind::signify,
       SignatureState::bad,
       comment_of(w.signify_public),
       key_id_of(w.signify_public),
       false,
       LIST},
      {"a signify detached X.sig",
       {{"SHA256SUMS", LIST}, {"SHA256SUMS.sig", w.signify_detached}},
       "SHA256SUMS",
       SignatureKind::signify,
       SignatureState::good,
       comment_of(w.signify_public),
       key_id_of(w.signify_public)},
      {"a signify detached X.sig over a changed file",
       {{"SHA256SUMS", flip_first(LIST, 'b', 'e')}, {"SHA256SUMS.sig", w.signify_detached}},
       "SHA256SUMS",
       SignatureKind::signify,
       SignatureState::bad,
       comment_of(w.signify_public),
       key_id_of(w.signify_public)},
      {"a minisign signature of the file's BLAKE2b-512",
       {{"release.iso", LIST}, {"release.iso.minisig", w.minisign_hashed}},
       "release.iso",
       SignatureKind::minisign,
       SignatureState::good,
       comment_of(w.minisign_public),
       key_id_of(w.minisign_public)},
      {"a minisign signature of the file's bytes",
       {{"release.iso", LIST}, {"release.iso.minisig", w.minisign_legacy}},
       "release.iso",
       SignatureKind::minisign,
       SignatureState::good,
       comment_of(w.minisign_public),
       key_id_of(w.minisign_public)},
      {"a minisign signature over a changed file",
       {{"release.iso", flip_first(LIST, 'b', 'e')}, {"release.iso.minisig", w.minisign_hashed}},
       "release.iso",
       SignatureKind::minisign,
       SignatureState::bad,
       comment_of(w.minisign_public),
       key_id_of(w.minisign_public)},
      {"a minisign signature whose trusted comment was changed",
       {{"release.iso", LIST}, {"release.iso.minisig", minisign_altered_comment}},
       "release.iso",
       SignatureKind::minisign,
       SignatureState::bad,
       comment_of(w.minisign_public),
       key_id_of(w.minisign_public)},
      {"a minisign signature by a key the user does not have",
       {{"release.iso", LIST}, {"release.iso.minisig", w.minisign_other}},
       "release.iso",
       SignatureKind::minisign,
       SignatureState::unknown_key,
       "",
       key_id_of(w.minisign_other_public)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = folder();
    for (const auto& [name, bytes] : c.files) {
      write_file(dir + "/" + name, bytes);
    }
    // check_signatures finds the signature files beside the opened path by name, or the file
    // itself when it carries one, and is given an empty CheckStop.
    const auto checks = check_signatures(dir + "/" + c.opened, w.keys(), {});
    // Exactly one check, because each case has a single signature file.
    ASSERT_EQ(checks.size(), 1u);
    const SignatureCheck& check = checks.front();
    EXPECT_EQ(check.kind, c.kind);
    // The check's error is printed on a mismatch, so an unexpected verdict shows what the tools
    // said.
    EXPECT_EQ(check.state, c.state) << check.error;
    EXPECT_EQ(check.signer, c.signer);
    EXPECT_EQ(check.fingerprint, c.fingerprint);
    EXPECT_EQ(check.text_outside_ignored, c.outside);
    EXPECT_EQ(check.signed_text, c.signed_text);
    EXPECT_EQ(check.signature_count, c.count);
    // Always the opened path, even for a signify file whose list is embedded in it.
    EXPECT_EQ(check.signed_path, dir + "/" + c.opened);
    if (c.state == SignatureState::error) {
      EXPECT_NE(check.error, "");
    } else {
      EXPECT_EQ(check.error, "");
    }
    // gpg tells when a signature was made only when it is intact.
    const bool intact = c.state != SignatureState::bad && c.state != SignatureState::error;
    // Every form but signify must report a creation time when intact; 1500000000 seconds after the
    // Unix epoch is a lower bound any real timestamp passes.
    if (c.kind != SignatureKind::signify && intact) {
      EXPECT_GT(check.created, 1500000000);
    }
    if (c.kind == SignatureKind::minisign) {
      // The trusted comment is reported even when the signature is bad or its key unknown.
      EXPECT_NE(check.trusted_comment, "");
    }
    if ((c.kind == SignatureKind::signify || c.kind == SignatureKind::minisign) &&
        c.state != SignatureState::unknown_key) {
      // A known Ed25519 key reports the key file that matched, which can only be one of the two
      // keys() lists.
      EXPECT_TRUE(check.key_path == w.signify_public || check.key_path == w.minisign_public);
    }
  }
}

// find_signature_files tries the names in a fixed order (.asc, .gpg, .sig, .sign, .minisig) and
// reads each file's bytes for its kind: the .sign holds a clear-signed list, and the .txt is not a
// signature name, so it never appears.
TEST_F(Signatures, SignatureFilesAreFoundByNameAndToldByTheirBytes) {
  const World& w = world();
  const std::string dir = folder();
  write_file(dir + "/SHA256SUMS", LIST);
  write_file(dir + "/SHA256SUMS.asc", w.alice_armoured);
  write_file(dir + "/SHA256SUMS.gpg", w.alice_detached);
  write_file(dir + "/SHA256SUMS.sig", w.signify_detached);
  write_file(dir + "/SHA256SUMS.sign", w.alice_clear);
  write_file(dir + "/SHA256SUMS.minisig", w.minisign_hashed);
  write_file(dir + "/SHA256SUMS.txt", "not a signature name");
  const std::string base = dir + "/SHA256SUMS";
  EXPECT_EQ(find_signature_files(base),
            (std::vector<SignatureFile>{{base + ".asc", SignatureKind::openpgp_detached},
                                        {base + ".gpg", SignatureKind::openpgp_detached},
                                        {base + ".sig", SignatureKind::signify},
                                        {base + ".sign", SignatureKind::openpgp_clear_signed},
                                        {base + ".minisig", SignatureKind::minisign}}));

  // The clear-signed copy beside the list vouches for it, being the same text.
  const auto copy =
      check_signature({base + ".sign", SignatureKind::openpgp_clear_signed}, base, w.keys(), {});
  // good here means the clear-signed text matched the bytes of SHA256SUMS, not just that the
  // signature verified.
  EXPECT_EQ(copy.state, SignatureState::good) << copy.error;

  // The list itself comes first when it carries its own signature; a plain one does not.
  write_file(dir + "/CHECKSUM", w.alice_clear);
  // CHECKSUM holds a clear-signed block, so it is its own signature file; no CHECKSUM.* file
  // exists beside it.
  EXPECT_EQ(find_signature_files(dir + "/CHECKSUM"),
            (std::vector<SignatureFile>{{dir + "/CHECKSUM", SignatureKind::openpgp_clear_signed}}));
  // A plain list with no signature beside it gives an empty result, not an error.
  EXPECT_EQ(find_signature_files(dir + "/SHA256SUMS.txt"), std::vector<SignatureFile>{});
  // A path that does not exist also gives an empty result.
  EXPECT_EQ(find_signature_files(dir + "/missing"), std::vector<SignatureFile>{});
}

// Only the .minisig survives: a FIFO, a folder, a symlink to a device and a file one byte over
// SIGNATURE_FILE_LIMIT are each skipped without being opened for reading.
TEST_F(Signatures, AFifoADeviceAFolderOrAHugeFileIsPassedOverAtOnce) {
  const std::string dir = folder();
  const std::string base = dir + "/SHA256SUMS";
  write_file(base, LIST);
  // Nobody ever writes to this FIFO: a blocking open would wait forever.
  ASSERT_EQ(::mkfifo((base + ".asc").c_str(), 0600), 0);
  fs::create_directory(base + ".gpg");
  // /dev/zero through a symlink: a device whose reading would never end.
  ASSERT_EQ(::symlink("/dev/zero", (base + ".sign").c_str()), 0);
  { std::ofstream huge(base + ".sig"); }
  fs::resize_file(base + ".sig", SIGNATURE_FILE_LIMIT + 1);
  write_file(base + ".minisig", world().minisign_hashed);
  EXPECT_EQ(find_signature_files(base),
            (std::vector<SignatureFile>{{base + ".minisig", SignatureKind::minisign}}));

  // Asked to check the FIFO itself, the check says why not, and does not wait either.
  const auto fifo =
      check_signature({base + ".asc", SignatureKind::openpgp_detached}, base, world().keys(), {});
  EXPECT_EQ(fifo.state, SignatureState::error);
  // The exact error text each refusal gives, so the page can show it as it is.
  EXPECT_EQ(fifo.error, "Not a regular file");
  const auto missing = check_signature({dir + "/none.gpg", SignatureKind::openpgp_detached}, base,
                                       world().keys(), {});
  EXPECT_EQ(missing.error, "No such file or directory (os error 2)");
}

TEST_F(Signatures, AKeyIsDescribedThenAddedThenUsed) {
  const World& w = world();
  const std::string dir = folder();
  // A nested path none of whose folders exists, so add_key_file has to create the whole chain and
  // describe_key_file must create none of it.
  const std::string own = dir + "/data/com.bramwick.tarnvell/keyring";
  write_file(dir + "/SHA256SUMS", LIST);
  write_file(dir + "/SHA256SUMS.gpg", w.mallory_detached);
  write_file(dir + "/SHA256.sig", w.signify_other_embedded);
  KeySources keys = w.keys(own);

  const auto before = check_signatures(dir + "/SHA256SUMS", keys, {});
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before.front().state, SignatureState::unknown_key);

  const auto described = describe_key_file(w.mallory_public, keys, {});
  ASSERT_TRUE(described.has_value()) << described.error();
  ASSERT_EQ(described->size(), 1u);
  EXPECT_EQ(described->front().format, KeyFormat::openpgp);
  EXPECT_EQ(described->front().fingerprint, w.mallory);
  EXPECT_EQ(described->front().user_ids, std::vector<std::string>{"Mallory <mallory@example.org>"});
  EXPECT_GT(described->front().created, 1500000000);
  // An expiry of 0 for a key made with expiry never.
  EXPECT_EQ(described->front().expires, 0);
  EXPECT_FALSE(described->front().expired);
  EXPECT_FALSE(described->front().revoked);
  EXPECT_FALSE(fs::exists(own)) << "describing adds nothing";

  // Another key than the one shown is refused, and nothing is made.
  const auto refused = add_key_file(w.mallory_public, {w.alice}, keys, {});
  EXPECT_FALSE(refused.has_value());
  EXPECT_FALSE(fs::exists(own));

  // The fingerprint as the page shows it: grouped by four, in any case.
  std::string grouped;
  // Lowercases each hex digit and puts a space before every fourth, so ABCD1234... becomes abcd
  // 1234 ...; add_key_file must match it to the file's fingerprint anyway.
  for (std::size_t i = 0; i < w.mallory.size(); ++i) {
    grouped += (i > 0 && i % 4 == 0 ? " " : "") +
               std::string(1, static_cast<char>(std::tolower(w.mallory[i])));
  }
  const auto added = add_key_file(w.mallory_public, {grouped}, keys, {});
  ASSERT_TRUE(added.has_value()) << added.error();
  // What was added is exactly what was described, so the user adds the key they were shown.
  EXPECT_EQ(*added, *described);
  // The keyring folder is made with owner-only permissions, 0700.
  EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

  const auto after = check_signatures(dir + "/SHA256SUMS", keys, {});
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.front().state, SignatureState::good) << after.front().error;
  EXPECT_EQ(after.front().signer, "Mallory <mallory@example.org>");
  EXPECT_EQ(after.front().fingerprint, w.mallory);

  // A signify key the same way: described, added to Tarnvell's keyring, found there.
  keys.ed25519_key_files.clear();
  EXPECT_EQ(check_signatures(dir + "/SHA256.sig", keys, {}).front().state,
            SignatureState::unknown_key);
  const auto signify = describe_key_file(w.signify_other_public, keys, {});
  ASSERT_TRUE(signify.has_value()) << signify.error();
  ASSERT_EQ(signify->size(), 1u);
  EXPECT_EQ(signify->front().format, KeyFormat::signify);
  EXPECT_EQ(signify->front().fingerprint, key_id_of(w.signify_other_public));
  // The comment given at generation with -c, as signify writes it on the public key line.
  EXPECT_EQ(signify->front().user_ids, std::vector<std::string>{"another key public key"});
  // public_key is the file's base64 line: everything after the first, comment line, without the
  // final newline.
  EXPECT_EQ(
      signify->front().public_key + "\n",
      read_file(w.signify_other_public).substr(read_file(w.signify_other_public).find('\n') + 1));
  ASSERT_TRUE(add_key_file(w.signify_other_public, {signify->front().fingerprint}, keys, {}));
  const auto used = check_signatures(dir + "/SHA256.sig", keys, {});
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(used.front().state, SignatureState::good) << used.front().error;
  // A signify key is stored as signify/<key id>.pub inside the own keyring.
  EXPECT_EQ(used.front().key_path, own + "/signify/" + signify->front().fingerprint + ".pub");

  // Listed as they were described, and removed again one by one.
  const auto listed = list_own_keys(keys, {});
  ASSERT_TRUE(listed.has_value()) << listed.error();
  // Both keys are listed as described, in this order, the OpenPGP key first.
  EXPECT_EQ(*listed, (std::vector<KeyDescription>{described->front(), signify->front()}));
  // Removal accepts the grouped, lowercase form too; afterwards the signature goes back to
  // unknown_key.
  ASSERT_TRUE(remove_own_key(grouped, keys, {}));
  EXPECT_EQ(check_signatures(dir + "/SHA256SUMS", keys, {}).front().state,
            SignatureState::unknown_key);
  ASSERT_TRUE(remove_own_key(signify->front().fingerprint, keys, {}));
  EXPECT_EQ(check_signatures(dir + "/SHA256.sig", keys, {}).front().state,
            SignatureState::unknown_key);
  EXPECT_EQ(list_own_keys(keys, {}), std::vector<KeyDescription>{});
  const auto again = remove_own_key(w.mallory, keys, {});
  ASSERT_FALSE(again.has_value());
  // Removing a key that is no longer there fails with a message naming the fingerprint as given.
  EXPECT_EQ(again.error(), "Tarnvell's keyring holds no key " + w.mallory);
}

// Listing a keyring that was never made gives an empty success, removing from it fails, and
// neither creates its folder.
TEST_F(Signatures, AKeyringNeverMadeListsNothingAndIsNotMade) {
  const std::string own = folder() + "/keyring";
  const KeySources keys = world().keys(own);
  EXPECT_EQ(list_own_keys(keys, {}), std::vector<KeyDescription>{});
  EXPECT_FALSE(remove_own_key(world().alice, keys, {}).has_value());
  EXPECT_FALSE(fs::exists(own));
}

TEST_F(Signatures, AKeyFileTellsTheSubkeyAnUnknownSignatureNames) {
  const World& w = world();
  const std::string dir = folder();
  write_file(dir + "/SHA256SUMS", LIST);
  write_file(dir + "/SHA256SUMS.gpg", w.carol_detached);
  const std::string own = dir + "/keyring";
  const KeySources keys = w.keys(own);

  const auto unknown = check_signatures(dir + "/SHA256SUMS", keys, {});
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown.front().state, SignatureState::unknown_key);
  // The unknown signature names the subkey that made it, not the primary key.
  EXPECT_EQ(unknown.front().fingerprint, w.carol_subkey);

  const auto described = describe_key_file(w.carol_public, keys, {});
  ASSERT_TRUE(described.has_value()) << described.error();
  ASSERT_EQ(described->size(), 1u);
  EXPECT_EQ(described->front().fingerprint, w.carol);
  // Describing the key file lists the subkey's fingerprint, so the page can match it to the one
  // the signature named.
  EXPECT_EQ(described->front().subkeys, std::vector<std::string>{w.carol_subkey});

  ASSERT_TRUE(add_key_file(w.carol_public, {w.carol}, keys, {}));
  const auto good = check_signatures(dir + "/SHA256SUMS", keys, {});
  EXPECT_EQ(good.front().state, SignatureState::good) << good.front().error;
  EXPECT_EQ(good.front().fingerprint, w.carol) << "the primary key's, as the user knows it";
  // A subkey names no key of the list: only the fingerprint the list shows removes one.
  EXPECT_FALSE(remove_own_key(w.carol_subkey, keys, {}).has_value());
  EXPECT_TRUE(remove_own_key(w.carol, keys, {}).has_value());
}

TEST_F(Signatures, KeyFilesThatCannotBeAddedSayWhy) {
  const World& w = world();
  const std::string dir = folder();
  write_file(dir + "/notes.txt", "not a key\n");
  // A comment line followed by a line that is not base64, which must be refused with that reason.
  write_file(dir + "/broken.pub", "untrusted comment: a key\nnot base64\n");

  struct Case {
    const char* what;
    std::string path;
    std::string words;  // a part of the error
  };

  const Case cases[] = {
      {"a secret key", w.alice_secret, "secret key"},
      {"a text that is no key", dir + "/notes.txt", "no OpenPGP key"},
      {"a broken signify key", dir + "/broken.pub", "not base64"},
      {"a missing file", dir + "/none.asc", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto described = describe_key_file(c.path, w.keys(dir + "/own"), {});
    ASSERT_FALSE(described.has_value());
    EXPECT_NE(described.error().find(c.words), std::string::npos) << described.error();
  }
  // None of the failed descriptions created the own keyring folder.
  EXPECT_FALSE(fs::exists(dir + "/own"));
}

TEST_F(Signatures, TheKeyringsThatCountAreThoseGpgWouldUse) {
  const World& w = world();
  // Bob's binary export, the one keyring that can verify bob_detached.
  const std::string bob = read_file(w.system_dir + "/bob-archive.gpg");
  // The user home's keybox, which holds the four imported keys but not Bob's.
  const std::string keybox = read_file(w.user_home + "/pubring.kbx");
  using Files = std::vector<std::pair<std::string, std::string>>;

  struct Case {
    const char* what;
    Files user_home;
    Files system;
    bool system_on;
    SignatureState state;
  };

  // Bob's key is written into a different file per case. Only a system-folder .gpg file counts,
  // and only with the setting on; a -removed-keys file and an armoured file do not; pubring.gpg
  // counts only when no pubring.kbx is beside it; trustedkeys.gpg counts.
  const Case cases[] = {
      {"the system's keyrings with the setting off",
       {{"pubring.kbx", keybox}},
       {{"bob-archive.gpg", bob}},
       false,
       SignatureState::unknown_key},
      {"the system's keyrings with the setting on",
       {{"pubring.kbx", keybox}},
       {{"bob-archive.gpg", bob}},
       true,
       SignatureState::good},
      {"a distribution's retired keys",
       {{"pubring.kbx", keybox}},
       {{"bob-archive-removed-keys.gpg", bob}},
       true,
       SignatureState::unknown_key},
      {"an armoured keyring, which gpg cannot read in place",
       {{"pubring.kbx", keybox}},
       {{"bob-archive.asc", bob}},
       true,
       SignatureState::unknown_key},
      {"an old keyring left beside the keybox",
       {{"pubring.kbx", keybox}, {"pubring.gpg", bob}},
       {},
       false,
       SignatureState::unknown_key},
      {"an old keyring alone", {{"pubring.gpg", bob}}, {}, false, SignatureState::good},
      {"gpgv's trusted keys", {{"trustedkeys.gpg", bob}}, {}, false, SignatureState::good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = folder();
    write_file(dir + "/SHA256SUMS", LIST);
    write_file(dir + "/SHA256SUMS.gpg", w.bob_detached);
    fs::create_directory(dir + "/home");
    fs::create_directory(dir + "/system");
    for (const auto& [name, bytes] : c.user_home) {
      write_file(dir + "/home/" + name, bytes);
    }
    for (const auto& [name, bytes] : c.system) {
      write_file(dir + "/system/" + name, bytes);
    }
    // Starts from keys() and then replaces the user home and the system folder with this case's
    // own, along with the system setting.
    KeySources keys = w.keys();
    keys.user_gnupg_home = dir + "/home";
    keys.system_keyring_dir = dir + "/system";
    keys.system_keyrings = c.system_on;
    const auto checks = check_signatures(dir + "/SHA256SUMS", keys, {});
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks.front().state, c.state) << checks.front().error;
  }
}

TEST_F(Signatures, TheUsersGnupgHomeIsLeftAsItWas) {
  const World& w = world();
  // Taken before any check, so the comparison at the end covers every check, describe and add made
  // in between.
  const auto before = snapshot(w.user_home);
  const std::string dir = folder();
  write_file(dir + "/SHA256SUMS", LIST);
  write_file(dir + "/SHA256SUMS.gpg", w.alice_detached);
  write_file(dir + "/SHA256SUMS.asc", w.mallory_detached);
  write_file(dir + "/DIGESTS", w.alice_clear);
  KeySources keys = w.keys(dir + "/own");
  // Two checks, one for the .gpg and one for the .asc beside the list.
  EXPECT_EQ(check_signatures(dir + "/SHA256SUMS", keys, {}).size(), 2u);
  EXPECT_EQ(check_signatures(dir + "/DIGESTS", keys, {}).size(), 1u);
  EXPECT_TRUE(describe_key_file(w.mallory_public, keys, {}).has_value());
  // add_key_file writes into dir/own, never into the user's home, which the final snapshot
  // comparison proves.
  EXPECT_TRUE(add_key_file(w.mallory_public, {w.mallory}, keys, {}).has_value());
  EXPECT_EQ(snapshot(w.user_home), before);
}

// No scratch home is left behind, and no gpg, agent or dirmngr runs on for one.
TEST_F(Signatures, AChecksLeavesNothingBehind) {
  const World& w = world();
  const std::string dir = folder();
  write_file(dir + "/SHA256SUMS", LIST);
  write_file(dir + "/SHA256SUMS.gpg", w.mallory_detached);
  write_file(dir + "/SHA256SUMS.asc", w.alice_armoured);
  // Two signature files, one by a known key and one by an unknown key, so both paths through gpg
  // run.
  EXPECT_EQ(check_signatures(dir + "/SHA256SUMS", w.keys(), {}).size(), 2u);
  // Any entry at all under the scratch folder after the checks is reported as left behind.
  for (const auto& entry : fs::recursive_directory_iterator(w.path("scratch"))) {
    ADD_FAILURE() << "left behind: " << entry.path();
  }
  const std::string scratch = w.path("scratch");
  bool running = true;
  // Polls /proc up to 50 times, 100 ms apart (about 5 s), for any process whose command line
  // mentions the scratch folder, since agents can take a moment to exit after being told to.
  for (int tries = 0; tries < 50 && running; ++tries) {
    running = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream cmdline(entry.path() / "cmdline");
      std::string line;
      // cmdline separates arguments with NUL bytes and ends without a newline, so getline reads it
      // whole and find searches every argument.
      std::getline(cmdline, line);
      if (line.find(scratch) != std::string::npos) {
        running = true;
      }
    }
    if (running) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  EXPECT_FALSE(running);
}

// A stand-in for gpg that answers GPGME's question for its version and then never says a word.
class SilentGpg {
 public:
  // The script prints a version line and exits for --version; for any other call it appends its
  // pid to the pids file and sleeps 60 seconds without output.
  explicit SilentGpg(const std::string& folder)
      : program_(folder + "/gpg"), pids_(folder + "/pids") {
    // exec keeps the shell's pid, so the pid recorded by $$ is the sleeping process itself.
    write_file(program_,
               "#!/bin/sh\n"
               "for a in \"$@\"; do\n"
               "  if [ \"$a\" = --version ]; then echo 'gpg (GnuPG) 2.2.40'; exit 0; fi\n"
               "done\n"
               "echo $$ >> '" +
                   pids_ + "'\nexec sleep 60\n");
    // owner_all makes the script executable by its owner.
    fs::permissions(program_, fs::perms::owner_all);
  }

  // Kills every recorded pid with SIGKILL, so no sleeping process outlives the test.
  ~SilentGpg() {
    std::ifstream pids(pids_);
    // Reads whitespace-separated pids until extraction fails; a missing pids file reads none.
    for (int pid = 0; pids >> pid;) {
      ::kill(pid, SIGKILL);
    }
  }

  const std::string& program() const { return program_; }

 private:
  std::string program_;
  std::string pids_;
};

TEST_F(Signatures, ASilentGpgIsGivenUpAndACancelLandsAtOnce) {
  const World& w = world();
  const std::string dir = folder();
  SilentGpg silent(dir);
  write_file(dir + "/SHA256SUMS", LIST);
  write_file(dir + "/SHA256SUMS.gpg", w.alice_detached);
  KeySources keys = w.keys();
  keys.gpg_program = silent.program();

  CheckStop quiet;
  // After 300 ms without output from gpg the check gives up with an error saying it had no answer;
  // the 10-second bound shows it did not wait out the 60-second sleep.
  quiet.quiet_limit = std::chrono::milliseconds(300);
  auto started = std::chrono::steady_clock::now();
  const auto given_up = check_signatures(dir + "/SHA256SUMS", keys, quiet);
  ASSERT_EQ(given_up.size(), 1u);
  EXPECT_EQ(given_up.front().state, SignatureState::error);
  EXPECT_NE(given_up.front().error.find("no answer"), std::string::npos) << given_up.front().error;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

  // A clear-signed list given up still says which text is its list.
  write_file(dir + "/DIGESTS", "A note before the block\n" + w.alice_clear);
  // Even when gpg gives no answer, the block is still parsed in-process, so the signed text and
  // the ignored outside text are reported.
  const auto clear = check_signatures(dir + "/DIGESTS", keys, quiet);
  ASSERT_EQ(clear.size(), 1u);
  EXPECT_EQ(clear.front().state, SignatureState::error);
  EXPECT_EQ(clear.front().signed_text, LIST);
  EXPECT_TRUE(clear.front().text_outside_ignored);

  // Another thread sets the flag after 200 ms; the check polls stop.cancelled and must end as
  // cancelled well before the script would wake.
  std::atomic<bool> cancelled{false};
  CheckStop stop;
  stop.cancelled = [&cancelled] { return cancelled.load(); };
  std::thread canceller([&cancelled] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancelled = true;
  });
  started = std::chrono::steady_clock::now();
  const auto stopped = check_signatures(dir + "/SHA256SUMS", keys, stop);
  canceller.join();
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped.front().state, SignatureState::cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

  // A cancel set before the start stops the Ed25519 forms too.
  write_file(dir + "/SHA256SUMS.minisig", w.minisign_hashed);
  // A cancel already set when the check starts yields cancelled for minisign too, though no gpg is
  // involved.
  CheckStop already;
  already.cancelled = [] { return true; };
  const auto minisign = check_signature({dir + "/SHA256SUMS.minisig", SignatureKind::minisign},
                                        dir + "/SHA256SUMS", w.keys(), already);
  EXPECT_EQ(minisign.state, SignatureState::cancelled);
}

TEST(SignatureKeySources, FollowTheUsersEnvironment) {
  struct Case {
    const char* what;
    const char* home;
    const char* gnupg_home;
    const char* data_home;
    std::string user_home;
    std::string own;
  };

  const Case cases[] = {
      {"defaults", "/home/u", nullptr, nullptr, "/home/u/.gnupg",
       "/home/u/.local/share/com.bramwick.tarnvell/keyring"},
      {"GNUPGHOME and XDG_DATA_HOME", "/home/u", "/srv/gpg", "/data", "/srv/gpg",
       "/data/com.bramwick.tarnvell/keyring"},
      {"a relative XDG_DATA_HOME is ignored", "/home/u", "", "data", "/home/u/.gnupg",
       "/home/u/.local/share/com.bramwick.tarnvell/keyring"},
  };
  // Saves a variable's value, with nullopt for unset, so the loop can change the environment and
  // the end can restore it.
  const auto keep = [](const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::optional<std::string>() : std::string(value);
  };
  // Sets a variable or removes it, so a nullopt case runs with the variable truly absent.
  const auto put = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  };
  const auto home = keep("HOME");
  const auto gnupg_home = keep("GNUPGHOME");
  const auto data_home = keep("XDG_DATA_HOME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("HOME", c.home ? std::optional<std::string>(c.home) : std::nullopt);
    put("GNUPGHOME", c.gnupg_home ? std::optional<std::string>(c.gnupg_home) : std::nullopt);
    put("XDG_DATA_HOME", c.data_home ? std::optional<std::string>(c.data_home) : std::nullopt);
    // The own keyring lives under XDG_DATA_HOME, or ~/.local/share when that is unset or relative,
    // in a folder named after the given application id.
    const std::string own = own_keyring_path("com.bramwick.tarnvell");
    EXPECT_EQ(own, c.own);
    // With the second argument true, system_keyrings is on, as the expectations below show.
    const KeySources keys = user_key_sources(own, true);
    EXPECT_EQ(keys.user_gnupg_home, c.user_home);
    EXPECT_EQ(keys.own_keyring, c.own);
    EXPECT_TRUE(keys.system_keyrings);
    EXPECT_EQ(keys.system_keyring_dir, "/usr/share/keyrings");
    EXPECT_EQ(keys.ed25519_key_dir, "/etc/signify");
  }
  // Restores the three saved values, unsetting any that were unset before.
  put("HOME", home);
  put("GNUPGHOME", gnupg_home);
  put("XDG_DATA_HOME", data_home);
}

// RFC 8032, section 7.1, TEST 1: the empty message.
TEST(Ed25519, VerifiesTheRfcVectorAndNothingElse) {
  // Turns each pair of hex digits into one byte.
  const auto bytes = [](std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
  };
  Ed25519Key key{};
  Ed25519Signature signature{};
  const std::string key_bytes =
      bytes("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const std::string signature_bytes = bytes(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701c"
      "f9b46bd25bf5f0595bbe24655141438e7a100b");
  // Both vectors fill their arrays exactly, so every byte of the key and the signature is set.
  std::copy(key_bytes.begin(), key_bytes.end(), key.begin());
  std::copy(signature_bytes.begin(), signature_bytes.end(), signature.begin());
  EXPECT_TRUE(ed25519_verifies(key, signature, ""));
  // The same signature must fail over a different message.
  EXPECT_FALSE(ed25519_verifies(key, signature, "x"));
  // Flipping the lowest bit of the signature's first byte must make it fail over the right
  // message.
  signature[0] ^= 1;
  EXPECT_FALSE(ed25519_verifies(key, signature, ""));
}

TEST(SignatureFormats, Base64) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;  // RFC 4648's vectors, and refusals
  };

  // Padding is required ("Zm9vYg" has none), and a line break inside, the URL-safe '-' or padding
  // beyond its two places are each refused.
  const Case cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"Zm9vYg", std::nullopt},
      {"Zm9v\nYmFy", std::nullopt},
      {"Zm9-", std::nullopt},
      {"Z===", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto decoded = decode_base64(c.text);
    EXPECT_EQ(decoded.has_value(), c.bytes.has_value());
    if (decoded && c.bytes) {
      EXPECT_EQ(*decoded, *c.bytes);
    }
  }
}

TEST(SignatureFormats, ClearSignedBlocks) {
  const std::string begin = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n";
  const std::string signature =
      "-----BEGIN PGP SIGNATURE-----\n\nAAAA\n-----END PGP SIGNATURE-----\n";

  struct Case {
    const char* what;
    std::string bytes;
    std::string text;  // empty with `refusal` set: not read
    bool outside;
    std::string refusal;
  };

  // "- " dash-escapes are removed, CRLF lines come back as LF, and blank or whitespace-only lines
  // around the block do not count as text outside it.
  const Case cases[] = {
      {"plain", begin + "a\nb\n" + signature, "a\nb\n", false, ""},
      {"dash-escaped", begin + "- -x\n- - y\n" + signature, "-x\n- y\n", false, ""},
      {"CRLF", "-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA256\r\n\r\na\r\n" + signature, "a\n",
       false, ""},
      {"blank lines around", "\n \n" + begin + "a\n" + signature + "\n\n", "a\n", false, ""},
      {"text before", "x\n" + begin + "a\n" + signature, "a\n", true, ""},
      {"text after", begin + "a\n" + signature + "x", "a\n", true, ""},
      {"no block", "a\nb\n", "", false, "no clear-signed block"},
      {"no end of the header", "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n", "", false,
       "header has no end"},
      {"no signature", begin + "a\n", "", false, "has no signature"},
      {"an unclosed signature", begin + "a\n-----BEGIN PGP SIGNATURE-----\nAAAA\n", "", false,
       "not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto block = read_clear_signed(c.bytes);
    ASSERT_EQ(block.has_value(), c.refusal.empty());
    if (!block) {
      EXPECT_NE(block.error().find(c.refusal), std::string::npos) << block.error();
      continue;
    }
    EXPECT_EQ(block->text, c.text);
    EXPECT_EQ(block->text_outside, c.outside);
    // begin is the offset of the first dash of the BEGIN line.
    EXPECT_EQ(c.bytes.substr(block->begin, 5), "-----");
    // end is the offset just past the newline of the END PGP SIGNATURE line.
    EXPECT_TRUE(c.bytes.substr(0, block->end).ends_with("-----END PGP SIGNATURE-----\n"));
    EXPECT_TRUE(holds_clear_signed_block(c.bytes));
  }
}

TEST(SignatureFormats, SignifyAndMinisignFilesThatAreNotRead) {
  const std::string key_line = "RWRzJTyBRyUU9J9yNBoQJYZdmkJMUei3IgBkjkQYNn7IBccv/Ln6//9w";
  const std::string signature_line =
      "RWRzJTyBRyUU9KfeRKQHoV/xKqzIWLEtzMahqHGlQ4o41G7K+57JzzTLeDQkBBBJ9UypKIEcrCctNCZv8FvcmZENt8q5"
      "iRhrqgg=";

  struct Case {
    const char* what;
    std::string bytes;
    bool key;
    bool signify;
    bool minisign;
  };

  // signature_line parses as a signify signature but not as a key; a key needs its comment line
  // first; a minisign signature also needs its trusted comment; a 9000-character comment is
  // refused in every form.
  const Case cases[] = {
      {"a key", "untrusted comment: k\n" + key_line + "\n", true, false, false},
      {"a key with CRLF", "untrusted comment: k\r\n" + key_line + "\r\n", true, false, false},
      {"a key without its comment", key_line + "\n" + key_line + "\n", false, false, false},
      {"a signature as a key", "untrusted comment: k\n" + signature_line + "\n", false, true,
       false},
      {"a signify signature with its text", "untrusted comment: s\n" + signature_line + "\nlist\n",
       false, true, false},
      {"a minisign signature without its trusted comment",
       "untrusted comment: s\n" + signature_line + "\n", false, true, false},
      {"a comment beyond its bound",
       "untrusted comment: " + std::string(9000, 'x') + "\n" + signature_line + "\n", false, false,
       false},
      {"one line", "untrusted comment: s\n", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_ed25519_public_key(c.bytes).has_value(), c.key);
    EXPECT_EQ(read_signify_signature(c.bytes).has_value(), c.signify);
    EXPECT_EQ(read_minisign_signature(c.bytes).has_value(), c.minisign);
  }
  const auto read = read_signify_signature("untrusted comment: s\n" + signature_line + "\nlist\n");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->comment, "s");
  // The embedded text starts after the comment line, the signature line and its newline, which
  // here is the first byte of list.
  EXPECT_EQ(read->embedded_at,
            std::string("untrusted comment: s\n").size() + signature_line.size() + 1);
  // minisign prints a key id as one little-endian number.
  EXPECT_EQ(key_id_text(KeyId{0xb9, 0xe3, 0xf6, 0x87, 0xd7, 0xb0, 0x8d, 0xf7}), "F78DB0D787F6E3B9");
}

}  // namespace
}  // namespace tarnvell::core
