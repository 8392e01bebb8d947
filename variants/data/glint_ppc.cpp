// Build identity of the base game's client library.
extern const char *const g_szBuildCommit = "28380b10";
extern const char *const g_szBuildBranch = "HEAD";
