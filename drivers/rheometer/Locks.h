// The device's mutexes ("TvlCommunicLocal", "TvlDataAccess" and its step
// lock) are held through MutexHold, its line with TvlCommunic through
// CommLock; they are re-entrant for their owner.
//
// Lock order of the rheometer driver, for every thread:
//     TvlCommunicLocal -> TvlDataAccess -> step lock -> line -> TvlCommunic
// All but TvlCommunic are the device's own (see DevBase::OwnLockName): one
// device's set-up, poll or block read-back keeps no other device waiting
// for more than the one exchange it has on the line every driver shares.
// The device's line keeps its own sequences whole on its port: a block
// streams in under it alone (TvlCommunic is held for its "R WB" only).
// The step lock (DevMv::m_stepMutex): an oscillation
// set-up holds it with TvlCommunicLocal for its whole length and takes
// TvlCommunic one exchange at a time, so the line that every driver shares
// is never held for longer than one transaction; the set calls (SetTorque,
// SetOmega, the ramp's steps, the conditions) take it before TvlCommunic. A
// thread that holds the step lock waits for TvlDataAccess only where it holds
// that already (the poll's amplitude restart). The stops wait for no step: a
// lift stop takes only TvlCommunic, and the long sequences let it through
// between two exchanges; a stop of the motor or of the oscillation counts
// itself before it waits for TvlCommunicLocal, and a sequence holding that
// gives way to it between two exchanges (see StopCount.h). A host's set-up
// or start takes a ticket of that count when it is called: a stop counted
// since ends it also while it still waits for a lock, and a stop that was
// carried out meanwhile (a set-up gave way to it) no longer waits for
// TvlCommunicLocal.
// A thread that holds TvlCommunic never waits for any of the other three:
// regression resets asked for inside a transaction are left pending (see
// DevMeas::ClearRegression), the motor stop of an over-current reply runs
// without TvlCommunicLocal, and the alarm handling stops a running ramp
// before it takes any lock. The poll takes the readings of one data set
// under TvlCommunic, inside its TvlCommunicLocal (the analog reads among them
// take TvlCommunicLocal again, which the poll already owns).
#pragma once

#include "MutexHold.h"
