// OpenPGP keys and signatures made with the real gpg for the tests of the commands that check
// signatures: each key in a GnuPG home of its own (no passphrase), under a short folder in /tmp
// (gpg-agent's socket path has a length limit), and a stand-in gpg that never answers.
//
// One thread at a time. The holder ends every agent its homes started and removes its folder;
// SilentGpg kills the processes it left asleep.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvell::core::testing {

class ScratchGpg {
 public:
  ScratchGpg();
  ~ScratchGpg();
  ScratchGpg(const ScratchGpg&) = delete;
  ScratchGpg& operator=(const ScratchGpg&) = delete;

  // Makes the key `uid` ("Name <email>") in the home `name`; answers its fingerprint, empty when
  // gpg failed (error() says why).
  std::string make_key(const std::string& name, const std::string& uid);

  // The signature of `name`'s key over `bytes`: `mode` is "--detach-sign", "--clearsign" or
  // "--armor --detach-sign". Empty when gpg failed.
  std::string sign(const std::string& name, const std::string& mode, std::string_view bytes);

  // Writes the armoured public key of `name` to `path`.
  bool export_public(const std::string& name, const std::string& path);

  // A GnuPG home holding the public keys of `names`, as the user's ~/.gnupg would; its path.
  std::string user_home(std::initializer_list<std::string> names);

  // Runs a shell command, its output and complaints kept for error().
  bool run(const std::string& command);

  const std::string& root() const { return root_; }

  // The last complaint of a command that failed; empty while all went well.
  const std::string& error() const { return error_; }

 private:
  std::string home(const std::string& name) const;
  bool gpg(const std::string& home, const std::string& arguments);

  std::string root_;
  std::string error_;
  std::vector<std::string> homes_;
};

// A program that answers "--version" as gpg 2.2 does and otherwise sleeps a minute without a word.
class SilentGpg {
 public:
  explicit SilentGpg(const std::string& folder);
  ~SilentGpg();
  SilentGpg(const SilentGpg&) = delete;
  SilentGpg& operator=(const SilentGpg&) = delete;

  const std::string& program() const { return program_; }

 private:
  std::string program_;
  std::string pids_;
};

std::string shell_quote(std::string_view text);

}  // namespace tarnvell::core::testing
