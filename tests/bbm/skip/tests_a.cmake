# Skip schemes with their own marks, MLC pages, a descriptor page, a private
# area, read-back and an information page.
nandalg_scheme_test(bbm_skip_a_tests
  bbm/skip/OwnMarks_test.cpp
  bbm/skip/Mlc_test.cpp
  bbm/skip/Dps_test.cpp
  bbm/skip/PrivateArea_test.cpp
  bbm/skip/ReadBack_test.cpp
  bbm/skip/HccEffs_test.cpp
  bbm/skip/Registration_test.cpp
  bbm/skip/HostMemory_test.cpp
)
# On the stand-in programmer, through the engine.
nandalg_test(bbm_skip_a_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/skip/EndToEnd_test.cpp
)
