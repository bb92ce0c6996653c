set(NANDALG_NAND_SOURCES
  nand/stdnand.cpp
  nand/NANDAPI.cpp
)
