nandalg_test(engine_path_tests
  engine/EngineFixture.cpp
  engine/PathFixture.cpp
  engine/SmPaths_test.cpp
  engine/Stream_test.cpp
  engine/ThreePaths_test.cpp
)
