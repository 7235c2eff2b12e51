/*
 * Builds the level names at program start and lists the button captions, both indexed by enum
 * ordinal, so their order must follow the enumerations.
 */
#include "common/uTypes.h"

#include "common/uStrings.h"

static std::array<std::string, MessageLevelCount> BuildMessageLevelNames() {
  static const char* const valueNames[MessageLevelCount] = {
      "mlConfirmation", "mlDebug", "mlInformation", "mlWarning", "mlError", "mlFatalError", "mlNone"};
  std::array<std::string, MessageLevelCount> names;
  for (int i = 0; i < MessageLevelCount; ++i) names[i] = EnumToDisplayName(valueNames[i], 2);
  return names;
}

// Filled during static initialisation: another file's static initialiser may run earlier and find
// empty strings.
const std::array<std::string, MessageLevelCount> MessageLevelNames = BuildMessageLevelNames();

const std::array<std::string, DlgBtnCount> DlgBtnNames = {
    "OK",     "&Yes", "Yes to &All", "&Retry", "&Ignore", "&Abort", "&Delete",
    "Delete All", "&No", "N&o to All", "Cancel", "&All", "&Help", "&Close"};
