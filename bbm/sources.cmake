# The framework, then the scheme files in registry order: each scheme file
# registers itself from its static initialiser, and the link keeps the order
# of this list.
set(NANDALG_BBM_SOURCES
  bbm/BadBlockMgr.cpp
  bbm/HammingEcc.cpp
  bbm/BCH.cpp
  bbm/BBMgr_None.cpp
  bbm/BBMgr_Skip.cpp
  bbm/BBMgr_Qualcomm.cpp
  bbm/BBMgr_Skip_Atmel_BBM_Largepage.cpp
  bbm/BBMgr_Skip_With_3_ByteECC.cpp
)
