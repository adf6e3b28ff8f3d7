# Sanitizer and fuzzing builds.
#   -DKARVIX_SANITIZE=ON  every target is built with AddressSanitizer and
#                         UndefinedBehaviorSanitizer; any undefined behaviour
#                         aborts the process, so a test that meets it fails.
#                         Tests run with the leak suppressions of
#                         cmake/lsan.supp (third-party frames only).
#   -DKARVIX_FUZZ=ON      (clang only) libFuzzer targets under fuzz/; the
#                         code under test is built with the same sanitizers
#                         and coverage instrumentation.
option(KARVIX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KARVIX_FUZZ "Build the libFuzzer targets under fuzz/ (clang)" OFF)

set(KARVIX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)

if(KARVIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KARVIX_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link ${KARVIX_SANITIZER_FLAGS})
  add_link_options(${KARVIX_SANITIZER_FLAGS})
elseif(KARVIX_SANITIZE)
  add_compile_options(${KARVIX_SANITIZER_FLAGS})
  add_link_options(${KARVIX_SANITIZER_FLAGS})
endif()

# Options the test launcher passes to every test when sanitizers are on.
set(KARVIX_SANITIZER_TEST_ENV "")
if(KARVIX_SANITIZE OR KARVIX_FUZZ)
  set(KARVIX_SANITIZER_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
