// The property pages the oven adds to its edit sheet.
#include "Calvex.h"

void Calvex::AddPages() {}
