# Declaring game libraries.
#
# A game library is a list of layers. Code whose class layout is the same for
# several libraries is compiled once, as the OBJECT library of a layout
# profile, and linked into each library of that profile. A later layer replaces
# a function of the stock code by defining it again (the stock definition is
# VT_REPLACEABLE, a weak symbol); layers are always OBJECT libraries, because an
# override inside a static archive would silently never be linked.

# vt_add_game_profile(<profile> SOURCES <files...> [DEFINITIONS <defs...>] [INCLUDES <dirs...>])
# Creates the OBJECT library vt_profile_<profile>.
function(vt_add_game_profile profile)
  cmake_parse_arguments(P "" "" "SOURCES;DEFINITIONS;INCLUDES" ${ARGN})
  set(target vt_profile_${profile})
  add_library(${target} OBJECT ${P_SOURCES})
  # Game sources are small beside the headers and inline code each one
  # compiles again; compiled eight to a unit they build in about a quarter of
  # the time. So names private to a file (static, unnamed namespace) must be
  # unique within the profile.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${target} PUBLIC vt_game_flags vt_engine vt_common_game)
  target_compile_definitions(${target} PUBLIC ${P_DEFINITIONS})
  target_include_directories(${target} PUBLIC ${P_INCLUDES})
  set_target_properties(${target} PROPERTIES VT_SWITCHES "${P_DEFINITIONS}")
endfunction()

# vt_add_game_layer(<name> PROFILES <profiles...> SOURCES <files...>)
# A layer that libraries of several profiles link: compiled once for each of
# the profiles that this tree builds, as the OBJECT library <name>_<profile>.
function(vt_add_game_layer name)
  cmake_parse_arguments(Y "" "" "PROFILES;SOURCES" ${ARGN})
  foreach(profile ${Y_PROFILES})
    if(TARGET vt_profile_${profile})
      add_library(${name}_${profile} OBJECT ${Y_SOURCES})
      target_link_libraries(${name}_${profile} PUBLIC vt_profile_${profile})
    endif()
  endforeach()
endfunction()

# vt_add_game_library(<name> PROFILE <profile> [LAYERS <object libs...>]
#                     [DATA <sources...>] [EXPORTS <name lists...>]
#                     [REPLACES <lists...>] [SWITCHES <definitions...>])
# Builds the shared library <name>.so (no "lib" prefix) and registers the
# check of its exported names against the lists: every export is listed and
# every listed name exported ("-name" withholds a name of an earlier list).
# REPLACES lists the stock functions its layers define again (as the link map
# names them); a test checks that the functions its layers replace are exactly
# those, so a misspelt or an unlisted override fails. A library without lists
# replaces nothing.
# SWITCHES are the library's own switches: they reach its DATA sources only,
# never the profile or the layers, which are compiled once for every library.
function(vt_add_game_library name)
  cmake_parse_arguments(L "" "PROFILE" "LAYERS;DATA;EXPORTS;SWITCHES;REPLACES" ${ARGN})
  set(objects $<TARGET_OBJECTS:vt_profile_${L_PROFILE}>)
  foreach(layer ${L_LAYERS})
    list(APPEND objects $<TARGET_OBJECTS:${layer}>)
  endforeach()
  add_library(${name} SHARED ${objects} ${L_DATA})
  target_link_libraries(${name} PRIVATE vt_profile_${L_PROFILE} ${L_LAYERS})
  target_compile_definitions(${name} PRIVATE ${L_SWITCHES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/game)
  target_link_options(${name} PRIVATE ${VT_GAME_LINK_OPTIONS} -Wl,-Map=${PROJECT_BINARY_DIR}/game/${name}.map)
  set_property(GLOBAL APPEND PROPERTY VT_GAME_LIBRARIES ${name})

  add_test(NAME exports.${name}
    COMMAND ${CMAKE_COMMAND}
      -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${name}>
      "-DLISTS=${L_EXPORTS}"
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
  set_tests_properties(exports.${name} PROPERTIES LABELS unit)

  add_test(NAME replaces.${name}
    COMMAND ${CMAKE_COMMAND} -DMAP=${PROJECT_BINARY_DIR}/game/${name}.map -DDIR=${PROJECT_BINARY_DIR}
      -DNM=${CMAKE_NM} "-DLISTS=${L_REPLACES}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckReplacements.cmake)
  set_tests_properties(replaces.${name} PROPERTIES LABELS unit)

  # What scripts/library-card reads: the library's parts as this tree builds
  # them, one "key<TAB>value" a line (a layer's line lists its sources).
  get_target_property(profile_switches vt_profile_${L_PROFILE} VT_SWITCHES)
  set(card "library\t${name}\nprofile\t${L_PROFILE}\t${profile_switches}\nswitches\t${L_SWITCHES}\n")
  foreach(part vt_profile_${L_PROFILE} ${L_LAYERS})
    get_target_property(sources ${part} SOURCES)
    get_target_property(source_dir ${part} SOURCE_DIR)
    get_target_property(part_switches ${part} VT_SWITCHES)
    set(files "")
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      list(APPEND files ${source})
    endforeach()
    if(part STREQUAL "vt_profile_${L_PROFILE}")
      string(APPEND card "profile_sources\t${files}\n")
    elseif(part_switches)  # a profile linked as a layer: named with its switches
      string(APPEND card "layer\t${part}\t\t${part_switches}\t${files}\n")
    else()
      string(APPEND card "layer\t${part}\t${files}\n")
    endif()
  endforeach()
  foreach(kind data exports replaces)
    string(TOUPPER ${kind} key)
    foreach(file ${L_${key}})
      cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      string(APPEND card "${kind}\t${file}\n")
    endforeach()
  endforeach()
  string(APPEND card "map\t${PROJECT_BINARY_DIR}/game/${name}.map\nnm\t${CMAKE_NM}\n")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/cards/${name}.txt CONTENT "${card}")
  add_test(NAME card.${name}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/library-card --build ${PROJECT_BINARY_DIR} ${name})
  set_tests_properties(card.${name} PROPERTIES LABELS unit)
endfunction()

# vt_add_game_test_code(<target> PROFILE <profile> [LAYERS <object libs...>] [DATA <sources...>]
#                       [SWITCHES <definitions...>])
# Creates the INTERFACE target <target>: a library's game code as test, fuzz
# and benchmark programs link it directly (the profile, its layers, the
# library's data, and the host to drive them). Linking it adds the objects
# that were compiled once for the tree; nothing is compiled again per program.
function(vt_add_game_test_code target)
  cmake_parse_arguments(C "" "PROFILE" "LAYERS;DATA;SWITCHES" ${ARGN})
  set(parts vt_profile_${C_PROFILE} ${C_LAYERS})
  if(C_DATA)
    add_library(${target}_data OBJECT ${C_DATA})
    target_link_libraries(${target}_data PRIVATE vt_profile_${C_PROFILE})
    target_compile_definitions(${target}_data PRIVATE ${C_SWITCHES})
    list(APPEND parts ${target}_data)
  endif()
  add_library(${target} INTERFACE)
  # Linked transitively, an OBJECT library gives its usage requirements
  # but not its objects; those come from $<TARGET_OBJECTS>.
  target_link_libraries(${target} INTERFACE vt_profile_${C_PROFILE} ${C_LAYERS} vt_host)
  foreach(part ${parts})
    target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${part}>)
  endforeach()
endfunction()
