# The layers of variants/: what a library (or a few) defines again over its
# profile, each an OBJECT library that variants/libraries.cmake lists in the
# libraries that link it. A layer that libraries of several profiles link is
# compiled once per profile (vt_add_game_layer: <name>_<profile>). Every layer
# is defined here; the folders of the game code define only the profiles.

# The derived framework's own files (dlls/framework): they replace
# VT_REPLACEABLE stock functions and add what only the framework has, so they
# may not share a unity unit with them. Compiled once over the framework's
# layout and, for hollowmere_amd64, once over Hollowmere's (x86_64 only).
file(GLOB VT_FRAMEWORK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dlls/framework/*.cpp)
add_library(vt_framework OBJECT ${VT_FRAMEWORK_SOURCES})
set_target_properties(vt_framework PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
target_link_libraries(vt_framework PUBLIC vt_profile_framework)
if(NOT CMAKE_CROSSCOMPILING)
  add_library(vt_framework_hollowmere OBJECT ${VT_FRAMEWORK_SOURCES})
  set_target_properties(vt_framework_hollowmere PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(vt_framework_hollowmere PUBLIC vt_profile_hollowmere)
endif()

# The framework's ways of the weapons its client predicts too
# (dlls/framework/predicted_weapons.cpp, also in vt_framework): the client's
# build of the weapons links them as the server does.
vt_add_game_layer(vt_framework_predicted PROFILES client_weapons_zombie
  SOURCES ${PROJECT_SOURCE_DIR}/dlls/framework/predicted_weapons.cpp)

# The zombie modification's bots and bot camera and its own creatures: a layer
# on the framework that only kx_amd64 links (hollowmere_amd64 is the framework
# without them); the framework reaches the bots through LibraryBots().
file(GLOB VT_ZOMBIE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dlls/zombie/*.cpp)
add_library(vt_zombie OBJECT ${VT_ZOMBIE_SOURCES})
set_target_properties(vt_zombie PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
target_link_libraries(vt_zombie PUBLIC vt_profile_framework)
target_include_directories(vt_zombie PUBLIC ${PROJECT_SOURCE_DIR}/dlls/zombie)

# The zombie modification's client's own steps (cl_dll/zombie): its HUD's
# messages and elements, the view's roll and sky pass and the bullets' flight
# and strike, over the client profile that only glint_amd64 links.
file(GLOB VT_CLIENT_ZOMBIE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cl_dll/zombie/*.cpp)
add_library(vt_client_zombie OBJECT ${VT_CLIENT_ZOMBIE_SOURCES})
set_target_properties(vt_client_zombie PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
target_link_libraries(vt_client_zombie PUBLIC vt_profile_client_zombie)

# The derived framework's movement: a layer over the stock movement
# (pm_shared/), linked into kx_amd64 and hollowmere_amd64 and, for its
# prediction, into glint_amd64.
add_library(vt_pm_derived OBJECT ${PROJECT_SOURCE_DIR}/pm_shared/pm_derived.cpp)
target_include_directories(vt_pm_derived PUBLIC ${PROJECT_SOURCE_DIR}/pm_shared)
target_link_libraries(vt_pm_derived PUBLIC vt_common_game PRIVATE vt_game_flags)

# Gnawfield's and Quillary's own versions of stock functions, over their
# profiles (x86_64 only).
if(NOT CMAKE_CROSSCOMPILING)
  file(GLOB VT_GNAWFIELD_LAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gnawfield/*.cpp)
  add_library(vt_gnawfield OBJECT ${VT_GNAWFIELD_LAYER_SOURCES})
  target_link_libraries(vt_gnawfield PUBLIC vt_profile_gnawfield)
  file(GLOB VT_QUILLARY_LAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/quillary/*.cpp)
  add_library(vt_quillary OBJECT ${VT_QUILLARY_LAYER_SOURCES})
  target_link_libraries(vt_quillary PUBLIC vt_profile_quillary)
endif()

# The later revision of the crowbar and the hand grenade, in three pieces:
# the swing's timing (the stock line's ds_amd64 and tidewane_amd64), the
# crowbar's idle (those, hollowmere_amd64 and brenn_amd64) and the grenade's
# redraw after a throw (those, hollowmere_amd64 and pelk_amd64).
set(VT_REVISED_DIR ${CMAKE_CURRENT_LIST_DIR}/revised-weapons)
vt_add_game_layer(vt_revised_crowbar_swing PROFILES stock SOURCES ${VT_REVISED_DIR}/crowbar_swing.cpp)
vt_add_game_layer(vt_revised_crowbar_idle PROFILES stock hollowmere gnawfield
  SOURCES ${VT_REVISED_DIR}/crowbar_idle.cpp)
vt_add_game_layer(vt_revised_hand_grenade PROFILES stock hollowmere quillary
  SOURCES ${VT_REVISED_DIR}/hand_grenade.cpp)
set(VT_REVISED_WEAPONS vt_revised_crowbar_swing_stock vt_revised_crowbar_idle_stock vt_revised_hand_grenade_stock)
set(VT_REVISED_WEAPONS_REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/revised-crowbar-swing.txt
  ${CMAKE_CURRENT_LIST_DIR}/replaces/revised-crowbar-idle.txt ${CMAKE_CURRENT_LIST_DIR}/replaces/revised-hand-grenade.txt)

# The Sweetmaw modification's versions of weapon functions that other
# libraries share: the gauss charge (Atonwick) and the satchel and snark
# deploys (Atonwick, the zombie modification's server and its client). Its
# pistol, hand grenade, snark, battery and launcher tuning and the saved
# trip-mine beam are its data (variants/data/sm_amd64.cpp), and Atonwick's
# and the zombie modification's where they share them.
set(VT_SWEETMAW_DIR ${CMAKE_CURRENT_LIST_DIR}/sweetmaw)
add_library(vt_sweetmaw_weapons OBJECT ${VT_SWEETMAW_DIR}/weapons.cpp)
target_link_libraries(vt_sweetmaw_weapons PUBLIC vt_profile_stock)
vt_add_game_layer(vt_sweetmaw_deploys PROFILES stock framework client_weapons_zombie
  SOURCES ${VT_SWEETMAW_DIR}/deploys.cpp)
set(VT_SWEETMAW_WEAPONS vt_sweetmaw_weapons vt_sweetmaw_deploys_stock)
set(VT_SWEETMAW_WEAPONS_REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/sweetmaw-weapons.txt
  ${CMAKE_CURRENT_LIST_DIR}/replaces/sweetmaw-deploys.txt)

# The small variants' own layers (x86_64 only).
if(NOT CMAKE_CROSSCOMPILING)
  add_library(vt_dossel OBJECT ${CMAKE_CURRENT_LIST_DIR}/dossel/dossel.cpp)
  target_link_libraries(vt_dossel PUBLIC vt_profile_stock)
  file(GLOB VT_ATONWICK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dlls/atonwick/*.cpp)
  add_library(vt_atonwick OBJECT ${VT_ATONWICK_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/atonwick/atonwick.cpp)
  target_link_libraries(vt_atonwick PUBLIC vt_profile_stock)
  target_include_directories(vt_atonwick PUBLIC ${PROJECT_SOURCE_DIR}/dlls/atonwick)
  file(GLOB VT_TIDEWANE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tidewane/*.cpp)
  add_library(vt_tidewane OBJECT ${VT_TIDEWANE_SOURCES})
  target_link_libraries(vt_tidewane PUBLIC vt_profile_stock)
endif()

# The node graph file of the 32-bit layout (version 16), kept little-endian:
# the PowerPC server's layer, also tested on its own in both trees.
add_library(vt_graph_v16 OBJECT ${CMAKE_CURRENT_LIST_DIR}/ppc/graph_file.cpp)
target_link_libraries(vt_graph_v16 PUBLIC vt_profile_stock)
