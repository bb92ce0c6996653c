# The NR remap-table schemes: their codes, each family's cases through the
# scheme harness, and the schemes end to end on the stand-in programmer.
nandalg_scheme_test(bbm_reserved_nr_tests
  bbm/reserved/NrCodes_test.cpp
)
