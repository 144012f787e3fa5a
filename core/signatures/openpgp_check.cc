#include "core/signatures/openpgp_check.h"

#include <dirent.h>
#include <gpgme.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "core/signatures/signature_formats.h"
#include "core/signatures/signature_io.h"
#include "tarnvell/os_error.h"

namespace tarnvell::core {
namespace {

// Every GnuPG home these checks use gets these options, so that what gpg does is settled here and
// not by a file someone else wrote: no agent or network helper is started, no key is fetched,
// located beyond the keyrings named below or taken from inside a signature, and a key is trusted
// by being in one of the keyrings, not by the web of trust.
constexpr std::string_view SAFE_OPTIONS =
    "# Written by Tarnvell for its signature checks; rewritten before each use.\n"
    "no-autostart\n"
    "disable-dirmngr\n"
    "no-auto-key-retrieve\n"
    "no-auto-key-import\n"
    "auto-key-locate local\n"
    "trust-model always\n"
    "no-greeting\n"
    "no-permission-warning\n";

// A keyring larger than this is not copied: it would slow every check for a keyring nobody keeps.
constexpr std::size_t KEYRING_FILE_LIMIT = 128u << 20;
// The system's keyring folder is looked at no further than this many entries.
constexpr std::size_t SYSTEM_KEYRING_SCAN = 256;

void start_gpgme() {
  static std::once_flag once;
  std::call_once(once, [] { gpgme_check_version(nullptr); });
}

struct ContextRelease {
  void operator()(gpgme_ctx_t context) const { gpgme_release(context); }
};

struct DataRelease {
  void operator()(gpgme_data_t data) const { gpgme_data_release(data); }
};

struct KeyRelease {
  void operator()(gpgme_key_t key) const { gpgme_key_unref(key); }
};

using Context = std::unique_ptr<gpgme_context, ContextRelease>;
using Data = std::unique_ptr<gpgme_data, DataRelease>;
using Key = std::unique_ptr<_gpgme_key, KeyRelease>;

std::string words(gpgme_error_t error) {
  char buffer[256] = {};
  gpgme_strerror_r(error, buffer, sizeof buffer);
  return buffer;
}

// A GnuPG home of one call: 0700 under the temporary folder, removed with its holder.
class ScratchHome {
 public:
  static Result<ScratchHome> make() {
    std::error_code ignored;
    std::string base = std::filesystem::temp_directory_path(ignored).string();
    // The path goes into gpg.conf, one option a line.
    if (base.empty() || base.find_first_of("\n\r") != std::string::npos) {
      base = "/tmp";
    }
    std::string pattern = join_path(base, "tarnvell-gpg-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
      return fail(os_error_text(errno));
    }
    return ScratchHome(std::move(pattern));
  }

  ScratchHome(ScratchHome&& other) noexcept : path_(std::exchange(other.path_, {})) {}

  ScratchHome& operator=(ScratchHome&&) = delete;

  ~ScratchHome() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }

  const std::string& path() const { return path_; }

 private:
  explicit ScratchHome(std::string path) : path_(std::move(path)) {}

  std::string path_;
};

// A scratch home serves one call alone, so gpg needs no lock files there; without them, no gpg
// still on its way out can leave one behind after the home is removed.
enum class Locks : bool { kept, none };

Result<void> write_options(const std::string& home, const std::vector<std::string>& keyrings,
                           Locks locks) {
  std::string options(SAFE_OPTIONS);
  if (locks == Locks::none) {
    options += "lock-never\n";
  }
  for (const std::string& keyring : keyrings) {
    options += "keyring " + keyring + "\n";
  }
  return write_replacing(join_path(home, "gpg.conf"), options, 0600);
}

std::vector<std::string> system_keyrings(const std::string& folder) {
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return found;
  }
  for (std::size_t seen = 0; seen < SYSTEM_KEYRING_SCAN; ++seen) {
    const dirent* item = ::readdir(dir);
    if (item == nullptr) {
      break;
    }
    const std::string_view name = item->d_name;
    // Armoured keyrings (*.asc) are not keyrings gpg can read in place, and the keys a
    // distribution has retired (Debian's *-removed-keys.gpg) are kept for history, not trust.
    if ((name.ends_with(".gpg") || name.ends_with(".kbx")) &&
        name.find("removed-keys") == std::string_view::npos) {
      found.push_back(join_path(folder, name));
    }
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

// Copies the trusted keyrings into `home` and names the copies in its gpg.conf. A keyring that is
// missing, unreadable or not a regular file is passed over: its keys are simply unknown.
Result<void> prepare_checking_home(const std::string& home, const KeySources& keys) {
  std::vector<std::string> sources;
  if (!keys.user_gnupg_home.empty()) {
    // As gpg (and gpgv for its trusted keys) chooses: the keybox when there is one, else the old
    // keyring, which after the move to the keybox is a stale copy with keys the user since removed.
    for (const auto& [keybox, keyring] : {std::pair{"pubring.kbx", "pubring.gpg"},
                                          std::pair{"trustedkeys.kbx", "trustedkeys.gpg"}}) {
      const std::string preferred = join_path(keys.user_gnupg_home, keybox);
      sources.push_back(::access(preferred.c_str(), F_OK) == 0
                            ? preferred
                            : join_path(keys.user_gnupg_home, keyring));
    }
  }
  if (!keys.own_keyring.empty()) {
    sources.push_back(join_path(keys.own_keyring, "pubring.kbx"));
  }
  if (keys.system_keyrings) {
    for (std::string& keyring : system_keyrings(keys.system_keyring_dir)) {
      sources.push_back(std::move(keyring));
    }
  }
  std::vector<std::string> copies;
  for (const std::string& source : sources) {
    auto bytes = read_regular(source, KEYRING_FILE_LIMIT);
    if (!bytes || bytes->empty()) {
      continue;
    }
    const std::string copy = join_path(home, "keyring-" + std::to_string(copies.size()));
    if (auto written = write_replacing(copy, *bytes, 0600); !written) {
      return written;
    }
    copies.push_back(copy);
  }
  return write_options(home, copies, Locks::none);
}

Result<Context> new_context(const std::string& home, const KeySources& keys) {
  gpgme_ctx_t raw = nullptr;
  if (const gpgme_error_t error = gpgme_new(&raw); error != 0) {
    return fail("GnuPG could not be used: " + words(error));
  }
  Context context(raw);
  gpgme_set_protocol(context.get(), GPGME_PROTOCOL_OpenPGP);
  const char* program = keys.gpg_program.empty() ? nullptr : keys.gpg_program.c_str();
  if (const gpgme_error_t error =
          gpgme_ctx_set_engine_info(context.get(), GPGME_PROTOCOL_OpenPGP, program, home.c_str());
      error != 0) {
    return fail("GnuPG could not be used: " + words(error));
  }
  gpgme_set_offline(context.get(), 1);
  gpgme_set_keylist_mode(context.get(), GPGME_KEYLIST_MODE_LOCAL);
  return context;
}

Result<Data> memory_data(std::string_view bytes) {
  gpgme_data_t raw = nullptr;
  // No copy: the bytes outlive the operation.
  if (const gpgme_error_t error = gpgme_data_new_from_mem(&raw, bytes.data(), bytes.size(), 0);
      error != 0) {
    return fail(words(error));
  }
  return Data(raw);
}

Result<Data> empty_data() {
  gpgme_data_t raw = nullptr;
  if (const gpgme_error_t error = gpgme_data_new(&raw); error != 0) {
    return fail(words(error));
  }
  return Data(raw);
}

std::string data_text(gpgme_data_t data) {
  std::string text;
  if (gpgme_data_seek(data, 0, SEEK_SET) != 0) {
    return text;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t got = gpgme_data_read(data, buffer, sizeof buffer);
    if (got <= 0) {
      return text;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// GPGME's operations driven on the calling thread: GPGME hands over the descriptors it wants to
// watch and we poll them, asking between rounds whether to stop. This is GPGME's documented way
// to run inside someone else's event loop; here it is a loop of one operation.
class GpgLoop {
 public:
  enum class End : std::uint8_t { finished, cancelled, silent };

  GpgLoop(gpgme_ctx_t context, const CheckStop& stop) : context_(context), stop_(stop) {
    gpgme_io_cbs callbacks{&GpgLoop::add, this, &GpgLoop::remove, &GpgLoop::event, this};
    gpgme_set_io_cbs(context_, &callbacks);
  }

  GpgLoop(const GpgLoop&) = delete;
  GpgLoop& operator=(const GpgLoop&) = delete;

  // Runs the operation just started until GPGME says it is done or the stop rule ends it.
  End run();

  gpgme_error_t error() const { return error_ != 0 ? error_ : operation_error_; }

  std::vector<Key>& keys() { return keys_; }

 private:
  struct Watch {
    int fd = -1;
    bool inbound = true;
    gpgme_io_cb_t handler = nullptr;
    void* handler_data = nullptr;
    bool live = true;
  };

  static gpgme_error_t add(void* self, int fd, int dir, gpgme_io_cb_t handler, void* handler_data,
                           void** tag) noexcept {
    auto* loop = static_cast<GpgLoop*>(self);
    try {
      loop->watches_.push_back(std::make_unique<Watch>(Watch{fd, dir != 0, handler, handler_data}));
    } catch (...) {
      return gpg_error(GPG_ERR_ENOMEM);
    }
    *tag = loop->watches_.back().get();
    return 0;
  }

  static void remove(void* tag) noexcept { static_cast<Watch*>(tag)->live = false; }

  static void event(void* self, gpgme_event_io_t type, void* type_data) noexcept {
    auto* loop = static_cast<GpgLoop*>(self);
    if (type == GPGME_EVENT_DONE) {
      const auto* done = static_cast<gpgme_io_event_done_data_t>(type_data);
      loop->done_ = true;
      loop->error_ = done->err;
      loop->operation_error_ = done->op_err;
    } else if (type == GPGME_EVENT_NEXT_KEY) {
      // The key is ours to release from here on.
      Key key(static_cast<gpgme_key_t>(type_data));
      try {
        loop->keys_.push_back(std::move(key));
      } catch (...) {
        loop->error_ = gpg_error(GPG_ERR_ENOMEM);
      }
    }
  }

  bool should_stop(End& end, std::chrono::steady_clock::time_point heard) const {
    if (stop_.cancelled && stop_.cancelled()) {
      end = End::cancelled;
      return true;
    }
    if (std::chrono::steady_clock::now() - heard > stop_.quiet_limit) {
      end = End::silent;
      return true;
    }
    return false;
  }

  gpgme_ctx_t context_;
  const CheckStop& stop_;
  std::vector<std::unique_ptr<Watch>> watches_;
  std::vector<Key> keys_;
  bool done_ = false;
  gpgme_error_t error_ = 0;
  gpgme_error_t operation_error_ = 0;
};

GpgLoop::End GpgLoop::run() {
  End end = End::finished;
  auto heard = std::chrono::steady_clock::now();
  std::vector<pollfd> polled;
  std::vector<Watch*> watched;
  while (!done_) {
    if (should_stop(end, heard)) {
      // Closes GPGME's ends of the pipes and reports the operation done, before returning.
      gpgme_cancel(context_);
      return end;
    }
    polled.clear();
    watched.clear();
    for (const auto& watch : watches_) {
      if (watch->live) {
        polled.push_back(
            pollfd{watch->fd, static_cast<short>(watch->inbound ? POLLIN : POLLOUT), 0});
        watched.push_back(watch.get());
      }
    }
    if (polled.empty()) {
      gpgme_cancel(context_);
      error_ = gpg_error(GPG_ERR_INTERNAL);
      return end;
    }
    const int ready =
        ::poll(polled.data(), polled.size(), static_cast<int>(CHECK_POLL_INTERVAL.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready < 0) {
      const gpgme_error_t failure = gpg_error_from_syserror();
      gpgme_cancel(context_);
      error_ = failure;
      return end;
    }
    for (std::size_t i = 0; i < polled.size() && !done_; ++i) {
      // A handler may close other descriptors (remove marks them) or finish the operation.
      if (polled[i].revents != 0 && watched[i]->live) {
        watched[i]->handler(watched[i]->handler_data, polled[i].fd);
        heard = std::chrono::steady_clock::now();
      }
    }
  }
  return end;
}

std::string silent_words(const CheckStop& stop) {
  return "gpg gave no answer for " +
         std::to_string(
             std::chrono::duration_cast<std::chrono::seconds>(stop.quiet_limit).count()) +
         " s and was left";
}

constexpr const char* CANCELLED = "Cancelled";

// The keys of the home matching `pattern` (all of them when empty).
Result<std::vector<Key>> list_keys(const std::string& home, const char* pattern,
                                   const KeySources& keys, const CheckStop& stop) {
  auto context = new_context(home, keys);
  if (!context) {
    return fail(context.error());
  }
  GpgLoop loop(context->get(), stop);
  if (const gpgme_error_t error = gpgme_op_keylist_start(context->get(), pattern, 0); error != 0) {
    return fail(words(error));
  }
  switch (loop.run()) {
    case GpgLoop::End::cancelled:
      return fail(CANCELLED);
    case GpgLoop::End::silent:
      return fail(silent_words(stop));
    case GpgLoop::End::finished:
      break;
  }
  // Looking up a key that is not there ends in EOF, which is no failure.
  if (loop.error() != 0 && gpg_err_code(loop.error()) != GPG_ERR_EOF) {
    return fail(words(loop.error()));
  }
  return std::move(loop.keys());
}

std::string primary_user_id(gpgme_key_t key) {
  for (gpgme_user_id_t uid = key->uids; uid != nullptr; uid = uid->next) {
    if (uid->uid != nullptr && !uid->revoked && !uid->invalid) {
      return uid->uid;
    }
  }
  return key->uids != nullptr && key->uids->uid != nullptr ? key->uids->uid : "";
}

std::string primary_fingerprint(gpgme_key_t key) {
  if (key->fpr != nullptr) {
    return key->fpr;
  }
  return key->subkeys != nullptr && key->subkeys->fpr != nullptr ? key->subkeys->fpr : "";
}

SignatureState state_of(gpgme_signature_t signature) {
  switch (gpg_err_code(signature->status)) {
    case GPG_ERR_NO_ERROR:
      if ((signature->summary & GPGME_SIGSUM_KEY_REVOKED) != 0) {
        return SignatureState::revoked_key;
      }
      if ((signature->summary & GPGME_SIGSUM_KEY_EXPIRED) != 0) {
        return SignatureState::expired_key;
      }
      if ((signature->summary & GPGME_SIGSUM_SIG_EXPIRED) != 0) {
        return SignatureState::expired_signature;
      }
      return SignatureState::good;
    case GPG_ERR_BAD_SIGNATURE:
      return SignatureState::bad;
    case GPG_ERR_NO_PUBKEY:
      return SignatureState::unknown_key;
    case GPG_ERR_KEY_EXPIRED:
      return SignatureState::expired_key;
    case GPG_ERR_CERT_REVOKED:
      return SignatureState::revoked_key;
    case GPG_ERR_SIG_EXPIRED:
      return SignatureState::expired_signature;
    default:
      return SignatureState::error;
  }
}

Result<gpgme_import_result_t> import_into(gpgme_ctx_t context, gpgme_data_t data,
                                          const CheckStop& stop, gpgme_error_t& error) {
  GpgLoop loop(context, stop);
  if (const gpgme_error_t started = gpgme_op_import_start(context, data); started != 0) {
    return fail(words(started));
  }
  switch (loop.run()) {
    case GpgLoop::End::cancelled:
      return fail(CANCELLED);
    case GpgLoop::End::silent:
      return fail(silent_words(stop));
    case GpgLoop::End::finished:
      break;
  }
  error = loop.error();
  return gpgme_op_import_result(context);
}

KeyDescription describe(gpgme_key_t key) {
  KeyDescription description;
  description.format = KeyFormat::openpgp;
  description.fingerprint = primary_fingerprint(key);
  for (gpgme_user_id_t uid = key->uids; uid != nullptr; uid = uid->next) {
    if (uid->uid != nullptr) {
      description.user_ids.emplace_back(uid->uid);
    }
  }
  if (key->subkeys != nullptr) {
    description.created = std::max<long>(key->subkeys->timestamp, 0);
    description.expires = std::max<long>(key->subkeys->expires, 0);
  }
  description.expired = key->expired != 0;
  description.revoked = key->revoked != 0;
  if (key->subkeys != nullptr) {
    for (gpgme_subkey_t subkey = key->subkeys->next; subkey != nullptr; subkey = subkey->next) {
      if (subkey->fpr != nullptr) {
        description.subkeys.emplace_back(subkey->fpr);
      }
    }
  }
  return description;
}

// Tarnvell's keyring, or nothing when no key was ever added: listing must not make it.
bool own_keyring_made(const KeySources& keys) {
  return !keys.own_keyring.empty() &&
         ::access(join_path(keys.own_keyring, "pubring.kbx").c_str(), F_OK) == 0;
}

}  // namespace

SignatureCheck check_openpgp(const SignatureFile& file, std::string_view signature,
                             const std::string& signed_path, const KeySources& keys,
                             const CheckStop& stop) {
  SignatureCheck check;
  check.kind = file.kind;
  check.signature_path = file.path;
  check.signed_path = signed_path;
  const auto failed = [&check](std::string why) {
    check.state = SignatureState::error;
    check.error = std::move(why);
    return check;
  };
  const bool clear_signed = file.kind == SignatureKind::openpgp_clear_signed;

  // Only the first block goes to gpg, so that a second one, signed by someone else, cannot slip
  // its text into the list.
  std::string_view block = signature;
  if (clear_signed) {
    auto read = read_clear_signed(signature);
    if (!read) {
      return failed(read.error());
    }
    block = signature.substr(read->begin, read->end - read->begin);
    check.text_outside_ignored = read->text_outside;
    // The list is known before gpg answers, and whether or not it answers: a check that fails or
    // is given up still says which text its list is. gpg's own copy replaces it below.
    check.signed_text = std::move(read->text);
  }

  start_gpgme();
  auto home = ScratchHome::make();
  if (!home) {
    return failed("No scratch folder for gpg: " + home.error());
  }
  if (auto prepared = prepare_checking_home(home->path(), keys); !prepared) {
    return failed("No scratch folder for gpg: " + prepared.error());
  }

  auto signature_data = memory_data(block);
  if (!signature_data) {
    return failed(signature_data.error());
  }
  OpenedFile signed_file;
  Data signed_data;
  Data plain;
  if (clear_signed) {
    auto made = empty_data();
    if (!made) {
      return failed(made.error());
    }
    plain = std::move(*made);
  } else {
    auto opened = open_regular(signed_path, UINT64_MAX);
    if (!opened) {
      return failed(opened.error());
    }
    signed_file = std::move(*opened);
    gpgme_data_t raw = nullptr;
    if (const gpgme_error_t error = gpgme_data_new_from_fd(&raw, signed_file.fd.get());
        error != 0) {
      return failed(words(error));
    }
    signed_data.reset(raw);
  }

  auto context = new_context(home->path(), keys);
  if (!context) {
    return failed(context.error());
  }
  GpgLoop loop(context->get(), stop);
  if (const gpgme_error_t error = gpgme_op_verify_start(context->get(), signature_data->get(),
                                                        signed_data.get(), plain.get());
      error != 0) {
    return failed("GnuPG could not be used: " + words(error));
  }
  switch (loop.run()) {
    case GpgLoop::End::cancelled:
      check.state = SignatureState::cancelled;
      return check;
    case GpgLoop::End::silent:
      return failed(silent_words(stop));
    case GpgLoop::End::finished:
      break;
  }

  const gpgme_verify_result_t result = gpgme_op_verify_result(context->get());
  if (result == nullptr || result->signatures == nullptr) {
    const gpgme_error_t error = loop.error();
    if (error == 0 || gpg_err_code(error) == GPG_ERR_NO_DATA) {
      return failed("The file holds no OpenPGP signature");
    }
    return failed(words(error));
  }
  gpgme_signature_t told = nullptr;
  check.signature_count = 0;
  for (gpgme_signature_t one = result->signatures; one != nullptr; one = one->next) {
    ++check.signature_count;
    if (told == nullptr || signature_weight(state_of(one)) < signature_weight(state_of(told))) {
      told = one;
    }
  }
  check.state = state_of(told);
  check.created = static_cast<std::int64_t>(told->timestamp);
  check.fingerprint = told->fpr != nullptr ? told->fpr : "";
  if (check.state == SignatureState::error) {
    check.error = words(told->status);
  }
  if (clear_signed) {
    check.signed_text = data_text(plain.get());
  }

  if (check.state != SignatureState::unknown_key && !check.fingerprint.empty()) {
    // The signature names the signing (sub)key; the user knows the key by its primary
    // fingerprint and user id.
    auto found = list_keys(home->path(), check.fingerprint.c_str(), keys, stop);
    if (!found && found.error() == CANCELLED) {
      check.state = SignatureState::cancelled;
      return check;
    }
    if (found && !found->empty()) {
      check.fingerprint = primary_fingerprint(found->front().get());
      check.signer = primary_user_id(found->front().get());
    }
  }
  return check;
}

Result<std::vector<KeyDescription>> describe_openpgp_keys(std::string_view bytes,
                                                          const KeySources& keys,
                                                          const CheckStop& stop) {
  start_gpgme();
  auto home = ScratchHome::make();
  if (!home) {
    return fail("No scratch folder for gpg: " + home.error());
  }
  if (auto written = write_options(home->path(), {}, Locks::none); !written) {
    return fail("No scratch folder for gpg: " + written.error());
  }
  auto data = memory_data(bytes);
  if (!data) {
    return fail(data.error());
  }
  auto context = new_context(home->path(), keys);
  if (!context) {
    return fail(context.error());
  }
  gpgme_error_t error = 0;
  auto imported = import_into(context->get(), data->get(), stop, error);
  if (!imported) {
    return fail(imported.error());
  }
  // A secret key's import fails for want of an agent, after counting it: the count tells.
  if (*imported != nullptr && (*imported)->secret_read > 0) {
    return fail("The file holds a secret key: pick the public key file instead");
  }
  if (*imported == nullptr || (*imported)->considered == 0) {
    return fail(error != 0 && gpg_err_code(error) != GPG_ERR_NO_DATA
                    ? words(error)
                    : "The file holds no OpenPGP key");
  }
  auto listed = list_keys(home->path(), nullptr, keys, stop);
  if (!listed) {
    return fail(listed.error());
  }
  if (listed->empty()) {
    return fail("The file holds no usable OpenPGP key");
  }
  std::vector<KeyDescription> descriptions;
  for (const Key& key : *listed) {
    descriptions.push_back(describe(key.get()));
  }
  return descriptions;
}

Result<void> add_openpgp_keys(std::string_view bytes, const KeySources& keys,
                              const CheckStop& stop) {
  if (keys.own_keyring.empty()) {
    return fail("No keyring to add the key to");
  }
  if (auto made = make_folder(keys.own_keyring, 0700); !made) {
    return fail("The keyring folder cannot be made: " + made.error());
  }
  if (auto written = write_options(keys.own_keyring, {}, Locks::kept); !written) {
    return fail("The keyring cannot be written: " + written.error());
  }
  start_gpgme();
  auto data = memory_data(bytes);
  if (!data) {
    return fail(data.error());
  }
  auto context = new_context(keys.own_keyring, keys);
  if (!context) {
    return fail(context.error());
  }
  gpgme_error_t error = 0;
  auto imported = import_into(context->get(), data->get(), stop, error);
  if (!imported) {
    return fail(imported.error());
  }
  if (error != 0) {
    return fail(words(error));
  }
  if (*imported == nullptr || (*imported)->not_imported > 0) {
    return fail("GnuPG did not add every key of the file");
  }
  return {};
}

Result<std::vector<KeyDescription>> list_own_openpgp_keys(const KeySources& keys,
                                                          const CheckStop& stop) {
  std::vector<KeyDescription> descriptions;
  if (!own_keyring_made(keys)) {
    return descriptions;
  }
  start_gpgme();
  auto listed = list_keys(keys.own_keyring, nullptr, keys, stop);
  if (!listed) {
    return fail(listed.error());
  }
  for (const Key& key : *listed) {
    descriptions.push_back(describe(key.get()));
  }
  return descriptions;
}

Result<bool> remove_own_openpgp_key(const std::string& fingerprint, const KeySources& keys,
                                    const CheckStop& stop) {
  if (!own_keyring_made(keys)) {
    return false;
  }
  start_gpgme();
  // Only a primary key's full fingerprint names a key here: a key id or a subkey could name
  // another key than the one the user chose in the list.
  auto listed = list_keys(keys.own_keyring, fingerprint.c_str(), keys, stop);
  if (!listed) {
    return fail(listed.error());
  }
  const auto found = std::find_if(listed->begin(), listed->end(), [&](const Key& key) {
    return primary_fingerprint(key.get()) == fingerprint;
  });
  if (found == listed->end()) {
    return false;
  }
  auto context = new_context(keys.own_keyring, keys);
  if (!context) {
    return fail(context.error());
  }
  GpgLoop loop(context->get(), stop);
  // FORCE answers gpg's "delete this key?" for us: the page asked the user already.
  if (const gpgme_error_t error =
          gpgme_op_delete_ext_start(context->get(), found->get(), GPGME_DELETE_FORCE);
      error != 0) {
    return fail(words(error));
  }
  switch (loop.run()) {
    case GpgLoop::End::cancelled:
      return fail(CANCELLED);
    case GpgLoop::End::silent:
      return fail(silent_words(stop));
    case GpgLoop::End::finished:
      break;
  }
  if (loop.error() != 0) {
    return fail(words(loop.error()));
  }
  return true;
}

}  // namespace tarnvell::core
