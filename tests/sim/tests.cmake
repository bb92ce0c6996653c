nandalg_test(sim_tests
  sim/NandDevice_test.cpp
)
