# Writes the named ids of the tables in res/ as C++ constants into OUTPUT:
#   string_table.inc   RIMBALO_STRING(id, Name, "text")      -> msg::kName
#   dialogs/X.inc      RIMBALO_CONTROL(id, Name, kind, ...)  -> X::kName (id -1 has none)
#                      RIMBALO_MENU_ITEM(id, Name, text)     -> X::kName (0 is a separator)
# Usage: cmake -DRES_DIR=<res> -DOUTPUT=<header> -P GenerateIds.cmake
cmake_minimum_required(VERSION 3.25)

set(body "")
# Appends the constants of one table file under namespace `space`.
function(add_constants file space)
  file(STRINGS "${file}" lines ENCODING UTF-8)
  set(constants "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^RIMBALO_STRING\\(([0-9]+), *\"")
      message(FATAL_ERROR "${file}: message ${CMAKE_MATCH_1} has no name; write "
                          "RIMBALO_STRING(${CMAKE_MATCH_1}, Name, \"text\")")
    elseif(line MATCHES "^RIMBALO_(STRING|CONTROL|MENU_ITEM)\\(([0-9]+), *([A-Za-z][A-Za-z0-9]*),")
      if(NOT CMAKE_MATCH_2 EQUAL 0)
        string(APPEND constants "inline constexpr int k${CMAKE_MATCH_3} = ${CMAKE_MATCH_2};\n")
      endif()
    endif()
  endforeach()
  if(constants)
    set(body "${body}\nnamespace rimbalo::${space} {\n${constants}}  // namespace rimbalo::${space}\n"
        PARENT_SCOPE)
  endif()
endfunction()

add_constants("${RES_DIR}/string_table.inc" msg)
file(GLOB dialog_tables "${RES_DIR}/dialogs/*.inc")
list(SORT dialog_tables)
foreach(table IN LISTS dialog_tables)
  get_filename_component(space "${table}" NAME_WE)
  add_constants("${table}" ${space})
endforeach()

set(text "// Generated from the tables in res/ by res/GenerateIds.cmake; do not edit.\n#pragma once\n${body}")
# Written only when it changes, so a configure run does not rebuild everything.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
