// One offscreen application for the whole dialogs test program, made on first use and kept.
#pragma once

#include <QApplication>

inline QApplication& DialogTestApp() {
  static int argc = 1;
  static char name[] = "test_dialogs";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
