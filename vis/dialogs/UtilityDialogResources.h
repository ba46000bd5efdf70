// Template numbers of the utility dialogs of the visualisation library. The
// control ids are members of the dialog classes.
#pragma once
#define IDD_DATASELECT 14000
#define IDD_SYSTEMINFO 16510
#define IDD_QUANTITIES 10000
