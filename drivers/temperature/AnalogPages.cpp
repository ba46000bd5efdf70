// The property pages the analog device adds to its edit sheet.
#include "Analog.h"

void ANALOG::AddPages() {}
