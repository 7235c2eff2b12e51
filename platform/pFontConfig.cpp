/*
 * Runs FcInit on a worker thread, which FinishFontConfigLoad joins at most once per start.
 */
#include "platform/pFontConfig.h"

#include <fontconfig/fontconfig.h>

#include <thread>

static std::thread Loader;

void StartFontConfigLoad() {
  if (Loader.joinable()) return;
  Loader = std::thread([] { FcInit(); });
}

void FinishFontConfigLoad() {
  if (Loader.joinable()) Loader.join();
}
