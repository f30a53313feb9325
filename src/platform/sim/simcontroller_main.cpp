// The simulated controller behind a pseudo-terminal (comes with the controller link).
int main() { return 0; }
