/* A library with one export, loaded by the dynamic-library tests. */
int KvTestAdd(int a, int b) { return a + b; }
