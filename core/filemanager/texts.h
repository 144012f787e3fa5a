// The words the file managers' extensions show, in the eleven languages of the page. They come from
// the page's message tables (the `fileManager...` keys of ui/src/i18n/locales), turned into a table
// here at build time by filemanager/texts.mjs, which also writes the Nemo and Dolphin menus' names.
// Immutable data; safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/filemanager/menu_model.h"

namespace tarnvell::core {

// In the order of the generated table's fields.
struct FileManagerTexts {
  std::string_view language;  // "en", "pt"...
  std::string_view calculate_hashes;
  std::string_view calculate_hashes_tip;
  std::string_view verify_checksums;
  std::string_view verify_checksums_tip;
  std::string_view compare;
  std::string_view compare_tip;
  std::string_view checksums;          // the Properties section's title
  std::string_view calculating;        // a digest still being calculated
  std::string_view published;          // the row of the published digest's verdict
  std::string_view published_matches;  // "matches {x}", x the list's name
  std::string_view published_differs;  // "does not match {x}"
};

std::span<const FileManagerTexts> all_file_manager_texts();

// The table of the first of `languages` (the desktop's, most wanted first, as
// g_get_language_names() gives them: "pt_BR.UTF-8", "pt_BR", "pt", "C") that has one, matched on
// the language alone; English when none has.
const FileManagerTexts& texts_for_languages(std::span<const std::string_view> languages);

std::string_view menu_label(const FileManagerTexts& texts, MenuCommand command);
std::string_view menu_tip(const FileManagerTexts& texts, MenuCommand command);

// `text` with its `{x}` replaced by `value`.
std::string fill_in(std::string_view text, std::string_view value);

}  // namespace tarnvell::core
