// Light entities that switch through four states, the dynamic light point,
// and the patterns of the standard light styles.
#include "lights.h"

#include "util.h"

namespace {

constexpr const char *kStdLightStyles[] = {
    "m",
    "mmnmmommommnonmmonqnmmo",
    "abcdefghijklmnopqrstuvwxyzyxwvutsrqponmlkjihgfedcba",
    "mmmmmaaaaammmmmaaaaaabcdefgabcdefg",
    "mamamamamama",
    "jklmnopqrstuvwxyzyxwvutsrqponmlkj",
    "nmonqnmomnmomomno",
    "mmmaaaabcdefgmmmmaaaammmaamm",
    "mmmaaammmaaammmabcdefaaaammmmabcdefmmmaaaa",
    "aaaaaaaazzzzzzzz",
    "mmamammmmammamamaaamammma",
    "abcdefghijklmnopqrrqponmlkjihgfedcba",
    "mmnnmmnnnmmnn",
    "a",
    "aabbccddeeffgghhiijjkkllmmmmmmmmmmmmmm",
    "abcdefghijklmmmmmmmmmmmmmmmmmmmmmmmmmm",
    "acegikmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
    "llkkjjiihhggffeeddccbbaaaaaaaaaaaaaaaa",
    "lkjihgfedcbaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "kigecaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
};
constexpr int kStdLightStyleCount = static_cast<int>(sizeof(kStdLightStyles) / sizeof(kStdLightStyles[0]));
static_assert(kStdLightStyleCount == 20 && kWorldStdLightStyles <= kStdLightStyleCount);

}  // namespace

string_t GetStdLightStyle(int style) {
  if (style < 0 || style >= kStdLightStyleCount) return MAKE_STRING("m");
  return MAKE_STRING(kStdLightStyles[style]);
}
