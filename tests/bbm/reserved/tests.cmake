# The NR remap-table schemes: their codes, each family's cases through the
# scheme harness, and the schemes end to end on the stand-in programmer.
nandalg_scheme_test(bbm_reserved_nr_tests
  bbm/reserved/NrCodes_test.cpp
  bbm/reserved/Monahans_test.cpp
  bbm/reserved/MonahansEcc_test.cpp
  bbm/reserved/BootRom_test.cpp
)
nandalg_test(bbm_reserved_nr_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/reserved/NrEndToEnd_test.cpp
)
# The reserve schemes with tables of their own: the RBA table family, and
# the FS map, boot-area, Motorola and WSP schemes.
nandalg_scheme_test(bbm_reserved_rba_tests
  bbm/reserved/Rba_test.cpp
  bbm/reserved/Lexmark_test.cpp
)
nandalg_scheme_test(bbm_reserved_maps_tests
  bbm/reserved/ReservedMaps_test.cpp
)
nandalg_test(bbm_reserved_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/reserved/ReservedEndToEnd_test.cpp
)
# The composite of the NR remap-table scheme and the FlashFX 4.1 part.
nandalg_scheme_test(bbm_reserved_fx41mix_tests
  bbm/reserved/MonahansFx41Mix_test.cpp
)
nandalg_test(bbm_reserved_fx41mix_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/reserved/Fx41MixEndToEnd_test.cpp
)
