# The GBBM v2.2 six-block schemes through the scheme harness.
nandalg_scheme_test(bbm_gbbm22_tests
  bbm/gbbm22/SixBlock_test.cpp
  bbm/gbbm22/Placement_test.cpp
)
# The same schemes end to end through the engine on the stand-in programmer.
nandalg_test(bbm_gbbm22_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/gbbm22/EndToEnd_test.cpp
)
