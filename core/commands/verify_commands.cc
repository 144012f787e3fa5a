#include "core/commands/verify_commands.h"

#include <utility>
#include <vector>

#include "core/checksums/checksum_list.h"
#include "core/checksums/verify_list.h"
#include "core/commands/files_json.h"
#include "core/commands/signature_json.h"
#include "core/commands/verify_json.h"
#include "core/runtime/release_on_exit.h"
#include "tarnvell/file_system.h"

namespace tarnvell::core {
namespace {

void send(const std::shared_ptr<shell::Channel>& channel, std::string message) {
  if (channel) {
    channel->send(std::move(message));
  }
}

// The list as the list file holds it inside its own signature, if it does: then that text alone
// is the list, and whatever the file holds around it is not.
const std::string* text_inside(const std::vector<SignatureCheck>& checks,
                               const std::string& list_path) {
  for (const SignatureCheck& check : checks) {
    const bool embedding =
        check.kind == SignatureKind::openpgp_clear_signed || check.kind == SignatureKind::signify;
    if (embedding && check.signature_path == list_path && check.signed_text) {
      return &*check.signed_text;
    }
  }
  return nullptr;
}

}  // namespace

Result<std::string> verify_checksum_list(CancelRegistry& registry, const std::string& list_path,
                                         std::uint64_t calc_id,
                                         std::shared_ptr<shell::Channel> progress,
                                         std::shared_ptr<shell::Channel> results,
                                         const hasher::EngineSettings& engine,
                                         const StillWanted& still_wanted, const KeySources& keys) {
  return run_registered(
      registry, calc_id, still_wanted,
      [&](const hasher::CancelToken& token) -> Result<std::string> {
        auto located = locate_checksum_list(list_path);
        if (!located) {
          return fail(located.error());
        }
        // Before the list is read: a list signed inside is read from its signed text.
        const CheckStop stop{[&token] { return token.is_cancelled(); }};
        const std::vector<SignatureCheck> checks =
            most_telling_first(check_signatures(located->path, keys, stop));
        if (token.is_cancelled()) {
          return cancelled_answer();
        }
        const std::string* signed_text = text_inside(checks, located->path);
        auto read = signed_text != nullptr
                        ? read_located_list(std::move(*located), *signed_text, token)
                        : load_checksum_list(located->path, token);
        if (!read) {
          return fail(read.error());
        }
        if (!*read) {
          return cancelled_answer();
        }
        const LoadedList& loaded = **read;
        // Who signed it goes out once the list could be read, before its entries: a list refused
        // as a whole sends nothing at all.
        send(results, verify_signatures_json(checks));
        // The entries go out before any verdict; a cancel stops them between two batches.
        std::size_t offset = 0;
        do {
          if (offset > 0 && token.is_cancelled()) {
            return cancelled_answer();
          }
          send(results, verify_listed_json(loaded, offset, LISTED_BATCH));
          offset += LISTED_BATCH;
        } while (offset < loaded.list.entries.size());

        const VerdictsCallback on_verdicts = [&](std::vector<EntryVerdict>&& verdicts) {
          send(results, verdicts_json(loaded, verdicts));
        };
        const hasher::FilesProgressCallback on_progress =
            [&progress](const hasher::FilesProgress& message) {
              send(progress, files_progress_json(message));
            };
        const VerifySummary summary = verify_list(loaded, token, on_progress, on_verdicts, engine);
        return verify_answer(loaded, summary, checks);
      });
}

bool is_checksum_list_file(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!is_checksum_list_name(name)) {
    return false;
  }
  const auto bytes = read_file_start(path, LIST_SNIFF_BYTES);
  if (!bytes) {
    return false;
  }
  return reads_as_checksum_list(*bytes, name);
}

}  // namespace tarnvell::core
