# The exit tests run Qel's own start-up and shutdown in a child process that a
# small driver brings into the state under test.
add_executable(qel_exit_probe ${CMAKE_CURRENT_LIST_DIR}/probe/ExitProbe.cpp)
target_link_libraries(qel_exit_probe PRIVATE qelgui qel_warnings)
add_dependencies(test_gui_app qel_exit_probe)
target_compile_definitions(test_gui_app PRIVATE QEL_EXIT_PROBE="$<TARGET_FILE:qel_exit_probe>")
find_program(QEL_PROBE_XVFB_RUN xvfb-run)
if(QEL_PROBE_XVFB_RUN)
  target_compile_definitions(test_gui_app PRIVATE QEL_XVFB_RUN="${QEL_PROBE_XVFB_RUN}")
endif()
# The help tests read the program's own help pages, as they lie beside the
# program, and their sources.
add_dependencies(test_gui_app qel_help)
target_compile_definitions(test_gui_app PRIVATE QEL_HELP_DIR="$<TARGET_FILE_DIR:Qel>/help"
  QEL_HELP_SOURCE_DIR="${CMAKE_SOURCE_DIR}/resources/help")
