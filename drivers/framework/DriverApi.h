// The exported C interface common to every driver library (stdcall, plain
// names fixed by the library's .def file). Hosts resolve these by name; the
// declarations give them the exact argument types.
//
// A device handle is the address of the device object DevOpen returned. Every
// Dev* export checks it against the library's live devices first; an unknown
// handle fails (false / 0) and touches nothing.
//
// Buffers handed in without a size:
//   DevGetSymbolicName writes at most 256 bytes (longer names are cut);
//   DevGetVersionString writes at most 50 bytes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "DriverRecords.h"

typedef void* DevHandle;

extern "C" {
const char* WINAPI DLLGetName();
const char* WINAPI DLLGetFullName();
int16_t WINAPI DLLGetClass();
int32_t WINAPI DLLGetStatus();
int32_t WINAPI DLLGetError();
BOOL WINAPI DLLSetRemoteFunctions(const RemoteFunctionTable* table);

DevHandle WINAPI DevOpen(DeviceDescriptor* descriptor, uint8_t editOnly);
BOOL WINAPI DevClose(DevHandle device);
BOOL WINAPI DevInit(DevHandle device, uint8_t flag);
BOOL WINAPI DevExit(DevHandle device);
BOOL WINAPI DevShutdown(DevHandle device);
uint32_t WINAPI DevReset(DevHandle device);
BOOL WINAPI DevDiagnose(DevHandle device);
BOOL WINAPI DevCancelDiag(DevHandle device);
BOOL WINAPI DevEdit(DevHandle device, HWND parent);
BOOL WINAPI DevCancelEdit(DevHandle device);
void WINAPI DevSupervisor(DevHandle device);
BOOL WINAPI DevSetSVInfoWindow(DevHandle device, HWND window, int16_t id);
int16_t WINAPI DevGetRefCount(DevHandle device);
int16_t WINAPI DevIncrRefCount(DevHandle device);
int16_t WINAPI DevDecrRefCount(DevHandle device);
BOOL WINAPI DevSetValue(DevHandle device, int32_t id, void* data, int32_t size);
BOOL WINAPI DevGetValue(DevHandle device, int32_t id, void* buffer, int32_t size);
int16_t WINAPI DevGetClass(DevHandle device);
int16_t WINAPI DevGetCategory(DevHandle device);
uint32_t WINAPI DevGetFlags(DevHandle device, int16_t type);
uint32_t WINAPI DevGetSerNum(DevHandle device, void* argument);
BOOL WINAPI DevGetLimit(DevHandle device, int32_t id, float* lower, float* upper);
BOOL WINAPI DevGetAuxChanIds(DevHandle device, void* a, void* b, int16_t count);
BOOL WINAPI DevGetSymbolicName(DevHandle device, char* buffer);
uint32_t WINAPI DevGetState(DevHandle device);
BOOL WINAPI DevGetComState(DevHandle device, ComStateRecord* record);
uint32_t WINAPI DevGetError(DevHandle device);
BOOL WINAPI DevResetTime(DevHandle device);
BOOL WINAPI DevGetTime(DevHandle device, float* seconds);
BOOL WINAPI DevGetTemp(DevHandle device, float* kelvin, int16_t channel);
int32_t WINAPI DevGetLog(DevHandle device, int32_t argument);
BOOL WINAPI DevCommand(DevHandle device, const char* command, char* reply, int16_t length);
BOOL WINAPI DevSendRemote(DevHandle device, const char* command, char* reply, int16_t length);
BOOL WINAPI DevGetVersionString(DevHandle device, int16_t module, char* buffer);
BOOL WINAPI DevGetVersion(DevHandle device, int16_t module, void* result);
BOOL WINAPI DevSetRampParms(DevHandle device, const RampSegment* segment, int16_t number);
BOOL WINAPI DevGetRampParms(DevHandle device, RampSegment* segment, int16_t number);
BOOL WINAPI DevInitRamp(DevHandle device, int16_t number);
BOOL WINAPI DevExecuteRamp(DevHandle device);
BOOL WINAPI DevExecuteInertia(DevHandle device);
BOOL WINAPI DevGetInertiaResult(DevHandle device, void* a, void* b);
BOOL WINAPI DevGetInertiaCurve(DevHandle device, int32_t n, void* x, void* y);
BOOL WINAPI DevSetVLVParms(DevHandle device, void* parms);
BOOL WINAPI DevExecuteVLV(DevHandle device);
BOOL WINAPI DevGetVLVResult(DevHandle device, void* a, void* b, void* c, void* d, void* e, void* f);
BOOL WINAPI DevSetVLVFactors(DevHandle device, void* factors);
BOOL WINAPI DevSetMFCFactors(DevHandle device, void* factors);
BOOL WINAPI DevExecuteQRN(DevHandle device);
BOOL WINAPI DevBreakExecute(DevHandle device);
BOOL WINAPI DevBreakWait(DevHandle device);
BOOL WINAPI DevSetMultiStepTable(DevHandle device, void* table);
BOOL WINAPI DevStartMultiStep(DevHandle device);
BOOL WINAPI DevBreakMultiStep(DevHandle device);
BOOL WINAPI DevGetData(DevHandle device, DevGetDataRecord* record);
// Free blocks the driver allocated for the host: DevDelPtr one object made
// with new (trivially destructible), DevDelArray an array made with new[].
BOOL WINAPI DevDelPtr(DevHandle device, void* block);
BOOL WINAPI DevDelArray(DevHandle device, void* block);
}
