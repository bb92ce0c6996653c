nandalg_test(sim_tests
  sim/NandDevice_test.cpp
  sim/Programmer_test.cpp
  sim/RunInputs_test.cpp
)
