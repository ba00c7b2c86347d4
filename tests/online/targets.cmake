# The online clients' tests load the simulated server libraries.
add_dependencies(test_online qel_sim_online_libraries)
target_compile_definitions(test_online PRIVATE QEL_SIM_ONLINE_DIR="${QEL_SIM_ONLINE_DIR}")
