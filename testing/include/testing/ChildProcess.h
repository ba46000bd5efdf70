#pragma once
// Another run of the test program as a process of its own, for tests of what a process that ends
// part way leaves behind.
#include <windows.h>

#include <string>

namespace testing_paths {

// Runs the disabled test `test` of this program in a new process with `name`=`value` in its
// environment (CREATE_SUSPENDED and the like in `flags`); hProcess is null when it did not start.
PROCESS_INFORMATION startThisProgram(const std::string& test, const char* name,
                                     const std::string& value, DWORD flags = 0);
// Ends the process (when it still runs), waits for it and closes its handles.
void endProcess(PROCESS_INFORMATION& process);
// The size of the largest file in `dir` whose name matches `pattern` ("~wf*.tmp"); 0 for none.
unsigned long long largestFile(const std::string& dir, const std::string& pattern);

}  // namespace testing_paths
