# Boot-structure and customer region layouts: ICERA, i.MX28, i.MX31/i.MX51,
# Voicemate2.
nandalg_scheme_test(bbm_image_boot_tests
  bbm/image/BootCodes_test.cpp
  bbm/image/Icera_test.cpp
  bbm/image/Imx28_test.cpp
  bbm/image/Mx_test.cpp
  bbm/image/Voicemate2_test.cpp
)
# The same schemes end to end through the engine on the stand-in programmer.
nandalg_test(bbm_image_boot_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/image/BootEndToEnd_test.cpp
)
