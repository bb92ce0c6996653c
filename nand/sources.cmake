set(NANDALG_NAND_SOURCES
  nand/stdnand.cpp
  nand/NANDAPI.cpp
  nand/stdnand_init.cpp
  nand/stdnand_device.cpp
  nand/stdnand_idcheck.cpp
  nand/stdnand_pagewrite.cpp
  nand/stdnand_powerup.cpp
  nand/stdnand_freepage.cpp
  # CPU-driven program, verify, erase, blank check, read, OTP
  nand/stdnand_program_cpu.cpp
  nand/stdnand_verify_cpu.cpp
  nand/stdnand_blankcheck.cpp
  nand/stdnand_erase.cpp
  nand/stdnand_read.cpp
  nand/stdnand_otp.cpp
  nand/stdnand_firstprog.cpp
  nand/stdnand_request.cpp
  # state machine and streamed paths
  nand/stdnand_program_sm.cpp
  nand/stdnand_verify_sm.cpp
  nand/stdnand_stream.cpp
)
