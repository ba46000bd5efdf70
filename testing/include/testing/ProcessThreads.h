#pragma once
// The ids of the test process's live threads, from a toolhelp snapshot.
#include <set>

namespace testing_ui {

std::set<unsigned long> ProcessThreadIds();

}  // namespace testing_ui
