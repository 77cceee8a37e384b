#pragma once
// Finds and loads the AAC test table set for programs without the test harness (fuzz targets,
// benchmarks): $ZORVA_DATA_DIR/codecs, else the repository's data/ seen from `source_file`,
// else ./data. Aborts when none loads.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/aac/AacTableFile.h"

namespace zorva::aac::test {

inline const AacTables& located_test_tables(const char* source_file, const char* up_to_root) {
  static const std::unique_ptr<const AacTables> loaded = [&] {
    std::string here = source_file;
    here = here.substr(0, here.rfind('/'));
    std::vector<std::string> dirs = {here + up_to_root + "data", "data"};
    if (const char* env = std::getenv("ZORVA_DATA_DIR")) dirs.insert(dirs.begin(), env);
    AacTableLoad load;
    for (const std::string& dir : dirs) {
      load = load_aac_tables_file(dir + "/codecs/aac_test_tables.txt");
      if (load.tables) break;
    }
    if (!load.tables) std::abort();
    return std::move(load.tables);
  }();
  return *loaded;
}

}  // namespace zorva::aac::test
