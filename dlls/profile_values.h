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
// The voice pitch of a scientist whose body value is negative, so that it
// names no head: the first head's.
constexpr int kHeadlessScientistPitch = 105;
// The spawn flags that set a cyclic monster maker going on its own: none, a
// cyclic maker makes only what its uses ask for.
constexpr int kCyclicMakerStartFlags = 0;
// The class a vehicle reports: past the relationship table's 17 classes,
// where the stock line's 14 is one of its rows.
constexpr int kVehicleClass = 17;
// The classes that feel about each other: the stock table's 14 and three
// more of the framework's own.
constexpr int kRelationshipClasses = 17;
// The spawn flag that keeps a soldier's or a guard's gun on him when he dies.
constexpr int kKeepsGunFlag = 1024;
// What a soldier's shot from an empty magazine sounds (the magazine stops it).
inline constexpr char kSoldierEmptyClick[] = "weapons/dryfire1.wav";
// The delay between a gibshooter's pieces where the map gives none: none,
// the framework's shooter throws its whole volley at once then.
constexpr float kGibShooterDefaultDelay = 0;
// Whether an env_blood without a "color" bleeds red (else colour 0).
constexpr bool kBloodRedWithoutColor = true;
// The spawn flag of an env_funnel that plays on every use (else it plays
// once and is removed).
constexpr int kFunnelRepeatableFlag = 2;
#else
constexpr int kQuietIfStuckFlag = 0;
constexpr int kWorldStdLightStyles = 13;
constexpr int kGuardSavedFields = 5;
constexpr int kHeadlessScientistPitch = 100;  // the talker's normal pitch
constexpr int kCyclicMakerStartFlags = 1;  // start on, as any maker
constexpr int kVehicleClass = 14;  // past the stock table's 14 classes
constexpr int kRelationshipClasses = 14;
constexpr int kKeepsGunFlag = 0;  // every gun falls
inline constexpr char kSoldierEmptyClick[] = "";  // none: no magazine stops a shot
constexpr float kGibShooterDefaultDelay = 0.1f;
constexpr bool kBloodRedWithoutColor = false;
constexpr int kFunnelRepeatableFlag = 0;
#endif

// What a monster reports of a patrol target it cannot find: the framework and
// Quillary quote the target's name; their patrols start without first
// turning toward the first corner.
#if defined(VT_FRAMEWORK) || defined(VT_QUILLARY)
inline constexpr char kPatrolTargetMissing[] = "ReadyMonster()--%s couldn't find target \"%s\"\n";
constexpr int kPatrolTurnsToFirstCorner = 0;
#else
inline constexpr char kPatrolTargetMissing[] = "ReadyMonster()--%s couldn't find target %s\n";
constexpr int kPatrolTurnsToFirstCorner = 1;
#endif

#ifdef VT_QUILLARY
// Quillary's shotgun model numbers its sequences from the reload on one later;
// the gun holds two shells (0 elsewhere: its arsenal row's clip), brings two
// when found in the world and has no double shot.
constexpr int kShotgunSequenceShift = 1;
constexpr int kShotgunOwnClip = 2;
constexpr int kShotgunWorldAmmo = 2;
constexpr bool kShotgunDoubleShot = false;
// Its revolver is weapon 16, its 3 being the hand torch (0 elsewhere: the
// stock id), and its rifle an AK47 (view, world and player models).
constexpr int kRevolverOwnId = 16;
inline constexpr const char *kRifleModels[] = {"models/v_AK47.mdl", "models/w_AK47.mdl", "models/p_AK47.mdl"};
// A deathmatch spawn's pistol rounds are carried up to 50.
constexpr int kSpawnPistolCarry = 50;
// Its trip-mine beam is invisible, and its mine arms without a sound.
constexpr int kMineBeamBrightness = 0;
constexpr bool kMineActivateSound = false;
// Its soldiers' squad leaders look like the others.
constexpr bool kSoldierLeadersStandOut = false;
// Its player's weapons sit in seven slots.
constexpr int kItemSlots = 7;
#else
constexpr int kShotgunSequenceShift = 0;
constexpr int kShotgunOwnClip = 0;
constexpr int kShotgunWorldAmmo = 12;
constexpr bool kShotgunDoubleShot = true;
constexpr int kRevolverOwnId = 0;
inline constexpr const char *kRifleModels[] = {"models/v_9mmAR.mdl", "models/w_9mmAR.mdl", "models/p_9mmAR.mdl"};
constexpr int kSpawnPistolCarry = 250;
constexpr int kMineBeamBrightness = 64;
constexpr bool kMineActivateSound = true;
constexpr bool kSoldierLeadersStandOut = true;
constexpr int kItemSlots = 6;
#endif

// Whether the weapons' timers are kept for the client's prediction (relative
// to the weapon's own clock): not on the older revision's base, whose timers
// are in server time.
#ifdef VT_OLDER_BASE
constexpr int kWeaponPrediction = 0;
#else
constexpr int kWeaponPrediction = 1;
#endif

#ifdef VT_GNAWFIELD
// Gnawfield's bullsquids spit red, and a spit hurts by its size: the common
// one (scale 0.5) by the skill's damage, a bigger one more.
inline constexpr char kSquidSpitModel[] = "sprites/redbspit.spr";
inline constexpr char kSquidSprayModel[] = "sprites/redtspit.spr";
constexpr bool kSquidSpitHurtsBySize = true;
// The attack helicopter saves its shot counter after the stock fields and
// starts without rockets.
constexpr int kApacheSavedFields = 15;
constexpr bool kApacheSpawnsArmed = false;
// Its alien grunt, gunship, zombies and scientists keep the health a map
// gives them (the others, and every creature elsewhere, their own); its
// scientists keep the map's skin too, the dark head's skin only taking the
// place of skin 0.
constexpr bool kMapHealthKept = true;
constexpr bool kSciMapSkinKept = true;
// Its soldiers, guards and talkers with this spawn flag are zombies.
constexpr int kZombieVariant = 64;
// The spawn flags of an alien grunt that fights in melee only, of a houndeye
// that bites (it must come close, its warm-up bites and its blast is only a
// hunting cry) and of a soldier's repel spawner whose soldier wears the rope
// of his own model.
constexpr int kAGruntMeleeOnlyFlag = 256;
constexpr int kHoundBiteFlag = 256;
constexpr int kOwnRopeFlag = 32;
// The houndeye's warm-up draws from its first three cries.
constexpr int kHoundWarmUps = 3;
#else
inline constexpr char kSquidSpitModel[] = "sprites/bigspit.spr";
inline constexpr char kSquidSprayModel[] = "sprites/tinyspit.spr";
constexpr bool kSquidSpitHurtsBySize = false;
constexpr int kApacheSavedFields = 14;
constexpr bool kApacheSpawnsArmed = true;
constexpr bool kMapHealthKept = false;
constexpr bool kSciMapSkinKept = false;
constexpr int kZombieVariant = 0;  // none
constexpr int kAGruntMeleeOnlyFlag = 0;
constexpr int kHoundBiteFlag = 0;
constexpr int kOwnRopeFlag = 0;
constexpr int kHoundWarmUps = 2;
#endif

// --- Effects, spawning and saving of the world ------------------------------------
#ifdef VT_FRAMEWORK
// The spawn flag that has an info_target carry an invisible sprite, so that
// it is sent to the clients and a beam can follow it as an entity.
constexpr int kTargetSentToClientsFlag = 1;
// The solid type of a flying gib: a trigger's (1), which touches without
// blocking.
constexpr int kFlyingGibSolid = 1;
// A beam whose damage is 0 or less heals what it touches at that rate.
constexpr bool kBeamsHeal = true;
#else
constexpr int kTargetSentToClientsFlag = 0;  // none: a target is a plain point
constexpr int kFlyingGibSolid = 3;  // a slide box's, as a monster's
constexpr bool kBeamsHeal = false;  // a beam without damage does nothing
#endif

// --- Creatures and their AI -----------------------------------------------------
#ifdef VT_FRAMEWORK
// A troop transport that finds no soldier to keep up holds four empty places
// (0: it leaves the level); one look along its path passes at most a hundred
// slow points (0: one round of the level's entities).
constexpr int kOspreyEmptySquad = 4;
constexpr int kOspreyLookAhead = 100;
// An unnamed display monster starts its scene within its first moments.
constexpr float kCineFirstThink = 0.1f;
// A talker's refusal to follow the one who provoked it is told at this alert
// level (at_aiconsole).
constexpr int kFollowRefusalAlert = 2;
// The spawn flag that gives the security guard and the scientist their
// pre-disaster groups (the monster's pre-disaster flag).
constexpr int kPreDisasterVoiceFlag = 256;
// The spawn flag that seats a sitting scientist after the disaster.
constexpr int kSitAfterDisasterFlag = 1024;
// A soldier without grenades has no grenade sequence (1; the stock one takes
// up the launcher's, 0).
constexpr int kGruntNeedsGrenades = 1;
// The dead soldier's bodies (the last three with the dark skin), and the guns
// he takes from his weapons value: MP5, shotgun, none.
constexpr int kDeadGruntBodies = 8;
constexpr int kDeadGruntGuns = 3;
// A node's "hinttype" key is read but answered as unhandled, as the
// framework's entity base answers a key of none of its own.
constexpr int kNodeHintTypeHandled = 0;
#else
constexpr int kOspreyEmptySquad = 0;
constexpr int kOspreyLookAhead = 0;
constexpr float kCineFirstThink = 1.0f;  // its interval
constexpr int kFollowRefusalAlert = 1;  // at_console
constexpr int kPreDisasterVoiceFlag = 0;  // none: they speak as after it
constexpr int kSitAfterDisasterFlag = 0;  // none: he always sits before it
constexpr int kGruntNeedsGrenades = 0;
constexpr int kDeadGruntBodies = 4;
constexpr int kDeadGruntGuns = 0;  // none: the body alone shows his gun
constexpr int kNodeHintTypeHandled = 1;
#endif

// --- The player -------------------------------------------------------------------
// The owner his saved record names in its reports: the framework's class
// label, the stock line's the record's name.
#ifdef VT_FRAMEWORK
inline constexpr char kPlayerRecordOwner[] = "cPLAYER";
#else
inline constexpr char kPlayerRecordOwner[] = "PLAYER";
#endif

// How much a lit flashlight adds to its bearer's light as monsters see it.
#ifdef VT_FRAMEWORK
constexpr int kFlashlightShowsBearer = 200;
#else
constexpr int kFlashlightShowsBearer = 0;
#endif

// --- Weapons ----------------------------------------------------------------------
#ifdef VT_FRAMEWORK
// The framework's crossbow model has one holster and one reload sequence,
// loaded or not, and its crossbow sounds a fire of its own.
constexpr int kCrossbowHolsterLoaded = 7;
constexpr int kCrossbowHolsterEmpty = 7;
constexpr int kCrossbowReload = 5;
inline constexpr char kCrossbowFireSound[] = "weapons/arrow6_fire.wav";
// Its gauss gun takes a second to put away; its spin sounds on every charging
// step, the overloading one too, and the overload stops nothing; its shot and
// its overload light up the holder.
constexpr float kGaussHolsterTime = 1.0f;
constexpr bool kGaussSpinsThroughOverload = true;
constexpr bool kGaussLightsHolder = true;
// Its crossbow draws with one sequence, loaded or not, and its bolt's blast
// is a large one.
constexpr int kCrossbowDrawLoaded = 6;
constexpr int kCrossbowDrawEmpty = 6;
constexpr float kBoltBlastDamage = 200;
constexpr int kBoltBlastScale = 50;
// Its egon's wide beam lights up the holder too.
constexpr bool kEgonWideLightsHolder = true;
// Its revolver has no zoom: the secondary attack is a rapid, wider shot.
constexpr bool kRevolverRapidFire = true;
// Its satchel's buttons are swapped: the primary sets off the charges out.
constexpr bool kSatchelPrimarySetsOff = true;
// Its trip mine shows the arming as it is placed.
constexpr bool kMineArmShown = true;
// Its hand grenade keeps a throw under way when put away.
constexpr bool kGrenadeHolsterKeepsThrow = true;
// A monster's revolver round deals the player's revolver damage and leaves
// its impact to the tracer that marks it, as the 12mm round does.
constexpr bool kMonsterRevolverRounds = true;
#else
constexpr int kCrossbowHolsterLoaded = 10;
constexpr int kCrossbowHolsterEmpty = 11;
constexpr int kCrossbowReload = 7;
inline constexpr char kCrossbowFireSound[] = "weapons/xbow_fire1.wav";
constexpr float kGaussHolsterTime = 0.5f;
constexpr bool kGaussSpinsThroughOverload = false;  // the overload stops the spin
constexpr bool kGaussLightsHolder = false;
constexpr int kCrossbowDrawLoaded = 8;
constexpr int kCrossbowDrawEmpty = 9;
constexpr float kBoltBlastDamage = 40;
constexpr int kBoltBlastScale = 10;
constexpr bool kEgonWideLightsHolder = false;
constexpr bool kRevolverRapidFire = false;  // the secondary attack zooms in multiplayer
constexpr bool kSatchelPrimarySetsOff = false;  // the secondary does
constexpr bool kMineArmShown = false;
constexpr bool kGrenadeHolsterKeepsThrow = false;  // putting it away clears the throw
constexpr bool kMonsterRevolverRounds = false;  // a monster's revolver round is a 9mm's
#endif

// --- Rules --------------------------------------------------------------------------
// Whether the story game clears the team flag: the framework's leaves it as
// the last map left it.
#ifdef VT_FRAMEWORK
constexpr bool kStoryGameClearsTeamplay = false;
#else
constexpr bool kStoryGameClearsTeamplay = true;
#endif

// --- Moving brushes -----------------------------------------------------------------
#ifdef VT_FRAMEWORK
// A use that asks a pendulum for the state it is in (swinging is on) does
// nothing, and a pendulum that comes to rest says so on the console.
constexpr bool kPendulumUseKeepsState = true;
constexpr bool kPendulumReportsRest = true;
// The spawn flag that keeps a player's use from pushing a pushable.
constexpr int kPushableNoUseFlag = 0x200;
// A wheel whose master is off does not turn.
constexpr bool kWheelHeedsMaster = true;
#else
constexpr bool kPendulumUseKeepsState = false;  // every use turns it
constexpr bool kPendulumReportsRest = false;
constexpr int kPushableNoUseFlag = 0;  // none: a player's use always pushes
constexpr bool kWheelHeedsMaster = false;  // a wheel reads no master
#endif
