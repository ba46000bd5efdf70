// Printing of a view on the worker thread (command 10).
#pragma once

class k_VisBaseObject;
class TPrinter;

// Prints the view under a temporary hidden window titled "Print". Without a
// printer a new one asks the user first. A printing failure is reported in a
// box of its own thread, so the worker and its waiting callers go on.
void PrintViewOnWorker(k_VisBaseObject& view, TPrinter* printer);
