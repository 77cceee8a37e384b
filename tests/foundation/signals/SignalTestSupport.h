#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"

namespace zorva::test {

// A run loop on a manual clock, bound to the test's thread.
class RunLoopFixture : public ::testing::Test {
 protected:
  RunLoopFixture() : clock(std::make_shared<ManualClock>()), loop(clock) { loop.bindToCurrentThread(); }

  // Moves the clock one step at a time, running the loop after each.
  void advance(Duration total, Duration step = std::chrono::milliseconds(100)) {
    for (Duration done{}; done < total; done += step) {
      clock->advance(step);
      loop.runUntilIdle();
    }
  }

  std::shared_ptr<ManualClock> clock;
  RunLoop loop;
};

// A slot owner that records every call it receives.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  void onA() { calls.push_back("a"); }
  void onB() { calls.push_back("b"); }
  void onText(const std::string& text) { calls.push_back("text:" + text); }
  void onPair(const std::string& first, int second) { calls.push_back(first + "," + std::to_string(second)); }
  void onObject(const std::shared_ptr<std::string>& value) { calls.push_back(value ? *value : "null"); }

  std::vector<std::string> calls;
};

}  // namespace zorva::test
