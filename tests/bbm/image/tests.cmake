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
# The Windows CE style block table.
nandalg_scheme_test(bbm_image_wince_tests
  bbm/image/SamMS_test.cpp
)
# The MTK image schemes: their spare codes, the WCT layouts (FMD4, FMD5 and
# the V306 revision), the file-transfer and FDM 4.5 layouts, malformed
# input, and jobs on the stand-in programmer.
nandalg_scheme_test(bbm_image_mtk_tests
  bbm/image/MtkSpareArea_test.cpp
  bbm/image/MtkWct_test.cpp
  bbm/image/MtkWctFmd5_test.cpp
  bbm/image/MtkFileTrans_test.cpp
  bbm/image/MtkMalformed_test.cpp
  bbm/image/MtkV310_test.cpp
)
# On the stand-in programmer, as nandjob runs a job file.
nandalg_scheme_test(bbm_image_mtk_e2e_tests
  bbm/image/MtkEndToEnd_test.cpp
)
target_link_libraries(bbm_image_mtk_e2e_tests PRIVATE nandjob_core)
