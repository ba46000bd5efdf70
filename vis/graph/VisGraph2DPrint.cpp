// Printout of the graph view.
#include "VisGraph2D.h"

void k_VisGraph2D::PrintPage(int page, TRect& rect, uint flags) {
  (void)page;
  (void)rect;
  (void)flags;
}
