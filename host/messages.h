#pragma once
// What the game sends toward its clients, as the host records it: network
// messages byte for byte in the engine's wire encoding, sounds, particles,
// light styles, static decals, printed text, client commands and events,
// plus the one decoder that turns a message payload into named fields. The
// client tests read the same payloads with the same decoder.
//
// Wire encoding (little-endian, no padding): BYTE and CHAR one byte (low 8
// bits), SHORT two bytes (low 16 bits), LONG four bytes, ANGLE one byte of
// value * 256 / 360, COORD a signed 16-bit count of eighths of a unit
// (truncated, clamped to the 16-bit range), STRING the characters and a NUL.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine_funcs.h"

namespace vt::host {

class FileSystem;

// The engine's own message types below this number; user messages get
// numbers from it upward in the order they are registered.
constexpr int kFirstUserMessageType = 64;
constexpr int kTempEntityMessageType = 23;
// The longest payload of one user message; a longer one is a protocol error.
constexpr size_t kMaxUserMessagePayload = 192;

// One field as the decoder read it.
struct DecodedField {
  std::string name;
  char kind = 'B';      // B byte, C char, s short, W unsigned short, L long, A angle, D coord, T string
  int64_t value = 0;    // integer kinds
  float number = 0;     // angle and coord
  std::string text;     // string kind
};

struct DecodedMessage {
  std::string name;                  // user message name, effect name or engine message name
  std::vector<DecodedField> fields;  // in payload order
  bool known = false;                // a layout described the payload
  bool complete = true;              // every field of the layout fitted
  size_t unread = 0;                 // bytes left over after the layout

  const DecodedField *field(const std::string &name) const;
  // The field's integer (coords and angles truncated), or `fallback` when absent.
  int64_t integer(const std::string &name, int64_t fallback = -1) const;
  float number(const std::string &name, float fallback = 0) const;
  std::string text(const std::string &name) const;
  // "name field=value field=value ..." for failure output.
  std::string describe() const;
};

// Decoders of one payload: temporary effects by their first byte, user
// messages by name, engine messages by type number. Unknown layouts come
// back with `known` false and the bytes as fields named "byte".
DecodedMessage DecodeTempEntity(const uint8_t *data, size_t size);
DecodedMessage DecodeUserMessage(const std::string &name, const uint8_t *data, size_t size);
DecodedMessage DecodeEngineMessage(int type, const uint8_t *data, size_t size);

struct CapturedMessage {
  int destination = 0;
  int type = 0;
  bool hasOrigin = false;
  Vector origin{0, 0, 0};
  int client = -1;                // entity index of the addressed client, -1 for none
  std::string name;               // the user message's name when registered
  int registeredSize = -1;        // its registered size (-1 variable)
  std::vector<uint8_t> payload;
};

struct CapturedSound {
  bool ambient = false;
  int entity = -1;
  int channel = 0;
  Vector origin{0, 0, 0};          // ambient sounds only
  std::string sample;
  float volume = 0, attenuation = 0;
  int flags = 0, pitch = 0;
  // A sentence ("!" and its number) as the sentence file names it: the name,
  // its group (the name without its closing digits) and the index those
  // digits give; empty and -1 for a plain sample or an unknown number.
  std::string sentence;
  std::string group;
  int groupIndex = -1;
};

struct CapturedEvent {
  int flags = 0, invoker = -1;
  unsigned short index = 0;
  float delay = 0;
  // As the clients receive them: an event with an invoker played with a zero
  // origin or zero angles carries the invoker's.
  Vector origin{0, 0, 0}, angles{0, 0, 0};
  float f1 = 0, f2 = 0;
  int i1 = 0, i2 = 0, b1 = 0, b2 = 0;
};

struct CapturedParticles {
  Vector origin{0, 0, 0}, direction{0, 0, 0};
  float colour = 0, count = 0;
};

struct CapturedStaticDecal {
  Vector position{0, 0, 0};
  int decal = 0, entity = 0, model = 0;
};

struct CapturedPrint {
  int client = -1;
  int level = 0;
  std::string text;
};

// A screen shake or fade as one client received it, read back from the wire's
// fixed-point units into seconds and units.
struct ScreenShakeRecord {
  float amplitude = 0, duration = 0, frequency = 0;
};
struct ScreenFadeRecord {
  float duration = 0, holdTime = 0;
  int flags = 0, r = 0, g = 0, b = 0, a = 0;
};

class Messages {
 public:
  Messages();
  ~Messages();
  Messages(const Messages &) = delete;
  Messages &operator=(const Messages &) = delete;

  // Points the message, sound, decal, print, event and user-message
  // registration slots of the engine table at this recorder. Do this before
  // the table is handed to the game. Entity indexes are taken through the
  // table's `index_of_edict`, so the table must outlive the recorder's use.
  void install(enginefuncs_t &engine);

  // Everything recorded, in order.
  std::vector<CapturedMessage> messages;
  std::vector<CapturedSound> sounds;
  std::vector<CapturedEvent> events;
  std::vector<CapturedParticles> particles;
  std::vector<CapturedStaticDecal> staticDecals;
  std::vector<CapturedPrint> prints;
  std::vector<std::pair<int, std::string>> clientCommands;  // client index, text
  std::map<int, std::string> lightStyles;
  // The room type last sent to each client (engine message 37), by entity index.
  std::map<int, int> roomTypes;
  // Every "ScreenShake" and "ScreenFade" each client received, in order, by
  // the client's entity index.
  std::map<int, std::vector<ScreenShakeRecord>> screenShakes;
  std::map<int, std::vector<ScreenFadeRecord>> screenFades;
  // Misuse of the message protocol by the game (a write outside a message, a
  // message begun inside another, an end without a begin, a fixed-size user
  // message of the wrong length, a user message longer than the limit).
  std::vector<std::string> protocolErrors;

  // Decal names the engine knows, with their indexes. A name asked for that is
  // not listed gets the next free index, unless `unknownDecalsMissing` is set:
  // then it answers -1.
  std::map<std::string, int> decals;
  bool unknownDecalsMissing = false;

  void clear();

  // Names the sentences played from "sound/sentences.txt" of this game folder,
  // read as the engine reads it; without one sentences keep only their number.
  void useSentenceFile(const FileSystem *files) { sentenceFiles_ = files; }
  // Fills the sentence fields of a sound whose sample is "!" and a number.
  void nameSentence(CapturedSound &sound) const;

  // Decodes a captured message by its type: temporary effects, registered
  // user messages, then the engine's own messages.
  DecodedMessage decode(const CapturedMessage &message) const;
  // Decoded messages of one user message name or one effect name, in order.
  std::vector<DecodedMessage> decodedNamed(const std::string &name) const;

  // User messages registered through this recorder, by type number.
  const std::map<int, std::pair<std::string, int>> &userMessages() const { return user_; }
  // A user message's type by name, or 0. Messages are named and decoded by
  // what this recorder saw registered, else by what the current host's game
  // registered through another: a game registers its messages once per load,
  // with the engine that runs its first level, and keeps their numbers.
  int userMessageType(const std::string &name) const;
  // Forgets the messages of a game that left the process.
  static void ForgetGame(const void *game);

  // Engine slots.
  void begin(int destination, int type, const float *origin, const edict_t *client);
  void end();
  void writeBytes(const uint8_t *bytes, size_t count, const char *writer);
  void writeString(const char *text);
  int registerUserMessage(const char *name, int size);
  int decalIndex(const char *name);
  int indexOf(const edict_t *e) const;

 private:
  void recordScreenEffect(const CapturedMessage &message);

  const enginefuncs_t *engine_ = nullptr;
  const FileSystem *sentenceFiles_ = nullptr;
  bool open_ = false;
  CapturedMessage current_;
  const std::pair<std::string, int> *findUserMessage(int type) const;  // name, size

  std::map<int, std::pair<std::string, int>> user_;  // type -> name, size
  int next_decal_ = 0;
};

}  // namespace vt::host
