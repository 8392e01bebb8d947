#pragma once
// Reading the studio model data that the engine hands out for an entity's
// model (model_header). The data are the engine's: read only, in the order the
// engine's model loader left them in memory. Every index that reaches these
// functions from a map, a save or the model itself is checked before use.

#include "activity.h"
#include "cbase.h"
#include "studio_flags.h"

// Bone controller and blend types: any axis bit marks a rotation.
enum { STUDIO_TYPES_ROTATION = 0x38 };
// Events from this number on are the client's; the server never sees them.
enum { EVENT_CLIENT = 5000 };
// Longest option text of an event inside the model data.
enum { STUDIO_EVENT_OPTIONS = 64 };

int ExtractBbox(void *model, int sequence, float *mins, float *maxs);
int LookupActivity(void *model, entvars_t *pev, int activity);
int LookupActivityHeaviest(void *model, entvars_t *pev, int activity);
int LookupSequence(void *model, const char *label);
void GetEyePosition(void *model, float *out);
int IsSoundEvent(int eventNumber);
void SequencePrecache(void *model, const char *sequenceName);
void GetSequenceInfo(void *model, entvars_t *pev, float *frameRate, float *groundSpeed);
int GetSequenceFlags(void *model, entvars_t *pev);
int GetAnimationEvent(void *model, entvars_t *pev, MonsterEvent_t *event, float start, float end, int index);
float SetController(void *model, entvars_t *pev, int controller, float value);
float SetBlending(void *model, entvars_t *pev, int blender, float value);
int FindTransition(void *model, int endingSequence, int goalSequence, int *direction);
void SetBodygroup(void *model, entvars_t *pev, int group, int value);
int GetBodygroup(void *model, entvars_t *pev, int group);

#ifdef VT_FRAMEWORK
// The model's bone count; 0, with an alert, for missing model data or a bone
// table that does not lie inside them.
int GetBoneCount(void *model);
// Overwrites the default positions of the first `count` bones (at most the
// model's) in the model data, which every entity showing the model shares.
void SetBones(void *model, const float (*positions)[3], int count);
// The sub-models of a body part; 0 for a part the model data do not hold.
int GetBodyPartModelCount(void *model, int part);
#endif
