// Writing and reading typed field records in the engine's save-restore block.
//
// The byte layout is a file format shared with every saved game: a header is
// an unsigned 16-bit size and a 16-bit token (a slot of the engine's token
// table), a record is a header of size 4 naming it, a 32-bit field count, and
// then one header plus data per non-empty field, in table order.
//
// Save data comes from disk, so the reader checks every size, token and text
// against its buffer: a broken field is reported and skipped, never followed.
#include <strings.h>

#include <cmath>
#include <cstring>

#include "profile_hooks.h"
#include "util.h"

namespace {

// Sizes of one element by field type: in memory and in the file (0: texts).
struct FieldSizes {
  int memory;
  // 0 marks types kept as text, whose length has to be measured for each value.
  int file;
};

// Indexed by the field type number, so the rows must stay in the order of the type enum. Entity
// references shrink to a 32-bit row number in the file: on a 64-bit build a pointer takes 8 bytes
// in memory and 4 in the save.
const FieldSizes kFieldSizes[ftTypeCount] = {
    {sizeof(float), sizeof(float)},            // ftFloat
    {sizeof(string_t), 0},                     // ftString
    {sizeof(void *), sizeof(int32_t)},         // ftEntityOffset
    {sizeof(void *), sizeof(int32_t)},         // ftClassPointer
    {sizeof(EHANDLE), sizeof(int32_t)},        // ftHandle
    {sizeof(void *), sizeof(int32_t)},         // ftEntvars
    {sizeof(void *), sizeof(int32_t)},         // ftEdict
    {sizeof(Vector), sizeof(Vector)},          // ftVector
    {sizeof(Vector), sizeof(Vector)},          // ftPosition
    {sizeof(void *), sizeof(void *)},          // ftPointer
    {sizeof(int32_t), sizeof(int32_t)},        // ftInteger
    {sizeof(void *), 0},                       // ftFunction
    {sizeof(int32_t), sizeof(int32_t)},        // ftBoolean
    {sizeof(int16_t), sizeof(int16_t)},        // ftShort
    {sizeof(char), sizeof(char)},              // ftCharacter
    {sizeof(float), sizeof(float)},            // ftTime
    {sizeof(string_t), 0},                     // ftModelName
    {sizeof(string_t), 0},                     // ftSoundName
};

const int kHeaderBytes = 2 * static_cast<int>(sizeof(unsigned short));
// The largest size that the header's 16-bit field can express.
const int kMaxFieldBytes = 0xFFFF;

bool ValidType(int type) { return type >= 0 && type < ftTypeCount; }

bool IsEntityType(int type) {
  return type == ftEntityOffset || type == ftClassPointer || type == ftHandle || type == ftEntvars ||
         type == ftEdict;
}

bool IsTextType(int type) { return type == ftString || type == ftModelName || type == ftSoundName; }

// Decides whether a field is empty. It looks at bytes and not at values, so a float of -0.0 counts
// as filled because its sign bit is set.
bool AllZero(const char *bytes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (bytes[i]) return false;
  return true;
}

// Gives 0 for an unknown type or a count that is not positive, so the callers that clear or scan
// this many bytes then touch nothing. Three vectors give 3 * 12 = 36.
size_t FieldMemoryBytes(const TYPEDESCRIPTION &field) {
  if (!ValidType(field.fieldType) || field.fieldSize <= 0) return 0;
  return static_cast<size_t>(field.fieldSize) * static_cast<size_t>(kFieldSizes[field.fieldType].memory);
}

// The handler address kept in the first pointer of a stored handler.
void *HandlerAddress(const char *field) {
  void *address;
  std::memcpy(&address, field, sizeof(address));
  return address;
}

// Writer and reader share this cap. It keeps WriteEntityField inside its array of rows, and it
// makes the size the reader expects equal to the size that was written.
int EntityElements(const TYPEDESCRIPTION &field) {
  return field.fieldSize < MAX_ENTITYARRAY ? static_cast<int>(field.fieldSize) : static_cast<int>(MAX_ENTITYARRAY);
}

}  // namespace

int SaveFieldMemorySize(int field_type) { return ValidType(field_type) ? kFieldSizes[field_type].memory : 0; }
int SaveFieldFileSize(int field_type) { return ValidType(field_type) ? kFieldSizes[field_type].file : 0; }

// --- CSaveRestoreBuffer ------------------------------------------------------

int CSaveRestoreBuffer::EntityIndex(const CBaseEntity *entity) {
  return entity ? EntityIndex(entity->pev) : -1;
}

int CSaveRestoreBuffer::EntityIndex(const entvars_t *pev) { return pev ? EntityIndex(pev->containing_edict) : -1; }

// The result is a position in the table, and -1 stands for no entity. EntityFromIndex looks the
// saved number up by id instead, so a reference survives only if the entry's id equals the
// position it was saved at.
int CSaveRestoreBuffer::EntityIndex(const edict_t *e) {
  if (!m_pdata || !e || !m_pdata->table) return -1;
  for (int i = 0; i < m_pdata->table_count; ++i)
    if (m_pdata->table[i].edict == e) return i;
  return -1;
}

int CSaveRestoreBuffer::EntityIndexOfOffset(int eoffset) {
  return EntityIndex(g_engfuncs.edict_of_offset(eoffset));
}

edict_t *CSaveRestoreBuffer::EntityFromIndex(int row) {
  if (!m_pdata || row < 0 || !m_pdata->table) return nullptr;
  for (int i = 0; i < m_pdata->table_count; ++i)
    if (m_pdata->table[i].id == row) return m_pdata->table[i].edict;
  return nullptr;
}

// Adds flags and returns the resulting set, so passing 0 just reads them. A row outside the table
// gives 0.
int CSaveRestoreBuffer::EntityFlagsSet(int row, int flags) {
  if (!m_pdata || !m_pdata->table || row < 0 || row >= m_pdata->table_count) return 0;
  m_pdata->table[row].flags |= flags;
  return m_pdata->table[row].flags;
}

// The pointer and the used count must move together. The cap keeps the position from going before
// the start of the block.
void CSaveRestoreBuffer::BufferRewind(int bytes) {
  if (!m_pdata || bytes <= 0) return;
  if (bytes > m_pdata->size) bytes = m_pdata->size;
  m_pdata->current_data -= bytes;
  m_pdata->size -= bytes;
}

unsigned int CSaveRestoreBuffer::HashString(const char *text) {
  unsigned int hash = 0;
  for (const char *p = text; *p; ++p) {
    // The character goes in as a signed byte: above 127 it flips the high bits.
    const unsigned int c = static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(*p)));
    // Rotates the hash right by four bits and mixes in the character. For "ab" it becomes 0x61,
    // then 0x10000006 ^ 0x62 = 0x10000064. The hash picks the slot where TokenHash starts to
    // search, so a different formula could end at another slot than the one a save refers to.
    hash = ((hash >> 4) | (hash << 28)) ^ c;
  }
  return hash;
}

unsigned short CSaveRestoreBuffer::TokenHash(const char *text) {
  if (!m_pdata || !m_pdata->tokens || m_pdata->token_count <= 0) {
    // An engine without token slots: nothing can be named, and nothing divides by zero.
    ALERT(at_error, "CSaveRestoreBuffer :: TokenHash() is COMPLETELY FULL!\n");
    return 0;
  }
  const unsigned int count = static_cast<unsigned int>(m_pdata->token_count);
  unsigned int index = static_cast<unsigned short>(HashString(text) % count);
  // Tries the slots one after another from the hashed one and wraps at the end: with 10 slots and
  // a start at 9 it goes on to 0, 1 and so forth. The name takes the first slot that is free or
  // already holds it, and the loop ends after one full round.
  for (unsigned int i = 0; i < count; ++i) {
    char *&slot = m_pdata->tokens[index];
    if (!slot || std::strcmp(text, slot) == 0) {
      slot = const_cast<char *>(text);  // names of tables and records live as long as the library
      return static_cast<unsigned short>(index);
    }
    if (++index >= count) index = 0;
  }
  ALERT(at_error, "CSaveRestoreBuffer :: TokenHash() is COMPLETELY FULL!\n");
  return 0;
}

// size counts the bytes already used, so this is the room left for a writer and the data left for
// a reader. Without a buffer it is 0, which makes both stop.
int CSaveRestoreBuffer::BytesLeft() const {
  if (!m_pdata || !m_pdata->base_data || m_pdata->size < 0) return 0;
  return m_pdata->buffer_size - m_pdata->size;
}

// The result is null for a token past the table and also for a slot that was not filled, so
// callers have to test it.
const char *CSaveRestoreBuffer::TokenName(unsigned short token) const {
  if (!m_pdata || !m_pdata->tokens || token >= m_pdata->token_count) return nullptr;
  return m_pdata->tokens[token];
}

// --- CSave -----------------------------------------------------------------------

// Checks that a whole write fits; a write that does not fit stores nothing and
// leaves the buffer full, so every later write fails the same way.
bool CSave::Reserve(int bytes) {
  if (!m_pdata) return false;
  if (bytes >= 0 && bytes <= BytesLeft()) return true;
  ALERT(at_error, "Save/Restore overflow!\n");
  // Moving to the end makes BytesLeft return 0, and since a header needs 4 bytes, no later field
  // can slip into the gap.
  if (m_pdata->size >= 0 && m_pdata->size < m_pdata->buffer_size) {
    m_pdata->current_data += m_pdata->buffer_size - m_pdata->size;
    m_pdata->size = m_pdata->buffer_size;
  }
  return false;
}

// Checks nothing. Call it only after BufferHeader has returned true, and write no more than the
// size given there.
void CSave::BufferData(const void *bytes, int size) {
  std::memcpy(m_pdata->current_data, bytes, static_cast<size_t>(size));
  m_pdata->current_data += size;
  m_pdata->size += size;
}

// Writes a header and reserves room for its data; false (nothing written) when
// the size cannot be expressed or does not fit.
bool CSave::BufferHeader(const char *name, int size) {
  // Must be tested before the cast below: 65536 would be stored as 0, and the reader would take
  // the field's data for the next header.
  if (size > kMaxFieldBytes) {
    // A cut size would put the reader out of step: the field is left out.
    ALERT(at_error, "CSave :: BufferHeader() size parameter exceeds 'short'!\n");
    return false;
  }
  // Header and data are reserved in one step, so a header is not left in the block without its
  // data. It also comes before TokenHash, so a field that does not fit claims no token.
  if (!Reserve(kHeaderBytes + size)) return false;
  const unsigned short header[2] = {static_cast<unsigned short>(size), TokenHash(name)};
  BufferData(&header[0], sizeof(header[0]));
  BufferData(&header[1], sizeof(header[1]));
  return true;
}

void CSave::WriteData(const char *name, int size, const char *bytes) {
  if (size < 0 || !BufferHeader(name, size)) return;
  BufferData(bytes, size);
}

void CSave::WriteShort(const char *name, const short *values, int count) {
  WriteData(name, static_cast<int>(sizeof(short)) * count, reinterpret_cast<const char *>(values));
}

void CSave::WriteInt(const char *name, const int *values, int count) {
  WriteData(name, static_cast<int>(sizeof(int)) * count, reinterpret_cast<const char *>(values));
}

void CSave::WriteFloat(const char *name, const float *values, int count) {
  WriteData(name, static_cast<int>(sizeof(float)) * count, reinterpret_cast<const char *>(values));
}

void CSave::WriteTime(const char *name, const float *values, int count) {
  if (count < 0 || !BufferHeader(name, static_cast<int>(sizeof(float)) * count)) return;
  for (int i = 0; i < count; ++i) {
    // Times are stored relative to the save's clock: with the clock at 100, a time of 102.5 is
    // saved as 2.5. ReadScalars adds the clock of the restoring game, so at 40 it becomes 42.5.
    const float relative = values[i] - m_pdata->time;
    BufferData(&relative, sizeof(relative));
  }
}

void CSave::WriteString(const char *name, const char *text) {
  // The closing NUL is saved too, because the readers look for it inside the field's size.
  WriteData(name, static_cast<int>(std::strlen(text)) + 1, text);
}

void CSave::WriteString(const char *name, const string_t *strings, int count) {
  long size = 0;
  // The texts are packed one behind another, each with its NUL: "ab" and "c" take 3 + 2 = 5 bytes.
  for (int i = 0; i < count; ++i) size += static_cast<long>(std::strlen(STRING(strings[i]))) + 1;
  // Too large a sum, or a negative count, becomes one more than the limit, so BufferHeader refuses
  // it and the cast to int cannot overflow.
  if (count < 0 || size > kMaxFieldBytes + 1L) size = kMaxFieldBytes + 1L;
  if (!BufferHeader(name, static_cast<int>(size))) return;
  for (int i = 0; i < count; ++i) {
    const char *text = STRING(strings[i]);
    BufferData(text, static_cast<int>(std::strlen(text)) + 1);
  }
}

void CSave::WriteVector(const char *name, const Vector &vector) { WriteVector(name, &vector.x, 1); }

// count is a number of vectors, so values must hold three floats for each.
void CSave::WriteVector(const char *name, const float *values, int count) {
  WriteData(name, static_cast<int>(sizeof(Vector)) * count, reinterpret_cast<const char *>(values));
}

void CSave::WritePositionVector(const char *name, const Vector &vector) { WritePositions(name, &vector.x, 1); }

void CSave::WritePositionVector(const char *name, const float *values, int count) {
  WritePositions(name, values, count);
}

void CSave::WritePositions(const char *name, const float *values, int count) {
  if (count < 0 || !BufferHeader(name, static_cast<int>(sizeof(Vector)) * count)) return;
  for (int i = 0; i < count; ++i) {
    Vector position(values[i * 3], values[i * 3 + 1], values[i * 3 + 2]);
    // Positions are saved relative to the landmark, and ReadScalars adds the offset that is
    // current on restore. An x of 1000 with a landmark at 900 is saved as 100, and with a landmark
    // at 200 it comes back as 300.
    if (m_pdata->use_landmark) position = position - m_pdata->landmark_offset;
    BufferData(&position, sizeof(position));
  }
}

// A handler is saved by name, since its address may differ the next time the library is loaded.
// ReadFunction turns the name back into an address.
void CSave::WriteFunction(const char *name, void *const *handler) {
  const char *function_name = g_engfuncs.name_of_function(*handler);
  if (!function_name) {
    ALERT(at_error, "Invalid function pointer in entity!\n");
    return;
  }
  WriteData(name, static_cast<int>(std::strlen(function_name)) + 1, function_name);
}

int CSave::WriteEntVars(const char *name, entvars_t *pev) {
  return WriteRecord(SaveOwnerName(pev), name, pev, gEntvarsDescription, gEntvarsCount);
}

// Bytes the field takes in the file; 0 when it is left out (empty, a handler
// without a name, an unknown type or too large for a header).
int CSave::FieldFileBytes(const TYPEDESCRIPTION &field, const char *data, const char **handler_name) {
  const size_t memory = FieldMemoryBytes(field);
  if (memory == 0 || AllZero(data, memory)) return 0;
  long bytes = 0;
  if (IsTextType(field.fieldType)) {
    for (int i = 0; i < field.fieldSize; ++i) {
      string_t s;
      std::memcpy(&s, data + i * sizeof(string_t), sizeof(s));
      bytes += static_cast<long>(std::strlen(STRING(s))) + 1;
    }
  } else if (field.fieldType == ftFunction) {
    *handler_name = g_engfuncs.name_of_function(HandlerAddress(data));
    if (!*handler_name) return 0;
    bytes = static_cast<long>(std::strlen(*handler_name)) + 1;
  } else if (IsEntityType(field.fieldType)) {
    // Uses the capped count, because WriteEntityField stores no more entities than that.
    bytes = static_cast<long>(EntityElements(field)) * kFieldSizes[field.fieldType].file;
  } else {
    bytes = static_cast<long>(field.fieldSize) * kFieldSizes[field.fieldType].file;
  }
  return bytes > kMaxFieldBytes ? -1 : static_cast<int>(bytes);
}

// Reads the element in the form its type has in memory and returns the entity's position in the
// table, or -1 if it is not there. The element is copied out because it arrives as plain bytes.
int CSave::EntityRowOf(int field_type, const char *element) {
  switch (field_type) {
    case ftEntityOffset: {
      // The field is as wide as a pointer, though the engine's offset is passed on as an int.
      intptr_t offset;
      std::memcpy(&offset, element, sizeof(offset));
      return EntityIndexOfOffset(static_cast<int>(offset));
    }
    case ftHandle: {
      EHANDLE handle;
      std::memcpy(static_cast<void *>(&handle), element, sizeof(handle));
      return EntityIndex(handle.Get());
    }
    default: {
      void *pointer;
      std::memcpy(&pointer, element, sizeof(pointer));
      if (field_type == ftClassPointer) return EntityIndex(static_cast<CBaseEntity *>(pointer));
      if (field_type == ftEntvars) return EntityIndex(static_cast<entvars_t *>(pointer));
      return EntityIndex(static_cast<edict_t *>(pointer));
    }
  }
}

void CSave::WriteEntityField(const char *name, const TYPEDESCRIPTION &field, const char *data) {
  int32_t rows[MAX_ENTITYARRAY];
  const int count = EntityElements(field);
  const int memory = kFieldSizes[field.fieldType].memory;
  // Steps through memory by the size of the element but packs the rows as 32-bit numbers: three
  // 8-byte pointers fill 24 bytes in the object and 12 in the file.
  for (int i = 0; i < count; ++i) rows[i] = EntityRowOf(field.fieldType, data + i * memory);
  WriteData(name, count * static_cast<int>(sizeof(int32_t)), reinterpret_cast<const char *>(rows));
}

// bytes and handler_name come from FieldFileBytes, and bytes must be above 0. Times, positions,
// texts and entities are converted on the way out by their own writers.
void CSave::WriteField(const TYPEDESCRIPTION &field, const char *data, int bytes, const char *handler_name) {
  const char *name = field.fieldName;
  switch (field.fieldType) {
    case ftTime:
      WriteTime(name, reinterpret_cast<const float *>(data), field.fieldSize);
      return;
    case ftPosition:
      WritePositions(name, reinterpret_cast<const float *>(data), field.fieldSize);
      return;
    case ftString:
    case ftModelName:
    case ftSoundName:
      WriteString(name, reinterpret_cast<const string_t *>(data), field.fieldSize);
      return;
    case ftFunction:
      WriteData(name, bytes, handler_name);
      return;
    default:
      if (IsEntityType(field.fieldType))
        WriteEntityField(name, field, data);
      else
        WriteData(name, bytes, data);
  }
}

int CSave::WriteFields(const char *name, void *base, TYPEDESCRIPTION *fields, int count) {
  return WriteRecord(name, name, base, fields, count);
}

int CSave::WriteFields(const char *owner, const char *name, void *base, TYPEDESCRIPTION *fields, int count) {
  return WriteRecord(owner, name, base, fields, count);
}

// The entity's own name is preferred; one without a targetname goes by its class.
const char *SaveOwnerName(const entvars_t *pev) {
  return FStringNull(pev->targetname) ? STRING(pev->classname) : STRING(pev->targetname);
}

// The stock line names neither the member nor the record.
VT_REPLACEABLE void AlertUnnamedHandler(const char *, const char *, const void *) {
  ALERT(at_error, "Invalid function pointer in entity!\n");
}

// Works in two passes: the first counts the fields that will be stored, the second writes them.
// Both ask FieldFileBytes, and they must go on agreeing, because the reader takes exactly as many
// field headers as the count says.
int CSave::WriteRecord(const char *owner, const char *name, void *base, TYPEDESCRIPTION *fields, int count) {
  const char *object = static_cast<const char *>(base);
  int32_t written = 0;
  for (int i = 0; i < count; ++i) {
    const char *unused = nullptr;
    if (FieldFileBytes(fields[i], object + fields[i].fieldOffset, &unused) > 0) ++written;
  }
  // This is the record's opening: a header of size 4 with the record's name, then the count. The
  // first field's header therefore starts 8 bytes after the record does.
  WriteInt(name, &written, 1);

  for (int i = 0; i < count; ++i) {
    const TYPEDESCRIPTION &field = fields[i];
    const char *data = object + field.fieldOffset;
    if (!ValidType(field.fieldType)) {
      ALERT(at_error, "Bad field type\n");
      continue;
    }
    // This is just a notice. The field is still written, cut to its first MAX_ENTITYARRAY
    // entities.
    if (IsEntityType(field.fieldType) && field.fieldSize > MAX_ENTITYARRAY)
      ALERT(at_error, "Can't save more than %d entities in an array!!!\n", MAX_ENTITYARRAY);
    const char *handler_name = nullptr;
    const int bytes = FieldFileBytes(field, data, &handler_name);
    if (bytes < 0) {
      ALERT(at_error, "CSave :: BufferHeader() size parameter exceeds 'short'!\n");
      continue;
    }
    if (bytes == 0) {
      const size_t memory = FieldMemoryBytes(field);
      // A size of 0 usually means an empty field. For a handler whose bytes are not zero it means
      // that no name was found, and this is worth an alert.
      if (field.fieldType == ftFunction && memory && !AllZero(data, memory)) {
        AlertUnnamedHandler(field.fieldName, owner, HandlerAddress(data));
      }
      continue;
    }
    WriteField(field, data, bytes, handler_name);
  }
  return 1;
}

// --- CRestore ----------------------------------------------------------------------

void CRestore::BufferReadBytes(char *destination, int count) {
  // The destination is cleared before any check, so a failed read yields zeros. ReadShort and
  // ReadInt rely on this, as they leave their variable unset.
  if (destination && count > 0) std::memset(destination, 0, static_cast<size_t>(count));
  if (!m_pdata || Empty() || count <= 0) return;
  if (count > BytesLeft()) {
    ALERT(at_error, "Restore overflow!\n");
    // An overrun uses up the rest of the block, so the reads that follow stop too instead of
    // starting in the middle of a value.
    m_pdata->current_data += BytesLeft();
    m_pdata->size = m_pdata->buffer_size;
    return;
  }
  if (destination) std::memcpy(destination, m_pdata->current_data, static_cast<size_t>(count));
  m_pdata->current_data += count;
  m_pdata->size += count;
}

int CRestore::ReadShort() {
  unsigned short value;
  BufferReadBytes(reinterpret_cast<char *>(&value), sizeof(value));
  // Comes back through an unsigned short, so the result lies between 0 and 65535 and compares
  // directly with a token.
  return value;
}

int CRestore::ReadInt() {
  int32_t value;
  BufferReadBytes(reinterpret_cast<char *>(&value), sizeof(value));
  return value;
}

// pData points into the save block and is no copy. It is null when the data would not fit, so
// callers must test it before use. The position moves past the data here, which lets a caller
// ignore a field and still be in step.
void CRestore::BufferReadHeader(SAVE_HEADER *header) {
  header->size = static_cast<unsigned short>(ReadShort());
  header->token = static_cast<unsigned short>(ReadShort());
  header->pData = m_pdata ? m_pdata->current_data : nullptr;
  if (header->size > BytesLeft()) header->pData = nullptr;  // the data would run past the buffer
  BufferSkipBytes(header->size);
}

// Takes whichever field comes next; name is not compared, so reads must follow the order of the
// writes. Missing or short data gives 0.
int CRestore::ReadNamedInt(const char *name) {
  SAVE_HEADER header;
  BufferReadHeader(&header);
  int32_t value = 0;
  if (header.pData && header.size >= sizeof(value)) std::memcpy(&value, header.pData, sizeof(value));
  return value;
}

char *CRestore::ReadNamedString(const char *name) {
  SAVE_HEADER header;
  BufferReadHeader(&header);
  // The text must end within its own field; otherwise string functions would run on into the next
  // one.
  if (!header.pData || !std::memchr(header.pData, 0, header.size)) return nullptr;
  return header.pData;
}

int CRestore::BufferSkipZString() {
  const int left = BytesLeft();
  if (left <= 0) return 0;
  const void *end = std::memchr(m_pdata->current_data, 0, static_cast<size_t>(left));
  // The length includes the NUL. If there is none, the rest of the block is skipped.
  const int length = end ? static_cast<int>(static_cast<const char *>(end) - m_pdata->current_data) + 1 : left;
  BufferSkipBytes(length);
  return length;
}

int CRestore::BufferCheckZString(const char *text) {
  const size_t length = std::strlen(text);
  if (Empty() || length > static_cast<size_t>(BytesLeft())) return 0;
  // Compares only the length of text, so "abc" also matches a block that goes on with "abcdef".
  // The position does not move.
  return std::strncmp(text, m_pdata->current_data, length) == 0;
}

int CRestore::ReadEntVars(const char *name, entvars_t *pev) {
  return ReadFields(name, pev, gEntvarsDescription, gEntvarsCount);
}

// Reads one record if it bears the given name. If not, it returns 0 with the position put back, so
// the caller can try the same record under another name.
int CRestore::ReadFields(const char *name, void *base, TYPEDESCRIPTION *fields, int count) {
  if (!m_pdata) return 0;
  const int start = m_pdata->size;
  ReadShort();  // the record header's size is always 4
  const int token = ReadShort();
  if (token != TokenHash(name)) {
    BufferRewind(m_pdata->size - start);
    return 0;
  }
  const int file_count = ReadInt();

  char *object = static_cast<char *>(base);
  // The writer leaves empty fields out, so they have to be cleared here or the object would keep
  // its old values. When m_global is set, fields marked global keep what they have.
  for (int i = 0; i < count; ++i) {
    if (m_global && (fields[i].flags & FTYPEDESC_GLOBAL)) continue;
    std::memset(object + fields[i].fieldOffset, 0, FieldMemoryBytes(fields[i]));
  }

  int next = 0;
  // file_count comes from the save and may be wrong, so the end of the data stops the loop as
  // well.
  for (int i = 0; i < file_count && !Empty(); ++i) {
    SAVE_HEADER header;
    BufferReadHeader(&header);
    if (!header.pData) break;  // the rest of the record is not in the buffer
    const char *field_name = TokenName(header.token);
    if (!field_name) {
      ALERT(at_error, "Restore: field token %d of %s is not in the token table\n", header.token, name);
      // BufferReadHeader has already moved past this field's data, so the loop can go on with the
      // next header.
      continue;
    }
    const int matched = ReadField(base, fields, count, next, header.size, field_name, header.pData);
    // Fields were written in table order, so the search for the next one starts just behind the
    // last match. After an unknown name it starts from the top.
    next = matched < 0 ? 0 : matched + 1;
  }
  return 1;
}

int CRestore::ReadField(void *base, TYPEDESCRIPTION *fields, int count, int start, int size, const char *name,
                        const char *data) {
  if (count <= 0) return -1;
  if (start < 0 || start >= count) start = 0;
  for (int i = 0; i < count; ++i) {
    // Visits each entry once, starting at the hint and wrapping: with 5 fields and a start of 3
    // the order is 3, 4, 0, 1, 2. A table whose order has changed is therefore still read
    // correctly.
    const int index = (i + start) % count;
    const TYPEDESCRIPTION &field = fields[index];
    if (!field.fieldName || strcasecmp(field.fieldName, name) != 0) continue;
    // The field is recognised but not stored; returning its index keeps the caller's hint useful.
    if (m_global && (field.flags & FTYPEDESC_GLOBAL)) return index;
    char *out = static_cast<char *>(base) + field.fieldOffset;
    if (!ConvertField(out, field, size, data)) {
      // Clears whatever a failed conversion may have left, so the field reads as empty.
      std::memset(out, 0, FieldMemoryBytes(field));
      ALERT(at_error, "Restore: field %s is damaged (%d bytes), skipped\n", field.fieldName, size);
    }
    return index;
  }
  return -1;
}

// Converts one field from its file bytes; false when the bytes cannot hold
// what the table describes.
bool CRestore::ConvertField(char *out, const TYPEDESCRIPTION &field, int size, const char *data) {
  if (!ValidType(field.fieldType)) {
    ALERT(at_error, "Bad field type\n");
    return true;
  }
  if (field.fieldSize <= 0) return true;
  // An address from a file means nothing in this process: such fields stay null.
  if (field.fieldType == ftPointer) return true;
  if (IsTextType(field.fieldType)) return ReadTexts(out, field, size, data);
  if (field.fieldType == ftFunction) return ReadFunction(out, size, data);
  if (IsEntityType(field.fieldType)) {
    // The size may be larger than needed, and the surplus is ignored. Three entities need at least
    // 3 * 4 = 12 bytes.
    if (size < EntityElements(field) * kFieldSizes[field.fieldType].file) return false;
    ReadEntities(out, field, data);
    return true;
  }
  if (size < field.fieldSize * kFieldSizes[field.fieldType].file) return false;
  ReadScalars(out, field, data);
  return true;
}

bool CRestore::ReadTexts(char *out, const TYPEDESCRIPTION &field, int size, const char *data) {
  // Every text must end inside the field before anything is stored.
  int used = 0;
  for (int i = 0; i < field.fieldSize; ++i) {
    // used is the offset behind the last NUL found. With "ab" and "c" in 5 bytes it goes 3, then
    // 5; a third text would find nothing left and fail the field.
    const void *end = used < size ? std::memchr(data + used, 0, static_cast<size_t>(size - used)) : nullptr;
    if (!end) return false;
    used = static_cast<int>(static_cast<const char *>(end) - data) + 1;
  }
  const char *text = data;
  for (int i = 0; i < field.fieldSize; ++i) {
    // An empty text becomes a string_t of 0 and is neither allocated nor precached.
    string_t value = 0;
    if (*text) {
      value = ALLOC_STRING(text);
      // Precaching gets the allocated string and not text, which points into the save block.
      if (m_precache && field.fieldType == ftModelName) g_engfuncs.precache_model(STRING(value));
      if (m_precache && field.fieldType == ftSoundName) g_engfuncs.precache_sound(STRING(value));
    }
    std::memcpy(out + i * sizeof(string_t), &value, sizeof(value));
    text += std::strlen(text) + 1;
  }
  return true;
}

bool CRestore::ReadFunction(char *out, int size, const char *data) {
  void *function = nullptr;
  if (size > 0) {
    if (!std::memchr(data, 0, static_cast<size_t>(size))) return false;
    // An empty name leaves the handler null.
    if (*data) function = g_engfuncs.function_from_name(data);
  }
  std::memcpy(out, &function, sizeof(function));
  return true;
}

// The reverse of EntityRowOf: turns an edict into the form the field has in memory. A null edict
// gives an offset of 0, a null pointer or a handle set from null.
void CRestore::StoreEntity(char *out, int field_type, edict_t *e) {
  CBaseEntity *object = e ? static_cast<CBaseEntity *>(e->private_data) : nullptr;
  switch (field_type) {
    case ftEntityOffset: {
      const intptr_t offset = e ? g_engfuncs.offset_of_edict(e) : 0;
      std::memcpy(out, &offset, sizeof(offset));
      return;
    }
    case ftHandle: {
      EHANDLE handle;
      handle = object;
      std::memcpy(static_cast<void *>(out), &handle, sizeof(handle));
      return;
    }
    case ftClassPointer:
      std::memcpy(out, &object, sizeof(object));
      return;
    case ftEntvars: {
      entvars_t *pev = e ? &e->v : nullptr;
      std::memcpy(out, &pev, sizeof(pev));
      return;
    }
    default:
      std::memcpy(out, &e, sizeof(e));
  }
}

// The stock restore says nothing of a class pointer that names no entity.
VT_REPLACEABLE void AlertLostEntity(int) {}

void CRestore::ReadEntities(char *out, const TYPEDESCRIPTION &field, const char *data) {
  const int memory = kFieldSizes[field.fieldType].memory;
  for (int i = 0; i < EntityElements(field); ++i) {
    int32_t row;
    std::memcpy(&row, data + i * sizeof(row), sizeof(row));
    edict_t *e = EntityFromIndex(row);
    // The writer stores -1 for a reference without an entity, so -1 is no loss. Another number
    // that finds no edict is.
    if (!e && row != -1 && field.fieldType == ftClassPointer) AlertLostEntity(row);
    StoreEntity(out + i * memory, field.fieldType, e);
  }
}

void CRestore::ReadScalars(char *out, const TYPEDESCRIPTION &field, const char *data) {
  // Does not check the size; ConvertField has already made sure that data holds this many bytes.
  // The types read here are equally large in memory, so the same number fits the field.
  const size_t bytes = static_cast<size_t>(field.fieldSize) * kFieldSizes[field.fieldType].file;
  std::memcpy(out, data, bytes);
  // A number kept in a save is a delay, a count, a speed or an angle to the
  // code that reads it: one that is not finite reads as 0, as from a map.
  if (field.fieldType == ftFloat || field.fieldType == ftTime || field.fieldType == ftVector ||
      field.fieldType == ftPosition) {
    bool alerted = false;
    // Treats the field as a plain row of floats, three to a vector. It runs before the clock and
    // the landmark are added, so a damaged time becomes 0 and then the current clock, not a value
    // that is still not finite.
    for (size_t at = 0; at + sizeof(float) <= bytes; at += sizeof(float)) {
      float value;
      std::memcpy(&value, out + at, sizeof(value));
      if (std::isfinite(value)) continue;
      // Reports the first bad number of a field and repairs the others silently.
      if (!alerted) UTIL_FiniteOr0(value, UTIL_VarArgs("Restore: field %s", field.fieldName));
      alerted = true;
      value = 0;
      std::memcpy(out + at, &value, sizeof(value));
    }
  }
  // Moves the saved offsets to the clock of this game. A single time of 0 was left out as empty
  // when it was saved, so it does not pass through here and stays 0.
  if (field.fieldType == ftTime) {
    for (int i = 0; i < field.fieldSize; ++i) {
      float value;
      std::memcpy(&value, out + i * sizeof(float), sizeof(value));
      value += m_pdata->time;
      std::memcpy(out + i * sizeof(float), &value, sizeof(value));
    }
  } else if (field.fieldType == ftPosition && m_pdata->use_landmark) {
    for (int i = 0; i < field.fieldSize; ++i) {
      Vector value;
      std::memcpy(&value, out + i * sizeof(Vector), sizeof(value));
      // The landmark offset is the one in use now, which places the position correctly even if the
      // new map has other coordinates.
      value = value + m_pdata->landmark_offset;
      std::memcpy(out + i * sizeof(Vector), &value, sizeof(value));
    }
  }
}
