# Checks that the stock functions a library's layers define again are exactly
# the ones its list names. The replaced set comes from the link map: each
# function the map places in a layer's code that the profile (or the stock
# movement under every library) defines as replaceable, a weak symbol. A
# misspelt override leaves the listed function out of that set, an unlisted
# one puts a function in it that the list lacks: either fails.
# Run as: cmake -DMAP=<lib>.map -DDIR=<the link's folder> -DNM=nm "-DLISTS=a.txt;b.txt" -P CheckReplacements.cmake
cmake_policy(VERSION 3.20)

# The map's code sections and their symbols, in order. A plain ".text"
# section line names its object; every other section line ends the run of
# symbols that a plain one began.
file(STRINGS ${MAP} lines REGEX "^ [.]|^ +0x[0-9a-f]+ +[^ ]")
set(object "")
set(stock_objects "")
set(layer_functions "")
foreach(line IN LISTS lines)
  if(line MATCHES "^ [.]text +0x[0-9a-f]+ +0x[0-9a-f]+ +(.+)$")
    set(object "${CMAKE_MATCH_1}")
    if(object MATCHES "/vt_profile_[^/]*[.]dir/|/vt_pm_shared[.]dir/")
      list(APPEND stock_objects "${object}")
      set(object "")
    endif()
  elseif(line MATCHES "^ [.]")
    set(object "")
  elseif(object AND line MATCHES "^ +0x[0-9a-f]+ +([^ 0].*)$")
    list(APPEND layer_functions "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT stock_objects)
  message(FATAL_ERROR "${MAP}: no profile code in the map")
endif()

# The replaceable functions of the profile: its weak definitions.
execute_process(COMMAND ${NM} -C --defined-only ${stock_objects} WORKING_DIRECTORY ${DIR}
  OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on the profile's objects")
endif()
string(REGEX MATCHALL "[0-9a-f]+ W [^\n]+" weak_lines "${nm_out}")
set(replaceable "")
foreach(line IN LISTS weak_lines)
  string(REGEX REPLACE "^[0-9a-f]+ W " "" name "${line}")
  list(APPEND replaceable "${name}")
endforeach()

set(replaced "")
foreach(name IN LISTS layer_functions)
  if(name IN_LIST replaceable)
    list(APPEND replaced "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES replaced)

set(listed "")
set(list_files ${LISTS})
foreach(list_file IN LISTS list_files)
  file(STRINGS ${list_file} names REGEX "^[^#]")
  foreach(line IN LISTS names)
    string(STRIP "${line}" name)
    if(name STREQUAL "")
      continue()
    endif()
    if(name IN_LIST listed)
      message(FATAL_ERROR "${name} is listed twice")
    endif()
    list(APPEND listed "${name}")
  endforeach()
endforeach()

set(failures "")
foreach(name IN LISTS listed)
  if(NOT name IN_LIST replaced)
    list(APPEND failures "${name}: listed, but still the stock definition (or no such function)")
  endif()
endforeach()
foreach(name IN LISTS replaced)
  if(NOT name IN_LIST listed)
    list(APPEND failures "${name}: replaced by a layer, but not listed")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the replaced functions differ from the list:\n  ${text}")
endif()
list(LENGTH replaced count)
message(STATUS "${count} replaced function(s) checked")
