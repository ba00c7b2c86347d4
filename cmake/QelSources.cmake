# Source collection by folder, so each area adds files without touching CMake.
# Rule: a folder named "gui" anywhere below a core folder holds Qt code and
# goes to qelgui; everything else below the core folders goes to qelcore.

function(qel_collect_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(f ${found})
      if(NOT f MATCHES "/gui/")
        list(APPEND result ${f})
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(qel_collect_gui_sources out)
  set(result)
  # Headers are listed too, so automoc sees every Q_OBJECT class as soon as
  # its header appears.
  foreach(dir app views dialogs viewers)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  foreach(dir platform document analyses io graphics models block scripting)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(f ${found})
      if(f MATCHES "/gui/")
        list(APPEND result ${f})
      endif()
    endforeach()
  endforeach()
  # The program's icons and other resources.
  file(GLOB resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.qrc)
  list(APPEND result ${resources})
  list(FILTER result EXCLUDE REGEX "/app/main\\.cpp$")
  set(${out} ${result} PARENT_SCOPE)
endfunction()
