// The table view's text export as a program of its own, for the table
// benchmark to time as a whole process (start and exit included) beside
// sqlite3 -csv: opens a measurement file, makes a table view of its four
// channels as the host does, writes the data-only text export and ends.
//   table_export.exe <measurement file> <text file>
// Exit code 0 when the file was written.
#include "TableBenchData.h"
#include "VisExports.h"

#include <norax/ZoNoraxMan.h>

#include <windows.h>

#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: table_export <measurement file> <text file>\n");
    return 2;
  }
  // A windowed host has its display connection long before it opens a file;
  // this program opens it beside reading the file, for the view's window.
  std::thread display([] { GetDesktopWindow(); });
  ZoNoraxMan* norax = Norax(0);
  uint16_t app = norax ? norax->LoadMeasApp(argv[1]) : 0;
  display.join();
  if (!app) {
    fprintf(stderr, "table_export: %s cannot be read\n", argv[1]);
    return 1;
  }
  k_ZoTabBeschFlop descriptor;
  BenchDescriptor(descriptor);
  uint16_t view = VisCreate(2, &app, 1, 0, "export", false);
  bool written = view && VisSetDefinition(view, &descriptor, true, false) &&
                 VisWriteToFile(view, argv[2], true);
  if (view) VisClose(view);
  norax->CloseMeasApp(app);
  if (!written) fprintf(stderr, "table_export: %s not written\n", argv[2]);
  return written ? 0 : 1;
}
