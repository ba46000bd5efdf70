#include "CommandRecords.h"

#include "MeasAppList.h"

void ReleaseCommandRecord(uint32_t code, t_command* record) {
  if (!record) return;
  switch (code) {
    case CMD_CREATE: {
      auto* r = static_cast<t_cmdCreate*>(record);
      CloseMeasAppList(r->measApps);
      delete r;
      return;
    }
    case CMD_EXECUTE:
      delete static_cast<t_cmdExecute*>(record);
      return;
    case CMD_CLOSEANDREMOVE:
      delete static_cast<t_cmdClose*>(record);
      return;
    case CMD_SETNEWDATA: {
      auto* r = static_cast<t_cmdSetNewData*>(record);
      DeleteDescriptorClone(r->descriptor);
      delete r;
      return;
    }
    case CMD_SETDIMENSION:
      delete static_cast<t_cmdSetDimension*>(record);
      return;
    case CMD_SETRESOLUTION:
      delete static_cast<t_cmdSetResolution*>(record);
      return;
    case CMD_ADDMEASAPP: {
      auto* r = static_cast<t_cmdAddMeasApp*>(record);
      CloseMeasAppList(r->measApps);
      delete r;
      return;
    }
    case CMD_CALLBACK:
      delete static_cast<t_cmdCallback*>(record);
      return;
    case CMD_SETVALUE: {
      auto* r = static_cast<t_cmdSetValue*>(record);
      delete[] r->value;
      delete r;
      return;
    }
    case CMD_PRINT:
      delete static_cast<t_cmdPrint*>(record);
      return;
    case CMD_SETVISUPDATEDATA:
      delete static_cast<t_cmdSetVisUpdateData*>(record);
      return;
    case CMD_GETVALUE:
      delete static_cast<t_cmdGetValue*>(record);
      return;
    default:
      delete record;
      return;
  }
}

const char* CommandHandlerName(uint32_t code) {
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
