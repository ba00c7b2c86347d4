# The help page's examples run as the language reads them.
target_compile_definitions(test_scripting PRIVATE QEL_HELP_DIR="${CMAKE_SOURCE_DIR}/resources/help")
