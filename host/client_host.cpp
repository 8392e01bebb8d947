/*
 * Runs a game client library inside the process against a scripted engine. The library calls
 * through tables of plain function pointers that carry no context, so the free functions here find
 * their ClientHost through one file-level pointer. They answer from that host's public state and
 * append what was asked, drawn, printed or sent to its logs, which a caller can then inspect.
 * Construction first fills the tables with traps and then puts the provided services over them.
 * After that loadClient opens the library, startUp hands it the table and runs its first entry
 * points, and deliverMessage feeds it user messages.
 */
#include "client_host.h"
#include "scripted_random.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

namespace vt::host {

namespace {

// The host that the table functions act on. The constructor and initialize() both set it, so with
// two hosts alive the one constructed or initialised last receives the calls, even those made
// through the other host's table.
ClientHost *gCurrentClient = nullptr;

// Dereferences without a check, so the services may run only while a host is current. ClientTrap
// asks ClientHost::current() instead, because it has to report even when there is none.
ClientHost &C() { return *gCurrentClient; }

// The enum value is the index, so the names must stay in the order of ClientCall::Table and a new
// table needs its name added here.
const char *TableName(ClientCall::Table table) {
  static const char *const kNames[] = {"client engine", "triangle", "effects", "event", "demo", "studio"};
  return kNames[table];
}

// Each table and slot pair gets its own instantiation. A trap is called with an unknown signature
// and cannot read its position from arguments, so the position is built into the function's type.
template <int Table, int N>
void ClientTrap() {
  const auto table = static_cast<ClientCall::Table>(Table);
  ClientHost *host = ClientHost::current();
  if (host) host->record(table, N, "(not provided)");
  // A handler replaces the abort, and the client carries on once it returns. The call has already
  // been recorded by then, so it shows in the log either way.
  if (host && host->onUnusedSlot) {
    host->onUnusedSlot(table, N);
    return;
  }
  std::fprintf(stderr, "veltane-host: the client called %s slot %d, which this host does not provide\n",
               TableName(table), N);
  std::abort();
}

// Expands to one assignment per index: for a table of three slots, slots[0], slots[1] and slots[2]
// receive ClientTrap<Table, 0>, <Table, 1> and <Table, 2>.
template <int Table, size_t... I>
void FillClientTraps(pfnClientUnusedSlot *slots, std::index_sequence<I...>) {
  ((slots[I] = &ClientTrap<Table, static_cast<int>(I)>), ...);
}

// Treats the table as a row of Count function pointers and overwrites it whole, including fields
// that are not pointers. Real services and version numbers must therefore be stored after this
// call.
template <int Table, size_t Count, typename T>
void FillTable(T &table) {
  // Stops the build when a field is added without raising the count, since the copy below would
  // then read past the array. It compares sizes only and cannot notice two fields in the wrong
  // order.
  static_assert(sizeof(T) == Count * sizeof(pfnClientUnusedSlot));
  pfnClientUnusedSlot slots[Count];
  FillClientTraps<Table>(slots, std::make_index_sequence<Count>());
  std::memcpy(&table, slots, sizeof(table));
}

// Builds the detail text of a log entry, with single spaces between values: Join(3, 4, "rect")
// gives "3 4 rect". Floats use the stream's default six significant digits, so a logged value may
// be rounded.
template <typename T, typename... Rest>
std::string Join(const T &first, const Rest &...rest) {
  std::ostringstream out;
  out << first;
  ((out << ' ' << rest), ...);
  return out.str();
}

// Constructing a std::string from a null pointer is undefined, so client text passes through here
// before it is logged or stored.
std::string Text(const char *text) { return text ? text : "(null)"; }

std::string Format(const char *format, va_list args) {
  // Longer output is cut to 4095 characters plus the terminator.
  char buffer[4096];
  std::vsnprintf(buffer, sizeof(buffer), format ? format : "", args);
  return buffer;
}

// The mask keeps the index within 0 to 255, so a character that arrives sign-extended, such as -1,
// reads entry 255 and not memory before the array.
int CharWidth(int c) { return C().screen.char_widths[c & 0xFF]; }

ClientDraw MakeDraw(ClientDraw::Kind kind, int x, int y, int r, int g, int b) {
  ClientDraw draw;
  draw.kind = kind;
  draw.x = x;
  draw.y = y;
  draw.r = r;
  draw.g = g;
  draw.b = b;
  return draw;
}

// --- the client engine's services -----------------------------------------------

HSPRITE SprLoad(const char *path) {
  // The load comes before the record because the log entry includes the resulting handle.
  const HSPRITE sprite = C().loadSprite(path);
  C().record(ClientCall::Main, 0, Join(Text(path), sprite));
  return sprite;
}

// Sizes are scripted by path in spriteSizes, not read from a sprite file. A bad handle or a path
// without an entry gives a zero-sized sprite, not an error.
ClientSpriteInfo SpriteInfo(HSPRITE sprite) {
  const std::string *path = C().spritePath(sprite);
  if (!path) return {};
  const auto found = C().spriteSizes.find(*path);
  return found == C().spriteSizes.end() ? ClientSpriteInfo{} : found->second;
}

// The frame appears in the log but does not affect the answer: the frames of a sprite share one
// size here, as they do in SprWidth.
int SprHeight(HSPRITE sprite, int frame) {
  C().record(ClientCall::Main, 2, Join(sprite, frame));
  return SpriteInfo(sprite).height;
}

int SprWidth(HSPRITE sprite, int frame) {
  C().record(ClientCall::Main, 3, Join(sprite, frame));
  return SpriteInfo(sprite).width;
}

// The sprite and colour stay in force until the next SprSet. SprDrawAdditive takes neither as an
// argument and reads them from here, so the client has to call this first.
void SprSet(HSPRITE sprite, int r, int g, int b) {
  C().record(ClientCall::Main, 4, Join(sprite, r, g, b));
  C().currentSprite = sprite;
  C().currentColour[0] = r;
  C().currentColour[1] = g;
  C().currentColour[2] = b;
}

void SprDrawAdditive(int frame, int x, int y, const wrect_t *rect) {
  C().record(ClientCall::Main, 7, Join(frame, x, y, rect ? "rect" : "none"));
  const int *colour = C().currentColour;
  ClientDraw draw = MakeDraw(ClientDraw::Kind::Sprite, x, y, colour[0], colour[1], colour[2]);
  draw.sprite = C().currentSprite;
  draw.frame = frame;
  // A null rect means the client gave no sub-rectangle. The flag records that, since the rect
  // field alone could not tell it from a real one.
  draw.hasRect = rect != nullptr;
  if (rect) draw.rect = *rect;
  C().draws.push_back(draw);
}

client_sprite_t *SprGetList(const char *path, int *count) {
  // Fetching the list first matters: spriteList writes the count, zero on failure, and the log
  // line below reads it.
  client_sprite_t *list = C().spriteList(path, count);
  C().record(ClientCall::Main, 10, Join(Text(path), count ? *count : 0));
  return list;
}

void AddFill(ClientDraw::Kind kind, int x, int y, int width, int height, int r, int g, int b, int a) {
  ClientDraw draw = MakeDraw(kind, x, y, r, g, b);
  draw.width = width;
  draw.height = height;
  draw.a = a;
  C().draws.push_back(draw);
}

void FillRGBA(int x, int y, int width, int height, int r, int g, int b, int a) {
  C().record(ClientCall::Main, 11, Join(x, y, width, height, r, g, b, a));
  AddFill(ClientDraw::Kind::Fill, x, y, width, height, r, g, b, a);
}

void FillRGBABlend(int x, int y, int width, int height, int r, int g, int b, int a) {
  C().record(ClientCall::Main, 130, Join(x, y, width, height, r, g, b, a));
  AddFill(ClientDraw::Kind::BlendFill, x, y, width, height, r, g, b, a);
}

int GetScreenInfo(SCREENINFO *info) {
  C().record(ClientCall::Main, 12, info ? Join(info->size) : "(null)");
  // The caller must fill in size before asking. On a mismatch the structure is left untouched and
  // 0 is returned, so a client built with another layout does not get more bytes written than it
  // made room for.
  if (!info || info->size != static_cast<int>(sizeof(SCREENINFO))) return 0;
  *info = C().screen;
  return 1;
}

void SetCrosshair(HSPRITE sprite, wrect_t rect, int r, int g, int b) {
  C().record(ClientCall::Main, 13, Join(sprite, rect.left, rect.right, rect.top, rect.bottom, r, g, b));
  // The call carries no position, so the crosshair is logged at 0, 0.
  ClientDraw draw = MakeDraw(ClientDraw::Kind::Crosshair, 0, 0, r, g, b);
  draw.sprite = sprite;
  draw.hasRect = true;
  draw.rect = rect;
  C().draws.push_back(draw);
}

cvar_t *RegisterVariable(const char *name, const char *value, int flags) {
  C().record(ClientCall::Main, 14, Join(Text(name), Text(value), flags));
  return C().registerVariable(name, value, flags);
}

float GetCvarFloat(const char *name) {
  C().record(ClientCall::Main, 15, Text(name));
  return name ? C().console.floatValue(name) : 0.0f;
}

int AddCommand(const char *name, pfnCommandHandler handler) {
  C().record(ClientCall::Main, 17, Text(name));
  // A 0 can mean a missing name or handler, or that the console declined the command.
  if (!name || !handler) return 0;
  return C().console.addCommand(name, handler) ? 1 : 0;
}

int HookUserMsg(const char *name, pfnUserMsgHook hook) {
  C().record(ClientCall::Main, 18, Text(name));
  return C().hookMessage(name, hook);
}

// The text is only kept for inspection and is not run, unlike in ClientCmd. A null is stored as
// "(null)" and still reported as accepted.
int ServerCmd(const char *text) {
  C().record(ClientCall::Main, 19, Text(text));
  C().serverCommands.emplace_back(Text(text));
  return 1;
}

int ClientCmd(const char *text) {
  C().record(ClientCall::Main, 20, Text(text));
  if (!text) return 0;
  // Logged before it runs, so a command issued while this one is being carried out comes after it
  // in the list.
  C().localCommands.emplace_back(text);
  C().console.run(text);
  return 1;
}

// The table reaches this function only after offerFilteredCommands(). It runs text as ClientCmd
// does but keeps a separate list, so the two routes can be told apart.
int FilteredClientCmd(const char *text) {
  C().record(ClientCall::Main, 134, Text(text));
  if (!text) return 0;
  C().filteredCommands.emplace_back(text);
  C().console.run(text);
  return 1;
}

// Player numbers run from 1 to 64. For 0, negative numbers or 65 and up the client receives a
// zeroed record, so stale data in its structure does not survive.
void GetPlayerInfo(int player, hud_player_info_t *info) {
  C().record(ClientCall::Main, 21, Join(player));
  if (!info) return;
  *info = player >= 1 && player < 65 ? C().players[player] : hud_player_info_t{};
}

void PlaySoundByName(const char *sample, float volume) {
  C().record(ClientCall::Main, 22, Join(Text(sample), volume));
}

client_textmessage_t *TextMessageGet(const char *name) {
  C().record(ClientCall::Main, 25, Text(name));
  return C().title(name);
}

int32_t RandomLong(int32_t low, int32_t high) {
  // Drawn before logging so that the entry ends with the number handed out, as in "1 6 4" for a
  // roll of 4 between 1 and 6.
  const int32_t value = C().randomLong(low, high);
  C().record(ClientCall::Main, 68, Join(low, high, value));
  return value;
}

// Logs one character and answers its advance.
int AddCharacter(ClientDraw::Kind kind, int x, int y, int character, int r, int g, int b) {
  ClientDraw draw = MakeDraw(kind, x, y, r, g, b);
  draw.character = character;
  C().draws.push_back(draw);
  return CharWidth(character);
}

int DrawCharacter(int x, int y, int character, int r, int g, int b) {
  C().record(ClientCall::Main, 26, Join(x, y, character, r, g, b));
  return AddCharacter(ClientDraw::Kind::Character, x, y, character, r, g, b);
}

// Differs from DrawCharacter in its kind and slot. The flags are kept in the call log only, not in
// the ClientDraw.
int DrawTextChar(int x, int y, int character, int r, int g, int b, int flags) {
  C().record(ClientCall::Main, 118, Join(x, y, character, r, g, b, flags));
  return AddCharacter(ClientDraw::Kind::TextCharacter, x, y, character, r, g, b);
}

// A null text has width 0. With characters 8 wide, "abc" measures 24, and DrawConsoleString called
// at x 10 returns 34, the place where the next text would start.
int StringWidth(const char *text) {
  int width = 0;
  for (const char *p = text; p && *p; ++p) width += CharWidth(static_cast<unsigned char>(*p));
  return width;
}

int DrawConsoleString(int x, int y, const char *text) {
  C().record(ClientCall::Main, 27, Join(x, y, Text(text)));
  const float *colour = C().textColour;
  // Text colours are floats from 0 to 1, while draws hold integers up to 255. Adding 0.5 before
  // the cast rounds to nearest: 0.5 becomes 127.5, then 128.
  ClientDraw draw = MakeDraw(ClientDraw::Kind::ConsoleString, x, y, static_cast<int>(colour[0] * 255 + 0.5f),
                             static_cast<int>(colour[1] * 255 + 0.5f), static_cast<int>(colour[2] * 255 + 0.5f));
  draw.text = Text(text);
  C().draws.push_back(draw);
  return x + StringWidth(text);
}

// The colour persists across DrawConsoleString calls until it is set again, since drawing does not
// reset it.
void DrawSetTextColor(float r, float g, float b) {
  C().record(ClientCall::Main, 28, Join(r, g, b));
  C().textColour[0] = r;
  C().textColour[1] = g;
  C().textColour[2] = b;
}

void DrawConsoleStringLen(const char *text, int *width, int *height) {
  C().record(ClientCall::Main, 29, Text(text));
  if (width) *width = StringWidth(text);
  // The height is that of one line of the screen font, whatever the text holds, even when it is
  // empty.
  if (height) *height = C().screen.char_height;
}

void ConsolePrint(const char *text) {
  C().record(ClientCall::Main, 30, Text(text));
  C().printed.emplace_back(Text(text));
}

void CenterPrint(const char *text) {
  C().record(ClientCall::Main, 31, Text(text));
  C().centrePrinted.emplace_back(Text(text));
}

int WindowCenterX() {
  C().record(ClientCall::Main, 32, {});
  return C().windowCentreX;
}

int WindowCenterY() {
  C().record(ClientCall::Main, 33, {});
  return C().windowCentreY;
}

void GetViewAngles(float *angles) {
  if (C().logCalls) C().record(ClientCall::Main, 34, {});
  // The copy takes the size of the host's own array, so the client must pass room for that many
  // floats.
  if (angles) std::memcpy(angles, C().viewAngles, sizeof(C().viewAngles));
}

void SetViewAngles(const float *angles) {
  // This test has to come before the record, which reads the angles to format them.
  if (!angles) return;
  C().record(ClientCall::Main, 35, Join(angles[0], angles[1], angles[2]));
  std::memcpy(C().viewAngles, angles, sizeof(C().viewAngles));
}

int GetMaxClients() {
  C().record(ClientCall::Main, 36, {});
  return C().maxClients;
}

void CvarSetValue(const char *name, float value) {
  C().record(ClientCall::Main, 37, Join(Text(name), value));
  if (!name) return;
  std::ostringstream text;
  // Console values are text, so the number takes the stream's default form: 1.0f is stored as "1"
  // and 16777216.0f as "1.67772e+07", which loses digits.
  text << value;
  C().console.set(name, text.str());
}

int CmdArgc() {
  C().record(ClientCall::Main, 38, {});
  return C().console.argc();
}

const char *CmdArgv(int index) {
  C().record(ClientCall::Main, 39, Join(index));
  return C().console.argv(index);
}

void ConPrintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  C().record(ClientCall::Main, 40, text);
  // The move must follow the record above, which needs the text intact for its own copy.
  C().printed.push_back(std::move(text));
}

void ConDPrintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  C().record(ClientCall::Main, 41, text);
  // Developer output has its own list, so it does not mix with what ConPrintf and ConsolePrint
  // collect.
  C().developerPrinted.push_back(std::move(text));
}

float GetClientMaxSpeed() {
  C().record(ClientCall::Main, 46, {});
  return C().clientMaxSpeed;
}

void KeyEvent(int key, int down) {
  C().record(ClientCall::Main, 48, Join(key, down));
  C().keyEvents.emplace_back(key, down);
}

float GetClientTime() {
  C().record(ClientCall::Main, 54, {});
  return C().clientTime;
}

void HookEvent(const char *name, pfnEventHook hook) {
  C().record(ClientCall::Main, 69, Text(name));
  // A second hook for the same event name replaces the first.
  if (name) C().eventHooks[name] = hook;
}

const char *GetGameDirectory() {
  C().record(ClientCall::Main, 71, {});
  // Points into the host's own string, so changing gameDirectory can invalidate what the client
  // holds. GetLevelName has the same limit.
  return C().gameDirectory.c_str();
}

cvar_t *GetCvarPointer(const char *name) {
  C().record(ClientCall::Main, 72, Text(name));
  return name ? C().console.find(name) : nullptr;
}

const char *KeyLookupBinding(const char *command) {
  C().record(ClientCall::Main, 73, Text(command));
  if (!command) return nullptr;
  const auto found = C().bindings.find(command);
  // An unbound command gives null, not an empty string. The pointer belongs to the bindings entry
  // and lasts only as long as that entry is left unchanged.
  return found == C().bindings.end() ? nullptr : found->second.c_str();
}

const char *GetLevelName() {
  C().record(ClientCall::Main, 74, {});
  return C().levelName.c_str();
}

// The four extents are read as x, y, width and height, not as two corners. They are also needed
// for the log entry, hence the null test before it.
void PaintViewportBackground(int *extents) {
  if (!extents) return;
  C().record(ClientCall::Main, 78, Join(extents[0], extents[1], extents[2], extents[3]));
  ClientDraw draw = MakeDraw(ClientDraw::Kind::Background, extents[0], extents[1], 0, 0, 0);
  draw.width = extents[2];
  draw.height = extents[3];
  C().draws.push_back(draw);
}

uint8_t *LoadFile(const char *path, int use, int *length) {
  C().record(ClientCall::Main, 79, Join(Text(path), use));
  // Starts at zero so that length still gets a defined value if the load does not set a size.
  int size = 0;
  uint8_t *bytes = C().files.loadFile(path, &size);
  if (length) *length = size;
  return bytes;
}

// The next token of a text: a quoted string, a brace or parenthesis, or a run
// of other characters; blanks and "//" comments between tokens are skipped.
// The token buffer holds 1024 bytes; the answer is null at the end.
char *ParseFile(char *data, char *token) {
  constexpr size_t kTokenSize = 1024;
  C().record(ClientCall::Main, 80, {});
  // Cleared first, so a null result comes with an empty token and not with the previous one.
  token[0] = '\0';
  if (!data) return nullptr;
  // Loops because a comment may be followed by more blanks or another comment. Only a "//" at the
  // start of a token counts: "a//b" is read as one token.
  for (;;) {
    while (*data && static_cast<unsigned char>(*data) <= ' ') ++data;
    if (!*data) return nullptr;
    if (data[0] != '/' || data[1] != '/') break;
    while (*data && *data != '\n') ++data;
  }
  size_t length = 0;
  // Characters beyond 1023 are dropped but still consumed, so the returned pointer stands after
  // the whole token and the next call does not pick up its tail.
  auto put = [&](char c) {
    if (length < kTokenSize - 1) token[length++] = c;
  };
  // Quotes are removed, and a missing closing quote makes the token run to the end of the text. An
  // empty pair yields an empty token with a non-null result, which sets it apart from the end of
  // the data.
  if (*data == '"') {
    for (++data; *data && *data != '"'; ++data) put(*data);
    if (*data == '"') ++data;
  } else if (std::strchr("{}()':", *data)) {
    put(*data++);
  } else {
    // A run also ends at a quote or a single-character token, without a blank between: origin{"0
    // 0" is read as origin, then {, then 0 0.
    for (; static_cast<unsigned char>(*data) > ' ' && !std::strchr("{}()':\"", *data); ++data) put(*data);
  }
  token[length] = '\0';
  return data;
}

void FreeFile(void *buffer) {
  C().record(ClientCall::Main, 81, {});
  FileSystem::FreeFile(buffer);
}

int IsSpectateOnly() {
  C().record(ClientCall::Main, 88, {});
  return C().spectateOnly ? 1 : 0;
}

void PlayMusic(const char *track, int loop) {
  C().record(ClientCall::Main, 124, Join(Text(track), loop));
  // A null track is stored as an empty string, though the call log shows "(null)" for it.
  C().music.emplace_back(track ? track : "", loop);
}

int DemoIsRecording() {
  C().record(ClientCall::Demo, 0, {});
  return C().demoRecording ? 1 : 0;
}

int DemoIsPlayingBack() {
  C().record(ClientCall::Demo, 1, {});
  return C().demoPlayback ? 1 : 0;
}

void DemoWriteBuffer(int size, const unsigned char *buffer) {
  C().record(ClientCall::Demo, 3, Join(size));
  // A negative size would put the end of the range before its start. The call stays in the log,
  // but no record is kept. A size of zero is accepted and stores an empty record.
  if (size < 0 || (size > 0 && !buffer)) return;
  C().demoRecords.emplace_back(buffer, buffer + size);
}

// --- triangle services ------------------------------------------------------------

ClientHost::ClientPrimitive &Triangles() { return C().triangleState; }

// Records a triangle call with its arguments, formatted only while calls are kept.
template <typename... Args>
void LogTriangle(int slot, const Args &...args) {
  // Returning here skips the formatting, which would otherwise be paid for each vertex even with
  // logging off.
  if (!C().logCalls) return;
  // Join needs at least one argument, so a call without any must not instantiate it. An ordinary
  // if would still compile both branches.
  if constexpr (sizeof...(args) == 0)
    C().record(ClientCall::Triangle, slot, {});
  else
    C().record(ClientCall::Triangle, slot, Join(args...));
}

void TriRenderMode(int mode) {
  LogTriangle(1, mode);
  Triangles().renderMode = mode;
}

// Starts a primitive as a copy of the current triangle state: render mode, colour, culling,
// texture and frame. Changes made between TriBegin and TriEnd go to the shared state and so show
// up only in the next primitive.
void TriBegin(int kind) {
  LogTriangle(2, kind);
  ClientHost::ClientPrimitive primitive = Triangles();
  primitive.kind = kind;
  primitive.vertices.clear();
  // With logging off no primitive is stored, and the flag makes AddVertex drop the vertices that
  // follow instead of adding them to an older primitive.
  C().primitiveOpen = C().logCalls;
  if (C().primitiveOpen) C().primitives.push_back(std::move(primitive));
}

void TriEnd() {
  LogTriangle(3);
  C().primitiveOpen = false;
}

void TriColor4f(float r, float g, float b, float a) {
  LogTriangle(4, r, g, b, a);
  const float colour[4] = {r, g, b, a};
  std::memcpy(Triangles().colour, colour, sizeof(colour));
}

// The coordinates apply to the vertices that come after, so the client sets them before each
// vertex, or once for several that share them.
void TriTexCoord2f(float s, float t) {
  LogTriangle(6, s, t);
  C().texCoord[0] = s;
  C().texCoord[1] = t;
}

void AddVertex(const Vector &position) {
  // The second test matters when clearLogs() runs between TriBegin and TriEnd: the flag is still
  // set then, but there is no last primitive to add to.
  if (!C().primitiveOpen || C().primitives.empty()) return;
  C().primitives.back().vertices.push_back({C().texCoord[0], C().texCoord[1], position});
}

void TriVertex3fv(const float *v) {
  // The vector is read even when logging is off, so it must not be null.
  LogTriangle(7, v[0], v[1], v[2]);
  AddVertex(Vector(v[0], v[1], v[2]));
}

void TriVertex3f(float x, float y, float z) {
  LogTriangle(8, x, y, z);
  AddVertex(Vector(x, y, z));
}

void TriCullFace(int style) {
  LogTriangle(10, style);
  Triangles().cullFace = style;
}

int TriSpriteTexture(model_s *sprite, int frame) {
  LogTriangle(11, frame);
  if (!sprite) return 0;
  // Type 1 is what spriteModel() gives its models. For those the frame must lie in 0 to numframes
  // - 1. A refused call returns 0 and leaves the earlier texture and frame in force.
  if (sprite->type == 1 && (frame < 0 || frame >= sprite->numframes)) return 0;
  Triangles().texture = sprite;
  Triangles().frame = frame;
  return 1;
}

// A plain perspective from the view the host reports (`viewOrigin` and its
// axes), 90 degrees wide: 1 for a point behind the viewer.
int TriWorldToScreen(const float *world, float *screen) {
  LogTriangle(12, world[0], world[1], world[2]);
  const Vector d = Vector(world[0], world[1], world[2]) - C().viewOrigin;
  const float depth = DotProduct(d, C().viewForward);
  // Points level with the viewer count as behind, which also keeps the divisions below from
  // dividing by zero.
  if (depth <= 0) {
    screen[0] = screen[1] = screen[2] = 0;
    return 1;
  }
  // Dividing by depth alone puts the edges of the view at -1 and 1. With unit-length axes, a point
  // 10 ahead and 5 to the right gives 0.5, and one 10 ahead and 10 to the right gives 1, the 45
  // degree edge.
  screen[0] = DotProduct(d, C().viewRight) / depth;
  screen[1] = DotProduct(d, C().viewUp) / depth;
  screen[2] = 0;
  return 0;
}

void TriFog(const float *colour, int on, float start, float end) {
  LogTriangle(13, colour[0], colour[1], colour[2], on, start, end);
  // Each call is added to a log, while TriFogParams below keeps only the latest values.
  C().fogs.push_back({Vector(colour[0], colour[1], colour[2]), start, end, on});
}

void TriFogParams(float density, int sky_box) {
  LogTriangle(19, density, sky_box);
  C().fogDensity = density;
  C().fogSkyBox = sky_box;
}

model_s *GetSpriteModel(HSPRITE sprite) {
  // record() would drop the call anyway when logging is off; testing first saves formatting the
  // argument.
  if (C().logCalls) C().record(ClientCall::Main, 62, Join(sprite));
  return C().spriteModel(sprite);
}

model_s *LoadMapSprite(const char *name) {
  C().record(ClientCall::Main, 89, Text(name));
  // A null or empty name becomes handle 0, for which spriteModel() answers null. Repeating a name
  // gives the same handle and so the same model.
  return C().spriteModel(C().loadSprite(name));
}

}  // namespace

// --- ClientHost -------------------------------------------------------------------

ClientHost::ClientHost() {
  gCurrentClient = this;
  setScreen(640, 480);
  buildTable();
}

ClientHost::~ClientHost() {
  // Unloading can run the library's own teardown code, so it happens while the tables, the
  // allocations and the current host are still in place.
  if (library_) dlclose(library_);
  for (void *allocation : allocations_) std::free(allocation);
  // The test lets an older host be destroyed without taking the pointer away from a newer one.
  if (gCurrentClient == this) gCurrentClient = nullptr;
}

ClientHost *ClientHost::current() { return gCurrentClient; }

// Sets one width for every character and recomputes the window centre, so 640 by 480 gives 320 and
// 240. The size field must be set too, as GetScreenInfo compares the client's value with that of
// the same structure.
void ClientHost::setScreen(int width, int height, int char_width, int char_height) {
  screen.size = sizeof(SCREENINFO);
  screen.width = width;
  screen.height = height;
  screen.char_height = char_height;
  for (int16_t &w : screen.char_widths) w = static_cast<int16_t>(char_width);
  windowCentreX = width / 2;
  windowCentreY = height / 2;
}

// The order is fixed: traps first, services after. Running FillTable later would wipe out the
// services, and a slot left unassigned here keeps a trap that names itself when called.
void ClientHost::buildTable() {
  FillTable<ClientCall::Main, CLIENT_ENGINE_FUNCTION_COUNT>(table_);
  FillTable<ClientCall::Triangle, TRIANGLE_API_COUNT>(triangle_);
  FillTable<ClientCall::Effects, EFFECTS_API_COUNT>(effects_);
  FillTable<ClientCall::Events, EVENT_API_COUNT>(events_);
  FillTable<ClientCall::Demo, DEMO_API_COUNT>(demo_);
  FillTable<ClientCall::Studio, ENGINE_STUDIO_API_COUNT>(studio_);
  // The fill above also wrote trap bytes over the version fields, so they get their real values
  // only now.
  triangle_.version = 1;
  events_.version = 1;
  demo_.is_recording = DemoIsRecording;
  demo_.is_playing_back = DemoIsPlayingBack;
  demo_.write_buffer = DemoWriteBuffer;

  table_.spr_load = SprLoad;
  table_.spr_height = SprHeight;
  table_.spr_width = SprWidth;
  table_.spr_set = SprSet;
  table_.spr_draw_additive = SprDrawAdditive;
  table_.spr_get_list = SprGetList;
  table_.fill_rgba = FillRGBA;
  table_.get_screen_info = GetScreenInfo;
  table_.set_crosshair = SetCrosshair;
  table_.register_variable = RegisterVariable;
  table_.get_cvar_float = GetCvarFloat;
  table_.add_command = AddCommand;
  table_.hook_user_msg = HookUserMsg;
  table_.server_cmd = ServerCmd;
  table_.client_cmd = ClientCmd;
  table_.get_player_info = GetPlayerInfo;
  table_.play_sound_by_name = PlaySoundByName;
  table_.text_message_get = TextMessageGet;
  table_.random_long = RandomLong;
  table_.draw_character = DrawCharacter;
  table_.draw_console_string = DrawConsoleString;
  table_.draw_set_text_color = DrawSetTextColor;
  table_.draw_console_string_len = DrawConsoleStringLen;
  table_.console_print = ConsolePrint;
  table_.center_print = CenterPrint;
  table_.get_window_center_x = WindowCenterX;
  table_.get_window_center_y = WindowCenterY;
  table_.get_view_angles = GetViewAngles;
  table_.set_view_angles = SetViewAngles;
  table_.get_max_clients = GetMaxClients;
  table_.cvar_set_value = CvarSetValue;
  table_.cmd_argc = CmdArgc;
  table_.cmd_argv = CmdArgv;
  table_.con_printf = ConPrintf;
  table_.con_dprintf = ConDPrintf;
  table_.get_client_max_speed = GetClientMaxSpeed;
  table_.key_event = KeyEvent;
  table_.get_client_time = GetClientTime;
  table_.hook_event = HookEvent;
  table_.get_game_directory = GetGameDirectory;
  table_.get_cvar_pointer = GetCvarPointer;
  table_.key_lookup_binding = KeyLookupBinding;
  table_.get_level_name = GetLevelName;
  table_.paint_viewport_background = PaintViewportBackground;
  table_.load_file = LoadFile;
  table_.parse_file = ParseFile;
  table_.free_file = FreeFile;
  // The main table points at members of this same object, so a host must stay at its address once
  // the client has seen the table.
  table_.triangle = &triangle_;
  table_.effects = &effects_;
  table_.events = &events_;
  table_.demo = &demo_;
  table_.is_spectate_only = IsSpectateOnly;
  table_.draw_text_char = DrawTextChar;
  table_.play_music = PlayMusic;
  table_.fill_rgba_blend = FillRGBABlend;
  table_.get_sprite_model = GetSpriteModel;
  table_.load_map_sprite = LoadMapSprite;
  triangle_.render_mode = TriRenderMode;
  triangle_.begin = TriBegin;
  triangle_.end = TriEnd;
  triangle_.color4f = TriColor4f;
  triangle_.tex_coord2f = TriTexCoord2f;
  triangle_.vertex3fv = TriVertex3fv;
  triangle_.vertex3f = TriVertex3f;
  triangle_.cull_face = TriCullFace;
  triangle_.sprite_texture = TriSpriteTexture;
  triangle_.world_to_screen = TriWorldToScreen;
  triangle_.fog = TriFog;
  triangle_.fog_params = TriFogParams;
  // These come after the fills, so whatever they install is not overwritten by traps.
  buildStudioServices();
  buildEventServices();
}

// By default the filtered command slot stays a trap. Call this before initialize(): a client that
// copies the table there would otherwise keep the trap.
void ClientHost::offerFilteredCommands() {
  table_.filtered_client_cmd = FilteredClientCmd;
  console.defineEngineVariable("cl_filterstuffcmd", "1");
}

// The table functions pass their slot as a literal, while ClientTrap passes the pointer's
// position. The two must agree for callsOf() to find the right calls.
void ClientHost::record(ClientCall::Table table, int slot, std::string detail) {
  if (!logCalls) return;
  calls.push_back({table, slot, std::move(detail)});
}

// The pointers lead into the calls list itself, so another recorded call or clearLogs() can leave
// them dangling. Use them before the client runs again.
std::vector<const ClientCall *> ClientHost::callsOf(int slot, ClientCall::Table table) const {
  std::vector<const ClientCall *> found;
  for (const ClientCall &call : calls)
    if (call.table == table && call.slot == slot) found.push_back(&call);
  return found;
}

// Empties the logs only. Hooks, titles, sprite handles, the current sprite and colours, the
// triangle state and the fog parameters stay, so the client can go on running afterwards.
void ClientHost::clearLogs() {
  calls.clear();
  draws.clear();
  printed.clear();
  developerPrinted.clear();
  centrePrinted.clear();
  localCommands.clear();
  serverCommands.clear();
  filteredCommands.clear();
  music.clear();
  demoRecords.clear();
  primitives.clear();
  fogs.clear();
  keyEvents.clear();
}

void ClientHost::addTitle(const std::string &name, const std::string &text, const client_textmessage_t &record) {
  // Titles live behind their own allocation, and an existing one is updated in place. A record
  // pointer handed out by title() thus stays valid when titles are added or changed.
  std::unique_ptr<Title> &entry = titles_[name];
  if (!entry) entry = std::make_unique<Title>();
  entry->name = name;
  entry->text = text;
  entry->record = record;
  // The copied record still holds the caller's pointers. They are redirected to the strings owned
  // by the entry, after those strings have their final value.
  entry->record.pName = entry->name.c_str();
  entry->record.pMessage = entry->text.c_str();
}

client_textmessage_t *ClientHost::title(const char *name) {
  if (!name) return nullptr;
  const auto found = titles_.find(name);
  return found == titles_.end() ? nullptr : &found->second->record;
}

int32_t ClientHost::randomLong(int32_t low, int32_t high) {
  return NextRandomLong(randomState, scriptedLongs, low, high);
}

// A handle is the position in spriteLoads plus one, which leaves 0 for no sprite. Loading a, b and
// a again gives 1, 2 and 1. No file is looked up, so any non-empty path gets a handle. Removing or
// reordering entries would change what existing handles mean.
HSPRITE ClientHost::loadSprite(const char *path) {
  if (!path || !*path) return 0;
  for (size_t i = 0; i < spriteLoads.size(); ++i)
    if (spriteLoads[i] == path) return static_cast<HSPRITE>(i + 1);
  spriteLoads.emplace_back(path);
  return static_cast<HSPRITE>(spriteLoads.size());
}

model_s *ClientHost::spriteModel(HSPRITE sprite) {
  const std::string *path = spritePath(sprite);
  if (!path) return nullptr;
  // One model is kept per handle, so the client gets the same pointer each time and may compare or
  // hold it.
  std::unique_ptr<model_s> &model = sprite_models_[sprite];
  if (!model) {
    model = std::make_unique<model_s>();
    std::memset(model.get(), 0, sizeof(model_s));
    std::snprintf(model->name, sizeof(model->name), "%s", path->c_str());
    model->type = 1;
  }
  const auto frames = spriteFrames.find(*path);
  // Refreshed on every call, so a change to spriteFrames also reaches a model that already exists.
  // Without an entry the sprite has one frame.
  model->numframes = frames == spriteFrames.end() ? 1 : frames->second;
  return model.get();
}

// Valid handles run from 1 to the number of loads; others give null. Use the result at once, since
// a later loadSprite() may move the strings.
const std::string *ClientHost::spritePath(HSPRITE sprite) const {
  if (sprite < 1 || static_cast<size_t>(sprite) > spriteLoads.size()) return nullptr;
  return &spriteLoads[static_cast<size_t>(sprite) - 1];
}

client_sprite_t *ClientHost::spriteList(const char *path, int *count) {
  // Zeroed up front, so a null path or an unreadable file reports an empty list.
  if (count) *count = 0;
  const auto text = path ? files.read(path) : std::nullopt;
  if (!text) return nullptr;
  // The library keeps the array: every list handed out lives as long as the host.
  sprite_lists_.push_back(std::make_unique<std::vector<client_sprite_t>>(ParseSpriteList(*text)));
  std::vector<client_sprite_t> &list = *sprite_lists_.back();
  if (count) *count = static_cast<int>(list.size());
  return list.empty() ? nullptr : list.data();
}

cvar_t *ClientHost::registerVariable(const char *name, const char *value, int flags) {
  if (!name || !*name) return nullptr;
  // A name that already exists keeps its value and flags; those passed here are ignored.
  if (cvar_t *existing = console.find(name)) return existing;
  auto record = std::make_unique<cvar_t>();
  // Each text gets its own allocation because the variable stores bare pointers. Short strings
  // keep their characters inside the object, so strings held directly in a growing vector would
  // move and leave those pointers dangling.
  variable_texts_.push_back(std::make_unique<std::string>(name));
  record->name = variable_texts_.back()->c_str();
  variable_texts_.push_back(std::make_unique<std::string>(value ? value : ""));
  record->string = variable_texts_.back()->c_str();
  record->flags = flags;
  console.registerVariable(record.get());
  variables_.push_back(std::move(record));
  return variables_.back().get();
}

int ClientHost::hookMessage(const char *name, pfnUserMsgHook hook) {
  if (!name || !hook) return 0;
  // The name joins the order list only the first time. Hooking it again replaces the function but
  // keeps its original place.
  if (!hooks_.count(name)) hook_order_.emplace_back(name);
  hooks_[name] = hook;
  return 1;
}

// Returns -1 when no hook has that name, otherwise the hook's own result. An empty payload is
// passed as size 0 with a null pointer.
int ClientHost::deliverMessage(const std::string &name, const std::vector<uint8_t> &payload) {
  const auto found = hooks_.find(name);
  if (found == hooks_.end()) return -1;
  // The library reads the payload in place: give it a copy it may not write past.
  std::vector<uint8_t> bytes = payload;
  return found->second(name.c_str(), static_cast<int>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
}

bool ClientHost::loadClient(const std::string &path, std::string *error) {
  // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of a
  // later call. RTLD_LOCAL keeps the library's symbols from serving other libraries loaded later.
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) {
    *error = dlerror();
    return false;
  }
// The one name serves as both the field and the exported symbol, so the two must be spelled alike.
// A symbol that is not exported leaves its field null.
#define VT_FIND(name) entries_.name = reinterpret_cast<decltype(entries_.name)>(dlsym(library_, #name))
  VT_FIND(Initialize);
  VT_FIND(HUD_Init);
  VT_FIND(HUD_VidInit);
  VT_FIND(HUD_Reset);
  VT_FIND(HUD_Redraw);
  VT_FIND(HUD_UpdateClientData);
  VT_FIND(HUD_Frame);
  VT_FIND(HUD_GetHullBounds);
  VT_FIND(HUD_MobilityInterface);
  VT_FIND(HUD_ConnectionlessPacket);
  VT_FIND(HUD_PlayerMoveTexture);
  VT_FIND(HUD_Key_Event);
  VT_FIND(HUD_Shutdown);
  VT_FIND(CL_CreateMove);
  VT_FIND(KB_Find);
  VT_FIND(HUD_GetStudioModelInterface);
  VT_FIND(V_CalcRefdef);
  VT_FIND(HUD_PostRunCmd);
  VT_FIND(HUD_PlayerMoveInit);
  VT_FIND(HUD_TempEntUpdate);
#undef VT_FIND
  // Only Initialize is required; the load succeeds without the other exports. On this failure the
  // library stays open until the destructor closes it.
  if (!entries_.Initialize) {
    *error = path + " has no Initialize";
    return false;
  }
  return true;
}

void *ClientHost::librarySymbol(const char *name) const { return library_ ? dlsym(library_, name) : nullptr; }

int ClientHost::initialize(int version) {
  // Set before the call because the client may already use the table from inside Initialize.
  gCurrentClient = this;
  return entries_.Initialize ? entries_.Initialize(&table_, version) : 0;
}

// Needs a successful loadClient() first; without one initialize() returns 0 and this reports a
// refusal. The client must hold the table before HUD_Init runs, and HUD_VidInit follows that.
bool ClientHost::startUp(std::string *error) {
  if (initialize() != 1) {
    *error = "the client refused interface version 7";
    return false;
  }
  entries_.HUD_Init();
  entries_.HUD_VidInit();
  return true;
}

// Reads one sprite per line: name, sprite, resolution, then left, right, top and bottom. "cross
// hud1 640 0 24 48 72" gives a rect with left 0, right 24, top 48 and bottom 72. Anything after
// the seventh field is ignored.
std::vector<client_sprite_t> ParseSpriteList(const std::string &text) {
  std::vector<client_sprite_t> list;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, sprite;
    client_sprite_t record{};
    // Searching back from position 0 can match only at the start, so this tests whether the first
    // field begins with "//".
    if (!(fields >> name) || name.rfind("//", 0) == 0) continue;
    // A line with too few fields or a non-number is skipped whole, which also passes over a line
    // holding just a count.
    if (!(fields >> sprite >> record.resolution >> record.rect.left >> record.rect.right >> record.rect.top >>
          record.rect.bottom))
      continue;
    // Names too long for the fixed arrays are cut, and snprintf still ends them with a terminator.
    std::snprintf(record.name, sizeof(record.name), "%s", name.c_str());
    std::snprintf(record.sprite, sizeof(record.sprite), "%s", sprite.c_str());
    list.push_back(record);
  }
  return list;
}

}  // namespace vt::host
