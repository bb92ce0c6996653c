# The framework, then the scheme files in registry order: each scheme file
# registers itself from its static initialiser, and the link keeps the order
# of this list.
set(NANDALG_BBM_SOURCES
  bbm/BadBlockMgr.cpp
  bbm/HammingEcc.cpp
  bbm/BCH.cpp
  bbm/ReedSolomon.cpp
  bbm/NfcEcc.cpp
  bbm/Crc.cpp
  bbm/PlainSkipCopy.cpp
  bbm/SkipVariantHelpers.cpp
  bbm/partition/EfsPartitionScheme.cpp
  # the scheme files, in registry order
  bbm/BBMgr_None.cpp
  bbm/BBMgr_Skip.cpp
  bbm/BBMgr_Skip_BBMark.cpp
  bbm/BBMgr_1000_Logical_Block_Skip.cpp
  bbm/BBMgr_2_1000_LogBlock_Skip.cpp
  bbm/BBMgr_Qualcomm.cpp
  bbm/partition/BBMgr_QualcommEFS.cpp
  bbm/BBMgr_Skip_Inventec.cpp
  bbm/BBMgr_Skip_DPS.cpp
  bbm/BBMgr_Skip_RGB.cpp
  bbm/BBMgr_Skip_MLC.cpp
  bbm/BBMgr_Skip_PRA.cpp
  bbm/BBMgr_Thales_Nav_Skip.cpp
  bbm/partition/BBMgr_Qualcomm6280EFS.cpp
  bbm/BBMgr_Skip_MLC2.cpp
  bbm/BBMgr_Skip_MLC4.cpp
  bbm/BBMgr_Skip_MLC5.cpp
  bbm/BBMgr_ReadBack.cpp
  bbm/BBMgr_Magellan_Nav_Skip.cpp
  bbm/BBMgr_QualcommSkipEFS.cpp
  bbm/BBMgr_Skip_MLC3.cpp
  bbm/BBMgr_Skip_HCC_EFFS.cpp
  bbm/BBMgr_EMP_SDKR2A.cpp
  bbm/BBMgr_Skip_Atmel_BBM_Largepage.cpp
  bbm/BBMgr_Skip_Monahans_ECC.cpp
  bbm/BBMgr_Block0OnlyType.cpp
  bbm/BBMgr_MTK6516.cpp
  bbm/BBMgr_Skip_With_ReedSolomonECC.cpp
  bbm/BBMgr_Skip_BBT.cpp
  bbm/BBMgr_Skip_BCH24EC.cpp
  bbm/BBMgr_Skip_with_Check_image_ECC.cpp
  bbm/BBMgr_Skip_With_3_ByteECC.cpp
  bbm/BBMgr_SKIP_OMAP4FX7500.cpp
)
