/*
 * Frees what a record still owns when it is deleted, and names the command codes for the trace.
 */
#include "CommandRecords.h"

#include "MeasAppList.h"

// Whoever takes the list over must clear the pointer, or it is closed here too.
t_cmdCreate::~t_cmdCreate() { CloseMeasAppList(measApps); }
t_cmdSetNewData::~t_cmdSetNewData() { DeleteDescriptorClone(descriptor); }
t_cmdAddMeasApp::~t_cmdAddMeasApp() { CloseMeasAppList(measApps); }
t_cmdSetValue::~t_cmdSetValue() { delete[] value; }

// The virtual destructor picks the right cleanup, so the code is not needed.
void ReleaseCommandRecord(uint32_t /*code*/, t_command* record) { delete record; }

const char* CommandHandlerName(uint32_t code) {
  // Indexed by CommandCode, hence the null at 0; a new code needs its entry in order and a higher
  // bound below.
  static const char* const names[] = {
      nullptr,
      "ExecObjCREATE",
      "ExecObjEXECUTE",
      "ExecObjCLOSEANDREMOVE",
      "ExecObjSETNEWDATA",
      "ExecObjSETDIMENSION",
      "ExecObjSETRESOLUTION",
      "ExecObjADDMEASAPP",
      "ExecObjCALLBACK",
      "ExecObjSETVALUE",
      "ExecObjPRINT",
      "ExecObjSETVISUPDATEDATA",
      "ExecObjGETVALUE",
  };
  return code >= 1 && code <= 12 ? names[code] : nullptr;
}
