#pragma once
// Save field tables. Every class with saved members has a static table
// m_SaveData; the writer and the reader walk these tables.

#include "extdll.h"

enum FIELDTYPE {
  ftFloat = 0,      // 4 bytes, raw
  ftString,         // string offsets, written as texts
  ftEntityOffset,   // entity offsets, written as entity-table rows
  ftClassPointer,   // CBaseEntity *, written as a row
  ftHandle,         // EHANDLE, written as a row
  ftEntvars,        // entvars_t *, written as a row
  ftEdict,          // edict_t *, written as a row
  ftVector,         // 12 bytes, raw
  ftPosition,       // 12 bytes, landmark-relative
  ftPointer,        // unused by the tables
  ftInteger,        // 4 bytes, raw
  ftFunction,       // a handler, written as its exported name
  ftBoolean,        // 4 bytes, raw
  ftShort,          // 2 bytes, raw
  ftCharacter,      // 1 byte, raw
  ftTime,           // 4 bytes, relative to the save time
  ftModelName,      // as ftString; precached on restore
  ftSoundName,      // as ftString; precached on restore
  ftTypeCount       // 18: every code from here on is invalid
};

enum { FTYPEDESC_GLOBAL = 0x0001 };  // kept when a global entity is restored over its live copy

struct TYPEDESCRIPTION {
  FIELDTYPE fieldType;
  const char *fieldName;
  int fieldOffset;
  short fieldSize;  // count of elements
  short flags;
};

#define VT_FIELD(type, name, fieldtype, count, flags) \
  { fieldtype, #name, static_cast<int>(offsetof(type, name)), count, flags }
#define DEFINE_FIELD(type, name, fieldtype) VT_FIELD(type, name, fieldtype, 1, 0)
#define DEFINE_ARRAY(type, name, fieldtype, count) VT_FIELD(type, name, fieldtype, count, 0)
#define DEFINE_ENTITY_FIELD(name, fieldtype) VT_FIELD(entvars_t, name, fieldtype, 1, 0)
#define DEFINE_ENTITY_GLOBAL_FIELD(name, fieldtype) VT_FIELD(entvars_t, name, fieldtype, 1, FTYPEDESC_GLOBAL)
#define DEFINE_GLOBAL_FIELD(type, name, fieldtype) VT_FIELD(type, name, fieldtype, 1, FTYPEDESC_GLOBAL)

// The variable block's own table (86 entries, in the order saving writes them).
extern TYPEDESCRIPTION gEntvarsDescription[];
extern const int gEntvarsCount;

class CSave;
class CRestore;

// Reads and writes typed field records in the engine's save-restore block.
class CSaveRestoreBuffer {
 public:
  explicit CSaveRestoreBuffer(SAVERESTOREDATA *data) : m_pdata(data) {}

 protected:
  SAVERESTOREDATA *m_pdata;
};

class CSave : public CSaveRestoreBuffer {
 public:
  using CSaveRestoreBuffer::CSaveRestoreBuffer;
  int WriteEntVars(const char *name, entvars_t *pev);
  int WriteFields(const char *name, void *base, TYPEDESCRIPTION *fields, int count);
};

class CRestore : public CSaveRestoreBuffer {
 public:
  using CSaveRestoreBuffer::CSaveRestoreBuffer;
  int ReadEntVars(const char *name, entvars_t *pev);
  int ReadFields(const char *name, void *base, TYPEDESCRIPTION *fields, int count);
  void SetGlobalMode(int global) { m_global = global; }
  void PrecacheMode(int precache) { m_precache = precache; }

 private:
  int m_global = 0;
  int m_precache = 1;
};

#define ARRAYSIZE(p) (sizeof(p) / sizeof(p[0]))
