// Stands in for the add-on library in the start-up tests: its statistics
// clean-up answers with the row count it was given.
#include <cstdint>

extern "C" __declspec(dllexport) int StatisticDlgClearASCII(int32_t rows, char**) {
  return rows == 7 ? 1 : 0;
}
