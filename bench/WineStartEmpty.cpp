// Does nothing: its whole run under Wine is what starting and ending any program costs there.
int main() { return 0; }
