// Command round trip: a host thread pushes a waited command, the worker runs
// it and the caller returns. Prints commands per second and the median latency.
#include "LibrarySettings.h"
#include "TPlotra.h"
#include "ViewFactory.h"
#include "ViewTable.h"
#include "VisBaseObject.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Times one waited command from submit to return. The maker for view kind 8 is registered first,
// then a handle of that kind is reserved and a create command builds the view; after that each
// round sends the same set-value command to that handle. The total time gives the rate and the
// sorted round times give the median.
struct Frame : TVisualObjekt {};

class BenchView : public k_VisBaseObject {
 public:
  using k_VisBaseObject::k_VisBaseObject;
  // Lives inside the view, so m_pVisObjekt can point at it without a separate allocation or
  // delete.
  Frame frame;
};

k_VisBaseObject* makeView(uint16_t* apps, TWindow* parent, ViewMenuCallback cb, uint16_t h,
                          const char* cap) {
  auto* v = new BenchView(apps, parent, cb, h, cap);
  v->m_pVisObjekt = &v->frame;
  v->m_nStatus = 1;
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 2000;
  RegisterViewKind(8, makeView);
  uint16_t h;
  {
    // The inner braces drop the lock before the create command is submitted, so this thread does
    // not hold it while waiting.
    ViewTableLock lock;
    h = ViewTable::Instance().Reserve(8);
  }
  auto* create = new t_cmdCreate;
  create->handle = h;
  create->type = 8;
  create->measApps = new uint16_t[1]{0};
  Manager->Submit(CMD_CREATE, create, true);

  std::vector<double> latencies;
  // Reserving up front keeps vector growth out of the timed loop.
  latencies.reserve(rounds);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    auto* r = new t_cmdSetValue;
    r->handle = h;
    r->code = 1;
    Manager->Submit(CMD_SETVALUE, r, true);
    latencies.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::sort(latencies.begin(), latencies.end());
  printf("round trips: %d\ncommands per second: %.1f\nmedian latency: %.3f ms\n", rounds,
         rounds / seconds, latencies[latencies.size() / 2]);
  fflush(stdout);
  Manager->Close(h);
  return 0;
}
