# Two Neuroshare libraries of our own for the Neuroshare import tests: the
# whole API, and one that lacks ns_GetTimeByIndex.
foreach(variant full partial)
  add_library(qel_fake_neuroshare_${variant} MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_neuroshare/FakeNeuroshareLibrary.cpp)
  target_include_directories(qel_fake_neuroshare_${variant} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(qel_fake_neuroshare_${variant} PRIVATE qel_warnings)
  add_dependencies(test_io qel_fake_neuroshare_${variant})
endforeach()
target_compile_definitions(qel_fake_neuroshare_partial PRIVATE QEL_FAKE_WITHOUT_TIME_BY_INDEX)
target_compile_definitions(test_io PRIVATE
  QEL_FAKE_NEUROSHARE="$<TARGET_FILE:qel_fake_neuroshare_full>"
  QEL_FAKE_NEUROSHARE_PARTIAL="$<TARGET_FILE:qel_fake_neuroshare_partial>")
# The byte-source readers' test reads which formats the fuzz targets build
# and run.
target_compile_definitions(test_io PRIVATE QEL_FUZZ_CMAKE="${CMAKE_SOURCE_DIR}/fuzz/CMakeLists.txt"
  QEL_FUZZ_SCRIPT="${CMAKE_SOURCE_DIR}/tools/fuzz.sh")
