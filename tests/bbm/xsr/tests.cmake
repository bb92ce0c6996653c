# The XSR-family schemes through the scheme harness.
nandalg_scheme_test(bbm_xsr_tests
  bbm/xsr/Registration_test.cpp
  bbm/xsr/PcbPages_test.cpp
  bbm/xsr/Gbbm2_test.cpp
  bbm/xsr/Gbbm2Upcb_test.cpp
  bbm/xsr/Gbbm2Xsr_test.cpp
  bbm/xsr/AdiXsr_test.cpp
  bbm/xsr/PiaRfs_test.cpp
)
# The same schemes end to end through the engine on the stand-in programmer.
nandalg_test(bbm_xsr_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/xsr/EndToEnd_test.cpp
  bbm/xsr/SixBlockEndToEnd_test.cpp
)
