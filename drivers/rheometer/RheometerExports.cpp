/*
 * Gives the host a flat C interface to the rheometer's measuring layer. Each export wraps one
 * DevMeas method in a lambda and hands it to OnMeas, which turns the handle into a device, runs
 * the lambda while the device is held and turns the outcome into TRUE or FALSE. No state is kept
 * here between calls. Some exports add something of their own on the way: a fixed argument, a null
 * test, or a buffer capacity that the host's signature does not carry.
 */
#include "RheometerExports.h"

#include "DriverLibrary.h"

namespace {

// Runs `body` on the rheometer device behind `handle`; FALSE for an unknown
// handle, another device class or an exception.
template <class Body>
BOOL OnMeas(DevHandle handle, Body body) {
  // The try block takes in the handle lookup as well as the body, so an exception from either one
  // ends as FALSE.
  try {
    // This must stay a named local. It lives until the return value has been worked out, whereas
    // an unnamed temporary would be gone at the end of its own statement, before the body runs.
    driverlib::DeviceCall call(handle);  // held for the call: DevClose waits
    // The cast gives null both for a null device and for a device of another class, so the single
    // test below covers the two cases.
    DevMeas* d = dynamic_cast<DevMeas*>(call.Device());
    // && binds tighter than ?: and stops at a null d, so the body can rely on a valid pointer. The
    // bool becomes exactly TRUE or FALSE.
    return d && body(d) ? TRUE : FALSE;
  } catch (...) {
    // An exception must not leave through the C interface, because the host may be written in
    // another language or built with another runtime. The reason for the failure is lost here: the
    // host sees the same FALSE as for a bad handle.
    return FALSE;
  }
}

}  // namespace

extern "C" {

// Capturing by reference, here and in the exports below, holds only because OnMeas runs the body
// before it returns. A body that was queued or run on another thread would read arguments that no
// longer exist.
BOOL WINAPI DevSetInertia(DevHandle device, float v) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetInertia(v); });
}

BOOL WINAPI DevGetInertia(DevHandle device, float* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetInertia(v); });
}

// The 1 is fixed here and has no counterpart in the exported signature, so the host cannot choose
// it. DevSetOmega and DevSetAngle add the same last argument.
BOOL WINAPI DevSetTorque(DevHandle device, float v) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetTorque(v, 1); });
}

// Unlike DevSetTorque, this adds nothing of its own: mode and tol come from the host and go on
// without a range check at this level.
BOOL WINAPI DevSetTorqueCond(DevHandle device, float v, int32_t mode, float tol) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetTorqueCond(v, mode, tol); });
}

BOOL WINAPI DevSetOmega(DevHandle device, float v) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetOmega(v, 1); });
}

BOOL WINAPI DevSetOmegaCond(DevHandle device, float v, int32_t mode, float tol) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetOmegaCond(v, mode, tol); });
}

// a and b keep their places and the fixed 1 follows them. DevSetAngleCond below calls a different
// method, with mode and tol instead.
BOOL WINAPI DevSetAngle(DevHandle device, float v, int16_t arg, float a, float b) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetAngle(v, arg, a, b, 1); });
}

BOOL WINAPI DevSetAngleCond(DevHandle device, float v, int16_t arg, int32_t mode, float tol) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetAngleCond(v, arg, mode, tol); });
}

// The getters for torque and omega also get a fixed 1, while GetAngle takes the output pointer
// alone.
BOOL WINAPI DevGetTorque(DevHandle device, float* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetTorque(v, 1); });
}

// One result covers both outputs. When the handle is refused the body does not run, and neither *s
// nor *t is written.
BOOL WINAPI DevGetTorqueCondTime(DevHandle device, uint32_t* s, float* t) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetTorqueCondTime(s, t); });
}

BOOL WINAPI DevGetOmega(DevHandle device, float* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetOmega(v, 1); });
}

BOOL WINAPI DevGetOmegaCondTime(DevHandle device, uint32_t* s, float* t) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetOmegaCondTime(s, t); });
}

BOOL WINAPI DevGetAngle(DevHandle device, float* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetAngle(v); });
}

BOOL WINAPI DevGetAngleCondTime(DevHandle device, uint32_t* s, float* t) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetAngleCondTime(s, t); });
}

BOOL WINAPI DevSetGapCond(DevHandle device, float v, int32_t mode, float tol) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetGapCond(v, mode, tol); });
}

BOOL WINAPI DevGetGapCondTime(DevHandle device, uint32_t* s, float* t) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetGapCondTime(s, t); });
}

BOOL WINAPI DevSetNForceCond(DevHandle device, float v, int32_t mode, float tol) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetNForceCond(v, mode, tol); });
}

BOOL WINAPI DevGetNForceCondTime(DevHandle device, uint32_t* s, float* t) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetNForceCondTime(s, t); });
}

BOOL WINAPI DevSetAxial(DevHandle device, float v) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetAxial(v); });
}

// values is a pointer to the host's own pointer, so that the method can hand back the address of
// an array; the number of entries comes back separately through count.
BOOL WINAPI DevGetCurrentWave(DevHandle device, float** values, int32_t* count) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetCurrentWave(values, count); });
}

// FALSE also covers a refused handle or an exception, so the host must not take a returned call as
// proof that the motor was told to stop; only TRUE reports success.
BOOL WINAPI DevMotorStop(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->MotorStop(); });
}

BOOL WINAPI DevResetAngle(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->ResetAngle(); });
}

BOOL WINAPI DevResetNForce(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->ResetNForce(); });
}

BOOL WINAPI DevSetDilvex(DevHandle device, uint8_t on) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetDilvex(on); });
}

BOOL WINAPI DevSetTrigger(DevHandle device, uint8_t on, float duration, float delay) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetTrigger(on, duration, delay); });
}

BOOL WINAPI DevLiftLock(DevHandle device, uint8_t on) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftLock(on); });
}

BOOL WINAPI DevLiftStop(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftStop(); });
}

// The five arguments go on in the order of the signature. Several of them convert into one another
// silently, so a swapped pair would still compile.
BOOL WINAPI DevLiftToMeasurePosCtrl(DevHandle device, int16_t mode, float value, int32_t timeout,
                                    uint32_t options, float tension) {
  return OnMeas(device, [&](DevMeas* d) {
    return d->LiftToMeasurePosCtrl(mode, value, timeout, options, tension);
  });
}

BOOL WINAPI DevLiftToMaxDist(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftToMaxDist(); });
}

BOOL WINAPI DevLiftToMaxDistCtrl(DevHandle device, int32_t timeout) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftToMaxDistCtrl(timeout); });
}

// This takes flags where DevLiftToMaxDistCtrl takes a timeout. Both are 32-bit integers, so mixing
// the two exports up compiles without an error: a timeout of 5000 would arrive here as the bit
// pattern 0x1388.
BOOL WINAPI DevLiftToMaxDistFlags(DevHandle device, uint32_t flags) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftToMaxDistFlags(flags); });
}

BOOL WINAPI DevLiftToContact(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftToContact(); });
}

BOOL WINAPI DevLiftToContactCtrl(DevHandle device, int32_t timeout) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftToContactCtrl(timeout); });
}

// The same split as for the maximum distance: flags here, a timeout in DevLiftToContactCtrl, and
// neither in DevLiftToContact.
BOOL WINAPI DevLiftToContactFlags(DevHandle device, uint32_t flags) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftToContactFlags(flags); });
}

BOOL WINAPI DevLiftToZeroPointCtrl(DevHandle device, int32_t timeout) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftToZeroPointCtrl(timeout); });
}

BOOL WINAPI DevLiftSetZero(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftSetZero(); });
}

BOOL WINAPI DevLiftSetSpeed(DevHandle device, float v) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftSetSpeed(v); });
}

BOOL WINAPI DevLiftGetStatus(DevHandle device, uint32_t* s) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftGetStatus(s); });
}

BOOL WINAPI DevLiftGetCurrentGap(DevHandle device, float* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftGetCurrentGap(v); });
}

BOOL WINAPI DevLiftGetTablePos(DevHandle device, int32_t* pos, float* percent) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftGetTablePos(pos, percent); });
}

BOOL WINAPI DevLiftGetSpeed(DevHandle device, float* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftGetSpeed(v); });
}

BOOL WINAPI DevLiftGetGap(DevHandle device, float* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftGetGap(v); });
}

BOOL WINAPI DevLiftSetGap(DevHandle device, float v) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftSetGap(v); });
}

BOOL WINAPI DevLiftSetPosControl(DevHandle device, uint8_t on) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftSetPosControl(on); });
}

BOOL WINAPI DevLiftSetShaftLong(DevHandle device, uint8_t on) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftSetShaftLong(on); });
}

BOOL WINAPI DevLiftGetSwitchPos(DevHandle device, float* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftGetSwitchPos(v); });
}

BOOL WINAPI DevLiftSetSwitchPos(DevHandle device, float v) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftSetSwitchPos(v); });
}

BOOL WINAPI DevLiftGetTension(DevHandle device, float* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->LiftGetTension(v); });
}

BOOL WINAPI DevInitOscillation(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->InitOscillation(); });
}

// strain, tol and torque are all floats in a row, so their order is the only thing that tells them
// apart. It must stay the same here, in the header and in the method.
BOOL WINAPI DevSetOscCDFrequency(DevHandle device, float f, int16_t blocks, int16_t ignored,
                                 float strain, float tol, float torque) {
  return OnMeas(device, [&](DevMeas* d) {
    return d->SetOscCDFrequency(f, blocks, ignored, strain, tol, torque);
  });
}

// torque follows ignored directly, in the position that strain has in DevSetOscCDFrequency.
BOOL WINAPI DevSetOscCSFrequency(DevHandle device, float f, int16_t blocks, int16_t ignored,
                                 float torque) {
  return OnMeas(device,
                [&](DevMeas* d) { return d->SetOscCSFrequency(f, blocks, ignored, torque); });
}

BOOL WINAPI DevStartOscillation(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->StartOscillation(); });
}

BOOL WINAPI DevStopOscillation(DevHandle device, uint8_t flag) {
  return OnMeas(device, [&](DevMeas* d) { return d->StopOscillation(flag); });
}

BOOL WINAPI DevStartOscAcquisition(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->StartOscAcquisition(); });
}

BOOL WINAPI DevSetMultiWave(DevHandle device, MultiWaveRecord* r) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetMultiWave(r); });
}

BOOL WINAPI DevGetMultiWaveParms(DevHandle device, MultiWaveRecord* r) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetMultiWaveParms(r); });
}

BOOL WINAPI DevMultiWaveAcquisition(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->MultiWaveAcquisition(); });
}

BOOL WINAPI DevStopMultiWave(DevHandle device, uint8_t flag) {
  return OnMeas(device, [&](DevMeas* d) { return d->StopMultiWave(flag); });
}

BOOL WINAPI DevGetMultiWaveResult(DevHandle device, DevGetDataRecord* r) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetMultiWaveResult(r); });
}

BOOL WINAPI DevSetCameraPosition(DevHandle device, int32_t v) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetCameraPosition(v); });
}

// The untyped pointer goes on as it came, so the compiler cannot tell whether the host passed the
// layout that the method expects.
BOOL WINAPI DevGetCameraPositions(DevHandle device, void* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetCameraPositions(v); });
}

BOOL WINAPI DevSetCameraFocus(DevHandle device, int32_t v) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetCameraFocus(v); });
}

BOOL WINAPI DevSetCameraPolFilter(DevHandle device, int32_t v) {
  return OnMeas(device, [&](DevMeas* d) { return d->SetCameraPolFilter(v); });
}

BOOL WINAPI DevGetCameraStatus(DevHandle device, void* v) {
  return OnMeas(device, [&](DevMeas* d) { return d->GetCameraStatus(v); });
}

// ---- standalone jobs ----

BOOL WINAPI DevResetJob(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->ResetJob(); });
}

// A null text ends as FALSE without reaching SetJobElement. An empty string is not null and does
// go on to it.
BOOL WINAPI DevSetJobElement(DevHandle device, const char* text) {
  return OnMeas(device, [&](DevMeas* d) { return text && d->SetJobElement(text); });
}

// The test is on the host's pointer variable, not on what it holds: *text may be null or unset on
// entry, as it is not read here.
BOOL WINAPI DevGetJobElement(DevHandle device, char** text) {
  return OnMeas(device, [&](DevMeas* d) { return text && d->GetJobElement(text); });
}

BOOL WINAPI DevGetJobUsedElements(DevHandle device, int32_t** modules) {
  return OnMeas(device, [&](DevMeas* d) { return modules && d->GetJobUsedElements(modules); });
}

// Only record is required at this level; a null definition is still passed on to GetJobData.
BOOL WINAPI DevGetJobData(DevHandle device, uint32_t module, DevGetDataRecord* record,
                          k_RWElmDefinition* definition) {
  return OnMeas(device,
                [&](DevMeas* d) { return record && d->GetJobData(module, record, definition); });
}

BOOL WINAPI DevCheckJob(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->CheckJob(); });
}

BOOL WINAPI DevSendJob(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->SendJob(); });
}

// The signature has no size argument, so the method is told the full capacity of 4825 bytes
// whatever the host has really allocated. Changing the constant therefore changes what hosts must
// provide.
BOOL WINAPI DevGetJobNames(DevHandle device, char* buffer) {
  return OnMeas(device, [&](DevMeas* d) {
    return buffer && d->GetJobNames(buffer, JobLayer::kJobNamesCapacity);
  });
}

// index goes on untested, negative values included, so judging it is left to StartJob; DevReadJob
// does likewise.
BOOL WINAPI DevStartJob(DevHandle device, int32_t index) {
  return OnMeas(device, [&](DevMeas* d) { return d->StartJob(index); });
}

BOOL WINAPI DevBreakJob(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->BreakJob(); });
}

BOOL WINAPI DevReadJob(DevHandle device, int32_t index) {
  return OnMeas(device, [&](DevMeas* d) { return d->ReadJob(index); });
}

BOOL WINAPI DevReadJobData(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->ReadJobData(); });
}

BOOL WINAPI DevReadExtracts(DevHandle device) {
  return OnMeas(device, [&](DevMeas* d) { return d->ReadExtracts(); });
}

// Unlike DevGetJobNames, there is no null test here: the header allows a null buffer, so it has to
// reach the method. The capacity of 260 bytes is passed even then.
BOOL WINAPI DevGetExtractFileName(DevHandle device, char* buffer) {
  return OnMeas(device, [&](DevMeas* d) {
    return d->GetExtractFileName(buffer, JobLayer::kExtractNameCapacity);
  });
}

}  // extern "C"
