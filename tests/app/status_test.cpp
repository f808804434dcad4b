/*
 * Checks how an app::Status reaches the user, as text on the error stream plus an exit status, and
 * that one made from an errno keeps both the number and the system's words.
 */
#include "app/status.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Status, TellSaysTheMessageAndAfterWrongUseWhereHelpIs) {
  struct TellCase {
    app::Status status;
    const char* told;
    int exitStatus;
  };
  const TellCase cases[] = {
      {app::Status(), "", 0},
      // The screens' own ending and check's findings say nothing more.
      {app::Status::exitWith(4), "", 4},
      {app::Status::failure(app::kExitNoReport, "no printer is set up"),
       "kassabuch: no printer is set up\n", 5},
      {app::Status::wrongUse("vat: --month N is needed"),
       "kassabuch: vat: --month N is needed\n"
       "Try 'kassabuch --help' for more information.\n",
       2},
  };
  for (const TellCase& c : cases) {
    SCOPED_TRACE(c.told);
    std::ostringstream err;
    EXPECT_EQ(c.exitStatus, app::tell(err, c.status));
    EXPECT_EQ(c.told, err.str());
    // Only exit status 0 counts as ok: exitWith(4) tells nothing, yet it must not pass for
    // success.
    EXPECT_EQ(c.exitStatus == 0, c.status.ok());
  }
}

TEST(Status, SystemErrorKeepsItsErrnoAndTheSystemsText) {
  app::Status failed = app::Status::systemError(ENOENT);
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(app::kExitFailure, failed.exitStatus());
  EXPECT_EQ(ENOENT, failed.errorNumber());
  EXPECT_EQ("No such file or directory", failed.message());
  // A failure made from a message has no errno behind it, and 0 stands for that.
  EXPECT_EQ(0, app::Status::failure(app::kExitNoReport, "x").errorNumber());
}

}  // namespace
