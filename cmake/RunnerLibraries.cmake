# The job runner's libraries: toml++ (job files), nlohmann-json (report.json)
# and CLI11 (the command line). All three are header-only and the same for
# every byte order, so the host's copies serve the cross build as well. Only
# their own folders are linked into one staged include directory: a cross
# build must never see the host's other headers, and the module never sees
# these at all (only tools/ and the tests link nandjob_libraries).
set(NANDJOB_LIBRARY_HEADERS /usr/include CACHE PATH
  "Folder holding toml++/, nlohmann/ and CLI/ (scripts/deps.sh installs them)")
set(staged ${CMAKE_BINARY_DIR}/nandjob-libraries/include)
file(MAKE_DIRECTORY ${staged})
foreach(header toml++/toml.h nlohmann/json.hpp CLI/CLI.hpp)
  get_filename_component(folder ${header} DIRECTORY)
  if(NOT EXISTS ${NANDJOB_LIBRARY_HEADERS}/${header})
    message(FATAL_ERROR "${NANDJOB_LIBRARY_HEADERS}/${header} is missing: run scripts/deps.sh "
      "(apt-get install libtomlplusplus-dev nlohmann-json3-dev libcli11-dev)")
  endif()
  file(CREATE_LINK ${NANDJOB_LIBRARY_HEADERS}/${folder} ${staged}/${folder} SYMBOLIC)
endforeach()

add_library(nandjob_libraries INTERFACE)
target_include_directories(nandjob_libraries SYSTEM INTERFACE ${staged})
# toml++ compiled in, not Debian's shared library: the cross build is static.
target_compile_definitions(nandjob_libraries INTERFACE TOML_HEADER_ONLY=1)
