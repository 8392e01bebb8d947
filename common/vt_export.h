#pragma once
// Symbol visibility of game libraries. Game code compiles with hidden
// visibility; only what the engine looks up by name is exported.

// The boundary functions, the entity factories (named after their class) and
// every handler a saved game can name.
#define VT_EXPORT __attribute__((visibility("default")))

// A function of the stock code line that a later layer may define again. The
// stock definition is weak, so the layer's strong definition wins at link time.
// Only one layer may replace a given function.
#define VT_REPLACEABLE __attribute__((weak))
