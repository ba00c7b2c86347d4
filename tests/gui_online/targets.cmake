# The online commands' tests connect to the simulated servers and open the
# program's help from the source tree.
add_dependencies(test_gui_online qel_sim_online_libraries)
target_compile_definitions(test_gui_online PRIVATE QEL_SIM_ONLINE_DIR="${QEL_SIM_ONLINE_DIR}"
  QEL_HELP_DIR="${CMAKE_SOURCE_DIR}/resources/help")
