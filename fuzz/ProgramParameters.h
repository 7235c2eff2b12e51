// The program's command-line table as the fuzz targets use it: the real "Log" handler, and the
// other names of the program with handlers that only count (theirs minimise, quit or open a
// window, which a fuzz run has not got).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/uParams.h"
#include "storage/uLog.h"

inline std::vector<TParameter>& FuzzParameters() {
  static std::vector<TParameter> table = [] {
    const TLogParameter& log = LogParameter();
    std::vector<TParameter> t = {{log.Name, log.Description, [&log](const std::string& Value, int) { log.Handler(Value); }}};
    for (const char* name : {"Help", "Minimized", "Exit", "ChildMode"})
      t.push_back({name, "", [](const std::string&, int Index) {
                     if (Index <= 0) std::abort();  // "Log" is the first row
                   }});
    return t;
  }();
  return table;
}
