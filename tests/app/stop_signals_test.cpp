#include "app/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

TEST(StopSignals, NotedWhileHeldAndTheirOwnActionsAfter) {
  for (int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(stop);
    struct sigaction before = {};
    sigaction(stop, nullptr, &before);
    {
      app::StopSignals held;
      EXPECT_NO_THROW(app::throwIfStopSignalled());
      // Without the note this would end the test program.
      ASSERT_EQ(0, ::raise(stop));
      try {
        app::throwIfStopSignalled();
        ADD_FAILURE() << "no StopSignal";
      } catch (const app::StopSignal& signal) {
        EXPECT_EQ(stop, signal.signal());
      }
    }
    struct sigaction after = {};
    sigaction(stop, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
    // A new hold starts without the old note.
    app::StopSignals again;
    EXPECT_NO_THROW(app::throwIfStopSignalled());
  }
}

}  // namespace
