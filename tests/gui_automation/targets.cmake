# The tests start Qel as a program of their own and call it through the bus.
if(TARGET Qel)
  add_dependencies(test_gui_automation Qel)
  target_compile_definitions(test_gui_automation PRIVATE QEL_BINARY="$<TARGET_FILE:Qel>")
endif()
# The README's example runs as written.
target_compile_definitions(test_gui_automation PRIVATE QEL_README="${CMAKE_SOURCE_DIR}/README.md")
