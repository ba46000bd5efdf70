// Time of one line appended to the communication log on one thread, each
// line opening, locking, writing and closing the file as every writer does.
// Run inside a Wine session: driver_log_append_bench.exe [count]
#include <cstdio>
#include <cstdlib>

#include "DevLog.h"
#include "DriverLibrary.h"

int main(int argc, char** argv) {
  const int count = argc > 1 ? atoi(argv[1]) : 5000;
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  driverlib::SetFolder(folder);
  DeleteFileA(driverlib::LogPath().c_str());
  const char* line = "12:34:56.789 --- DevGetTime\t12.345\n";
  for (int i = 0; i < 100; ++i) devlog::AppendLog(line);  // warm up

  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; ++i) devlog::AppendLog(line);
  QueryPerformanceCounter(&end);
  DeleteFileA(driverlib::LogPath().c_str());

  const double perLine = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart) / count;
  printf("%i lines appended, %.1f us per line\n", count, perLine * 1e6);
  return 0;
}
