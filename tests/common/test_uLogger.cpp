#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/uLogger.h"

namespace {

// A log that notices when a line comes in while another is still being written.
class OverlapLog final : public TLogger {
 public:
  void Add(const std::string&, TMessageLevel) override {
    if (inside.fetch_add(1) != 0) overlapped = true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    ++lines;
    inside.fetch_sub(1);
  }
  void Add(const std::string& Text, TMessageLevel Level, TDateTime) override { Add(Text, Level); }

  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  int lines = 0;
};

}  // namespace

// Workers log beside the main thread; the file-backed log writes one line at a time.
TEST(MainLogAdd, LinesFromTwoThreadsComeOneAtATime) {
  OverlapLog log;
  TLogger* previous = MainLog;
  MainLog = &log;
  const auto write = [] {
    for (int i = 0; i < 50; ++i) MainLogAdd("line", mlInformation);
  };
  std::thread worker(write);
  write();
  worker.join();
  MainLog = previous;
  EXPECT_FALSE(log.overlapped);
  EXPECT_EQ(log.lines, 100);
}
