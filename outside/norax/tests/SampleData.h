// A small measurement built through the host API: three segments (types 1, 2, 1),
// channels time (7), shear stress (2) and shear rate (3), class 4;
// segment s holds 3 + s rows, value of channel c in row r of segment s:
// 100*c + 10*s + r. Two markers: type 1 (removable) and type 52 with a y channel.
#pragma once

#include <norax/Norax.h>

#include <vector>

inline float SampleValue(int channel, int segment, int row) {
  return float(100 * channel + 10 * segment + row);
}

inline unsigned short BuildSample(ZoNoraxMan& man) {
  unsigned short app = man.CreateMeasApp("sample.nrx");
  man.SetHeaderText(app, ZoHeaderCompany, "Kandor");
  man.SetHeaderText(app, ZoHeaderOperator, "Ada");
  const unsigned short quantities[3] = {7, 2, 3};
  unsigned short channels[3];
  for (int c = 0; c < 3; ++c) channels[c] = man.AddChannel(app, ZoChannelId(quantities[c], 0, 4));
  const short types[3] = {1, 2, 1};
  for (int s = 0; s < 3; ++s) {
    long segment = man.AddSegment(app, types[s], "seg");
    for (int c = 0; c < 3; ++c) {
      std::vector<float> values;
      for (int r = 0; r < 3 + s; ++r) values.push_back(SampleValue(c, s, r));
      man.AppendValues(app, channels[c], segment, values.data(), long(values.size()));
    }
  }
  ZoMarker first;
  first.SetType(1);
  first.SetRemovable(true);
  first.SetName("Start");
  first.SetXChannel(ZoChannelId(7, 0, 4));
  first.AddRow(12.5f, nullptr);
  man.AddMarker(app, first);
  ZoMarker second;
  second.SetType(52);
  second.SetName("Point");
  second.SetXChannel(ZoChannelId(3, 0, 4));
  second.AddYChannel(ZoChannelId(2, 0, 4));
  const float y = 2000.f;
  second.AddRow(1.5f, &y);
  man.AddMarker(app, second);
  return app;
}

// All values of a block as floats.
inline std::vector<float> BlockValues(const ZoDataBlockBase* block) {
  std::vector<float> values;
  if (block)
    for (unsigned long i = 0; i < block->GetEntryCount(); ++i)
      values.push_back(float(block->GetEntryValue(i)));
  return values;
}
