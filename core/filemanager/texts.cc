/*
 * Picks one language's table of file-manager words from the table compiled in at build time,
 * falling back to its first, English entry. It also gives each menu command its label and tip, and
 * fills a value into a text's placeholder.
 */
#include "core/filemanager/texts.h"

#include <array>

namespace tarnvell::core {
namespace {

constexpr std::array TEXTS{
#include "core/filemanager/texts_table.inc"
};

static_assert(TEXTS.front().language == "en", "English leads the table: it is the fallback");

}  // namespace

std::span<const FileManagerTexts> all_file_manager_texts() { return TEXTS; }

const FileManagerTexts& texts_for_languages(std::span<const std::string_view> languages) {
  for (const std::string_view name : languages) {
    // Cuts the name at its first '_', '.' or '@', so "pt_BR.UTF-8" and "pt_BR" both look for "pt";
    // a name with none of them, such as "C", is compared whole.
    const std::string_view language = name.substr(0, name.find_first_of("_.@"));
    for (const FileManagerTexts& texts : TEXTS) {
      if (texts.language == language) {
        return texts;
      }
    }
  }
  return TEXTS.front();
}

std::string_view menu_label(const FileManagerTexts& texts, MenuCommand command) {
  switch (command) {
    case MenuCommand::calculate:
      return texts.calculate_hashes;
    case MenuCommand::verify:
      return texts.verify_checksums;
    case MenuCommand::compare:
      return texts.compare;
  }
  // Reached only by a value outside the enum's named ones.
  return texts.calculate_hashes;
}

std::string_view menu_tip(const FileManagerTexts& texts, MenuCommand command) {
  switch (command) {
    case MenuCommand::calculate:
      return texts.calculate_hashes_tip;
    case MenuCommand::verify:
      return texts.verify_checksums_tip;
    case MenuCommand::compare:
      return texts.compare_tip;
  }
  return texts.calculate_hashes_tip;
}

std::string fill_in(std::string_view text, std::string_view value) {
  constexpr std::string_view PLACEHOLDER = "{x}";
  std::string filled(text);
  // Only the first "{x}" is replaced; a text without one comes back unchanged.
  if (const auto at = filled.find(PLACEHOLDER); at != std::string::npos) {
    filled.replace(at, PLACEHOLDER.size(), value);
  }
  return filled;
}

}  // namespace tarnvell::core
