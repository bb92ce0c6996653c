# The file-system schemes: each family's cases through the scheme harness,
# and the schemes end to end on the stand-in programmer.
nandalg_scheme_test(bbm_filesystem_hiffs_tests
  bbm/filesystem/Hiffs_test.cpp
)
nandalg_test(bbm_filesystem_hiffs_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/HiffsEndToEnd_test.cpp
)
nandalg_scheme_test(bbm_filesystem_pocketmory_tests
  bbm/filesystem/PocketMory_test.cpp
)
nandalg_test(bbm_filesystem_pocketmory_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/PocketMoryEndToEnd_test.cpp
)
