// TODO(issue 2): start-up, settings and password.
int main() { return 0; }
