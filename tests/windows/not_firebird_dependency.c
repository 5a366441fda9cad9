/* What not_firebird.c imports. */
__declspec(dllexport) int notFirebirdDependency(void) {
  return 1;
}
