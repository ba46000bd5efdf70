/*
 * Turns plain WINAPI calls into calls of the library's dialogs and helpers, casting the untyped
 * parent pointers to window handles. Where a call sits in a try block, an exception ends there and
 * the host sees false, null or a plain return instead. Metafiles are the one state kept between
 * calls: they gather in a locked list that the delete export and the unloading of the library both
 * empty.
 */
#include "WendoExports.h"

#include "DataSelectDialog.h"
#include "DirDialog.h"
#include "SystemInformation.h"
#include "TimeMessageBox.h"
#include "WendoModule.h"

#include <owl/metafile.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// Every metafile handed out stays alive until WendoDeleteMetaPtr: a host may still be
// using an earlier handle when it asks for the next one.
std::mutex g_metafilesLock;
std::vector<std::unique_ptr<TMetaFilePict>> g_metafiles;

}  // namespace

// Destroying the pictures ends every handle handed out so far. An empty list is fine, so it can be
// called repeatedly.
void ReleaseWendoMetafiles() {
  std::lock_guard<std::mutex> lock(g_metafilesLock);
  g_metafiles.clear();
}

bool WINAPI WendoDirDlg(void* parent, char* result, char* initialFolder, char* title) {
  try {
    return RunDirectoryChooser(static_cast<HWND>(parent), result, MAX_PATH, initialFolder, title);
  } catch (...) {
    return false;
  }
}

bool WINAPI WendoCreateDirectory(char* path) { return CreateDirectoryPath(path); }

bool WINAPI WendoSelectData(void* parent, k_ZoVisDataFlop* data, k_ZoDataDescPair& pair,
                            unsigned short* fileIds, int count) {
  try {
    return RunDataSelectDialog(static_cast<HWND>(parent), data, pair, fileIds, count,
                               WendoModule());
  } catch (...) {
    return false;
  }
}

void WINAPI WendoShowSystemInfo(void* parent) {
  try {
    RunSystemInfoDialog(static_cast<HWND>(parent), WendoModule());
  } catch (...) {
  }
}

void WINAPI WendoTimeMessageBox(void* parent, const char* text, const char* caption,
                                unsigned long timeoutMs, unsigned int style,
                                unsigned char autoClose) {
  try {
    k_TimeMessageBox box(static_cast<HWND>(parent), text, caption, timeoutMs, autoClose != 0);
    // Must come before Show, which displays the box with the style set by then.
    box.SetType(style);
    box.Show();
  } catch (...) {
  }
}

HMETAFILE WINAPI WendoGetMetaHandle(char* path) {
  try {
    auto picture = std::make_unique<TMetaFilePict>(path);
    if (!picture->IsOK()) return nullptr;
    // Read before the move below, which leaves picture null. The lock is taken only after the file
    // is loaded, so other callers wait just for the list.
    HMETAFILE handle = picture->GetHandle();
    std::lock_guard<std::mutex> lock(g_metafilesLock);
    g_metafiles.push_back(std::move(picture));
    return handle;
  } catch (...) {
    return nullptr;
  }
}

void WINAPI WendoDeleteMetaPtr() { ReleaseWendoMetafiles(); }
