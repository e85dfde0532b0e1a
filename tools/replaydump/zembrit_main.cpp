// zembrit entry point (front end arrives next).
int main() { return 1; }
