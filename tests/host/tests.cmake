nandalg_test(host_tests
  host/LM_Phapi_test.cpp
  host/ClassChain_test.cpp
  host/Handshake_test.cpp
  host/ModuleBlocks_test.cpp
)
