#pragma once
// The status read: the tracker state as the page's GameplayStatus record.

#include "gameplay/database.h"
#include "gameplay/records.h"
#include "gameplay/tracker_state.h"

namespace keldra {

// Copies the tracker fields under its lock (checking that the log file's
// metadata can be read, under the same lock). A broken lock gives the empty
// status. Never fails.
GameplayStatus read_gameplay_status(const TrackerState& tracker);

// read_gameplay_status of the state's tracker.
GameplayStatus gameplay_status(const GameplayState& state);

}  // namespace keldra
