#pragma once
// Cancelling a statement from another thread, for the back-ends' tests: the statement runs on
// a thread of its own while this thread asks the connection to stop it. Header only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

#include "dal/qelDALConnection.h"

// Runs AStatement on a thread of its own and has AConnection cancel it from this thread once
// the thread runs. A cancel that lands before the engine began the statement finds nothing to
// stop, so it is repeated until the statement has ended. Returns how the statement ended: the
// failure it raised, or null.
inline std::exception_ptr RunCancelled(TqelDALConnection& AConnection,
                                       const std::function<void()>& AStatement) {
  std::atomic<bool> started{false};
  std::atomic<bool> ended{false};
  std::exception_ptr failure;
  std::thread worker([&] {
    started = true;
    try {
      AStatement();
    } catch (...) {
      failure = std::current_exception();
    }
    ended = true;
  });
  while (!started) std::this_thread::yield();
  while (!ended) {
    try {
      AConnection.CancelStatement();
    } catch (const std::exception& e) {
      // Reported, and asked again: the statement thread must end before this one returns.
      ADD_FAILURE() << "CancelStatement raised: " << e.what();
    }
    // A pause between the requests, not a limit: a statement that is never stopped runs into
    // ctest's timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  worker.join();
  return failure;
}

// Expects AFailure to be EqelDALCancelled with its message.
inline void ExpectCancelled(const std::exception_ptr& AFailure) {
  ASSERT_TRUE(AFailure) << "the statement ended without being stopped";
  try {
    std::rethrow_exception(AFailure);
  } catch (const EqelDALCancelled& e) {
    EXPECT_STREQ(e.what(), "Die Abfrage wurde abgebrochen");
    EXPECT_NE(e.InnerException(), nullptr);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "expected EqelDALCancelled, got: " << e.what();
  }
}
