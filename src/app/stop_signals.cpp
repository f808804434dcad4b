#include "app/stop_signals.h"

namespace app {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The one piece of state a signal handler may touch.
volatile sig_atomic_t stopSignal = 0;

extern "C" void noteCommandStop(int signal) { stopSignal = signal; }

}  // namespace

StopSignals::StopSignals() {
  static_assert(sizeof kStopSignals / sizeof kStopSignals[0] == kCount);
  stopSignal = 0;
  for (int i = 0; i < kCount; ++i) {
    struct sigaction action = {};
    action.sa_handler = noteCommandStop;
    sigemptyset(&action.sa_mask);
    // The drive's reads and the waits for the command go on where they
    // were; the stop check comes between the waits.
    action.sa_flags = SA_RESTART;
    sigaction(kStopSignals[i], &action, &previous_[i]);
  }
}

StopSignals::~StopSignals() {
  for (int i = 0; i < kCount; ++i) {
    sigaction(kStopSignals[i], &previous_[i], nullptr);
  }
}

void throwIfStopSignalled() {
  if (stopSignal != 0) throw StopSignal(stopSignal);
}

}  // namespace app
