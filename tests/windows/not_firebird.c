/* A DLL named fbclient.dll that is not Firebird's: it loads, but has no
   fb_get_master_interface. It imports not_firebird_dependency.dll, which sits
   beside it only, as Firebird's kit has its C++ run-time beside fbclient.dll.
   The program's message then shows how far the Windows loader got. */
__declspec(dllimport) int notFirebirdDependency(void);

__declspec(dllexport) int notFirebird(void) {
  return notFirebirdDependency();
}
