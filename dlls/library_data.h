#pragma once
// Data that differs from one game library to the next. Each library links
// exactly one definition, chosen by its list in variants/libraries.cmake.

struct GameLibraryData {
  const char *name;          // the deliverable, e.g. "sm_amd64"
  const char *build_commit;  // "sv_game_build_commit"
  const char *build_branch;  // "sv_game_build_branch"
};

extern const GameLibraryData g_LibraryData;
