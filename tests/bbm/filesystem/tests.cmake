# The file-system format schemes: each family's cases through the scheme
# harness, and the schemes end to end on the stand-in programmer.
# The FlashFX 3 block-map schemes.
nandalg_scheme_test(bbm_filesystem_flashfx_tests
  bbm/filesystem/Datalight_v3_test.cpp
  bbm/filesystem/TI_XL_FFX3_test.cpp
  bbm/filesystem/Datalight_v3_MVECC_test.cpp
)
nandalg_test(bbm_filesystem_flashfx_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/FlashFxEndToEnd_test.cpp
)
# The FlashFX 4.1 block-map pages (210, 212), alone and as an inner part.
nandalg_scheme_test(bbm_filesystem_fx41_tests
  bbm/filesystem/Datalight_v41_test.cpp
)
# The dBBM media header schemes.
nandalg_scheme_test(bbm_filesystem_dbbm_tests
  bbm/filesystem/Dbbm_test.cpp
)
nandalg_test(bbm_filesystem_dbbm_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/DbbmEndToEnd_test.cpp
)
# The Pantech partitions and OKNFS system block.
nandalg_scheme_test(bbm_filesystem_pantech_tests
  bbm/filesystem/Pantech_test.cpp
)
nandalg_test(bbm_filesystem_pantech_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/PantechEndToEnd_test.cpp
)

# The UBI partition-image schemes through the scheme harness and end to end.
nandalg_scheme_test(bbm_filesystem_ubi_tests
  bbm/filesystem/HumaxUbi_test.cpp
  bbm/filesystem/UbifsTemplate_test.cpp
)

# Real UBI volumes for the UBI end-to-end tests, made by mtd-utils' ubinize
# when the build is configured (so the PowerPC leg reads the same files):
# 2048-byte pages, 128 KiB erase blocks, the VID header in page 1. Without
# ubinize the tests that need them are skipped and say why.
find_program(NANDALG_UBINIZE ubinize PATHS /usr/sbin /sbin)
set(ubi_dir ${CMAKE_CURRENT_BINARY_DIR}/ubi)
set(ubi_volumes "")
if(NANDALG_UBINIZE)
  file(MAKE_DIRECTORY ${ubi_dir})
  # Volume a: two logical blocks of text; volume b: one.
  foreach(vol a b)
    if(vol STREQUAL a)
      set(seq 0x78563412)
      string(REPEAT "volume a: every line differs only in the words around it\n" 2400 text)
    else()
      set(seq 0x0BADF00D)
      string(REPEAT "volume b\n" 9000 text)
    endif()
    file(WRITE ${ubi_dir}/${vol}.data "${text}")
    file(WRITE ${ubi_dir}/${vol}.ini
      "[${vol}]\nmode=ubi\nimage=${ubi_dir}/${vol}.data\nvol_id=0\nvol_type=dynamic\nvol_name=${vol}\n")
    execute_process(
      COMMAND ${NANDALG_UBINIZE} -o ${ubi_dir}/${vol}.ubi -m 2048 -p 128KiB -O 2048 -Q ${seq} ${ubi_dir}/${vol}.ini
      RESULT_VARIABLE ubi_rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT ubi_rc EQUAL 0)
      message(FATAL_ERROR "ubinize failed on ${ubi_dir}/${vol}.ini")
    endif()
  endforeach()
  set(ubi_volumes UBI_VOLUME_A="${ubi_dir}/a.ubi" UBI_VOLUME_B="${ubi_dir}/b.ubi")
else()
  message(STATUS "ubinize (mtd-utils) not found: the UBI image end-to-end tests will be skipped")
endif()

nandalg_test(bbm_filesystem_ubi_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/UbiEndToEnd_test.cpp
)
target_compile_definitions(bbm_filesystem_ubi_e2e_tests PRIVATE ${ubi_volumes})

# The HiFFS schemes (214, 163) and the PocketMory scheme (111).
nandalg_scheme_test(bbm_filesystem_hiffs_tests
  bbm/filesystem/Hiffs_test.cpp
)
nandalg_test(bbm_filesystem_hiffs_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/HiffsEndToEnd_test.cpp
)
nandalg_scheme_test(bbm_filesystem_pocketmory_tests
  bbm/filesystem/PocketMory_test.cpp
)
nandalg_test(bbm_filesystem_pocketmory_e2e_tests
  engine/EngineFixture.cpp
  engine/OperationFixture.cpp
  bbm/filesystem/PocketMoryEndToEnd_test.cpp
)
