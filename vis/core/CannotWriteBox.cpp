/*
 * Puts the translated message and the path on separate lines and hands them to the library's
 * message box.
 */
#include "CannotWriteBox.h"

#include "WorkerMessageBox.h"

#include <language/Language.h>

#include <string>

void ShowCannotWriteBox(const char* path, const char* command) {
  // A null path leaves the second line empty.
  const std::string text =
      std::string(LangGetText("The file cannot be written:", 1)) + "\n" + (path ? path : "");
  const std::string caption = LangGetText(command, 1);
  ShowLibraryMessageBox(text.c_str(), caption.c_str(),
                        MB_ICONEXCLAMATION | MB_SETFOREGROUND | MB_TOPMOST);
}
