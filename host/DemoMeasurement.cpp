// Step 1: a flow curve as the application keeps it. One segment with the
// channels shear rate and shear stress, saved to a measurement file and read
// back through a second handle to prove the file holds what was built.
#include <norax/Norax.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "DemoSteps.h"

namespace demo {
namespace {

// Quantity numbers of the units library; class 4 = measured values.
constexpr unsigned short kShearStress = 2;
constexpr unsigned short kShearRate = 3;
constexpr unsigned int kMeasuredClass = 4;

// A channel that does not open and a missing data block both end in an empty vector, so the caller
// sees a failed read as values that differ from the ones written, not as a separate error.
std::vector<float> ReadChannel(ZoNoraxMan& man, unsigned short app, unsigned short quantity) {
  std::vector<float> values;
  const unsigned short channel = man.OpenChannel(app, ZoChannelId(quantity, 0, kMeasuredClass));
  if (!channel) return values;
  // The unique_ptr owns the block and deletes it when the function returns, which is after the
  // CloseChannel call below.
  std::unique_ptr<ZoDataBlockBase> block(man.GetData(app, channel, ZoRange()));
  if (block)
    for (unsigned long i = 0; i < block->GetEntryCount(); ++i)
      values.push_back(float(block->GetEntryValue(i)));
  man.CloseChannel(app, channel);
  return values;
}

}  // namespace

bool RunMeasurement(const std::string& folder) {
  ZoNoraxMan* man = Norax(0);
  if (!man) {
    std::printf("   the measurement-data library gave no manager\n");
    return false;
  }
  // A Newtonian sample of 0.25 Pa s: stress = 0.25 * rate.
  const std::vector<float> rates = {1, 2, 5, 10, 20, 50, 100};
  std::vector<float> stresses;
  // Multiplying by 0.25 only lowers a float's exponent, so each stress is exact: rate 5 gives 1.25
  // and rate 100 gives 25. The exact comparison at the end relies on such reproducible values.
  for (float r : rates) stresses.push_back(0.25f * r);

  const unsigned short app = man->CreateMeasApp("Demo flow curve");
  man->SetHeaderText(app, ZoHeaderOperator, "Demo");
  const unsigned short rateChannel =
      man->AddChannel(app, ZoChannelId(kShearRate, 0, kMeasuredClass));
  const unsigned short stressChannel =
      man->AddChannel(app, ZoChannelId(kShearStress, 0, kMeasuredClass));
  // A segment number of 0 is accepted below, hence the test for >= 0, while 0 as an application or
  // channel number counts as failure.
  const long segment = man->AddSegment(app, 1, "Flow curve");
  // The chain stops at the first zero number or failed append, so the stresses are appended only
  // once the rates went in.
  const bool filled =
      app && rateChannel && stressChannel && segment >= 0 &&
      man->AppendValues(app, rateChannel, segment, rates.data(), long(rates.size())) &&
      man->AppendValues(app, stressChannel, segment, stresses.data(), long(stresses.size()));
  std::printf("   built application %u: %ld channels, %ld segment, %zu values per channel\n", app,
              man->GetChannelCount(app), man->GetSegmentCount(app), rates.size());
  if (!filled) {
    std::printf("   building the application failed\n");
    man->CloseMeasApp(app);
    return false;
  }

  const std::string path = folder + "\\demo_flow_curve.nrx";
  // The result is kept so that the application is closed on both outcomes before the early return.
  const bool saved = man->SaveMeasApp(app, path.c_str());
  man->CloseMeasApp(app);
  std::printf("   saved to %s: %s\n", path.c_str(), saved ? "yes" : "no");
  if (!saved) return false;

  const unsigned short loaded = man->LoadMeasApp(path.c_str());
  if (!loaded) {
    std::printf("   loading %s failed\n", path.c_str());
    return false;
  }
  RWCString op;
  man->GetOperator(loaded, op);
  const std::vector<float> rateBack = ReadChannel(*man, loaded, kShearRate);
  const std::vector<float> stressBack = ReadChannel(*man, loaded, kShearStress);
  std::printf("   loaded back as application %u: operator \"%s\", %ld channels, %ld segment\n",
              loaded, static_cast<const char*>(op), man->GetChannelCount(loaded),
              man->GetSegmentCount(loaded));
  // Stops at the shorter channel, since this is only the printout; a difference in length is
  // caught by the comparison below.
  for (size_t i = 0; i < rateBack.size() && i < stressBack.size(); ++i)
    std::printf("     shear rate %7.2f 1/s   shear stress %7.3f Pa\n", rateBack[i], stressBack[i]);
  man->CloseMeasApp(loaded);

  // Vector equality needs the same length and exactly equal floats, with no tolerance, so one lost
  // point is enough to fail the step.
  const bool same = rateBack == rates && stressBack == stresses;
  std::printf("   values read back %s the values written\n", same ? "equal" : "DIFFER FROM");
  return same;
}

}  // namespace demo
