nandalg_test(engine_path_tests
  engine/EngineFixture.cpp
  engine/PathFixture.cpp
  engine/SmPaths_test.cpp
  engine/Stream_test.cpp
  engine/ThreePaths_test.cpp
)

# The same job through nandjob on each FPGA.
nandalg_test(engine_path_job_tests
  engine/NandjobPaths_test.cpp
)
target_link_libraries(engine_path_job_tests PRIVATE nandjob_core)
