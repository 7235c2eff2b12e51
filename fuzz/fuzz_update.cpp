// The update check's reply, a version text of arbitrary bytes from the web: read as a version,
// compared with ours both ways, and put into every report. A comparison is antisymmetric and
// the reply stands in the report as it came (a "%1" in it is not filled again).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/uWebUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > std::size_t(MaxVersionBytes)) return 0;  // the download refuses longer replies
  const std::string web(reinterpret_cast<const char*>(Data), Size);
  StrToVersion(web);
  for (const char* own : {"1.0.0.0", "0.0.0.0", "65535.65535.65535.65535+x", "N/A", ""}) {
    if (CompareVersions(web, own) != -CompareVersions(own, web)) std::abort();
    for (TUpdateReport report : {urNewerHere, urNewerOnWeb, urLatest})
      for (bool translated : {false, true}) {
        const std::string text = UpdateReportText(report, own, web, translated);
        if (report != urLatest && text.find(web) == std::string::npos) std::abort();
      }
  }
  if (CompareVersions(web, web) != 0) std::abort();
  return 0;
}
