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

file(WRITE "${WORK}/job.toml" [=[
image = "image.bin"
operations = ["power_up", "erase", "program", "verify", "power_down"]
[features]
"Bad block handling type" = 1
[sockets.2]
bad_blocks = [1]
]=])
# Every operation still raises 33 "not supported": the job ends with an error.
run_tool(2 out err "${NANDJOB}" run "${WORK}/job.toml" --out "${WORK}/out" --trace "${WORK}/trace.txt")
expect_match("${out}" "socket 2: fail \\(the job stopped early\\), bad blocks 1" "summary")
expect_match("${out}" "result: error 33 during power_up" "summary")
file(READ "${WORK}/out/report.json" report)
string(JSON result GET "${report}" result)
string(JSON code GET "${report}" error code)
string(JSON during GET "${report}" error during)
string(JSON bad GET "${report}" sockets 1 bad_blocks 0)
if(NOT result STREQUAL "error" OR NOT code EQUAL 33 OR NOT during STREQUAL "power_up" OR NOT bad EQUAL 1)
  message(FATAL_ERROR "report.json: result ${result}, code ${code}, during ${during}, bad block ${bad}\n${report}")
endif()
file(READ "${WORK}/trace.txt" trace)
expect_match("${trace}" "Received ptr to ProgAPI" "trace")

file(WRITE "${WORK}/bad.toml" "image = \"image.bin\"\noperations = [\"erase\", \"prgram\"]\n")
run_tool(64 out err "${NANDJOB}" run "${WORK}/bad.toml" --out "${WORK}/out2")
expect_match("${err}" "bad.toml:2: unknown operation \"prgram\"" "stderr")

run_tool(0 out err "${NANDJOB}" --help)
expect_match("${out}" "^usage: nandjob run JOB.toml" "help")
