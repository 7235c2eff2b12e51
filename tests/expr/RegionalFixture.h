// Fixes the regional values and the program-wide formatting settings for one test, so the
// results do not depend on the machine's locale, and restores them afterwards.
#pragma once

#include <gtest/gtest.h>

#include "expr/uOutputFormat.h"
#include "platform/pLocale.h"

// A Czech-like locale: decimal comma, no-break space between groups of three.
inline TRegionalSettings CzechLike() {
  TRegionalSettings s;
  s.DecimalSeparator = ",";
  s.ThousandSeparator = "\xC2\xA0";
  s.Grouping = "3;0";
  s.NegativeSign = "-";
  s.NegativeNumberFormat = "1";
  s.LeadingZero = "1";
  s.ListSeparator = ";";
  s.TimeSeparator = ":";
  return s;
}

inline TRegionalSettings EnglishLike() {
  TRegionalSettings s;
  s.DecimalSeparator = ".";
  s.ThousandSeparator = ",";
  s.Grouping = "3;0";
  s.LeadingZero = "1";
  s.ListSeparator = ",";
  return s;
}

class RegionalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseRegionalLocale("C");
    SetRegionalSettings(CzechLike());
  }
  void TearDown() override {
    SetRegionalSettings(saved_);
    NumericBase = 10;
    UseThousandSeparator = true;
  }

 private:
  TRegionalSettings saved_ = RegionalSettings();
};
