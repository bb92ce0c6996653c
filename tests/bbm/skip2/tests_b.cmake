# Skip schemes with a re-mark block, a block-0 table, zones, fixed blocks and
# an embedded file-system partition.
nandalg_scheme_test(bbm_skip_b_tests
  bbm/skip2/Registration_test.cpp
  bbm/skip2/ReMark_test.cpp
  bbm/skip2/BlockTable_test.cpp
  bbm/skip2/Zones_test.cpp
  bbm/skip2/PlainVariants_test.cpp
  bbm/skip2/Efs_test.cpp
  bbm/skip2/HostMemory_test.cpp
)
# The same schemes end to end through the engine on the stand-in programmer.
nandalg_test(bbm_skip_b_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/skip2/EndToEnd_test.cpp
)
