// atonwick_amd64: the stock game with Atonwick's Roy.
#include "game.h"
#include "library_data.h"
#include "roy.h"

cvar_t sv_game_build_commit = {"sv_game_build_commit", "4b65631-dirty", 0, 0, nullptr};
cvar_t sv_game_build_branch = {"sv_game_build_branch", "atonwick", 0, 0, nullptr};

namespace {

const CvarDefinition kRoyHealth[] = {{"sk_roy_health1", "0", 0}, {"sk_roy_health2", "0", 0}, {"sk_roy_health3", "0", 0}};
const CvarInsertion kInsertions[] = {{"sk_nihilanth_zap3", kRoyHealth, 3}};
const SkillInsertion kSkillValues[] = {{"sk_nihilanth_zap", "sk_roy_health", &gRoyHealth}};

}  // namespace

// Sweetmaw's launcher idle (3 s after a fidget) and saved trip-mine beam.
extern const GameLibraryData g_LibraryData = {
    .name = "atonwick_amd64",
    .cvars = gStockCvars,
    .cvar_count = gStockCvarCount,
    .insertions = kInsertions,
    .insertion_count = 1,
    .skill_insertions = kSkillValues,
    .skill_insertion_count = 1,
    .launcher_fidget_idle = 3,
    .weapons = {.mine_beam_saved = true},
};
