// Option tables for the options dialog's tests and benchmark: the ten global options of the
// application frame (same rows, kinds, defaults and limits) and one row of every style.
#pragma once

#include <array>
#include <string_view>

#include "dialogs/uOptions.h"

// Builds two fixed tables of TOption rows, each tied to an enum whose values serve as row indexes.
// In each builder the name list, the row list and the enum must keep the same order, since nothing
// but position links them. The rows are filled first, then InitOptionNames receives them with the
// enum's type name and its constants' names. Tables are returned by value, so a caller may change
// its own without affecting another's.
enum TTestGlobalOption : int {
  tgLanguage,
  tgStartMenuIcon,
  tgDesktopIcon,
  tgQuickLaunchIcon,
  tgRunAfterStartUp,
  tgShowSplashScreenWhenApplicationStarts,
  tgWindowBackgroundTexture,
  tgWindowBackgroundColor,
  tgAutomaticallyCheckForUpdate,
  tgCheckForUpdateDaysPeriod
};

inline std::array<TOption, 10> TestGlobalOptions() {
  static constexpr std::string_view names[] = {"tgLanguage",
                                               "tgStartMenuIcon",
                                               "tgDesktopIcon",
                                               "tgQuickLaunchIcon",
                                               "tgRunAfterStartUp",
                                               "tgShowSplashScreenWhenApplicationStarts",
                                               "tgWindowBackgroundTexture",
                                               "tgWindowBackgroundColor",
                                               "tgAutomaticallyCheckForUpdate",
                                               "tgCheckForUpdateDaysPeriod"};
  // Rows follow TTestGlobalOption: tgCheckForUpdateDaysPeriod is 9, so it takes the tenth row, the
  // spin option. A missing row would still compile and leave an empty option at the end. The
  // combo's range, -2 to 0, holds three values, one for each tab-separated entry.
  std::array<TOption, 10> t = {
      ComboOption(-2, -2, 0, "Default\tEnglish\tCzech"),
      CheckOption(true),
      CheckOption(true),
      CheckOption(true),
      CheckOption(false),
      CheckOption(true),
      CheckOption(true),
      ColorOption(clBtnFace),
      CheckOption(true),
      SpinOption(14, 0, 365),
  };
  InitOptionNames({"TTestGlobalOption", names}, t);
  return t;
}

enum TStyleOption : int {
  soCheck, soSpin, soFloat, soCombo, soButton, soString, soFilename, soDirectory, soStrings, soTime, soColor
};

inline std::array<TOption, 11> StyleOptions() {
  static constexpr std::string_view names[] = {"soCheck",    "soSpin",      "soFloat",   "soCombo",
                                               "soButton",   "soString",    "soFilename", "soDirectory",
                                               "soStrings",  "soTime",      "soColor"};
  // Rows follow TStyleOption, so soFloat, 2, is the third. Here the combo counts from 0: 0 to 2
  // for three entries.
  std::array<TOption, 11> t = {
      CheckOption(false),
      SpinOption(14, 0, 365),
      FloatOption(1.5, -10, 10),
      ComboOption(0, 0, 2, "Red\tGreen\tBlue"),
      ButtonOption(),
      TextOption(vsString, "abc"),
      TextOption(vsFilename, ""),
      TextOption(vsDirectory, ""),
      TextOption(vsStrings, "one\ntwo"),
      TimeOption(5000, 0, 7200000),
      ColorOption(clBtnFace),
  };
  InitOptionNames({"TStyleOption", names}, t);
  return t;
}
