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
// A field whose member is named otherwise than the record names it: a
// record's field names are its file format.
#define DEFINE_FIELD_SAVED_AS(type, name, savedName, fieldtype) \
  { fieldtype, savedName, static_cast<int>(offsetof(type, name)), 1, 0 }
#define DEFINE_ARRAY(type, name, fieldtype, count) VT_FIELD(type, name, fieldtype, count, 0)
#define DEFINE_ENTITY_FIELD(name, fieldtype) VT_FIELD(entvars_t, name, fieldtype, 1, 0)
#define DEFINE_ENTITY_GLOBAL_FIELD(name, fieldtype) VT_FIELD(entvars_t, name, fieldtype, 1, FTYPEDESC_GLOBAL)
#define DEFINE_GLOBAL_FIELD(type, name, fieldtype) VT_FIELD(type, name, fieldtype, 1, FTYPEDESC_GLOBAL)

// The variable block's own table (86 entries, in the order saving writes them).
extern TYPEDESCRIPTION gEntvarsDescription[];
extern const int gEntvarsCount;

class CSave;
class CRestore;
class CBaseEntity;

// The most elements an entity-typed table entry may hold.
enum { MAX_ENTITYARRAY = 64 };

// Header of one field or record in the save data.
struct SAVE_HEADER {
  unsigned short size;
  unsigned short token;
  char *pData;  // start of the field's bytes in the buffer; null when they are not all there
};

// Per-type sizes of one element: in the object and in the file (0 for the
// variable-length texts and handler names).
int SaveFieldMemorySize(int field_type);
int SaveFieldFileSize(int field_type);

// The common part of the writer and the reader: the entity table, the token
// table and the position in the engine's buffer.
class CSaveRestoreBuffer {
 public:
  explicit CSaveRestoreBuffer(SAVERESTOREDATA *data) : m_pdata(data) {}

  int EntityIndex(const CBaseEntity *entity);
  int EntityIndex(const entvars_t *pev);
  int EntityIndex(const edict_t *e);
  int EntityIndexOfOffset(int eoffset);
  edict_t *EntityFromIndex(int row);
  int EntityFlagsSet(int row, int flags);

  void BufferRewind(int bytes);
  static unsigned int HashString(const char *text);
  unsigned short TokenHash(const char *text);

 protected:
  int BytesLeft() const;
  bool Empty() const { return BytesLeft() <= 0; }
  const char *TokenName(unsigned short token) const;

  SAVERESTOREDATA *m_pdata;
};

class CSave : public CSaveRestoreBuffer {
 public:
  using CSaveRestoreBuffer::CSaveRestoreBuffer;

  void WriteShort(const char *name, const short *values, int count);
  void WriteInt(const char *name, const int *values, int count);
  void WriteFloat(const char *name, const float *values, int count);
  void WriteTime(const char *name, const float *values, int count);
  void WriteData(const char *name, int size, const char *bytes);
  void WriteString(const char *name, const char *text);
  void WriteString(const char *name, const string_t *strings, int count);
  void WriteVector(const char *name, const Vector &vector);
  void WriteVector(const char *name, const float *values, int count);
  void WritePositionVector(const char *name, const Vector &vector);
  void WritePositionVector(const char *name, const float *values, int count);
  void WriteFunction(const char *name, void *const *handler);

  int WriteEntVars(const char *name, entvars_t *pev);
  int WriteFields(const char *name, void *base, TYPEDESCRIPTION *fields, int count);
  // The owner (a target name, else a class name) names the fields' entity in
  // the framework's message about a handler without an exported name.
  int WriteFields(const char *owner, const char *name, void *base, TYPEDESCRIPTION *fields, int count);

 private:
  int WriteRecord(const char *owner, const char *name, void *base, TYPEDESCRIPTION *fields, int count);
  bool Reserve(int bytes);
  bool BufferHeader(const char *name, int size);
  void BufferData(const void *bytes, int size);
  int FieldFileBytes(const TYPEDESCRIPTION &field, const char *data, const char **handler_name);
  void WriteEntityField(const char *name, const TYPEDESCRIPTION &field, const char *data);
  void WriteField(const TYPEDESCRIPTION &field, const char *data, int bytes, const char *handler_name);
  void WritePositions(const char *name, const float *values, int count);
  int EntityRowOf(int field_type, const char *element);
};

class CRestore : public CSaveRestoreBuffer {
 public:
  using CSaveRestoreBuffer::CSaveRestoreBuffer;

  int ReadEntVars(const char *name, entvars_t *pev);
  int ReadFields(const char *name, void *base, TYPEDESCRIPTION *fields, int count);
  int ReadField(void *base, TYPEDESCRIPTION *fields, int count, int start, int size, const char *name,
                const char *data);

  int ReadShort();
  int ReadInt();
  int ReadNamedInt(const char *name);
  char *ReadNamedString(const char *name);
  void BufferReadHeader(SAVE_HEADER *header);
  void BufferSkipBytes(int count) { BufferReadBytes(nullptr, count); }
  void BufferReadBytes(char *destination, int count);
  int BufferSkipZString();
  int BufferCheckZString(const char *text);

  void SetGlobalMode(int global) { m_global = global; }
  void PrecacheMode(int precache) { m_precache = precache; }

 private:
  bool ConvertField(char *out, const TYPEDESCRIPTION &field, int size, const char *data);
  bool ReadTexts(char *out, const TYPEDESCRIPTION &field, int size, const char *data);
  bool ReadFunction(char *out, int size, const char *data);
  void ReadEntities(char *out, const TYPEDESCRIPTION &field, const char *data);
  void StoreEntity(char *out, int field_type, edict_t *e);
  void ReadScalars(char *out, const TYPEDESCRIPTION &field, const char *data);

  int m_global = 0;
  int m_precache = 1;
};

#define ARRAYSIZE(p) (sizeof(p) / sizeof(p[0]))

// The owner name of an entity's records: its target name, else its class name.
const char *SaveOwnerName(const entvars_t *pev);

// Save and Restore of a class whose record, named after the class, follows
// its base's.
#define IMPLEMENT_SAVERESTORE(derived, base) IMPLEMENT_SAVERESTORE_MARKED(, derived, base)
// The same, replaceable by a layer whose line writes its record otherwise.
#define IMPLEMENT_REPLACEABLE_SAVERESTORE(derived, base) IMPLEMENT_SAVERESTORE_MARKED(VT_REPLACEABLE, derived, base)
#define IMPLEMENT_SAVERESTORE_MARKED(mark, derived, base)                      \
  mark int derived::Save(CSave &save) {                                       \
    if (!base::Save(save)) return 0;                                          \
    return save.WriteFields(SaveOwnerName(pev), #derived, this, m_SaveData, ARRAYSIZE(m_SaveData)); \
  }                                                                           \
  mark int derived::Restore(CRestore &restore) {                              \
    if (!base::Restore(restore)) return 0;                                    \
    return restore.ReadFields(#derived, this, m_SaveData, ARRAYSIZE(m_SaveData)); \
  }
