// Exports of the rheometer drivers beyond the common driver interface.
// Each checks its handle and forwards to one operation of the measuring layer.
#pragma once

#include <windows.h>

#include <cstdint>

#include "DevMeas.h"
#include "DriverApi.h"

extern "C" {
// WINAPI means that on 32-bit Windows the called function clears the stack, so a host's own
// declaration must match these argument lists exactly. FALSE stands alike for a refused handle, an
// exception and an operation that reported failure.
BOOL WINAPI DevSetInertia(DevHandle device, float v);
BOOL WINAPI DevGetInertia(DevHandle device, float* v);
BOOL WINAPI DevSetTorque(DevHandle device, float v);
// mode and tol exist only in the Cond form; DevSetTorque offers no way to give them.
BOOL WINAPI DevSetTorqueCond(DevHandle device, float v, int32_t mode, float tol);
BOOL WINAPI DevSetOmega(DevHandle device, float v);
BOOL WINAPI DevSetOmegaCond(DevHandle device, float v, int32_t mode, float tol);
BOOL WINAPI DevSetAngle(DevHandle device, float v, int16_t arg, float a, float b);
BOOL WINAPI DevSetAngleCond(DevHandle device, float v, int16_t arg, int32_t mode, float tol);
BOOL WINAPI DevGetTorque(DevHandle device, float* v);
// Both pointers belong to the host and are left untouched when the handle is refused, so read them
// only after TRUE.
BOOL WINAPI DevGetTorqueCondTime(DevHandle device, uint32_t* s, float* t);
BOOL WINAPI DevGetOmega(DevHandle device, float* v);
BOOL WINAPI DevGetOmegaCondTime(DevHandle device, uint32_t* s, float* t);
BOOL WINAPI DevGetAngle(DevHandle device, float* v);
BOOL WINAPI DevGetAngleCondTime(DevHandle device, uint32_t* s, float* t);
BOOL WINAPI DevSetGapCond(DevHandle device, float v, int32_t mode, float tol);
BOOL WINAPI DevGetGapCondTime(DevHandle device, uint32_t* s, float* t);
BOOL WINAPI DevSetNForceCond(DevHandle device, float v, int32_t mode, float tol);
BOOL WINAPI DevGetNForceCondTime(DevHandle device, uint32_t* s, float* t);
BOOL WINAPI DevSetAxial(DevHandle device, float v);
// The note on DevDelArray further down names two job functions and does not cover the array
// returned here.
BOOL WINAPI DevGetCurrentWave(DevHandle device, float** values, int32_t* count);
BOOL WINAPI DevMotorStop(DevHandle device);
BOOL WINAPI DevResetAngle(DevHandle device);
BOOL WINAPI DevResetNForce(DevHandle device);
// on is a single byte, not the four-byte Windows BOOL: a host value of 256 would be cut down to 0.
BOOL WINAPI DevSetDilvex(DevHandle device, uint8_t on);
BOOL WINAPI DevSetTrigger(DevHandle device, uint8_t on, float duration, float delay);
BOOL WINAPI DevLiftLock(DevHandle device, uint8_t on);
BOOL WINAPI DevLiftStop(DevHandle device);
// mode has 16 bits, so a value outside -32768 to 32767 does not arrive intact.
BOOL WINAPI DevLiftToMeasurePosCtrl(DevHandle device, int16_t mode, float value, int32_t timeout,
                                    uint32_t options, float tension);
BOOL WINAPI DevLiftToMaxDist(DevHandle device);
BOOL WINAPI DevLiftToMaxDistCtrl(DevHandle device, int32_t timeout);
// flags is a bit set, not a time; a wait limit belongs in DevLiftToMaxDistCtrl.
BOOL WINAPI DevLiftToMaxDistFlags(DevHandle device, uint32_t flags);
BOOL WINAPI DevLiftToContact(DevHandle device);
BOOL WINAPI DevLiftToContactCtrl(DevHandle device, int32_t timeout);
BOOL WINAPI DevLiftToContactFlags(DevHandle device, uint32_t flags);
BOOL WINAPI DevLiftToZeroPointCtrl(DevHandle device, int32_t timeout);
BOOL WINAPI DevLiftSetZero(DevHandle device);
BOOL WINAPI DevLiftSetSpeed(DevHandle device, float v);
BOOL WINAPI DevLiftGetStatus(DevHandle device, uint32_t* s);
BOOL WINAPI DevLiftGetCurrentGap(DevHandle device, float* v);
// Fills two outputs of different types, an integer position and a float percentage, under one
// return value.
BOOL WINAPI DevLiftGetTablePos(DevHandle device, int32_t* pos, float* percent);
BOOL WINAPI DevLiftGetSpeed(DevHandle device, float* v);
BOOL WINAPI DevLiftGetGap(DevHandle device, float* v);
BOOL WINAPI DevLiftSetGap(DevHandle device, float v);
BOOL WINAPI DevLiftSetPosControl(DevHandle device, uint8_t on);
BOOL WINAPI DevLiftSetShaftLong(DevHandle device, uint8_t on);
BOOL WINAPI DevLiftGetSwitchPos(DevHandle device, float* v);
BOOL WINAPI DevLiftSetSwitchPos(DevHandle device, float v);
BOOL WINAPI DevLiftGetTension(DevHandle device, float* v);
BOOL WINAPI DevInitOscillation(DevHandle device);
// ignored must still be passed, since it holds a place in the argument list between blocks and
// strain.
BOOL WINAPI DevSetOscCDFrequency(DevHandle device, float f, int16_t blocks, int16_t ignored,
                                 float strain, float tol, float torque);
// Has neither strain nor tol, so an argument list written for DevSetOscCDFrequency does not fit.
BOOL WINAPI DevSetOscCSFrequency(DevHandle device, float f, int16_t blocks, int16_t ignored,
                                 float torque);
BOOL WINAPI DevStartOscillation(DevHandle device);
BOOL WINAPI DevStopOscillation(DevHandle device, uint8_t flag);
BOOL WINAPI DevStartOscAcquisition(DevHandle device);
// The host supplies the record, and DevGetMultiWaveParms uses the same type.
BOOL WINAPI DevSetMultiWave(DevHandle device, MultiWaveRecord* r);
BOOL WINAPI DevGetMultiWaveParms(DevHandle device, MultiWaveRecord* r);
BOOL WINAPI DevMultiWaveAcquisition(DevHandle device);
BOOL WINAPI DevStopMultiWave(DevHandle device, uint8_t flag);
BOOL WINAPI DevGetMultiWaveResult(DevHandle device, DevGetDataRecord* r);
BOOL WINAPI DevSetCameraPosition(DevHandle device, int32_t v);
// With void* the compiler accepts any object pointer, so the host must know the layout by
// agreement.
BOOL WINAPI DevGetCameraPositions(DevHandle device, void* v);
BOOL WINAPI DevSetCameraFocus(DevHandle device, int32_t v);
BOOL WINAPI DevSetCameraPolFilter(DevHandle device, int32_t v);
BOOL WINAPI DevGetCameraStatus(DevHandle device, void* v);

// Standalone jobs. Arrays handed out by DevGetJobElement and
// DevGetJobUsedElements are freed by the host with DevDelArray.
BOOL WINAPI DevResetJob(DevHandle device);
// A null text returns FALSE.
BOOL WINAPI DevSetJobElement(DevHandle device, const char* text);
// text is the address of a char* variable in the host; a null address returns FALSE, while the
// variable itself needs no starting value.
BOOL WINAPI DevGetJobElement(DevHandle device, char** text);
BOOL WINAPI DevGetJobUsedElements(DevHandle device, int32_t** modules);
// record must not be null, or the call returns FALSE. A null definition is not refused by the
// export itself.
BOOL WINAPI DevGetJobData(DevHandle device, uint32_t module, DevGetDataRecord* record,
                          k_RWElmDefinition* definition);
BOOL WINAPI DevCheckJob(DevHandle device);
BOOL WINAPI DevSendJob(DevHandle device);
// `buffer` must hold JobLayer::kJobNamesCapacity bytes (24 x 201 + 1 = 4825):
// the names of up to 24 jobs, each ended by a zero byte, and a closing zero.
BOOL WINAPI DevGetJobNames(DevHandle device, char* buffer);
// The export does not check index against the number of jobs.
BOOL WINAPI DevStartJob(DevHandle device, int32_t index);
BOOL WINAPI DevBreakJob(DevHandle device);
BOOL WINAPI DevReadJob(DevHandle device, int32_t index);
BOOL WINAPI DevReadJobData(DevHandle device);
BOOL WINAPI DevReadExtracts(DevHandle device);
// `buffer` (may be null) must hold JobLayer::kExtractNameCapacity bytes (MAX_PATH = 260).
BOOL WINAPI DevGetExtractFileName(DevHandle device, char* buffer);
}
