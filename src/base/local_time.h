// A moment of the machine's local clock, as the screens, the printouts'
// file names and the report commands' default year read it: calendar
// fields, no time zone. Reading the clock is the one thing here that is not
// a pure value; everything that needs "now" asks systemLocalTime() or gets a
// clock handed in, so tests fix the time.
#pragma once

namespace base {

struct LocalTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

/// The machine's local time now.
LocalTime systemLocalTime();

}  // namespace base
