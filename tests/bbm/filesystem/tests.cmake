# The file-system format schemes: each family's cases through the scheme
# harness, and the schemes end to end on the stand-in programmer.
nandalg_scheme_test(bbm_filesystem_dbbm_tests
  bbm/filesystem/Dbbm_test.cpp
)
nandalg_test(bbm_filesystem_dbbm_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/DbbmEndToEnd_test.cpp
)
nandalg_scheme_test(bbm_filesystem_pantech_tests
  bbm/filesystem/Pantech_test.cpp
)
nandalg_test(bbm_filesystem_pantech_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/PantechEndToEnd_test.cpp
)
