// Pins one system colour for a test and restores the live lookup afterwards.
#pragma once

#include <cstdint>

#include "platform/pSystemColors.h"

class PinnedSystemColor {
 public:
  PinnedSystemColor(TColor Color, std::uint32_t RGB) : index_(int(Color & 0xFF)) {
    OverrideSystemColor(index_, RGB);
  }
  ~PinnedSystemColor() { OverrideSystemColor(index_, ~0u); }

 private:
  int index_;
};
