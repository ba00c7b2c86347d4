# The online commands' tests connect to the simulated servers and open the
# program's help as it lies beside the program.
add_dependencies(test_gui_online qel_sim_online_libraries qel_help)
target_compile_definitions(test_gui_online PRIVATE QEL_SIM_ONLINE_DIR="${QEL_SIM_ONLINE_DIR}"
  QEL_HELP_DIR="$<TARGET_FILE_DIR:Qel>/help")
