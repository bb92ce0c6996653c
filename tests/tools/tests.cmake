nandalg_test(tools_tests
  tools/JobFile_test.cpp
  tools/Report_test.cpp
  tools/Runner_test.cpp
)
target_link_libraries(tools_tests PRIVATE nandjob_core)

# The real binaries, as a user runs them (under the emulator on a cross build).
add_test(NAME nandjob_cli
  COMMAND ${CMAKE_COMMAND}
    -DNANDJOB=$<TARGET_FILE:nandjob>
    -DMKIMAGE=$<TARGET_FILE:mkimage>
    "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/nandjob_cli
    -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/NandjobCli.cmake)
set_tests_properties(nandjob_cli PROPERTIES TIMEOUT 300)
