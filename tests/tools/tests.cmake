nandalg_test(tools_tests
  tools/JobFile_test.cpp
)
target_link_libraries(tools_tests PRIVATE nandjob_core)
