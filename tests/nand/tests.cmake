nandalg_test(nand_hw_tests
  nand/NandHardware_test.cpp
  nand/CompareEngine_test.cpp
  nand/StateMachine_test.cpp
  nand/StreamEngine_test.cpp
  nand/SelfTest_test.cpp
  nand/DevParms_test.cpp
)
