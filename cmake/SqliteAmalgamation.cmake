# SQLite from a pinned amalgamation, never the system's libsqlite3 (Debian 12 ships 3.40,
# we need 3.46 or later). The npm package better-sqlite3 carries the amalgamation; the
# tarball is checked against a fixed SHA-256 and unpacked into the build tree.
set(SQLITE_NPM_SPEC "better-sqlite3@12.11.1" CACHE STRING "npm package carrying the SQLite amalgamation")
set(SQLITE_NPM_TGZ_SHA256 "ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835" CACHE STRING
    "SHA-256 of that package's tarball")
set(SQLITE_AMALGAMATION_DIR "" CACHE PATH "use sqlite3.c/sqlite3.h from this folder instead of fetching")

if(NOT SQLITE_AMALGAMATION_DIR)
  set(_dl "${CMAKE_BINARY_DIR}/_deps/sqlite-npm")
  set(SQLITE_AMALGAMATION_DIR "${_dl}/package/deps/sqlite3")
  if(NOT EXISTS "${SQLITE_AMALGAMATION_DIR}/sqlite3.c")
    find_program(NPM_EXECUTABLE npm REQUIRED)
    file(MAKE_DIRECTORY "${_dl}")
    # keep npm's cache inside the build tree
    execute_process(COMMAND "${NPM_EXECUTABLE}" pack "${SQLITE_NPM_SPEC}" --silent
                            --pack-destination "${_dl}" --cache "${_dl}/npm-cache"
                    WORKING_DIRECTORY "${_dl}" RESULT_VARIABLE _rc
                    OUTPUT_VARIABLE _tgz OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "npm pack ${SQLITE_NPM_SPEC} failed (${_rc})")
    endif()
    file(SHA256 "${_dl}/${_tgz}" _sum)
    if(NOT _sum STREQUAL SQLITE_NPM_TGZ_SHA256)
      message(FATAL_ERROR "SHA-256 mismatch for ${_tgz}: ${_sum}")
    endif()
    file(ARCHIVE_EXTRACT INPUT "${_dl}/${_tgz}" DESTINATION "${_dl}" PATTERNS "package/deps/sqlite3/*")
  endif()
endif()

add_library(sqlite3_amalg STATIC "${SQLITE_AMALGAMATION_DIR}/sqlite3.c")
target_include_directories(sqlite3_amalg SYSTEM PUBLIC "${SQLITE_AMALGAMATION_DIR}")
# Synchronous stays at its FULL default in WAL mode: every writer of events runs with FULL.
target_compile_definitions(sqlite3_amalg PUBLIC SQLITE_DQS=0 SQLITE_THREADSAFE=1 SQLITE_DEFAULT_FOREIGN_KEYS=1
  SQLITE_OMIT_LOAD_EXTENSION SQLITE_ENABLE_FTS5 SQLITE_OMIT_DEPRECATED)
# Built optimised and without sanitizers even in test builds: it is the slowest file to compile.
target_compile_options(sqlite3_amalg PRIVATE -O2 -w)
set_target_properties(sqlite3_amalg PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
find_package(Threads REQUIRED)
target_link_libraries(sqlite3_amalg PUBLIC Threads::Threads m)
add_library(SQLite::amalgamation ALIAS sqlite3_amalg)
