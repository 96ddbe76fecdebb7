#pragma once

#include <filesystem>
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

// A file's whole text ("" when it cannot be read).
std::string ReadText(const std::filesystem::path& file);

// The lines the game itself wrote (log lines, sounds, ads) and the end's summary: what a replay of the run
// must give again. The runner's own lines (the run, the track, inspections) and a replay's verdict are left
// out.
std::string GameLines(const std::string& transcript);

}  // namespace testing_support
