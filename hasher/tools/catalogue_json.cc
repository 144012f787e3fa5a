// tarnvell-catalogue-json: the algorithm catalogue as the page's copy of it,
// ui/src/lib/catalogue.json, against which the page's algorithm table is tested.
//
//   tarnvell-catalogue-json                prints the JSON
//   tarnvell-catalogue-json --write FILE   writes it to FILE
//   tarnvell-catalogue-json --check FILE   fails, naming the command that fixes it, when FILE
//                                          differs (a CTest test runs this)
//
// One object per algorithm in result order: its key and name, where the settings offer it and
// whether it is on by default, its rank, and the names and lines checksum lists give it, laid out
// as the page's formatter lays out JSON. The page builds its algorithm table from it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "hasher/catalogue.h"
#include "tarnvell/json_writer.h"

namespace {

using namespace tarnvell::hasher;

std::string quoted(std::string_view text) { return tarnvell::json_string(text); }

// ["sha256", "sha2-256"]: the spellings in use, on one line.
std::string spellings_json(const Spellings& spellings) {
  std::string out = "[";
  for (const std::string_view spelling : spellings) {
    if (spelling.empty()) {
      continue;
    }
    if (out.size() > 1) {
      out += ", ";
    }
    out += quoted(spelling);
  }
  return out + "]";
}

std::string_view group_id(AlgorithmGroup group) {
  switch (group) {
    case AlgorithmGroup::sha2:
      return "sha2";
    case AlgorithmGroup::sha3:
      return "sha3";
    case AlgorithmGroup::blake:
      return "blake";
    case AlgorithmGroup::legacy:
      return "legacy";
    case AlgorithmGroup::crc:
      return "crc";
    case AlgorithmGroup::fast:
      return "fast";
    case AlgorithmGroup::other:
      return "other";
  }
  return "other";
}

std::string catalogue_json() {
  std::ostringstream out;
  out << "[\n";
  const auto rows = catalogue();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AlgorithmInfo& info = rows[i];
    const ListNaming& lists = info.lists;
    out << "  {\n"
        << "    \"key\": " << quoted(info.key) << ",\n"
        << "    \"displayName\": " << quoted(info.display_name) << ",\n"
        << "    \"hexDigits\": " << info.hex_digits << ",\n"
        << "    \"rank\": " << info.rank << ",\n"
        << "    \"group\": " << quoted(group_id(info.group)) << ",\n"
        << "    \"defaultEnabled\": " << (info.on_by_default ? "true" : "false") << ",\n"
        << "    \"listName\": " << quoted(lists.list_name) << ",\n"
        << "    \"listSpellings\": " << spellings_json(lists.spellings) << ",\n"
        << "    \"bsdTag\": " << (lists.bsd_tag.empty() ? "null" : quoted(lists.bsd_tag)) << ",\n"
        << "    \"tagSpellings\": " << spellings_json(lists.tags) << ",\n"
        << "    \"sfv\": " << (lists.sfv ? "true" : "false") << ",\n"
        << "    \"decimalLines\": " << (lists.decimal.written() ? "true" : "false") << "\n"
        << "  }" << (i + 1 < rows.size() ? "," : "") << "\n";
  }
  out << "]\n";
  return out.str();
}

bool read_file(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string expected = catalogue_json();
  if (argc == 1) {
    std::fputs(expected.c_str(), stdout);
    return 0;
  }
  const std::string_view option = argv[1];
  if (argc == 3 && option == "--write") {
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << expected;
    out.close();
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc == 3 && option == "--check") {
    std::string committed;
    if (read_file(argv[2], committed) && committed == expected) {
      return 0;
    }
    std::fprintf(stderr,
                 "%s is not the core's algorithm catalogue. Regenerate it with\n"
                 "  %s --write %s\n"
                 "and make ui/src/lib/algorithms.ts agree with it (make test-ui checks).\n",
                 argv[2], argv[0], argv[2]);
    return 1;
  }
  std::fprintf(stderr, "usage: %s [--write FILE | --check FILE]\n", argv[0]);
  return 2;
}
