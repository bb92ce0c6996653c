set(NANDALG_HOST_SOURCES
  host/LM_Phapi.cpp
  host/KVAlgorithm.cpp
  host/SAM_KA300U013A_FBGA137.cpp
  host/lm_alg.cpp
)
