# The partition core: the gap-form and enable-form multiple-partition
# schemes, the walk and table policies they share, through the partition
# harness.
nandalg_scheme_test(bbm_partition_core_tests
  PartitionHarness.cpp
  bbm/partition/CoreGapForm_test.cpp
  bbm/partition/CoreEnableForm_test.cpp
  bbm/partition/CoreMalformed_test.cpp
  bbm/partition/CoreWalk_test.cpp
)
# The same schemes end to end through the engine on the stand-in programmer.
nandalg_test(bbm_partition_core_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  SchemeHarness.cpp
  PartitionHarness.cpp
  bbm/partition/CoreEndToEnd_test.cpp
)
# The gap-form variants: the copies of the reference, the XOR-remapped,
# valid-page-count, main-area-mark, 256-partition, boot-page-table,
# three-rule and header-page schemes.
nandalg_scheme_test(bbm_partition_gap_tests
  PartitionHarness.cpp
  bbm/partition/GapCopies_test.cpp
  bbm/partition/Remapped_test.cpp
  bbm/partition/PageRules_test.cpp
  bbm/partition/Visteon_test.cpp
  bbm/partition/BootPageTable_test.cpp
  bbm/partition/ThreeRules_test.cpp
  bbm/partition/HeaderPage_test.cpp
)
# The page-addressed, data-offset, in-place, on-die ECC and fixed-layout
# partition schemes.
nandalg_scheme_test(bbm_partition_offset_tests
  PartitionHarness.cpp
  bbm/partition/Offset_test.cpp
  bbm/partition/PageAddressed_test.cpp
  bbm/partition/StrictLayout_test.cpp
  bbm/partition/FixedLayout_test.cpp
)
nandalg_test(bbm_partition_schemes_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  SchemeHarness.cpp
  PartitionHarness.cpp
  bbm/partition/SchemesEndToEnd_test.cpp
)
# The gap-form variants end to end.
nandalg_test(bbm_partition_gap_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  SchemeHarness.cpp
  PartitionHarness.cpp
  bbm/partition/GapEndToEnd_test.cpp
)
# The composite of the data-offset partition scheme and the FlashFX part.
nandalg_scheme_test(bbm_partition_fx4_tests
  PartitionHarness.cpp
  bbm/partition/QualcommFx4_test.cpp
)
nandalg_test(bbm_partition_fx4_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  PartitionHarness.cpp
  SchemeHarness.cpp
  bbm/partition/QualcommFx4EndToEnd_test.cpp
)
