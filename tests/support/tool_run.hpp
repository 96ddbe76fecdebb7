#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Running the asset tools of tools/ from their tests, and reading what they wrote.
namespace testing_support {

// Starts `program` with `arguments` (no shell involved) and waits for it: its exit status, or -1 when it
// could not be started or did not exit on its own.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// A file's whole contents; empty when it cannot be read.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);

}  // namespace testing_support
