#pragma once
// The values in which a profile's code differs from the stock line's and in
// nothing else: each chosen here once, by the profile's switch, and read by
// name where it applies.

#ifdef VT_FRAMEWORK
// The spawn flag that keeps a monster started in a wall from reporting the
// level-design error.
constexpr int kQuietIfStuckFlag = 128;
// The standard light styles the world sets at every level start, from 0.
constexpr int kWorldStdLightStyles = 14;
// The security guard's saved fields (the framework's his map body too): the
// guards derived from him save them under their own records.
constexpr int kGuardSavedFields = 6;
#else
constexpr int kQuietIfStuckFlag = 0;
constexpr int kWorldStdLightStyles = 13;
constexpr int kGuardSavedFields = 5;
#endif

// What a monster reports of a patrol target it cannot find: the framework and
// Quillary quote the target's name.
#if defined(VT_FRAMEWORK) || defined(VT_QUILLARY)
inline constexpr char kPatrolTargetMissing[] = "ReadyMonster()--%s couldn't find target \"%s\"\n";
#else
inline constexpr char kPatrolTargetMissing[] = "ReadyMonster()--%s couldn't find target %s\n";
#endif
