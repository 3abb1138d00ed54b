// Ventaro 3: start-up is filled in by the shell.
int main() { return 0; }
