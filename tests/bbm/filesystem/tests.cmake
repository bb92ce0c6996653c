# The FlashFX 3 block-map schemes: each scheme's cases through the scheme
# harness, and the schemes end to end on the stand-in programmer.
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
# The HiFFS schemes (214, 163) and the PocketMory scheme (111).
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
