// A shell link on the user's desktop, written through IShellLinkA and IPersistFile.
#pragma once

// Writes "<desktop>\<name>.lnk" pointing at target; false when the link could not be
// made or its path would not fit MAX_PATH (no cut path is ever used).
bool SaveDesktopShortcut(const char* name, const char* target);
