// Build identity of the base game's client library, and the data its
// prediction of the weapons reads: the stock line's.
#include "library_data.h"

extern const char *const g_szBuildCommit = "28380b10";
extern const char *const g_szBuildBranch = "HEAD";

extern const GameLibraryData g_LibraryData = {
    .name = "glint_ppc",
    .cvars = nullptr,
    .cvar_count = 0,
};
