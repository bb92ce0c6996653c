# The Bbt0 table schemes: their pages, maps, enables, read-back and errors
# through the partition harness.
nandalg_scheme_test(bbm_table_tests
  PartitionHarness.cpp
  bbm/table/TableHarness.cpp
  bbm/table/NfcTable_test.cpp
  bbm/table/NfcTwins_test.cpp
  bbm/table/HammingTable_test.cpp
  bbm/table/BootAndLinearTable_test.cpp
  bbm/table/SkipLists_test.cpp
  bbm/table/PairSkipTable_test.cpp
  bbm/table/MixedStyle_test.cpp
  bbm/table/MbbsBch4_test.cpp
  bbm/table/TablePageReference.cpp
  bbm/table/MirroredTable_test.cpp
  bbm/table/ListStatPages_test.cpp
  bbm/table/ZimgTables_test.cpp
)
# The same schemes end to end through the engine on the stand-in programmer.
nandalg_test(bbm_table_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  SchemeHarness.cpp
  PartitionHarness.cpp
  bbm/table/TableHarness.cpp
  bbm/table/TableEndToEnd_test.cpp
  bbm/table/MixedStyleEndToEnd_test.cpp
  bbm/table/MbbsBch4EndToEnd_test.cpp
  bbm/table/TablePageReference.cpp
  bbm/table/TablePagesEndToEnd_test.cpp
  bbm/table/ZimgEndToEnd_test.cpp
)
