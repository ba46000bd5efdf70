// The twelve command records that travel from the manager to the worker.
// The caller allocates a record; the worker carries it out, finishes the
// waiting caller (if any) and releases it. Records are internal to the
// library, so they use natural alignment; pointer fields are pointer-sized.
#pragma once

#include "CommandWait.h"
#include "PlotraExport.h"

#include <cstdint>

class k_ZoVisDataFlop;
class TPrinter;

// Context-menu callback every view hands to its window: (view handle, command value).
typedef int (*ViewMenuCallback)(uint16_t handle, uint32_t command);
// Host callback of a view: (user pointer, event code, data, size), caller cleans the stack.
typedef int(__cdecl* VisCallbackFkn)(void* user, int code, void* data, unsigned size);

enum CommandCode : uint32_t {
  CMD_CREATE = 1,
  CMD_EXECUTE = 2,
  CMD_CLOSEANDREMOVE = 3,
  CMD_SETNEWDATA = 4,
  CMD_SETDIMENSION = 5,
  CMD_SETRESOLUTION = 6,
  CMD_ADDMEASAPP = 7,
  CMD_CALLBACK = 8,
  CMD_SETVALUE = 9,
  CMD_PRINT = 10,
  CMD_SETVISUPDATEDATA = 11,
  CMD_GETVALUE = 12,
};

// Common head of every record. Records are deleted through this base, each
// releasing what it still owns (a list, a clone or a value block not yet
// handed to a view).
struct t_command {
  t_command() = default;
  t_command(const t_command&) = delete;
  t_command& operator=(const t_command&) = delete;
  virtual ~t_command() = default;
  uint16_t handle = 0;
  CommandDone* done = nullptr;  // null when nobody waits
};

struct PLOTRA_API t_cmdCreate : t_command {
  ~t_cmdCreate() override;
  uint16_t related = 0;
  uint16_t* measApps = nullptr;  // count word + handles; passes to the new view
  ViewMenuCallback menuCallback = nullptr;
  const char* title = nullptr;  // owned by the waiting caller
  uint16_t type = 0;
};

struct t_cmdExecute : t_command {
  uint8_t show = 0;
  uint8_t flag = 0;
};

struct t_cmdClose : t_command {};

struct PLOTRA_API t_cmdSetNewData : t_command {
  ~t_cmdSetNewData() override;
  k_ZoVisDataFlop* descriptor = nullptr;  // clone owned by the record
  uint8_t show = 0;
};

struct t_cmdSetDimension : t_command {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct t_cmdSetResolution : t_command {
  int32_t period = 0;
};

struct PLOTRA_API t_cmdAddMeasApp : t_command {
  ~t_cmdAddMeasApp() override;
  uint16_t* measApps = nullptr;  // passes to the view
  uint8_t replace = 0;
};

struct t_cmdCallback : t_command {
  VisCallbackFkn function = nullptr;
  void* user = nullptr;
};

struct PLOTRA_API t_cmdSetValue : t_command {
  ~t_cmdSetValue() override;
  uint16_t code = 0;
  uint8_t* value = nullptr;  // size + 1 bytes ending in 0, or null; passes to the view
  uint32_t size = 0;
  bool* viewResult = nullptr;  // a waiting caller's: receives the view's SetValue result
};

struct t_cmdPrint : t_command {
  TPrinter* printer = nullptr;  // null: the worker makes one and asks the user
};

struct t_cmdSetVisUpdateData : t_command {
  uint8_t flag = 0;  // 0 update the data, 1 update the view
};

struct t_cmdGetValue : t_command {
  uint16_t code = 0;
  void* buffer = nullptr;  // the waiting caller's buffer
  uint32_t size = 0;
};

// Releases a record and whatever it still owns; the code is not needed for
// that any more and kept for the callers. Does not touch the done flag.
void ReleaseCommandRecord(uint32_t code, t_command* record);

// Deletes the descriptor clone a SETNEWDATA record carries (null is ignored).
void DeleteDescriptorClone(k_ZoVisDataFlop* descriptor);

// Name of a command's handler as the STACK trace prints it ("ExecObjCREATE"...);
// null for a code outside 1 to 12.
const char* CommandHandlerName(uint32_t code);
