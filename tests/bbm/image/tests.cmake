# Boot-structure and customer region layouts: ICERA, i.MX28, i.MX31/i.MX51,
# Voicemate2.
nandalg_scheme_test(bbm_image_boot_tests
  bbm/image/BootCodes_test.cpp
)
