// Restores arbitrary bytes as saved entity data. The first byte picks the
// mode (bit 0: restore as a global entity over a live copy, bit 1: landmark
// positions, bit 2: read a record of every field type instead); the rest is
// the save buffer, allocated to its exact size so any read past it is caught.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game_entry.h"
#include "globalstate.h"
#include "host.h"
#include "util.h"

// Each input becomes a SAVERESTOREDATA block over the bytes after the mode byte, and the game's
// restore code reads it through DispatchRestore or CRestore::ReadFields. The host is kept between
// runs and replaced from time to time, while the token array in the same static World outlives it.
// MakeBlock names the tokens before a restore starts, and the entry point clears the global states
// afterwards, so that entries made for one input do not reach the next.
extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

namespace {

const int kTokenSlots = 512;
const int kRunsPerHost = 2000;  // the host's string region fills up over many runs

// Every field type once, and a type code no table may carry.
struct AllTypes {
  float f;
  string_t s[2];
  intptr_t offset;
  CBaseEntity *object;
  EHANDLE handle;
  entvars_t *pev;
  edict_t *e;
  Vector v;
  Vector position;
  void *pointer;
  int i;
  BASEPTR function;
  int b;
  short sh;
  char c[3];
  float time;
  string_t model;
  string_t sound;
  edict_t *many[4];
  int bad;
};

// Each row's count must match the array it describes (2 for s, 3 for c, 4 for many): a larger one
// would let a restore write past the member.
TYPEDESCRIPTION gAllTypes[] = {
    DEFINE_FIELD(AllTypes, f, ftFloat),
    DEFINE_ARRAY(AllTypes, s, ftString, 2),
    DEFINE_FIELD(AllTypes, offset, ftEntityOffset),
    DEFINE_FIELD(AllTypes, object, ftClassPointer),
    DEFINE_FIELD(AllTypes, handle, ftHandle),
    DEFINE_FIELD(AllTypes, pev, ftEntvars),
    DEFINE_FIELD(AllTypes, e, ftEdict),
    DEFINE_FIELD(AllTypes, v, ftVector),
    DEFINE_FIELD(AllTypes, position, ftPosition),
    DEFINE_FIELD(AllTypes, pointer, ftPointer),
    DEFINE_FIELD(AllTypes, i, ftInteger),
    DEFINE_FIELD(AllTypes, function, ftFunction),
    DEFINE_FIELD(AllTypes, b, ftBoolean),
    DEFINE_FIELD(AllTypes, sh, ftShort),
    DEFINE_ARRAY(AllTypes, c, ftCharacter, 3),
    DEFINE_FIELD(AllTypes, time, ftTime),
    DEFINE_FIELD(AllTypes, model, ftModelName),
    DEFINE_FIELD(AllTypes, sound, ftSoundName),
    DEFINE_ARRAY(AllTypes, many, ftEdict, 4),
    {static_cast<FIELDTYPE>(20), "bad", static_cast<int>(offsetof(AllTypes, bad)), 1, 0},
};

struct World {
  std::unique_ptr<vt::host::Host> host;
  char *tokens[kTokenSlots] = {};
  int runs = 0;
};

World &TheWorld() {
  static World world;
  return world;
}

// Null when the host gives no edict. The entvars address is passed as a CBaseEntity pointer so
// that the GetClassPtr template knows which class to create.
CBaseEntity *NewEntity(vt::host::Host &host) {
  edict_t *e = host.createEntity();
  return e ? GetClassPtr(reinterpret_cast<CBaseEntity *>(&e->v)) : nullptr;
}

// Names the token table the way a real save of these tables does.
void FillTokens(SAVERESTOREDATA *block) {
  CSave save(block);
  static const char *const kRecords[] = {"ENTVARS", "BASE", "AllTypes"};
  for (const char *name : kRecords) save.TokenHash(name);
  for (int i = 0; i < gEntvarsCount; ++i) save.TokenHash(gEntvarsDescription[i].fieldName);
  // Names the first five entries only, so a longer m_SaveData needs this bound raised.
  for (int i = 0; i < 5; ++i) save.TokenHash(CBaseEntity::m_SaveData[i].fieldName);
  for (const TYPEDESCRIPTION &field : gAllTypes) save.TokenHash(field.fieldName);
}

vt::host::Host &FreshHost() {
  World &world = TheWorld();
  // The run that builds a host is not counted: runs goes from 0 to 1999 on reuse, so a host serves
  // 2001 inputs.
  if (world.host && world.runs++ < kRunsPerHost) return *world.host;
  // Destroyed before the new one is built; the assignment alone would have both alive at once.
  world.host.reset();
  world.host = std::make_unique<vt::host::Host>();
  world.runs = 0;
  std::string error;
  world.host->attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error);
  world.host->globals().map_name = ALLOC_STRING("fuzzmap");
  return *world.host;
}

SAVERESTOREDATA MakeBlock(char *data, int size, uint8_t mode) {
  SAVERESTOREDATA block{};
  block.base_data = data;
  block.current_data = data;
  block.buffer_size = size;
  block.token_count = kTokenSlots;
  block.tokens = TheWorld().tokens;
  // Must follow the token fields above, because the names are hashed into the table through this
  // block.
  FillTokens(&block);
  block.time = 30;
  block.use_landmark = (mode & 2) ? 1 : 0;
  block.landmark_offset = Vector(64, -8, 0);
  std::snprintf(block.current_map_name, sizeof(block.current_map_name), "fuzzmap");
  return block;
}

void RestoreEntity(vt::host::Host &host, SAVERESTOREDATA &block, uint8_t mode) {
  CBaseEntity *target = NewEntity(host);
  CBaseEntity *other = NewEntity(host);
  CBaseEntity *live = nullptr;
  if (mode & 1) {
    live = NewEntity(host);
    live->pev->classname = ALLOC_STRING("info_null");
    live->pev->globalname = ALLOC_STRING("g");
    // Registered under the live copy's own name and the map that MakeBlock gives as current.
    gGlobalState.EntityAdd(live->pev->globalname, ALLOC_STRING("fuzzmap"), GLOBAL_ON);
  }
  ENTITYTABLE rows[2] = {};
  rows[0].edict = target->edict();
  rows[0].size = block.buffer_size;
  rows[1].id = 1;
  rows[1].edict = other->edict();
  // The table is a local array, so the block's pointer to it holds only until this function
  // returns.
  block.table = rows;
  block.table_count = 2;
  host.game().DispatchRestore(target->edict(), &block, mode & 1);
  if (live) host.freeEntity(live->edict());
  host.freeEntity(other->edict());
  host.freeEntity(target->edict());
}

void RestoreAllTypes(vt::host::Host &host, SAVERESTOREDATA &block) {
  CBaseEntity *other = NewEntity(host);
  ENTITYTABLE row{};
  row.edict = other->edict();
  block.table = &row;
  block.table_count = 1;
  AllTypes object{};
  CRestore restore(&block);
  restore.ReadFields("AllTypes", &object, gAllTypes, static_cast<int>(ARRAYSIZE(gAllTypes)));
  host.freeEntity(other->edict());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // At least the mode byte must be there; 65536 bytes still pass, leaving 65535 for the save
  // buffer.
  if (size < 1 || size > 1 << 16) return 0;
  vt::host::Host &host = FreshHost();
  const uint8_t mode = data[0];
  std::vector<char> bytes(data + 1, data + size);
  std::unique_ptr<char[]> exact(new char[bytes.size()]);
  // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  SAVERESTOREDATA block = MakeBlock(exact.get(), static_cast<int>(bytes.size()), mode);
  // Bit 2 wins over bit 0: mode 5 reads the record and makes no live copy, while mode 6 reads it
  // with the landmark on.
  if (mode & 4)
    RestoreAllTypes(host, block);
  else
    RestoreEntity(host, block, mode);
  gGlobalState.ClearStates();
  host.clearAlerts();
  return 0;
}
