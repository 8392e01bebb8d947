#pragma once
// Data that differs from one game library to the next. Each library links
// exactly one definition, chosen by its list in variants/libraries.cmake.

struct CvarDefinition;

struct GameLibraryData {
  const char *name;                // the deliverable, e.g. "sm_amd64"
  const CvarDefinition *cvars;     // registered after the two build variables, in order
  int cvar_count;
};

extern const GameLibraryData g_LibraryData;
