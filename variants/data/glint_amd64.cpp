// Build identity of the zombie modification's client library.
extern const char *const g_szBuildCommit = "5c2e9f1-dirty";
extern const char *const g_szBuildBranch = "ashgrove";
