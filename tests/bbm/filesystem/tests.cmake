# The file-system format schemes: each family's cases through the scheme
# harness, and the schemes end to end on the stand-in programmer.
# The FlashFX 3 block-map schemes.
nandalg_scheme_test(bbm_filesystem_flashfx_tests
  bbm/filesystem/Datalight_v3_test.cpp
  bbm/filesystem/TI_XL_FFX3_test.cpp
  bbm/filesystem/Datalight_v3_MVECC_test.cpp
)
nandalg_test(bbm_filesystem_flashfx_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/FlashFxEndToEnd_test.cpp
)
# The dBBM media header schemes.
nandalg_scheme_test(bbm_filesystem_dbbm_tests
  bbm/filesystem/Dbbm_test.cpp
)
nandalg_test(bbm_filesystem_dbbm_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/DbbmEndToEnd_test.cpp
)
# The Pantech partitions and OKNFS system block.
nandalg_scheme_test(bbm_filesystem_pantech_tests
  bbm/filesystem/Pantech_test.cpp
)
nandalg_test(bbm_filesystem_pantech_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/PantechEndToEnd_test.cpp
)
