# What each game library is built from: its layout profile, the layers that
# replace or add functions, its data, its library switches, and the names it
# may export. A library differs from the line it derives from only by these
# (docs/design.md, "How a library differs from the line it derives from"):
# a profile for a class layout that differs, a library switch or layer for what
# one library adds inside a profile, a function replaced once (listed in
# replaces/), and data (data/). Never by a copy of stock code.

set(VT_EXPORTS_DIR ${CMAKE_CURRENT_LIST_DIR}/exports)
set(VT_DATA_DIR ${CMAKE_CURRENT_LIST_DIR}/data)
set(VT_REPLACES_DIR ${CMAKE_CURRENT_LIST_DIR}/replaces)

# The Sweetmaw modification: the stock game with its pistol, hand grenade,
# snark, battery and launcher tuning (its data) and its versions of weapon
# functions that other libraries share (layers.cmake).
vt_add_game_library(sm_amd64
  PROFILE stock
  LAYERS vt_pm_shared ${VT_SWEETMAW_WEAPONS}
  DATA ${VT_DATA_DIR}/sm_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt
  REPLACES ${VT_SWEETMAW_WEAPONS_REPLACES})
target_include_directories(sm_amd64 PRIVATE ${PROJECT_SOURCE_DIR}/dlls)

# The small variants of the stock line are x86_64 libraries only.
if(NOT CMAKE_CROSSCOMPILING)
  # The Dossel modification: the stock game on the later crowbar and hand
  # grenade, whose single-player spawn gives the suit.
  vt_add_game_library(ds_amd64
    PROFILE stock
    LAYERS vt_pm_shared ${VT_REVISED_WEAPONS} vt_dossel
    DATA ${VT_DATA_DIR}/ds_amd64.cpp
    EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
            ${VT_EXPORTS_DIR}/stock-handlers.txt
    REPLACES ${VT_REPLACES_DIR}/ds_amd64.txt ${VT_REVISED_WEAPONS_REPLACES})

  # The Atonwick modification: the stock game with Roy (dlls/atonwick), his
  # skill values, a cap on momentary buttons' return speed and Sweetmaw's
  # gauss, launcher, satchel, snark and trip mine.
  vt_add_game_library(atonwick_amd64
    PROFILE stock
    LAYERS vt_pm_shared vt_atonwick ${VT_SWEETMAW_WEAPONS}
    DATA ${VT_DATA_DIR}/atonwick_amd64.cpp
    EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
            ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/atonwick-factories.txt
    REPLACES ${VT_REPLACES_DIR}/atonwick_amd64.txt ${VT_SWEETMAW_WEAPONS_REPLACES})

  # The Tidewane modification: the stock game on the later crowbar and hand
  # grenade with its armour, freeze trigger, warp ball, the Dodevovuv and the
  # generic monster that turns its head.
  vt_add_game_library(tidewane_amd64
    PROFILE stock
    LAYERS vt_pm_shared ${VT_REVISED_WEAPONS} vt_tidewane
    DATA ${VT_DATA_DIR}/tidewane_amd64.cpp
    EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
            ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/tidewane-factories.txt
            ${VT_EXPORTS_DIR}/tidewane-handlers.txt
    REPLACES ${VT_REPLACES_DIR}/tidewane_amd64.txt ${VT_REVISED_WEAPONS_REPLACES})
endif()

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "powerpc")
  # The base game's server for 32-bit big-endian PowerPC.
  vt_add_game_library(vt_ppc
    PROFILE stock
    LAYERS vt_pm_shared vt_graph_v16
    DATA ${VT_DATA_DIR}/vt_ppc.cpp
    EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
            ${VT_EXPORTS_DIR}/stock-handlers.txt
    REPLACES ${VT_REPLACES_DIR}/vt_ppc.txt)
endif()

# Client libraries: the zombie modification's and the base game's.
vt_add_game_library(glint_amd64
  PROFILE client_zombie
  LAYERS vt_client_zombie vt_pm_shared vt_pm_derived vt_profile_client_weapons_zombie
    vt_sweetmaw_deploys_client_weapons_zombie vt_framework_predicted_client_weapons_zombie
  DATA ${VT_DATA_DIR}/glint_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/client.txt ${VT_EXPORTS_DIR}/client-zombie.txt
  REPLACES ${VT_REPLACES_DIR}/client.txt ${VT_REPLACES_DIR}/client-zombie.txt ${VT_REPLACES_DIR}/pm-derived.txt
    ${VT_REPLACES_DIR}/sweetmaw-deploys.txt ${VT_REPLACES_DIR}/framework-predicted.txt)
vt_add_game_library(glint_ppc
  PROFILE client_base
  LAYERS vt_pm_shared vt_profile_client_weapons_base
  DATA ${VT_DATA_DIR}/glint_ppc.cpp
  EXPORTS ${VT_EXPORTS_DIR}/client.txt
  REPLACES ${VT_REPLACES_DIR}/client.txt)

# The zombie modification's server library: the stock code on the derived
# framework's entity base (profile framework, VT_FRAMEWORK), the framework's
# own code and replacements (layer vt_framework, dlls/framework), and the
# modification's own data (the choices it makes inside the framework) and
# switch (VT_ZOMBIE_MOD: its bots, variants/framework/library_choices.cpp).
vt_add_game_library(kx_amd64
  PROFILE framework
  LAYERS vt_framework vt_zombie vt_pm_shared vt_pm_derived vt_sweetmaw_deploys_framework
  DATA ${VT_DATA_DIR}/kx_amd64.cpp ${CMAKE_CURRENT_LIST_DIR}/framework/library_choices.cpp
  SWITCHES VT_ZOMBIE_MOD
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/framework-factories.txt
          ${VT_EXPORTS_DIR}/framework-handlers.txt ${VT_EXPORTS_DIR}/zombie-factories.txt
          ${VT_EXPORTS_DIR}/zombie-handlers.txt
  REPLACES ${VT_REPLACES_DIR}/framework.txt ${VT_REPLACES_DIR}/framework-predicted.txt
           ${VT_REPLACES_DIR}/pm-derived.txt ${VT_REPLACES_DIR}/sweetmaw-deploys.txt)

# The Hollowmere modification's server library: the derived framework without
# the zombie modification, on a layout of its own (profile hollowmere: the
# framework's sources and layer compiled again with VT_HOLLOWMERE), without the
# zombie modification's layer (vt_zombie); its data, and the framework's
# library file compiled again without VT_ZOMBIE_MOD (no bots, no zombie
# variables or messages). x86_64 only.
if(NOT CMAKE_CROSSCOMPILING)
  vt_add_game_library(hollowmere_amd64
    PROFILE hollowmere
    LAYERS vt_framework_hollowmere vt_pm_shared vt_pm_derived vt_revised_crowbar_idle_hollowmere
           vt_revised_hand_grenade_hollowmere
    DATA ${VT_DATA_DIR}/hollowmere_amd64.cpp ${CMAKE_CURRENT_LIST_DIR}/framework/library_choices.cpp
    EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
            ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/framework-factories.txt
            ${VT_EXPORTS_DIR}/framework-handlers.txt
    REPLACES ${VT_REPLACES_DIR}/framework.txt ${VT_REPLACES_DIR}/framework-predicted.txt
             ${VT_REPLACES_DIR}/pm-derived.txt ${VT_REPLACES_DIR}/revised-crowbar-idle.txt ${VT_REPLACES_DIR}/revised-hand-grenade.txt)
endif()

# The Gnawfield and Quillary libraries, each on its own profile of the older
# revision of the stock code (x86_64 only).
if(NOT CMAKE_CROSSCOMPILING)
vt_add_game_library(brenn_amd64
  PROFILE gnawfield
  LAYERS vt_gnawfield vt_pm_shared vt_revised_crowbar_idle_gnawfield
  DATA ${VT_DATA_DIR}/brenn_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/gnawfield-factories.txt
          ${VT_EXPORTS_DIR}/gnawfield-handlers.txt
  REPLACES ${VT_REPLACES_DIR}/brenn_amd64.txt ${VT_REPLACES_DIR}/revised-crowbar-idle.txt)
vt_add_game_library(pelk_amd64
  PROFILE quillary
  LAYERS vt_quillary vt_pm_shared vt_revised_hand_grenade_quillary
  DATA ${VT_DATA_DIR}/pelk_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/quillary-factories.txt
          ${VT_EXPORTS_DIR}/quillary-handlers.txt
  REPLACES ${VT_REPLACES_DIR}/pelk_amd64.txt ${VT_REPLACES_DIR}/revised-hand-grenade.txt)
endif()

