// The exported view interface of Plotra.dll: the plain C view exports, the
// user and version exports, and the exports decorated with their argument
// types. Every export forwards to the manager TPlotra; while there is none
// (before start-up, after VisClear) the manager exports answer false or 0.
#pragma once

#include "CommandRecords.h"
#include "PlotraExport.h"

#include <windows.h>

#include <cstdint>

class k_ZoVisDataFlop;
class TMetaFilePict;
class TPrinter;
class TWindow;
class TRect;

extern "C" {
uint16_t WINAPI VisCreate(uint16_t type, const uint16_t* measApps, int32_t count, uint16_t related,
                          const char* title, bool unused);
bool WINAPI VisRun(uint16_t handle, bool show, bool flag);
bool WINAPI VisClose(uint16_t handle);
bool WINAPI VisClear();
bool WINAPI VisGetDefinition(uint16_t handle, k_ZoVisDataFlop* descriptor);
bool WINAPI VisSetDefinition(uint16_t handle, k_ZoVisDataFlop* descriptor, bool wait, bool show);
bool WINAPI VisRefreshSegments(uint16_t handle, uint16_t segment);
bool WINAPI VisShowSegments(uint16_t handle, uint16_t measApp, const uint8_t* show, int32_t count,
                            bool apply);
bool WINAPI VisSetResolution(uint16_t handle, int32_t period);
bool WINAPI VisGetResolution(uint16_t handle, int32_t* period);
bool WINAPI VisOptionsDialog(uint16_t handle, int32_t page);
bool WINAPI VisWriteToFile(uint16_t handle, const char* fileName, bool flag);
bool WINAPI VisGetASCIITable(uint16_t handle, int32_t* rows, char*** table);
bool WINAPI VisClearASCIITable(int32_t rows, char** table);
bool WINAPI VisClearASCIIStatistic(int32_t rows, char** table);
bool WINAPI VisEnableLayoutDlg(uint16_t handle, bool enable);
bool WINAPI VisSetAuto(uint16_t handle, bool on);
bool WINAPI VisIsAuto(uint16_t handle);
bool WINAPI VisSetWndDim(uint16_t handle, int32_t left, int32_t top, int32_t right, int32_t bottom);
uint16_t WINAPI VisGetType(uint16_t handle);
HMETAFILE WINAPI VisGetMetaFileHandle(uint16_t handle);
HENHMETAFILE WINAPI VisGetEnhMetaFileHandle(uint16_t handle);
bool WINAPI VisSetValue(uint16_t handle, uint16_t code, void* data, uint32_t size, bool wait);
bool WINAPI VisGetValue(uint16_t handle, uint16_t code, void* data, uint32_t size);
bool WINAPI VisSetCallBackFkn(uint16_t handle, VisCallbackFkn function, void* user);
HWND WINAPI VisSetParent(HWND parent, uint16_t handle);
HWND WINAPI VisGetWndPtr(uint16_t handle);
bool WINAPI VisPrintVisual(uint16_t handle);

void WINAPI VisChangeUserInfo(const char* baseKey, const char* user, uint16_t level);
void WINAPI VisSetVersion(const char* first, const char* second);
void WINAPI VisChangeVersionText(const char* text);
}

// Decorated exports.
PLOTRA_API bool VisWork(uint16_t unused);
PLOTRA_API TMetaFilePict* VisGetMetaFilePtr(uint16_t handle);
PLOTRA_API bool VisSetWindowDimension(uint16_t handle, TRect rect);
PLOTRA_API bool VisPrint(uint16_t handle, TPrinter* printer);
PLOTRA_API TWindow* VisGetWindowPtr(uint16_t handle);

// Installs (or, with false, removes) the view functions the descriptor
// exports use for open views.
void InstallViewDefinitionAccess(bool install);
