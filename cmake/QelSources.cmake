# The floors as libraries. Each floor (docs/architecture.md) is one static
# library built from its folders and linking only the floors below it, so a
# call up a floor has nothing to resolve against. Sources are globbed, so
# each area adds files without touching CMake.

# qel_floor(<target> FOLDERS <folder>... [BELOW <floor>...] [GUI])
# Core floors take the .cpp files of their folders; a GUI floor also lists
# its headers, so automoc sees every Q_OBJECT class as soon as its header
# appears.
function(qel_floor target)
  cmake_parse_arguments(F "GUI" "" "FOLDERS;BELOW" ${ARGN})
  set(sources)
  foreach(dir ${F_FOLDERS})
    if(F_GUI)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    else()
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    endif()
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/app/main\\.cpp$")
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${F_BELOW} PRIVATE qel_warnings)
  qel_floor_link_check(${target})
endfunction()

# A static archive never fails on a symbol it lacks: a call up a floor would
# only show when a program links, and not at all if the program links the
# floor above too. So each floor has a link check: a program made of the
# floor's archive whole (every object, used or not) over the floors below it
# and the outside libraries they name. Any symbol the floor uses that no
# floor below defines fails the build there, whatever form its include took.
# A call that needs no symbol (virtual or inline, through an interface above)
# links: its include is what tools/check_floors.py refuses. The two checks
# hold the rule together.
# The check compiles nothing (its one listed source is this page of the plan,
# which is not compiled) and is never run, so its main is given an address
# of nothing and its debug info is left out of the output.
function(qel_floor_link_check target)
  set(check ${target}_link_check)
  add_executable(${check} ${CMAKE_SOURCE_DIR}/docs/architecture.md)
  set_target_properties(${check} PROPERTIES LINKER_LANGUAGE CXX AUTOMOC OFF AUTORCC OFF AUTOUIC OFF
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/floor-checks)
  target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  target_link_options(${check} PRIVATE -Wl,--no-undefined -Wl,--defsym=main=0 -Wl,--strip-debug)
endfunction()
