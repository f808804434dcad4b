// The start-up screen with its password prompt. How an answer is checked
// is the caller's: the screen never sees the stored password.
#pragma once

#include <functional>
#include <string_view>

#include "ui/run_state.h"

namespace menu {

using PasswordCheck = std::function<bool(std::string_view)>;

/// The start-up screen and the password prompt, asked until the answer is
/// "*" (false: the end of work follows) or `isRight` accepts it (true: the
/// main menu follows, in ui::kTextColor). Typed answers stay invisible.
bool runStartUp(ui::RunState& state, const PasswordCheck& isRight);

}  // namespace menu
