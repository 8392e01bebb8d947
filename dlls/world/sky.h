#pragma once
// The sky the environment light publishes to the engine, the same in every
// library: its colour from the light's "_light" value and its direction from
// the light's angles.
#include "cbase.h"
#include "util.h"

void PublishSkyColour(const char *lightValue);
void PublishSkyDirection(const Vector &angles);

// The environment light of a line, over that line's switchable light: it
// publishes the sky and is otherwise that light.
template <class Light>
class CEnvironmentLight : public Light {
 public:
  void KeyValue(KeyValueData *kvd) override {
    if (!FStrEq(kvd->szKeyName, "_light")) return Light::KeyValue(kvd);
    PublishSkyColour(kvd->szValue);
    kvd->fHandled = 1;
  }
  void Spawn() override {
    PublishSkyDirection(this->pev->angles);
    Light::Spawn();
  }
};
