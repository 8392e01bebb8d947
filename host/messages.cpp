/*
 * Records what a game sends through the engine's function table and decodes message payloads into
 * named fields. Messages::install points the table at plain functions that forward to the current
 * recorder. A message is opened by begin, filled by the writers and stored by end, which also
 * notes size errors and picks out room types and screen effects. Decoding happens on request: a
 * layout string, found by type or name, drives a Reader over the payload. User message numbers are
 * also kept per game for the whole process, so a new recorder can still name messages registered
 * with an earlier one.
 */
#include "messages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

#include "file_system.h"
#include "host.h"

namespace vt::host {

namespace {

// The engine's entries are plain functions with no context argument, so they reach the recorder
// through this pointer. The one constructed or installed last holds it, and it must be set before
// the game calls any of them.
Messages *gMessages = nullptr;

// A payload layout: space-separated fields "K:name", where K is a kind of
// DecodedField; "K*:name" repeats the field to the end of the payload and
// "K:name?other=N" reads the field only when the earlier field `other` was N.
struct Layout {
  // For a temporary entity this is the first payload byte; for an engine message it is the message
  // type itself.
  int code;
  const char *name;
  const char *fields;
};

// The ten bytes every beam effect ends with.
#define VT_BEAM_BYTES "B:startframe B:framerate B:life B:width B:noise B:r B:g B:b B:brightness B:scroll"

// Fields stand in wire order, and a field used in a condition must come before the one that
// depends on it. In "bsp decal" the model is read only when entity is not 0, so the payload is two
// bytes shorter for entity 0. The beam entries rely on the space before the shared tail to keep
// the joined fields apart.
const Layout kTempEntityLayouts[] = {
    {0, "beam points", "D:x D:y D:z D:endx D:endy D:endz s:sprite " VT_BEAM_BYTES},
    {1, "beam entity point", "s:entity D:endx D:endy D:endz s:sprite " VT_BEAM_BYTES},
    {3, "explosion", "D:x D:y D:z s:sprite B:scale B:framerate B:flags"},
    {5, "smoke", "D:x D:y D:z s:sprite B:scale B:framerate"},
    {6, "tracer", "D:x D:y D:z D:endx D:endy D:endz"},
    {8, "beam entities", "s:start s:end s:sprite " VT_BEAM_BYTES},
    {9, "sparks", "D:x D:y D:z"},
    {11, "teleport", "D:x D:y D:z"},
    {13, "bsp decal", "D:x D:y D:z s:decal s:entity s:model?entity!=0"},
    {14, "implosion", "D:x D:y D:z B:radius B:count B:life"},
    {17, "sprite", "D:x D:y D:z s:sprite B:scale B:brightness"},
    {21, "beam cylinder", "D:x D:y D:z D:axisx D:axisy D:axisz s:sprite " VT_BEAM_BYTES},
    {22, "beam follow", "s:entity s:sprite B:life B:width B:r B:g B:b B:brightness"},
    {24, "beam ring", "s:start s:end s:sprite " VT_BEAM_BYTES},
    {25, "streak splash", "D:x D:y D:z D:dirx D:diry D:dirz B:color s:count s:speed s:random"},
    {27, "dynamic light", "D:x D:y D:z B:radius B:r B:g B:b B:life B:decay"},
    {28, "entity light", "W:entity D:x D:y D:z D:radius B:r B:g B:b B:life D:decay"},
    {29, "text message",
     "B:channel s:x s:y B:effect B:r1 B:g1 B:b1 B:a1 B:r2 B:g2 B:b2 B:a2 W:fadein W:fadeout W:holdtime "
     "W:fxtime?effect=2 T:text"},
    {99, "kill beam", "s:entity"},
    {100, "large funnel", "D:x D:y D:z s:sprite s:flag"},
    {101, "blood stream", "D:x D:y D:z D:dirx D:diry D:dirz B:color B:amount"},
    {104, "decal", "D:x D:y D:z B:decal s:entity"},
    {105, "fizz", "s:entity s:sprite B:density"},
    {106, "model", "D:x D:y D:z D:velx D:vely D:velz A:yaw s:model B:sound B:life"},
    {108, "break model",
     "D:x D:y D:z D:sizex D:sizey D:sizez D:velx D:vely D:velz B:random s:model B:count B:life B:flags"},
    {109, "gunshot decal", "D:x D:y D:z s:entity B:decal"},
    {110, "sprite spray", "D:x D:y D:z D:dirx D:diry D:dirz s:sprite B:count B:speed B:noise"},
    {111, "ricochet", "D:x D:y D:z B:scale"},
    {112, "player decal", "B:player D:x D:y D:z s:entity B:decal"},
    {113, "bubbles", "D:minx D:miny D:minz D:maxx D:maxy D:maxz D:height s:sprite B:count D:speed"},
    {114, "bubble trail", "D:fromx D:fromy D:fromz D:tox D:toy D:toz D:height s:sprite B:count D:speed"},
    {115, "blood sprite", "D:x D:y D:z s:spray s:drop B:color B:scale"},
    {116, "world decal", "D:x D:y D:z B:decal"},
    {117, "world decal high", "D:x D:y D:z B:decal"},
    {118, "decal high", "D:x D:y D:z B:decal s:entity"},
    {119, "projectile", "D:x D:y D:z D:velx D:vely D:velz s:model B:life B:owner"},
    {122, "particle burst", "D:x D:y D:z s:radius B:color B:duration"},
    {125, "kill player attachments", "B:player"},
};
#undef VT_BEAM_BYTES

// User messages by name; durations and amplitudes of shakes and fades are
// unsigned on the wire.
const std::pair<const char *, const char *> kUserLayouts[] = {
    {"CurWeapon", "B:state B:id C:clip"},
    {"Geiger", "B:range"},
    {"Flashlight", "B:on B:battery"},
    {"FlashBat", "B:battery"},
    {"Health", "B:health"},
    {"Damage", "B:armor B:health L:bits D:x D:y D:z"},
    {"Battery", "s:armor"},
    {"Train", "B:speed"},
    {"HudText", "T:text"},
    {"SayText", "B:sender T:text"},
    {"TextMsg", "B:destination T:message T*:param"},
    {"WeaponList", "T:weapon C:ammo1 B:max1 C:ammo2 B:max2 C:slot C:position C:id B:flags"},
    {"ResetHUD", "B:zero"},
    {"InitHUD", ""},
    {"GameTitle", "B:zero"},
    {"DeathMsg", "B:killer B:victim T:weapon"},
    {"ScoreInfo", "B:player s:frags s:deaths s:zero s:team"},
    {"TeamInfo", "B:player T:team"},
    {"TeamScore", "T:team s:frags s:deaths"},
    {"GameMode", "B:mode"},
    {"MOTD", "B:last T:chunk"},
    {"ServerName", "T:name"},
    {"AmmoPickup", "B:type B:amount"},
    {"WeapPickup", "B:id"},
    {"ItemPickup", "T:item"},
    {"HideWeapon", "B:bits"},
    {"SetFOV", "B:fov"},
    {"ShowMenu", "s:slots C:time B:more T:text"},
    {"ScreenShake", "W:amplitude W:duration W:frequency"},
    {"ScreenFade", "W:duration W:holdtime s:flags B:r B:g B:b B:a"},
    {"AmmoX", "B:type B:amount"},
    {"TeamNames", "B:count T*:team"},
    {"StatusText", "B:line T:text"},
    {"StatusValue", "B:number s:value"},
    // The framework's additions (NVG, NVGActivate and BumpLight carry
    // nothing anyone reads: no layout).
    {"SetFog", "B:r B:g B:b s:fadetime s:start s:end"},
    {"KeyedDLight", "B:key B:on D:x?on=1 D:y?on=1 D:z?on=1 B:radius?on=1 B:r?on=1 B:g?on=1 B:b?on=1"},
    {"SetSky", "B:mode D:x D:y D:z"},
    {"HUDColor", "L:color"},
    {"AddShine", "B:scale B:alpha D:minx D:maxx D:miny D:maxy D:z T:texture"},
    {"Particle", "B:entity T:definition"},
    {"StatusIcon", "B:state T:sprite B:r B:g B:b"},
    {"PlayMP3", "T:file"},
    {"Logo", "B:show"},
    {"PlayMP3", "T:track"},  // Quillary's music
    {"StopMP3", ""},
};

// An empty field string marks a known message without payload. That differs from a null layout,
// which makes the decoder list raw bytes.
const Layout kEngineLayouts[] = {
    {30, "intermission", ""},
    {35, "weapon animation", "B:sequence B:body"},
    {51, "director", "B:length B:command s:victim s:inflictor L:flags"},
    {37, "room type", "s:type"},
};

// Reads fields off a payload; a field that does not fit stops the read.
class Reader {
 public:
  // The bytes are borrowed, not copied, so the payload must outlive the reader.
  Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  size_t left() const { return size_ - at_; }

  // A read that fails leaves the position where it was, so left() still counts the bytes of the
  // field that did not fit. An unknown kind fails the same way.
  bool read(char kind, DecodedField &out) {
    out.kind = kind;
    switch (kind) {
      case 'B': return integer(1, false, out);
      case 'C': return integer(1, true, out);
      case 's': return integer(2, true, out);
      case 'W': return integer(2, false, out);
      case 'L': return integer(4, true, out);
      case 'A':
        if (!integer(1, true, out)) return false;
        // A signed byte splits the turn into 256 steps: 64 gives 90 degrees, and 192 is read as
        // -64 and gives -90.
        out.number = static_cast<float>(out.value) * (360.0f / 256.0f);
        return true;
      case 'D':
        if (!integer(2, true, out)) return false;
        // Coordinates travel in eighths of a unit, so a stored 288 becomes 36.
        out.number = static_cast<float>(out.value) * 0.125f;
        return true;
      case 'T': return text(out);
      default: return false;
    }
  }

 private:
  bool integer(size_t width, bool is_signed, DecodedField &out) {
    if (left() < width) return false;
    uint32_t v = 0;
    // The lowest byte comes first, the order in which Put writes them.
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(data_[at_ + i]) << (8 * i);
    at_ += width;
    int64_t value = v;
    // The value of the sign bit, held in 64 bits so that the four-byte case fits. For one byte it
    // is 128: a signed 254 is at or above it, so 256 is taken off and -2 remains.
    const int64_t top = int64_t{1} << (8 * width - 1);
    if (is_signed && value >= top) value -= top * 2;
    out.value = value;
    return true;
  }

  bool text(DecodedField &out) {
    // The search stays within the bytes left; a string without its terminator there counts as cut
    // off and is not returned in part.
    const void *nul = left() ? std::memchr(data_ + at_, 0, left()) : nullptr;
    if (!nul) return false;
    const size_t length = static_cast<size_t>(static_cast<const uint8_t *>(nul) - (data_ + at_));
    out.text.assign(reinterpret_cast<const char *>(data_ + at_), length);
    // Steps over the terminator as well, so the next field starts on its own first byte.
    at_ += length + 1;
    return true;
  }

  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

// One layout token taken apart; an empty condition means the field is read unconditionally.
struct FieldSpec {
  char kind = 'B';
  bool repeat = false;
  std::string name;
  std::string condition;  // earlier field name
  int64_t conditionValue = 0;
  bool conditionNegated = false;  // "?name!=value": read unless the field holds the value
};

// Splits a token by its marks. "s:model?entity!=0" gives kind s, name "model", condition "entity",
// value 0 and negated; "W:fxtime?effect=2" gives condition "effect", value 2, not negated.
// "T*:param" sets repeat, since the star stands right after the kind.
FieldSpec ParseField(const std::string &token) {
  FieldSpec layout;
  layout.kind = token.empty() ? 'B' : token[0];
  size_t at = 1;
  if (token.size() > at && token[at] == '*') {
    layout.repeat = true;
    ++at;
  }
  const size_t colon = token.find(':', at);
  const size_t question = token.find('?');
  layout.name = token.substr(colon + 1, question == std::string::npos ? std::string::npos : question - colon - 1);
  if (question != std::string::npos) {
    const size_t equals = token.find('=', question);
    // The '!' sits just before the '=' and has to be cut from the condition's name, or the lookup
    // would search for "entity!".
    layout.conditionNegated = equals > question + 1 && token[equals - 1] == '!';
    const size_t nameEnd = layout.conditionNegated ? equals - 1 : equals;
    layout.condition = token.substr(question + 1, nameEnd - question - 1);
    layout.conditionValue = std::strtoll(token.c_str() + equals + 1, nullptr, 10);
  }
  return layout;
}

bool ConditionHolds(const DecodedMessage &message, const FieldSpec &layout) {
  if (layout.condition.empty()) return true;
  // A field that was not read yields INT64_MIN, which no layout here compares with. A plain "="
  // condition then fails and skips its field, while a negated one holds.
  return (message.integer(layout.condition, INT64_MIN) == layout.conditionValue) != layout.conditionNegated;
}

// Used when there is no layout: the payload becomes a run of fields all named "byte", so nothing
// is lost and nothing counts as unread.
void ReadRawBytes(Reader &reader, DecodedMessage &out) {
  DecodedField field;
  field.name = "byte";
  while (reader.read('B', field)) out.fields.push_back(field);
}

// Walks the layout and the payload side by side. Skipped conditional fields leave no entry in the
// result. A null layout leaves known unset, so callers can tell raw bytes from decoded fields.
DecodedMessage DecodeWithLayout(const std::string &name, const char *layout, Reader &reader) {
  DecodedMessage out;
  out.name = name;
  if (!layout) {
    ReadRawBytes(reader, out);
    return out;
  }
  out.known = true;
  std::istringstream tokens(layout);
  std::string token;
  while (tokens >> token) {
    // This hides the layout string of the same name, which the token stream has already copied.
    const FieldSpec layout = ParseField(token);
    // The condition is checked against the fields decoded so far, so a field that is skipped takes
    // no bytes.
    if (!ConditionHolds(out, layout)) continue;
    DecodedField field;
    field.name = layout.name;
    if (layout.repeat) {
      while (reader.left() && reader.read(layout.kind, field)) out.fields.push_back(field);
      // Bytes still left after the repeats are a last element that did not fit, so the message is
      // marked incomplete.
      if (reader.left()) out.complete = false;
      continue;
    }
    // Once a field does not fit, the start of the later ones is unknown, so decoding stops and
    // keeps what it has.
    if (!reader.read(layout.kind, field)) {
      out.complete = false;
      break;
    }
    out.fields.push_back(field);
  }
  // With complete still set, a count above zero means the payload is longer than its layout.
  out.unread = reader.left();
  return out;
}

template <size_t N>
const Layout *FindLayout(const Layout (&table)[N], int code) {
  // A plain scan, because the tables are not sorted by code (51 stands before 37 among the
  // engine's). Null means that there is no layout.
  for (const Layout &layout : table)
    if (layout.code == code) return &layout;
  return nullptr;
}

// Engine writers: the values land in the open message in wire order.
void Put(uint32_t value, size_t width, const char *writer) {
  uint8_t bytes[4];
  // Only the low bytes are kept, lowest first: 300 written as one byte becomes 44.
  for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  gMessages->writeBytes(bytes, width, writer);
}

// A float turned into a bounded integer without an out-of-range conversion.
int32_t ClampToInt16(double v) {
  // NaN is the one value that differs from itself; it becomes 0, as converting it to an integer is
  // undefined.
  if (!(v == v)) return 0;
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  // The conversion drops the fraction toward zero.
  return static_cast<int32_t>(v);
}

void MessageBegin(int destination, int type, const float *origin, edict_t *client) {
  gMessages->begin(destination, type, origin, client);
}
void MessageEnd() { gMessages->end(); }
void WriteByte(int value) { Put(static_cast<uint32_t>(value), 1, "write_byte"); }
void WriteShort(int value) { Put(static_cast<uint32_t>(value), 2, "write_short"); }
void WriteLong(int value) { Put(static_cast<uint32_t>(value), 4, "write_long"); }
void WriteAngle(float value) {
  // Taking the remainder keeps the value within one turn before it is scaled: 450 becomes 90 and
  // is sent as 64, and -90 is sent as the low byte of -64. Infinity and NaN are sent as 0.
  const double turns = std::isfinite(value) ? std::fmod(static_cast<double>(value), 360.0) : 0.0;
  Put(static_cast<uint32_t>(static_cast<int32_t>(turns * 256.0 / 360.0)), 1, "write_angle");
}
void WriteCoord(float value) {
  // Eight steps per unit in 16 bits: 36 is sent as 288, while 5000 would need 40000, is held at
  // 32767 and reads back as 4095.875.
  Put(static_cast<uint32_t>(ClampToInt16(static_cast<double>(value) * 8.0)), 2, "write_coord");
}
void WriteString(const char *text) { gMessages->writeString(text); }

int RegisterUserMessage(const char *name, int size) { return gMessages->registerUserMessage(name, size); }

void EmitSound(edict_t *e, int channel, const char *sample, float volume, float attenuation, int flags, int pitch) {
  CapturedSound sound;
  sound.entity = gMessages->indexOf(e);
  sound.channel = channel;
  sound.sample = sample ? sample : "";
  sound.volume = volume;
  sound.attenuation = attenuation;
  sound.flags = flags;
  sound.pitch = pitch;
  // The sentence is looked up before the sound is stored, because the list receives a copy.
  gMessages->nameSentence(sound);
  gMessages->sounds.push_back(sound);
}

void EmitAmbientSound(edict_t *e, const float *pos, const char *sample, float volume, float attenuation, int flags,
                      int pitch) {
  CapturedSound sound;
  sound.ambient = true;
  sound.entity = gMessages->indexOf(e);
  // The position is recorded only when one is given, and no channel is set, since the call has
  // none.
  if (pos) sound.origin = Vector(pos);
  sound.sample = sample ? sample : "";
  sound.volume = volume;
  sound.attenuation = attenuation;
  sound.flags = flags;
  sound.pitch = pitch;
  gMessages->nameSentence(sound);
  gMessages->sounds.push_back(sound);
}

void ParticleEffect(const float *origin, const float *direction, float colour, float count) {
  CapturedParticles p;
  if (origin) p.origin = Vector(origin);
  if (direction) p.direction = Vector(direction);
  p.colour = colour;
  p.count = count;
  gMessages->particles.push_back(p);
}

// Keeps just the latest pattern of each style. Messages::clear leaves these in place, as they are
// a standing state rather than a list of happenings.
void LightStyle(int style, const char *pattern) { gMessages->lightStyles[style] = pattern ? pattern : ""; }

int DecalIndex(const char *name) { return gMessages->decalIndex(name); }

void StaticDecal(const float *position, int decal, int entity, int model) {
  CapturedStaticDecal d;
  if (position) d.position = Vector(position);
  d.decal = decal;
  d.entity = entity;
  d.model = model;
  gMessages->staticDecals.push_back(d);
}

void PrintToClient(edict_t *client, int level, const char *text) {
  gMessages->prints.push_back({gMessages->indexOf(client), level, text ? text : ""});
}

void ClientCommand(edict_t *client, const char *format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // The result is cut to 1023 characters and still terminated, so a longer command is recorded
  // shortened.
  std::vsnprintf(buffer, sizeof(buffer), format ? format : "", args);
  va_end(args);
  gMessages->clientCommands.emplace_back(gMessages->indexOf(client), buffer);
}

void PlaybackEvent(int flags, const edict_t *invoker, unsigned short index, float delay, const float *origin,
                   const float *angles, float f1, float f2, int i1, int i2, int b1, int b2) {
  CapturedEvent ev;
  ev.flags = flags;
  ev.invoker = gMessages->indexOf(invoker);
  ev.index = index;
  ev.delay = delay;
  if (origin) ev.origin = Vector(origin);
  if (angles) ev.angles = Vector(angles);
  // A zero origin or zero angles stand for the invoker's own, which the
  // clients receive in their place.
  if (invoker) {
    // Origin and angles are tested separately, so a call may give its own origin and still take
    // the invoker's angles.
    if (ev.origin == Vector(0, 0, 0)) ev.origin = invoker->v.origin;
    if (ev.angles == Vector(0, 0, 0)) ev.angles = invoker->v.angles;
  }
  ev.f1 = f1;
  ev.f2 = f2;
  ev.i1 = i1;
  ev.i2 = i2;
  ev.b1 = b1;
  ev.b2 = b2;
  gMessages->events.push_back(ev);
}

// Coordinates and angles print their scaled number, the other numeric kinds the integer from the
// wire. Text goes in quotes, so an empty string still shows.
std::string DescribeField(const DecodedField &f) {
  std::ostringstream out;
  out << f.name << '=';
  if (f.kind == 'T') {
    out << '"' << f.text << '"';
  } else if (f.kind == 'D' || f.kind == 'A') {
    out << f.number;
  } else {
    out << f.value;
  }
  return out.str();
}

}  // namespace

// --- decoded records -----------------------------------------------------------

const DecodedField *DecodedMessage::field(const std::string &wanted) const {
  // With repeated names the first one is returned, so the later elements of a "T*" field are
  // reached only by walking fields. The pointer goes into that vector and lasts until it changes.
  for (const DecodedField &f : fields)
    if (f.name == wanted) return &f;
  return nullptr;
}

// Gives the fallback for a missing field and for a text one. A scaled field loses its fraction, so
// 36.5 gives 36.
int64_t DecodedMessage::integer(const std::string &wanted, int64_t fallback) const {
  const DecodedField *f = field(wanted);
  if (!f || f->kind == 'T') return fallback;
  return (f->kind == 'D' || f->kind == 'A') ? static_cast<int64_t>(f->number) : f->value;
}

float DecodedMessage::number(const std::string &wanted, float fallback) const {
  const DecodedField *f = field(wanted);
  if (!f || f->kind == 'T') return fallback;
  return (f->kind == 'D' || f->kind == 'A') ? f->number : static_cast<float>(f->value);
}

// A missing field looks the same as an empty string here; use field() to tell them apart.
std::string DecodedMessage::text(const std::string &wanted) const {
  const DecodedField *f = field(wanted);
  return f ? f->text : std::string();
}

// Builds one line for logs: a Health message with the byte 100 reads "Health health=100". The
// notes at the end show a payload shorter or longer than its layout.
std::string DecodedMessage::describe() const {
  std::string out = name.empty() ? "?" : name;
  for (const DecodedField &f : fields) out += " " + DescribeField(f);
  if (!complete) out += " (truncated)";
  if (unread) out += " (+" + std::to_string(unread) + " unread)";
  return out;
}

DecodedMessage DecodeTempEntity(const uint8_t *data, size_t size) {
  Reader reader(data, size);
  DecodedField code;
  // Without even the code byte there is no effect to name, so the result is a generic, incomplete
  // message.
  if (!reader.read('B', code)) {
    DecodedMessage empty;
    empty.name = "temporary entity";
    empty.complete = false;
    return empty;
  }
  const Layout *layout = FindLayout(kTempEntityLayouts, static_cast<int>(code.value));
  const std::string name = layout ? layout->name : "effect " + std::to_string(code.value);
  DecodedMessage out = DecodeWithLayout(name, layout ? layout->fields : nullptr, reader);
  code.name = "code";
  // The code was read before the layout started, so it is put in front afterwards to keep the
  // fields in wire order. A layout's conditions therefore cannot refer to it.
  out.fields.insert(out.fields.begin(), code);
  return out;
}

DecodedMessage DecodeUserMessage(const std::string &name, const uint8_t *data, size_t size) {
  Reader reader(data, size);
  // Names must match exactly, case included, and the first entry that matches is used. Other names
  // fall through to raw bytes.
  for (const auto &[known, layout] : kUserLayouts)
    if (name == known) return DecodeWithLayout(name, layout, reader);
  return DecodeWithLayout(name, nullptr, reader);
}

DecodedMessage DecodeEngineMessage(int type, const uint8_t *data, size_t size) {
  Reader reader(data, size);
  // The whole payload is passed on, because DecodeTempEntity starts a reader of its own and takes
  // the effect's code from the first byte.
  if (type == kTempEntityMessageType) return DecodeTempEntity(data, size);
  const Layout *layout = FindLayout(kEngineLayouts, type);
  return DecodeWithLayout(layout ? layout->name : "engine message " + std::to_string(type),
                          layout ? layout->fields : nullptr, reader);
}

// --- the recorder --------------------------------------------------------------

Messages::Messages() { gMessages = this; }

// Gives up the shared pointer only while still holding it, so that destroying an older recorder
// does not cut off a newer one.
Messages::~Messages() {
  if (gMessages == this) gMessages = nullptr;
}

// Takes over as the current recorder even if another was constructed later. The table's address is
// kept for indexOf, so the table must stay alive as long as entities are looked up.
void Messages::install(enginefuncs_t &engine) {
  gMessages = this;
  engine_ = &engine;
  engine.message_begin = MessageBegin;
  engine.message_end = MessageEnd;
  engine.write_byte = WriteByte;
  engine.write_short = WriteShort;
  engine.write_long = WriteLong;
  engine.write_angle = WriteAngle;
  engine.write_coord = WriteCoord;
  engine.write_string = WriteString;
  engine.register_user_message = RegisterUserMessage;
  engine.emit_sound = EmitSound;
  engine.emit_ambient_sound = EmitAmbientSound;
  engine.particle_effect = ParticleEffect;
  engine.light_style = LightStyle;
  engine.decal_index = DecalIndex;
  engine.static_decal = StaticDecal;
  engine.client_print = PrintToClient;
  engine.client_command = ClientCommand;
  engine.playback_event = PlaybackEvent;
}

// Empties the lists gathered so far, for instance between two stretches of play. Registered
// messages, decal numbers and light styles stay, since the game goes on using the numbers it was
// given. A message still open is abandoned, and further writes to it are noted as protocol errors.
void Messages::clear() {
  messages.clear();
  sounds.clear();
  events.clear();
  particles.clear();
  staticDecals.clear();
  prints.clear();
  clientCommands.clear();
  protocolErrors.clear();
  roomTypes.clear();
  screenShakes.clear();
  screenFades.clear();
  open_ = false;
}

namespace {

constexpr int kRoomTypeMessageType = 37;

// The sentence names of a sentence file in the engine's numbering: a line
// counts when, after leading blanks, it starts with a letter and holds a
// blank after the name.
std::vector<std::string> SentenceNames(const std::string &file) {
  std::vector<std::string> names;
  std::istringstream lines(file);
  std::string line;
  while (std::getline(lines, line)) {
    // Only spaces are skipped, so a line that starts with a tab is not counted.
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || !std::isalpha(static_cast<unsigned char>(line[start]))) continue;
    const size_t end = line.find_first_of(" \t\r", start);
    // The name must be followed by a space; one ended by a tab, a carriage return or the end of
    // the line is passed over. Skipped lines take no number, so loosening any of these tests would
    // shift the number of each sentence after them.
    if (end == std::string::npos || line[end] != ' ') continue;
    names.push_back(line.substr(start, end - start));
  }
  return names;
}

}  // namespace

// Fills in the sentence behind a sample such as "!12", where the number counts names from 0.
// Whatever cannot be resolved leaves the sound as it was.
void Messages::nameSentence(CapturedSound &sound) const {
  const std::string &sample = sound.sample;
  if (!sentenceFiles_ || sample.size() < 2 || sample[0] != '!') return;
  // Digits alone may follow the mark, five at most, which keeps the number at 99999 or below and
  // the conversion within range.
  if (sample.find_first_not_of("0123456789", 1) != std::string::npos || sample.size() > 6) return;
  const std::optional<std::string> file = sentenceFiles_->read("sound/sentences.txt");
  if (!file) return;
  const std::vector<std::string> names = SentenceNames(*file);
  const size_t number = std::stoul(sample.substr(1));
  if (number >= names.size()) return;
  sound.sentence = names[number];
  // Finds where the trailing digits begin: "AB_C12" splits into group "AB_C" and index 12. Names
  // start with a letter, so the search finds a non-digit and the group is not empty.
  const size_t digits = sound.sentence.find_last_not_of("0123456789") + 1;
  // A name without trailing digits belongs to no numbered group and keeps just its sentence.
  if (digits == sound.sentence.size()) return;
  sound.group = sound.sentence.substr(0, digits);
  sound.groupIndex = std::stoi(sound.sentence.substr(digits));
}

// -1 stands for no entity, and also for the time before an engine table with an index function is
// installed.
int Messages::indexOf(const edict_t *e) const {
  if (!e) return -1;
  return engine_ && engine_->index_of_edict ? engine_->index_of_edict(e) : -1;
}

void Messages::begin(int destination, int type, const float *origin, const edict_t *client) {
  // Noted before the reset, while the unfinished message's type is still known. That message is
  // then dropped, not stored.
  if (open_) protocolErrors.push_back("message_begin inside a message of type " + std::to_string(current_.type));
  open_ = true;
  current_ = CapturedMessage{};
  current_.destination = destination;
  current_.type = type;
  current_.hasOrigin = origin != nullptr;
  if (origin) current_.origin = Vector(origin);
  current_.client = indexOf(client);
  // Only user messages get a name and a registered size here, and end() uses the name to tell them
  // from the engine's own.
  if (const auto *user = findUserMessage(type)) {
    current_.name = user->first;
    current_.registeredSize = user->second;
  }
}

// Times and amplitudes travel as 4.12 fixed point, the frequency as 8.8.
void Messages::recordScreenEffect(const CapturedMessage &message) {
  // Effects are kept per client, so a message sent without a single client as target is not
  // recorded here; it still lands in the message list.
  if (message.client < 0 || (message.name != "ScreenShake" && message.name != "ScreenFade")) return;
  const DecodedMessage d = DecodeUserMessage(message.name, message.payload.data(), message.payload.size());
  // A payload of the wrong length would give misplaced values, so it is left out altogether.
  if (!d.complete || d.unread != 0) return;
  // Dividing by the value that stands for one undoes the fixed point: a duration of 8192 is 2, and
  // a frequency of 640 is 2.5.
  const auto fixed = [&d](const char *field, float one) { return static_cast<float>(d.integer(field)) / one; };
  if (message.name == "ScreenShake") {
    screenShakes[message.client].push_back(
        {fixed("amplitude", 4096), fixed("duration", 4096), fixed("frequency", 256)});
    return;
  }
  screenFades[message.client].push_back({fixed("duration", 4096), fixed("holdtime", 4096),
                                         static_cast<int>(d.integer("flags")), static_cast<int>(d.integer("r")),
                                         static_cast<int>(d.integer("g")), static_cast<int>(d.integer("b")),
                                         static_cast<int>(d.integer("a"))});
}

// Closes the open message, draws the per-client records from it, checks its size and stores it. A
// message that fails a check is stored all the same, with the fault noted in protocolErrors.
void Messages::end() {
  if (!open_) {
    protocolErrors.push_back("message_end without a message");
    return;
  }
  open_ = false;
  // The two bytes are joined low byte first and cast to keep the sign. A later room type for the
  // same client replaces the earlier one.
  if (current_.type == kRoomTypeMessageType && current_.payload.size() == 2 && current_.client >= 0)
    roomTypes[current_.client] = static_cast<int16_t>(current_.payload[0] | (current_.payload[1] << 8));
  recordScreenEffect(current_);
  // A negative registered size sets no fixed length, so such messages skip this comparison and
  // only the upper limit below applies.
  if (current_.registeredSize >= 0 && current_.payload.size() != static_cast<size_t>(current_.registeredSize))
    protocolErrors.push_back(current_.name + ": " + std::to_string(current_.payload.size()) +
                             " bytes, registered as " + std::to_string(current_.registeredSize));
  if (!current_.name.empty() && current_.payload.size() > kMaxUserMessagePayload)
    protocolErrors.push_back(current_.name + ": " + std::to_string(current_.payload.size()) + " bytes, more than " +
                             std::to_string(kMaxUserMessagePayload));
  messages.push_back(std::move(current_));
  // The move leaves the old contents unspecified, so a fresh message takes their place.
  current_ = CapturedMessage{};
}

// Bytes written with no message open are dropped, and the error names the writer that was called.
void Messages::writeBytes(const uint8_t *bytes, size_t count, const char *writer) {
  if (!open_) {
    protocolErrors.push_back(std::string(writer) + " outside a message");
    return;
  }
  current_.payload.insert(current_.payload.end(), bytes, bytes + count);
}

void Messages::writeString(const char *text) {
  const char *s = text ? text : "";
  // The terminator is sent too, as the decoder finds the end of the text by it: "hi" takes three
  // bytes, a null text one.
  writeBytes(reinterpret_cast<const uint8_t *>(s), std::strlen(s) + 1, "write_string");
}

namespace {

using UserMessageTable = std::map<int, std::pair<std::string, int>>;

// The user messages each game in the process registered, by game.
std::map<const void *, UserMessageTable> &GameMessages() {
  // Allocated once and never freed, so it remains usable while other static objects are destroyed
  // at exit.
  static auto *const tables = new std::map<const void *, UserMessageTable>;
  return *tables;
}

const void *CurrentGame() {
  // The host names the game that is running now, so the same lookup can give other results after a
  // different game is loaded.
  const Host *host = Host::current();
  return host ? host->gameKey() : nullptr;
}

}  // namespace

const std::pair<std::string, int> *Messages::findUserMessage(int type) const {
  // This recorder's own registrations come first, then those the running game made with any
  // recorder. Without a game the key is null, under which nothing is stored. The pointer goes into
  // a map and holds until its entry is erased.
  if (const auto own = user_.find(type); own != user_.end()) return &own->second;
  const auto game = GameMessages().find(CurrentGame());
  if (game == GameMessages().end()) return nullptr;
  const auto registered = game->second.find(type);
  return registered != game->second.end() ? &registered->second : nullptr;
}

// Drops a game's names, so that a later game under the same key does not inherit them. Pointers
// from findUserMessage into that table end here.
void Messages::ForgetGame(const void *game) { GameMessages().erase(game); }

// Returns the number the game must use for the message, or 0 when the name is empty or the numbers
// have run out. A name registered again gets its first number back, and its first size stays in
// force.
int Messages::registerUserMessage(const char *name, int size) {
  if (!name || !*name) return 0;
  for (const auto &[type, entry] : user_)
    if (entry.first == name) return type;
  // The engine's numbers stop below the user range; a byte carries the type.
  const int type = kFirstUserMessageType + static_cast<int>(user_.size());
  if (type > 255) return 0;
  user_[type] = {name, size};
  // The game's table outlives this recorder. A name already there keeps its entry, so a second
  // registration does not list it twice.
  if (const void *game = CurrentGame()) {
    UserMessageTable &table = GameMessages()[game];
    const auto named = [name](const auto &entry) { return entry.second.first == name; };
    if (std::none_of(table.begin(), table.end(), named)) table[type] = {name, size};
  }
  return type;
}

// Searches in the same order as findUserMessage. An unknown name gives 0, the value a failed
// registration returns.
int Messages::userMessageType(const std::string &name) const {
  for (const auto &[type, entry] : user_)
    if (entry.first == name) return type;
  const auto game = GameMessages().find(CurrentGame());
  if (game != GameMessages().end())
    for (const auto &[type, entry] : game->second)
      if (entry.first == name) return type;
  return 0;
}

int Messages::decalIndex(const char *name) {
  if (!name) return -1;
  const auto it = decals.find(name);
  if (it != decals.end()) return it->second;
  // With this flag set, names outside the table count as missing; otherwise they are given a
  // number on first use and keep it.
  if (unknownDecalsMissing) return -1;
  // Steps past numbers already in the table, which may have been filled in beforehand. With 5 next
  // and both 5 and 6 taken, the new decal gets 7 and the next search starts at 8.
  while (true) {
    bool taken = false;
    for (const auto &entry : decals) taken = taken || entry.second == next_decal_;
    if (!taken) break;
    ++next_decal_;
  }
  decals[name] = next_decal_;
  return next_decal_++;
}

// Tries the temporary entity type first, then the registered names, then the engine's own layouts.
// The name is looked up at this moment, not taken from the captured message, so the registration
// must still be on record.
DecodedMessage Messages::decode(const CapturedMessage &message) const {
  const uint8_t *data = message.payload.data();
  const size_t size = message.payload.size();
  if (message.type == kTempEntityMessageType) return DecodeTempEntity(data, size);
  if (const auto *user = findUserMessage(message.type)) return DecodeUserMessage(user->first, data, size);
  return DecodeEngineMessage(message.type, data, size);
}

// Decodes each stored message on every call and returns the matches in the order sent. Temporary
// entities go by the name of their effect, such as "explosion".
std::vector<DecodedMessage> Messages::decodedNamed(const std::string &name) const {
  std::vector<DecodedMessage> out;
  for (const CapturedMessage &m : messages) {
    DecodedMessage decoded = decode(m);
    if (decoded.name == name) out.push_back(std::move(decoded));
  }
  return out;
}

}  // namespace vt::host
