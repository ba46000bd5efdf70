// The eight helpers of Wendo.dll. They are C++ functions: the host binds them
// by their plain names (WendoDirDlg ...), by ordinal (1 to 8) or by the
// decorated names that encode their argument lists; Wendo.def lists all three.
#pragma once

#include <windows.h>

class k_ZoVisDataFlop;
class k_ZoDataDescPair;

// result holds 260 characters; at most 259 and the terminator are written, on a chosen folder only.
bool WINAPI WendoDirDlg(void* parent, char* result, char* initialFolder, char* title);
// True when the last level of path was created by this call.
bool WINAPI WendoCreateDirectory(char* path);
// True whenever the dialog ran (OK or Cancel); the pair changes on OK only.
bool WINAPI WendoSelectData(void* parent, k_ZoVisDataFlop* data, k_ZoDataDescPair& pair,
                            unsigned short* fileIds, int count);
void WINAPI WendoShowSystemInfo(void* parent);
// style replaces the box's default style; autoClose non-zero closes it after timeoutMs.
void WINAPI WendoTimeMessageBox(void* parent, const char* text, const char* caption,
                                unsigned long timeoutMs, unsigned int style,
                                unsigned char autoClose);
// A shell link "<desktop>\<name>.lnk" to target; true when the link file was saved.
bool WINAPI WendoShortcutOnDesktop(char* name, char* target);
// The metafile of a file, owned by the library until WendoDeleteMetaPtr; null on failure.
// Pointer-sized (a handle).
HMETAFILE WINAPI WendoGetMetaHandle(char* path);
// Releases every metafile WendoGetMetaHandle handed out.
void WINAPI WendoDeleteMetaPtr();
