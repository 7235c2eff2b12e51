// Program entry.
#include <cstdio>

#include "platform/pVersionInfo.h"

int main(int argc, char** argv) {
  std::printf("%s %s\n", VersionInfo::ProductName, VersionInfo::FileVersion);
  return 0;
}
