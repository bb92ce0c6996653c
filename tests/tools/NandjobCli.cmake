# Runs the built nandjob and mkimage as a user does and checks what they leave.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_tool expected_exit out_var err_var)
  execute_process(COMMAND ${EMULATOR} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_exit)
    message(FATAL_ERROR "${ARGN}: exit ${rc}, expected ${expected_exit}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

function(expect_match text regex what)
  if(NOT "${text}" MATCHES "${regex}")
    message(FATAL_ERROR "${what}: no match for \"${regex}\" in:\n${text}")
  endif()
endfunction()

run_tool(0 out err "${MKIMAGE}" 2 "${WORK}/image.bin")
file(SIZE "${WORK}/image.bin" size)
if(NOT size EQUAL 270336)
  message(FATAL_ERROR "mkimage wrote ${size} bytes for 2 blocks")
endif()

# The whole device in four sockets: power up, erase, program, verify, power down.
file(WRITE "${WORK}/job.toml" [=[
image = "image.bin"
operations = ["power_up", "erase", "program", "verify", "power_down"]
[features]
"Bad block handling type" = 1
[parameters]
fpga = "standard"
[sockets.2]
bad_blocks = [1]
]=])
run_tool(0 out err "${NANDJOB}" run "${WORK}/job.toml" --out "${WORK}/out" --trace "${WORK}/trace.txt")
expect_match("${out}" "socket 2: pass, bad blocks 1, blocks written 2, no failures" "summary")
expect_match("${out}" "socket 4: pass, bad blocks none, blocks written 2, no failures" "summary")
expect_match("${out}" "result: pass" "summary")
file(READ "${WORK}/out/report.json" report)
string(JSON result GET "${report}" result)
string(JSON bad GET "${report}" sockets 1 bad_blocks 0)
string(JSON written GET "${report}" sockets 1 blocks_written)
if(NOT result STREQUAL "pass" OR NOT bad EQUAL 1 OR NOT written EQUAL 2)
  message(FATAL_ERROR "report.json: result ${result}, bad block ${bad}, blocks written ${written}\n${report}")
endif()
# Socket 2 holds image block 1 in its device block 2, after the marked block 1.
file(SIZE "${WORK}/out/socket2.bin" size)
if(NOT size EQUAL 405504)
  message(FATAL_ERROR "socket2.bin: ${size} bytes, expected three blocks")
endif()
file(READ "${WORK}/image.bin" imageBlock1 OFFSET 135168 LIMIT 4224 HEX)
file(READ "${WORK}/out/socket2.bin" deviceBlock2 OFFSET 270336 LIMIT 4224 HEX)
file(READ "${WORK}/out/socket2.bin" deviceBlock1 OFFSET 135168 LIMIT 2112 HEX)
if(NOT imageBlock1 STREQUAL deviceBlock2 OR NOT deviceBlock1 MATCHES "^f*0000f*$")
  message(FATAL_ERROR "socket2.bin does not hold image block 1 in device block 2 after the marked block 1")
endif()
file(READ "${WORK}/trace.txt" trace)
expect_match("${trace}" "Received ptr to ProgAPI" "trace")
expect_match("${trace}" "StdNand::Program\\(\\) blk 0 to 1" "trace")

# A job without a scheme ends with the job's error.
file(WRITE "${WORK}/noscheme.toml" "image = \"image.bin\"\noperations = [\"power_up\"]\n[parameters]\nfpga = \"standard\"\n")
run_tool(2 out err "${NANDJOB}" run "${WORK}/noscheme.toml" --out "${WORK}/out3")
expect_match("${out}" "result: error 553 during initialize at bbm/BadBlockMgr.cpp line [0-9]+: Missing parameter: Bad block handling type" "summary")

file(WRITE "${WORK}/bad.toml" "image = \"image.bin\"\noperations = [\"erase\", \"prgram\"]\n")
run_tool(64 out err "${NANDJOB}" run "${WORK}/bad.toml" --out "${WORK}/out2")
expect_match("${err}" "bad.toml:2:24: unknown operation \"prgram\"" "stderr")

run_tool(0 out err "${NANDJOB}" --help)
expect_match("${out}" "Usage: nandjob \\[OPTIONS\\]" "help")
expect_match("${out}" "--out DIR" "help")
