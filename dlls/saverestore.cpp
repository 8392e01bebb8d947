// Writing and reading typed field records. The record format comes with the
// save-restore work; until then nothing is written and nothing is found.
#include "saverestore.h"

int CSave::WriteEntVars(const char *name, entvars_t *pev) {
  return WriteFields(name, pev, gEntvarsDescription, gEntvarsCount);
}

int CSave::WriteFields(const char *name, void *base, TYPEDESCRIPTION *fields, int count) { return 1; }

int CRestore::ReadEntVars(const char *name, entvars_t *pev) {
  return ReadFields(name, pev, gEntvarsDescription, gEntvarsCount);
}

int CRestore::ReadFields(const char *name, void *base, TYPEDESCRIPTION *fields, int count) { return 0; }
