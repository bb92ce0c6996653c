nandalg_test(nand_hw_tests
  nand/NandHardware_test.cpp
  nand/SelfTest_test.cpp
)
