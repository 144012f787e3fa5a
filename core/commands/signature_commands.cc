/*
 * Runs signature checks under a registered cancel token, and turns the keyring operations into
 * commands that answer JSON. check_file_signatures checks the published list first, when asked for
 * and found, then the file itself. It sends each half on the results channel as soon as that half
 * is done, then answers with both halves together. A cancel seen after either half answers
 * cancelled_answer instead. The key commands stop once still_wanted reports false.
 */
#include "core/commands/signature_commands.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/checksums/published_digest.h"
#include "core/commands/signature_json.h"
#include "tarnvell/json_writer.h"
#include "tarnvell/page_path.h"

namespace tarnvell::core {
namespace {

// With a null channel nobody listens, and the message is dropped.
void send(const std::shared_ptr<shell::Channel>& channel, std::string message) {
  if (channel) {
    channel->send(std::move(message));
  }
}

// A check can itself end in the cancelled state. Any such check makes the whole answer cancelled
// rather than a partial one.
bool any_cancelled(const std::vector<SignatureCheck>& checks) {
  return std::any_of(checks.begin(), checks.end(), [](const SignatureCheck& check) {
    return check.state == SignatureState::cancelled;
  });
}

// The members of one half: "path", the list's "source", "checks".
void write_half(JsonWriter& json, const std::string& path, const std::string* source,
                const std::vector<SignatureCheck>& checks) {
  json.key("path").string(encode_page_path(path));
  // Only the list half passes a source; the file half passes nullptr and gets no "source" key.
  if (source != nullptr) {
    json.key("source").string(encode_page_path(*source));
  }
  json.key("checks");
  write_signature_checks(json, checks);
}

std::string half_message(std::string_view kind, const std::string& path, const std::string* source,
                         const std::vector<SignatureCheck>& checks) {
  JsonWriter json;
  json.begin_object().key("kind").string(kind);
  write_half(json, path, source, checks);
  json.end_object();
  return json.take();
}

// A key command gives up when the document that asked for it is gone.
CheckStop stop_unless_wanted(const StillWanted& still_wanted) {
  CheckStop stop;
  if (still_wanted) {
    // The lambda holds still_wanted by reference, so the returned stop may only be used while the
    // caller's still_wanted lives. Each caller here uses it within the same call. When
    // still_wanted is empty, a default CheckStop is returned.
    stop.cancelled = [&still_wanted] { return !still_wanted(); };
  }
  return stop;
}

}  // namespace

Result<std::string> check_file_signatures(CancelRegistry& registry, const std::string& file_path,
                                          bool with_published, const KeySources& keys,
                                          std::uint64_t calc_id,
                                          std::shared_ptr<shell::Channel> results,
                                          const StillWanted& still_wanted) {
  return run_registered(
      registry, calc_id, still_wanted,
      [&](const hasher::CancelToken& token) -> Result<std::string> {
        // Hands the token's state to check_signatures as its stop.
        const CheckStop stop{[&token] { return token.is_cancelled(); }};
        // The list first: it is small, while gpg may read the whole file for the file's own.
        struct ListHalf {
          PublishedDigest published;
          std::vector<SignatureCheck> checks;
        };

        std::optional<ListHalf> list;
        if (with_published) {
          if (auto published = find_published_digest(file_path)) {
            auto checks = most_telling_first(check_signatures(published->source_path, keys, stop));
            // Both tests are needed. The token may be cancelled after the checks ended, and a
            // check may also have ended cancelled on its own.
            if (token.is_cancelled() || any_cancelled(checks)) {
              return cancelled_answer();
            }
            send(results, half_message("list", published->source_path, &published->source, checks));
            // The digest and checks are moved here so that the final answer repeats the same list
            // half that was sent.
            list = ListHalf{std::move(*published), std::move(checks)};
          }
        }
        // Catches a cancel that came after the list half. When no list was checked, it catches one
        // that came before anything else.
        if (token.is_cancelled()) {
          return cancelled_answer();
        }
        const auto file = most_telling_first(check_signatures(file_path, keys, stop));
        if (token.is_cancelled() || any_cancelled(file)) {
          return cancelled_answer();
        }
        send(results, half_message("file", file_path, nullptr, file));

        JsonWriter json;
        json.begin_object().key("status").string("completed");
        json.key("file").begin_object();
        write_half(json, file_path, nullptr, file);
        json.end_object();
        json.key("list");
        // With no list checked, "list" is written as null rather than left out.
        if (list) {
          json.begin_object();
          write_half(json, list->published.source_path, &list->published.source, list->checks);
          json.end_object();
        } else {
          json.null();
        }
        json.end_object();
        return json.take();
      });
}

Result<std::string> describe_key_answer(const std::string& key_path, const KeySources& keys,
                                        const StillWanted& still_wanted) {
  auto described = describe_key_file(key_path, keys, stop_unless_wanted(still_wanted));
  // Each key command answers either its error text unchanged or the keys rendered by
  // key_descriptions_json.
  if (!described) {
    return fail(described.error());
  }
  return key_descriptions_json(*described);
}

Result<std::string> add_key_answer(const std::string& key_path,
                                   const std::vector<std::string>& fingerprints,
                                   const KeySources& keys, const StillWanted& still_wanted) {
  auto added = add_key_file(key_path, fingerprints, keys, stop_unless_wanted(still_wanted));
  if (!added) {
    return fail(added.error());
  }
  return key_descriptions_json(*added);
}

Result<std::string> list_keys_answer(const KeySources& keys, const StillWanted& still_wanted) {
  auto listed = list_own_keys(keys, stop_unless_wanted(still_wanted));
  if (!listed) {
    return fail(listed.error());
  }
  return key_descriptions_json(*listed);
}

Result<std::string> remove_key_answer(const std::string& fingerprint, const KeySources& keys,
                                      const StillWanted& still_wanted) {
  auto removed = remove_own_key(fingerprint, keys, stop_unless_wanted(still_wanted));
  if (!removed) {
    return fail(removed.error());
  }
  // Removal has no keys to show, so it answers the JSON null.
  return std::string("null");
}

}  // namespace tarnvell::core
