// One offscreen application for the whole test program, made on first use and kept.
#pragma once

#include <QApplication>

inline QApplication& FrameApp() {
  static int argc = 1;
  static char name[] = "test_frame";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
