// The one box of every save that did not write the user's file.
#pragma once

// "The file cannot be written:" and the path, captioned with the command, both translated; shown
// as the library shows its boxes (on the worker thread without stopping it). The file is as it
// was: the writer keeps it whole or leaves it alone.
void ShowCannotWriteBox(const char* path, const char* command);
