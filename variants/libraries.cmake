# What each game library is built from: its layout profile, the layers that
# replace or add functions, its data, its library switches, and the names it
# may export. A library differs from the line it derives from only by these
# (docs/design.md, "How a library differs from the line it derives from"):
# a profile for a class layout that differs, a library switch or layer for what
# one library adds inside a profile, a function replaced once (listed in
# replaces/), and data (data/). Never by a copy of stock code.

set(VT_EXPORTS_DIR ${CMAKE_CURRENT_LIST_DIR}/exports)
set(VT_DATA_DIR ${CMAKE_CURRENT_LIST_DIR}/data)

# The Sweetmaw modification: the stock game with its pistol, hand grenade,
# snark and battery tuning (vt_sweetmaw) and its versions of weapon functions
# that Atonwick shares (vt_sweetmaw_weapons).
add_library(vt_sweetmaw_weapons OBJECT ${CMAKE_CURRENT_LIST_DIR}/sweetmaw/weapons.cpp)
target_link_libraries(vt_sweetmaw_weapons PUBLIC vt_profile_stock)
add_library(vt_sweetmaw OBJECT ${CMAKE_CURRENT_LIST_DIR}/sweetmaw/sweetmaw.cpp)
target_link_libraries(vt_sweetmaw PUBLIC vt_profile_stock)
vt_add_game_library(sm_amd64
  PROFILE stock
  LAYERS vt_pm_shared vt_sweetmaw vt_sweetmaw_weapons
  DATA ${VT_DATA_DIR}/sm_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt
  REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/sm_amd64.txt)
target_include_directories(sm_amd64 PRIVATE ${PROJECT_SOURCE_DIR}/dlls)

# The small variants of the stock line are x86_64 libraries only.
if(NOT CMAKE_CROSSCOMPILING)
  # The Dossel modification: the stock game on the later crowbar and hand
  # grenade, whose single-player spawn gives the suit.
  add_library(vt_dossel OBJECT ${CMAKE_CURRENT_LIST_DIR}/dossel/dossel.cpp)
  target_link_libraries(vt_dossel PUBLIC vt_profile_stock)
  vt_add_game_library(ds_amd64
    PROFILE stock
    LAYERS vt_pm_shared vt_revised_weapons vt_dossel
    DATA ${VT_DATA_DIR}/ds_amd64.cpp
    EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
            ${VT_EXPORTS_DIR}/stock-handlers.txt
    REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/ds_amd64.txt)

  # The Atonwick modification: the stock game with Roy (dlls/atonwick), his
  # skill values, a cap on momentary buttons' return speed and Sweetmaw's
  # gauss, launcher, satchel, snark and trip mine.
  file(GLOB VT_ATONWICK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dlls/atonwick/*.cpp)
  add_library(vt_atonwick OBJECT ${VT_ATONWICK_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/atonwick/atonwick.cpp)
  target_link_libraries(vt_atonwick PUBLIC vt_profile_stock)
  target_include_directories(vt_atonwick PUBLIC ${PROJECT_SOURCE_DIR}/dlls/atonwick)
  vt_add_game_library(atonwick_amd64
    PROFILE stock
    LAYERS vt_pm_shared vt_atonwick vt_sweetmaw_weapons
    DATA ${VT_DATA_DIR}/atonwick_amd64.cpp
    EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
            ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/atonwick-factories.txt
    REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/atonwick_amd64.txt)

  # The Tidewane modification: the stock game on the later crowbar and hand
  # grenade with its armour, freeze trigger, warp ball, the Dodevovuv and the
  # generic monster that turns its head.
  file(GLOB VT_TIDEWANE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tidewane/*.cpp)
  add_library(vt_tidewane OBJECT ${VT_TIDEWANE_SOURCES})
  target_link_libraries(vt_tidewane PUBLIC vt_profile_stock)
  vt_add_game_library(tidewane_amd64
    PROFILE stock
    LAYERS vt_pm_shared vt_revised_weapons vt_tidewane
    DATA ${VT_DATA_DIR}/tidewane_amd64.cpp
    EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
            ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/tidewane-factories.txt
            ${VT_EXPORTS_DIR}/tidewane-handlers.txt
    REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/tidewane_amd64.txt)
endif()

# The node graph file of the 32-bit layout (version 16), kept little-endian:
# the PowerPC server's layer, also tested on its own in both trees.
add_library(vt_graph_v16 OBJECT ${CMAKE_CURRENT_LIST_DIR}/ppc/graph_file.cpp)
target_link_libraries(vt_graph_v16 PUBLIC vt_profile_stock)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "powerpc")
  # The base game's server for 32-bit big-endian PowerPC.
  vt_add_game_library(vt_ppc
    PROFILE stock
    LAYERS vt_pm_shared vt_graph_v16
    DATA ${VT_DATA_DIR}/vt_ppc.cpp
    EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
            ${VT_EXPORTS_DIR}/stock-handlers.txt
    REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/vt_ppc.txt)
endif()

# Client libraries: the zombie modification's and the base game's.
vt_add_game_library(glint_amd64
  PROFILE client_zombie
  LAYERS vt_pm_shared vt_pm_derived vt_profile_client_weapons_zombie
  DATA ${VT_DATA_DIR}/glint_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/client.txt ${VT_EXPORTS_DIR}/client-zombie.txt
  REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/glint_amd64.txt
  EXPORT_CHECK EXACT)
vt_add_game_library(glint_ppc
  PROFILE client_base
  LAYERS vt_pm_shared vt_profile_client_weapons_base
  DATA ${VT_DATA_DIR}/glint_ppc.cpp
  EXPORTS ${VT_EXPORTS_DIR}/client.txt
  EXPORT_CHECK EXACT)

# The zombie modification's server library: the stock code on the derived
# framework's entity base (profile framework, VT_FRAMEWORK), the framework's
# own code and replacements (layer vt_framework, dlls/framework), and the
# modification's own data and switch (VT_ZOMBIE_MOD: the choices it makes
# inside the framework, variants/framework/library_choices.cpp).
vt_add_game_library(kx_amd64
  PROFILE framework
  LAYERS vt_framework vt_zombie vt_pm_shared vt_pm_derived
  DATA ${VT_DATA_DIR}/kx_amd64.cpp ${CMAKE_CURRENT_LIST_DIR}/framework/library_choices.cpp
  SWITCHES VT_ZOMBIE_MOD
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/framework-factories.txt
          ${VT_EXPORTS_DIR}/framework-handlers.txt ${VT_EXPORTS_DIR}/zombie-factories.txt
          ${VT_EXPORTS_DIR}/zombie-handlers.txt
  REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/kx_amd64.txt)

# The Hollowmere modification's server library: the derived framework without
# the zombie modification, on a layout of its own (profile hollowmere: the
# framework's sources and layer compiled again with VT_HOLLOWMERE), without the
# zombie modification's layer (vt_zombie); its data, and the framework's
# library file compiled again without VT_ZOMBIE_MOD (no bots, no zombie
# variables or messages). x86_64 only.
if(NOT CMAKE_CROSSCOMPILING)
  vt_add_game_library(hollowmere_amd64
    PROFILE hollowmere
    LAYERS vt_framework_hollowmere vt_pm_shared vt_pm_derived
    DATA ${VT_DATA_DIR}/hollowmere_amd64.cpp ${CMAKE_CURRENT_LIST_DIR}/framework/library_choices.cpp
    EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
            ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/framework-factories.txt
            ${VT_EXPORTS_DIR}/framework-handlers.txt)
endif()

# The Gnawfield and Quillary libraries, each on its own profile of the older
# revision of the stock code (x86_64 only).
if(NOT CMAKE_CROSSCOMPILING)
vt_add_game_library(brenn_amd64
  PROFILE gnawfield
  LAYERS vt_gnawfield vt_pm_shared
  DATA ${VT_DATA_DIR}/brenn_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/gnawfield-factories.txt
          ${VT_EXPORTS_DIR}/gnawfield-handlers.txt
  REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/brenn_amd64.txt
  EXPORT_CHECK EXACT)
vt_add_game_library(pelk_amd64
  PROFILE quillary
  LAYERS vt_quillary vt_pm_shared
  DATA ${VT_DATA_DIR}/pelk_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/quillary-factories.txt
          ${VT_EXPORTS_DIR}/quillary-handlers.txt
  REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/pelk_amd64.txt
  EXPORT_CHECK EXACT)
endif()

