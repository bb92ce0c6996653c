# Scheme tests link the scheme harness; later scheme areas use the same
# function.
function(nandalg_scheme_test name)
  nandalg_test(${name} ${ARGN} SchemeHarness.cpp)
endfunction()

nandalg_test(bbm_code_tests
  bbm/HammingEcc_test.cpp
  bbm/BCH_test.cpp
  bbm/TableCodes_test.cpp
)
nandalg_scheme_test(bbm_tests
  bbm/Registry_test.cpp
  bbm/BaseLists_test.cpp
  bbm/Translate_test.cpp
  bbm/BaseSchemes_test.cpp
  bbm/RegistryOrder_test.cpp
)
