// Message pump shared by every synchronous wait of the library and by the drivers.
#pragma once

// Removes and dispatches every message waiting for the calling thread (all
// windows, all messages), then returns. Never blocks.
void PumpMessages();
