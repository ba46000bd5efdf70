/*
 * Holds one table of function pointers for the layout dialogs, so a caller may call an entry
 * without testing it for null. Installing writes into that same table, and references returned
 * earlier by LayoutDialogs therefore reach the new functions.
 */
#include "LayoutDialogs.h"

namespace {

uint16_t noRun(k_ZoVisDataFlop*, uint16_t*, int32_t) { return 0; }
int noIsFinished(uint16_t) { return -1; }
bool noGetData(uint16_t, k_ZoVisDataFlop*) { return false; }
bool noFinish(uint16_t, int) { return false; }
bool noClose(uint16_t) { return false; }
int noShow(uint16_t) { return -1; }

LayoutDialogServices& services() {
  static LayoutDialogServices s{noRun, noIsFinished, noGetData, noFinish, noClose, noShow};
  return s;
}

}  // namespace

// A null entry puts its default back, even if a function was installed there before.
void SetLayoutDialogServices(const LayoutDialogServices& s) {
  LayoutDialogServices& current = services();
  current.Run = s.Run ? s.Run : noRun;
  current.IsFinished = s.IsFinished ? s.IsFinished : noIsFinished;
  current.GetData = s.GetData ? s.GetData : noGetData;
  current.Finish = s.Finish ? s.Finish : noFinish;
  current.Close = s.Close ? s.Close : noClose;
  current.Show = s.Show ? s.Show : noShow;
}

const LayoutDialogServices& LayoutDialogs() { return services(); }
