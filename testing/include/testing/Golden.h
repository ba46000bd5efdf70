#pragma once
// Golden files: compare produced bytes with a fixture and show the first difference.
// With KANDOR_UPDATE_GOLDEN=1 in the environment a missing or different fixture is (re)written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_golden {

std::vector<uint8_t> readFile(const std::string& path);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

::testing::AssertionResult matchesFixture(const std::vector<uint8_t>& actual,
                                          const std::string& fixturePath);
::testing::AssertionResult sameBytes(const std::vector<uint8_t>& expected,
                                     const std::vector<uint8_t>& actual);

}  // namespace testing_golden
