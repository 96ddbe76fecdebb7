#pragma once

#include <string>
#include <vector>

#include "runner/headless_run.hpp"

namespace testing_support {

// Plays a headless run to its end and returns its whole transcript (what it printed, when it does not
// start). The run-wide statics are reset first: a run before this one in the same process may have ended
// its managers.
std::string RunTranscript(runner::RunOptions options, bool expectStart = true);

// Every expected line appears in the transcript, in this order (a failure naming the first that does not,
// with the whole transcript).
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines);

}  // namespace testing_support
