// Linked with one part of the core and what it may use; never run.
int main() { return 0; }
