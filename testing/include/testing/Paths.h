#pragma once
// Paths of the source tree and the build tree as the test process (under Wine) sees them.
#include <cstddef>
#include <set>
#include <string>

namespace testing_paths {

std::string sourcePath(const std::string& relative);  // e.g. "vis/core/tests/fixtures/a.gds"
std::string binaryPath(const std::string& relative);
// A fresh empty folder under the build tree for this test; removed and recreated on each call.
std::string scratchFolder(const std::string& name);
// The names of the files and folders in `dir` (without "." and "..").
std::set<std::string> namesIn(const std::string& dir);
// The full path of `name` in folders made under `dir` so deep that the path is `length`
// characters long; empty when that cannot be made.
std::string pathOfLength(const std::string& dir, size_t length, const std::string& name);

}  // namespace testing_paths
