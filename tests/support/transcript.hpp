#pragma once

#include <string>

#include "runner/headless_run.hpp"

namespace testing_support {

// Plays a headless run to its end and returns its whole transcript. The run-wide statics are reset first:
// a run before this one in the same process may have ended its managers.
std::string RunTranscript(runner::RunOptions options);

}  // namespace testing_support
