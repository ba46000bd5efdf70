/*
 * Manages what a measurement data set owns and how it changes hands. A new set starts with its
 * scatter slots marked as missing. TakeFrom passes on the raw-data arrays by copying their
 * pointers, so the source must forget them before either set is freed; otherwise FreeArrays would
 * delete the same blocks twice.
 */
#include "DataSet.h"

#include <cstring>

namespace rheo {

t_corrdataset::t_corrdataset() {
  for (float& s : scatter) s = kMissing;
  for (float& s : resultScatter) s = kMissing;
}

t_corrdataset::~t_corrdataset() {
  FreeArrays();
  delete result;
}

void t_corrdataset::FreeArrays() {
  for (int i = 0; i < kMaxBlocks; ++i) {
    delete[] first[i];
    delete[] second[i];
    // Clearing the pointers lets the destructor run after an explicit call: delete[] on null does
    // nothing.
    first[i] = second[i] = nullptr;
  }
}

void t_corrdataset::TakeFrom(const t_corrdataset& o) {
  newData = o.newData.load();
  state = o.state;
  checkFlags = o.checkFlags;
  reserved0 = o.reserved0;
  minusOne = o.minusOne;
  torque = o.torque;
  speed = o.speed;
  time = o.time;
  angle = o.angle;
  oscValue = o.oscValue;
  acceleration = o.acceleration;
  temp0 = o.temp0;
  temp1 = o.temp1;
  motorTemp = o.motorTemp;
  temp2 = o.temp2;
  gap = o.gap;
  normalForce = o.normalForce;
  analog2 = o.analog2;
  memcpy(reservedWords, o.reservedWords, sizeof reservedWords);
  memcpy(scatter, o.scatter, sizeof scatter);
  frequency = o.frequency;
  rawPhase = o.rawPhase;
  phase = o.phase;
  stress = o.stress;
  strain = o.strain;
  storage = o.storage;
  loss = o.loss;
  points = o.points;
  blocks = o.blocks;
  memcpy(first, o.first, sizeof first);
  memcpy(second, o.second, sizeof second);
  memcpy(resultScatter, o.resultScatter, sizeof resultScatter);
  memcpy(furtherResults, o.furtherResults, sizeof furtherResults);
}

}  // namespace rheo
